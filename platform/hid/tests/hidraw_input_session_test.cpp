// The report path of the Linux backend, with a sequenced-packet socket pair standing in for the
// device node: each write on one end is one report read on the other, as from /dev/hidrawN.
#include "descriptor_files.h"
#include "hidraw_input_session.h"
#include "hidraw_io.h"

#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

using namespace platform;
using namespace platform::hidraw;
using Bytes = std::vector<std::uint8_t>;

class SocketPair {
public:
  SocketPair() {
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds_) != 0) {
      ADD_FAILURE() << "socketpair: " << std::strerror(errno);
    }
  }
  ~SocketPair() {
    closeDevice();
    closePeer();
  }
  // The end the session owns.
  int takeDeviceEnd() { return std::exchange(fds_[0], -1); }
  int deviceEnd() const { return fds_[0]; }
  void send(const Bytes &report) {
    ASSERT_EQ(::write(fds_[1], report.data(), report.size()), static_cast<ssize_t>(report.size()));
  }
  Bytes receive() {
    Bytes buffer(64);
    const ssize_t size = ::recv(fds_[1], buffer.data(), buffer.size(), MSG_DONTWAIT);
    buffer.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
    return buffer;
  }
  void closePeer() {
    if (fds_[1] >= 0) {
      ::close(std::exchange(fds_[1], -1));
    }
  }
  void closeDevice() {
    if (fds_[0] >= 0) {
      ::close(std::exchange(fds_[0], -1));
    }
  }

private:
  int fds_[2] = {-1, -1};
};

struct Received {
  std::vector<Bytes> reports;
  std::vector<HidElementValue> values;
  engine::StreamSubscription reportSubscription;
  engine::StreamSubscription valueSubscription;

  explicit Received(HidInputSession &session) {
    reportSubscription = session.reports().listen(
        [this](const HidInputReport &report) { reports.push_back(report.data); });
    valueSubscription =
        session.values().listen([this](const HidElementValue &value) { values.push_back(value); });
  }
};

TEST(HidrawInputSession, DeliversEachReportAndItsElementValues) {
  SocketPair pair;
  HidrawInputSession session(pair.takeDeviceEnd(), "/dev/hidraw-test",
                             hid_test::readHexFile("dictation_microphone.hex"));
  Received received(session);
  EXPECT_EQ(session.descriptorError(), std::nullopt);

  const Bytes press = {0x80, 0, 0, 0, 0, 0, 0, 0x00, 0x01};
  const Bytes release = {0x80, 0, 0, 0, 0, 0, 0, 0x00, 0x00};
  pair.send(press);
  pair.send(release);
  ASSERT_TRUE(testing_support::waitUntil([&] { return received.reports.size() == 2; }));
  EXPECT_EQ(received.reports[0], press);
  EXPECT_EQ(received.reports[1], release);

  ASSERT_TRUE(testing_support::waitUntil([&] { return received.values.size() == 2; }));
  for (const HidElementValue &value : received.values) {
    EXPECT_EQ(value.element.usagePage, 0x09u);
    EXPECT_EQ(value.element.usage, 9u);
    EXPECT_EQ(value.element.kind, HidElementKind::InputButton);
    EXPECT_EQ(value.element.logicalMaximum, 1);
    EXPECT_EQ(value.element.reportSize, 1u);
    EXPECT_EQ(value.element.reportCount, 1u);
    EXPECT_EQ(value.element.flags, 0x02);
    EXPECT_GT(value.timestamp, 0u);
  }
  EXPECT_EQ(received.values[0].value, 1);
  EXPECT_EQ(received.values[1].value, 0);
  EXPECT_LE(received.values[0].timestamp, received.values[1].timestamp);
}

TEST(HidrawInputSession, KindsFollowTheDescriptor) {
  SocketPair pair;
  HidrawInputSession session(pair.takeDeviceEnd(), "/dev/hidraw-test",
                             hid_test::readHexFile("mouse.hex"));
  Received received(session);
  pair.send({0x01, 0x05, 0x00, 0x00});
  ASSERT_TRUE(testing_support::waitUntil([&] { return received.values.size() == 2; }));
  EXPECT_EQ(received.values[0].element.kind, HidElementKind::InputButton);
  EXPECT_EQ(received.values[1].element.kind, HidElementKind::InputAxis);
  EXPECT_EQ(received.values[1].element.logicalMinimum, -127);
  EXPECT_EQ(received.values[1].element.flags, 0x06);
}

TEST(HidrawInputSession, MalformedDescriptorStillDeliversReports) {
  SocketPair pair;
  HidrawInputSession session(pair.takeDeviceEnd(), "/dev/hidraw-test", Bytes{0xC0});
  Received received(session);
  ASSERT_TRUE(session.descriptorError().has_value());
  EXPECT_NE(session.descriptorError()->find("/dev/hidraw-test: report descriptor: End Collection"),
            std::string::npos)
      << *session.descriptorError();
  pair.send({1, 2, 3});
  ASSERT_TRUE(testing_support::waitUntil([&] { return received.reports.size() == 1; }));
  EXPECT_EQ(received.reports[0], (Bytes{1, 2, 3}));
  EXPECT_TRUE(received.values.empty());
}

TEST(HidrawInputSession, MissingDescriptorKeepsItsReason) {
  SocketPair pair;
  HidrawInputSession session(pair.takeDeviceEnd(), "/dev/hidraw-test", std::nullopt,
                             "/dev/hidraw-test: cannot read the report descriptor");
  EXPECT_EQ(session.descriptorError(), "/dev/hidraw-test: cannot read the report descriptor");
}

TEST(HidrawInputSession, StopsReadingWhenTheDeviceGoes) {
  SocketPair pair;
  HidrawInputSession session(pair.takeDeviceEnd(), "/dev/hidraw-test",
                             hid_test::readHexFile("keyboard.hex"));
  Received received(session);
  pair.send({0, 0, 0x04, 0, 0, 0, 0, 0});
  pair.closePeer();
  ASSERT_TRUE(testing_support::waitUntil([&] { return !session.reading(); }));
  testing_support::drainEvents();
  EXPECT_EQ(received.reports.size(), 1u);
}

TEST(HidrawInputSession, NoValueAfterTheSubscriptionEnds) {
  SocketPair pair;
  HidrawInputSession session(pair.takeDeviceEnd(), "/dev/hidraw-test",
                             hid_test::readHexFile("keyboard.hex"));
  Received received(session);
  pair.send({0, 0, 0x04, 0, 0, 0, 0, 0});
  ASSERT_TRUE(testing_support::waitUntil([&] { return received.reports.size() == 1; }));
  received.reportSubscription.cancel();
  received.valueSubscription.cancel();
  pair.send({0, 0, 0x05, 0, 0, 0, 0, 0});
  Received later(session);
  pair.send({0, 0, 0x06, 0, 0, 0, 0, 0});
  ASSERT_TRUE(testing_support::waitUntil([&] { return later.reports.size() >= 1; }));
  testing_support::drainEvents();
  EXPECT_EQ(received.reports.size(), 1u);
  EXPECT_EQ(received.values.size(), 1u);
}

struct WriteCase {
  const char *name;
  std::uint8_t reportId;
  Bytes report;
  bool numbered;
  bool ok;
  Bytes written;
};

class OutputReports : public ::testing::TestWithParam<WriteCase> {};

TEST_P(OutputReports, GoOutWithTheReportNumberFirst) {
  const WriteCase &test = GetParam();
  SocketPair pair;
  const HidStatus status = writeOutputReport(pair.deviceEnd(), "/dev/hidraw-test", test.reportId,
                                             test.report, test.numbered);
  EXPECT_EQ(status.ok, test.ok) << status.message;
  EXPECT_EQ(pair.receive(), test.written);
  if (!test.ok) {
    EXPECT_EQ(status.step, HidStep::Send);
    EXPECT_LT(status.code, 0);
    EXPECT_NE(status.message.find("/dev/hidraw-test"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Hidraw, OutputReports,
    ::testing::Values(WriteCase{"LightCommand",
                                2,
                                {2, 0, 0, 0, 0, 0, 0x30, 0, 0},
                                true,
                                true,
                                {2, 0, 0, 0, 0, 0, 0x30, 0, 0}},
                      WriteCase{"UnnumberedGetsAZeroFirst", 0, {0x05}, false, true, {0, 0x05}},
                      WriteCase{"WrongFirstByteIsRefused", 2, {3, 0, 0}, true, false, {}},
                      WriteCase{"EmptyNumberedIsRefused", 2, {}, true, false, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(OutputReports, AClosedPeerIsAFailedSend) {
  SocketPair pair;
  pair.closePeer();
  const Bytes report = {2, 0, 0};
  const HidStatus status = writeOutputReport(pair.deviceEnd(), "/dev/hidraw-test", 2, report, true);
  EXPECT_FALSE(status.ok);
  EXPECT_EQ(status.step, HidStep::Send);
  EXPECT_EQ(status.code, -EPIPE);
}

TEST(HidrawMessages, RefusedAccessNamesTheNodeAndTheUdevRule) {
  const std::string refused = openFailureMessage("/dev/hidraw4", EACCES);
  EXPECT_NE(refused.find("/dev/hidraw4"), std::string::npos);
  EXPECT_NE(refused.find("udev rule"), std::string::npos);
  const std::string missing = openFailureMessage("/dev/hidraw4", ENOENT);
  EXPECT_NE(missing.find("/dev/hidraw4"), std::string::npos);
  EXPECT_EQ(missing.find("udev rule"), std::string::npos);
}

} // namespace
