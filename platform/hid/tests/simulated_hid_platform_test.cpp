/*
 * Exercises the simulated HID platform. Attaching a device publishes a change and lists the
 * device. An open input session receives the reports the test injects until the device is
 * detached. Refusals set on a device make opens and output sends fail with the given status, while
 * counters record what succeeded.
 */
#include "platform/hid/simulated_hid_platform.h"

#include "testing/event_loop.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;

TEST(SimulatedHidPlatform, AttachDetachAndReportsReachOpenSessions) {
  SimulatedHidPlatform system;
  std::vector<std::pair<HidDevice *, bool>> changes;
  runtime::Lifetime watching;
  system.deviceChanges().listen(watching, [&](const HidDeviceChange &change) {
    changes.emplace_back(change.device.get(), change.attached);
  });

  // The first attached device gets node /dev/hidraw0 and carries its product name as a text
  // property.
  auto microphone = system.attach(2321, 3100, "Microphone");
  EXPECT_EQ(microphone->node(), "/dev/hidraw0");
  EXPECT_EQ(hidTextProperty(microphone->properties(), hid_property::kProduct), "Microphone");
  ASSERT_EQ(system.devices().size(), 1u);

  HidStatus status;
  std::unique_ptr<HidInputSession> session = microphone->openInput(status);
  ASSERT_TRUE(session);
  std::vector<std::vector<std::uint8_t>> reports;
  runtime::Lifetime reading;
  session->reports().listen(reading,
                            [&](const HidInputReport &report) { reports.push_back(report.data); });
  microphone->sendInputReport({1, 2});
  // The report sent before detach reaches the session; the one sent after detach does not, even
  // once queued events are drained.
  system.detach(microphone);
  microphone->sendInputReport({3});
  testing_support::drainEvents();

  EXPECT_EQ(reports, (std::vector<std::vector<std::uint8_t>>{{1, 2}}));
  EXPECT_EQ(changes, (std::vector<std::pair<HidDevice *, bool>>{{microphone.get(), true},
                                                                {microphone.get(), false}}));
  EXPECT_TRUE(system.devices().empty());
  // A detached device can no longer open input, and it says so in status.
  EXPECT_FALSE(microphone->openInput(status));
  EXPECT_FALSE(status.ok);
}

TEST(SimulatedHidPlatform, RefusedOpensAndSendsSayWhy) {
  SimulatedHidPlatform system;
  auto device = system.attach(1, 2);
  device->refuseOpens(HidStatus::failure(HidStep::Open, -13, "/dev/hidraw0: refused"));
  HidStatus status;
  EXPECT_FALSE(device->openInput(status));
  EXPECT_EQ(status.code, -13);
  // opens counts only successful opens, so the refused one leaves it at 0.
  EXPECT_EQ(device->opens(), 0);
  device->refuseOpens(std::nullopt);
  EXPECT_TRUE(device->openInput(status));
  EXPECT_EQ(device->opens(), 1);
  EXPECT_EQ(device->openSessions(), 0); // the session above is gone already

  const std::vector<std::uint8_t> report = {2, 0, 1};
  device->refuseSends(HidStatus::failure(HidStep::Send, -5, "/dev/hidraw0: broken pipe"));
  EXPECT_FALSE(device->sendOutputReport(2, report).ok);
  device->refuseSends(std::nullopt);
  EXPECT_TRUE(device->sendOutputReport(2, report).ok);
  // Only the send made after the refusal was lifted is recorded, with its report ID and bytes.
  ASSERT_EQ(device->sentReports().size(), 1u);
  EXPECT_EQ(device->sentReports()[0].reportId, 2);
  EXPECT_EQ(device->sentReports()[0].report, report);
}

} // namespace
