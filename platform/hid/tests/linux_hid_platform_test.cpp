// The Linux backend against this machine's udev and sysfs.
#include "platform/hid/linux_hid_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

TEST(LinuxHidSystem, ListsEveryHidrawDeviceOfSysfs) {
  std::size_t inSysfs = 0;
  std::error_code error;
  for (const auto &entry : std::filesystem::directory_iterator("/sys/class/hidraw", error)) {
    (void)entry;
    ++inSysfs;
  }
  std::shared_ptr<platform::HidPlatform> system = platform::makeLinuxHidPlatform();
  const auto devices = system->devices();
  EXPECT_EQ(devices.size(), inSysfs);
  for (const auto &device : devices) {
    EXPECT_EQ(device->node().rfind("/dev/hidraw", 0), 0u) << device->node();
    // A listed device keeps its object while it stays attached.
    const auto again = system->devices();
    EXPECT_NE(std::find(again.begin(), again.end(), device), again.end());
  }
}

} // namespace

// A device of the Linux backend on a named pipe standing in for its node: the pipe has no
// report descriptor to give, so the one sysfs showed is used.
#include "descriptor_files.h"
#include "hidraw_facts.h"
#include "testing/event_loop.h"

#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

using platform::HidStatus;
using platform::HidStep;

platform::hidraw::HidrawFacts microphoneFacts(const std::string &node) {
  platform::hidraw::HidrawFacts facts;
  facts.node = node;
  facts.hidId = "0003:00000911:00000C1C";
  facts.usbInterfaceNumber = "04";
  facts.reportDescriptor = hid_test::readHexFile("dictation_microphone.hex");
  return facts;
}

TEST(HidrawDevice, AMissingNodeFailsToOpenAndNamesIt) {
  auto device = platform::hidraw::makeHidrawDevice(microphoneFacts("/nonexistent/hidraw7"));
  HidStatus status;
  EXPECT_EQ(device->openInput(status), nullptr);
  EXPECT_FALSE(status.ok);
  EXPECT_EQ(status.step, HidStep::Open);
  EXPECT_EQ(status.code, -ENOENT);
  EXPECT_NE(status.message.find("/nonexistent/hidraw7"), std::string::npos);
  const std::vector<std::uint8_t> report = {2, 0, 0, 0, 0, 0, 0x30, 0, 0};
  const HidStatus sent = device->sendOutputReport(2, report);
  EXPECT_FALSE(sent.ok);
  EXPECT_EQ(sent.step, HidStep::Open);
  EXPECT_EQ(device->node(), "/nonexistent/hidraw7");
  EXPECT_EQ(
      platform::hidNumberProperty(device->properties(), platform::hid_property::kInterfaceNumber),
      4);
}

TEST(HidrawDevice, ReadsAndWritesThroughItsNode) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string node = folder.filePath("hidraw-fifo").toStdString();
  ASSERT_EQ(::mkfifo(node.c_str(), 0600), 0) << std::strerror(errno);
  auto device = platform::hidraw::makeHidrawDevice(microphoneFacts(node));

  // Output: the microphone numbers its reports, so the light command goes out as it is.
  const int reader = ::open(node.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const std::vector<std::uint8_t> light = {2, 0, 0, 0, 0, 0, 0x30, 0, 0};
  ASSERT_TRUE(device->sendOutputReport(2, light).ok);
  std::vector<std::uint8_t> written(32);
  written.resize(static_cast<std::size_t>(::read(reader, written.data(), written.size())));
  EXPECT_EQ(written, light);
  ::close(reader);

  // Input: the report and the element value decoded with the descriptor from sysfs.
  HidStatus status;
  std::unique_ptr<platform::HidInputSession> session = device->openInput(status);
  ASSERT_NE(session, nullptr) << status.message;
  EXPECT_EQ(session->descriptorError(), std::nullopt);
  std::vector<std::vector<std::uint8_t>> reports;
  std::vector<platform::HidElementValue> values;
  runtime::Lifetime readingReports;
  session->reports().listen(readingReports, [&](const platform::HidInputReport &report) {
    reports.push_back(report.data);
  });
  runtime::Lifetime readingValues;
  session->values().listen(
      readingValues, [&](const platform::HidElementValue &value) { values.push_back(value); });
  const int writer = ::open(node.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  const std::vector<std::uint8_t> press = {128, 0, 0, 0, 0, 0, 0, 0, 1};
  ASSERT_EQ(::write(writer, press.data(), press.size()), static_cast<ssize_t>(press.size()));
  ASSERT_TRUE(
      testing_support::waitUntil([&] { return reports.size() == 1 && values.size() == 1; }));
  EXPECT_EQ(reports[0], press);
  EXPECT_EQ(values[0].element.usagePage, 9u);
  EXPECT_EQ(values[0].element.usage, 9u);
  EXPECT_EQ(values[0].value, 1);
  ::close(writer);
}

} // namespace
