// The report path of the Linux backend, with a sequenced-packet socket pair standing in for the
// device node: each write on one end is one report read on the other, as from /dev/hidrawN.
#include "descriptor_files.h"
#include "hidraw_facts.h"
#include "hidraw_input_session.h"
#include "hidraw_io.h"

#include "testing/event_loop.h"

#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <set>

namespace {

using namespace platform;
using namespace platform::hidraw;
using Bytes = std::vector<std::uint8_t>;

// A sequenced-packet pair keeps message boundaries, so each send is read by the session as exactly
// one report.
class SocketPair {
public:
  SocketPair() {
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds_) != 0) {
      ADD_FAILURE() << "socketpair: " << std::strerror(errno);
    }
  }
  // Any end already handed out or closed holds -1 and is skipped, so an end owned by the session
  // is never closed twice.
  ~SocketPair() {
    closeDevice();
    closePeer();
  }
  // The end the session owns.
  int takeDeviceEnd() { return std::exchange(fds_[0], -1); }
  // Leaves ownership with the pair; the output report tests write through it and the pair closes
  // it.
  int deviceEnd() const { return fds_[0]; }
  // A failing ASSERT here returns only from send; the test goes on and fails later at its wait.
  void send(const Bytes &report) {
    ASSERT_EQ(::write(fds_[1], report.data(), report.size()), static_cast<ssize_t>(report.size()));
  }
  // Sends `report` up to `count` times, as many as the socket takes without waiting.
  int sendMany(const Bytes &report, int count) {
    ::fcntl(fds_[1], F_SETFL, ::fcntl(fds_[1], F_GETFL) | O_NONBLOCK);
    int sent = 0;
    // The peer end stays non-blocking afterwards. The loop stops at `count` or at the first write
    // the full socket refuses, so the result can be lower than `count`.
    while (sent<count && ::write(fds_[1], report.data(), report.size())> 0) {
      ++sent;
    }
    return sent;
  }
  // Reads at most one message of up to 64 bytes without waiting. When nothing was written the
  // result is empty, which the refused-write cases compare against.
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

// Collects every report and value a session publishes. Both subscriptions are kept so a test can
// cancel them while `listening` still lives.
struct Received {
  std::vector<Bytes> reports;
  std::vector<HidElementValue> values;
  runtime::Lifetime listening;
  runtime::Subscription reportSubscription;
  runtime::Subscription valueSubscription;

  explicit Received(HidInputSession &session) {
    reportSubscription = session.reports().listen(
        listening, [this](const HidInputReport &report) { reports.push_back(report.data); });
    valueSubscription = session.values().listen(
        listening, [this](const HidElementValue &value) { values.push_back(value); });
  }
};

// The dictation microphone's reports are 9 bytes and start with ID 0x80; only the last byte
// changes between press and release. The two reports give the button's value, first 1 and then 0,
// each with a non-zero timestamp that does not go backwards.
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

  // Values are awaited separately, since they need not have arrived when both reports have.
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

// The report sets button 1 and an X movement of 5; only these two values come out, the button
// first. The axis flags 0x06 mark it as variable and relative.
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

// A lone End Collection is malformed. The error names the node and the offending item, yet reports
// are still delivered raw, only without values.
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

// With no descriptor bytes, the reason the caller gives is reported word for word.
TEST(HidrawInputSession, MissingDescriptorKeepsItsReason) {
  SocketPair pair;
  HidrawInputSession session(pair.takeDeviceEnd(), "/dev/hidraw-test", std::nullopt,
                             "/dev/hidraw-test: cannot read the report descriptor");
  EXPECT_EQ(session.descriptorError(), "/dev/hidraw-test: cannot read the report descriptor");
}

// Closing the peer ends the session's reads. The report sent before the close is still delivered,
// once.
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

// After both cancels the second report reaches no one in `received`. Waiting until `later` sees
// the third report ensures the second has been handled before the counts are checked.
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

// Counts the turns of the event loop: a timer of no interval fires once every turn or two.
class LoopTurns {
public:
  // A zero-interval timer fires once each time the loop has nothing else due, so `count` advances
  // once per turn and onTurn can look at the state between turns.
  LoopTurns() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      ++count;
      if (onTurn) {
        onTurn();
      }
    });
    timer_.start(0);
  }
  int count = 0;
  std::function<void()> onTurn;

private:
  QTimer timer_;
};

// The budget's first figure is 4 against a burst of 64 reports. Two different partial counts seen
// between turns mean the burst took at least three separate steps.
TEST(HidrawInputSession, ABurstIsReadOverSeveralTurns) {
  SocketPair pair;
  HidrawInputSession session(pair.takeDeviceEnd(), "/dev/hidraw-test", std::nullopt, "",
                             ReadBudget{4, 16384, std::chrono::seconds(10)});
  Received received(session);
  // All 64 reports must fit in the socket at once, or the burst would not be queued before reading
  // starts.
  const int sent = pair.sendMany({0x01, 0x02}, 64);
  ASSERT_EQ(sent, 64);
  // The turns that see part of the burst delivered and part still waiting.
  std::set<std::size_t> partly;
  LoopTurns turns;
  turns.onTurn = [&] {
    if (!received.reports.empty() && received.reports.size() < static_cast<std::size_t>(sent)) {
      partly.insert(received.reports.size());
    }
  };
  ASSERT_TRUE(testing_support::waitUntil(
      [&] { return received.reports.size() == static_cast<std::size_t>(sent); }));
  EXPECT_GE(partly.size(), 2u);
}

// Eight bytes of 0xFF set all 64 one-bit buttons of this descriptor, so one report yields 64
// values, in usage order 1 to 64.
TEST(HidrawInputSession, TheValuesOfOneReportArePublishedOverSeveralTurns) {
  const Bytes sixtyFourButtons = {0x05, 0x09, 0x19, 0x01, 0x29, 0x40, 0x15, 0x00,
                                  0x25, 0x01, 0x75, 0x01, 0x95, 0x40, 0x81, 0x02};
  SocketPair pair;
  HidrawInputSession session(pair.takeDeviceEnd(), "/dev/hidraw-test", sixtyFourButtons, "",
                             ReadBudget{8, 16384, std::chrono::seconds(10)});
  LoopTurns turns;
  std::vector<int> turnOfValue;
  int turnOfReport = -1;
  std::vector<std::uint32_t> usages;
  runtime::Lifetime valueListen;
  session.values().listen(valueListen, [&](const HidElementValue &value) {
    turnOfValue.push_back(turns.count);
    usages.push_back(value.element.usage);
  });
  runtime::Lifetime reportListen;
  session.reports().listen(reportListen,
                           [&](const HidInputReport &) { turnOfReport = turns.count; });
  pair.send(Bytes(8, 0xFF));
  ASSERT_TRUE(testing_support::waitUntil([&] { return turnOfReport >= 0; }));
  ASSERT_EQ(usages.size(), 64u);
  for (std::uint32_t i = 0; i < 64; ++i) {
    EXPECT_EQ(usages[i], i + 1);
  }
  // With a budget of 8, the 64 values must be spread over at least two turns, and the report is
  // published only in or after the turn of its last value.
  EXPECT_GE(std::set<int>(turnOfValue.begin(), turnOfValue.end()).size(), 2u);
  EXPECT_GE(turnOfReport, turnOfValue.back()); // the report follows its values
}

// The reports alternate between all buttons set and all cleared, so each one changes every one of
// the 64 values.
TEST(HidrawInputSession, ValuesThatNobodyListensToTakeNoShareOfTheBudget) {
  const Bytes sixtyFourButtons = {0x05, 0x09, 0x19, 0x01, 0x29, 0x40, 0x15, 0x00,
                                  0x25, 0x01, 0x75, 0x01, 0x95, 0x40, 0x81, 0x02};
  SocketPair pair;
  HidrawInputSession session(pair.takeDeviceEnd(), "/dev/hidraw-test", sixtyFourButtons, "",
                             ReadBudget{8, 16384, std::chrono::seconds(10)});
  LoopTurns turns;
  std::vector<int> turnOfReport;
  runtime::Lifetime reportListen;
  session.reports().listen(reportListen,
                           [&](const HidInputReport &) { turnOfReport.push_back(turns.count); });
  // Every report changes all 64 values; only the reports are listened to.
  for (int i = 0; i < 8; ++i) {
    pair.send(Bytes(8, i % 2 == 0 ? 0xFF : 0x00));
  }
  ASSERT_TRUE(testing_support::waitUntil([&] { return turnOfReport.size() == 8; }));
  // All eight reports arrive in the same turn, so the 512 unheard values used none of the budget.
  EXPECT_EQ(std::set<int>(turnOfReport.begin(), turnOfReport.end()).size(), 1u);
}

// /dev/zero is always readable and never ends. The loop must still turn at least 20 times while
// reports keep arriving, within 60 seconds.
TEST(HidrawInputSession, ANodeThatNeverRunsDryGivesTheLoopBack) {
  platform::hidraw::HidrawFacts facts;
  facts.node = "/dev/zero";
  facts.reportDescriptor = hid_test::readHexFile("keyboard.hex");
  HidStatus status;
  std::unique_ptr<HidInputSession> session = makeHidrawDevice(std::move(facts))->openInput(status);
  ASSERT_NE(session, nullptr) << status.message;
  Received received(*session);
  LoopTurns turns;
  ASSERT_TRUE(
      testing_support::waitUntil([&] { return turns.count >= 20 && received.reports.size() >= 20; },
                                 std::chrono::seconds(60)));
  // Each read takes kMaxReportBytes + 1 bytes, the largest report plus its ID byte.
  EXPECT_EQ(received.reports.front().size(), hid_descriptor::kMaxReportBytes + 1);
}

// A named pipe as the node: it gives end of file once its writer closes.
class PipeNode : public ::testing::Test {
protected:
  // The reader is opened first, because a non-blocking open for writing fails on a FIFO that has
  // no reader yet.
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    ASSERT_EQ(::mkfifo(node.c_str(), 0600), 0) << std::strerror(errno);
    const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    session = std::make_unique<HidrawInputSession>(fd, node, hid_test::readHexFile("keyboard.hex"));
    writer = ::open(node.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0) << std::strerror(errno);
  }
  void TearDown() override {
    if (writer >= 0) {
      ::close(writer);
    }
  }

  QTemporaryDir folder;
  // Initialized after `folder`, which is declared first, so the temporary directory exists when
  // its path is taken.
  std::string node = folder.filePath("hidraw-fifo").toStdString();
  std::unique_ptr<HidrawInputSession> session;
  int writer = -1;
};

// End of file while the node still exists gives exactly one ended message with this text, and
// reading stops. The report written before the close is counted once.
TEST_F(PipeNode, ADeviceThatFallsSilentWhileAttachedSaysSoOnce) {
  Received received(*session);
  std::vector<std::string> ended;
  runtime::Lifetime ending;
  session->ended().listen(ending, [&](const HidInputEnd &end) { ended.push_back(end.message); });
  const Bytes press = {0, 0, 0x04, 0, 0, 0, 0, 0};
  ASSERT_EQ(::write(writer, press.data(), press.size()), static_cast<ssize_t>(press.size()));
  ASSERT_TRUE(testing_support::waitUntil([&] { return received.reports.size() == 1; }));
  ::close(std::exchange(writer, -1));
  ASSERT_TRUE(testing_support::waitUntil([&] { return !ended.empty(); }));
  testing_support::drainEvents();
  EXPECT_FALSE(session->reading());
  EXPECT_EQ(ended, std::vector<std::string>{
                       node + " stopped delivering reports (end of file) although it is still "
                              "attached"});
  EXPECT_EQ(received.reports.size(), 1u);
}

// With the node unlinked before end of file, the session stops reading as if the device were
// unplugged and publishes no end.
TEST_F(PipeNode, ADeviceThatIsUnpluggedSaysNothing) {
  int ends = 0;
  runtime::Lifetime ending;
  session->ended().listen(ending, [&](const HidInputEnd &) { ++ends; });
  // The node goes first, as an unplugged device's does; then its reads end.
  ASSERT_EQ(::unlink(node.c_str()), 0);
  ::close(std::exchange(writer, -1));
  ASSERT_TRUE(testing_support::waitUntil([&] { return !session->reading(); }));
  testing_support::drainEvents();
  EXPECT_EQ(ends, 0);
}

// `numbered` says the descriptor uses report IDs, `ok` is the expected outcome, and `written` is
// what the peer must receive, empty when nothing may be written.
struct WriteCase {
  const char *name;
  std::uint8_t reportId;
  Bytes report;
  bool numbered;
  bool ok;
  Bytes written;
};

class OutputReports : public ::testing::TestWithParam<WriteCase> {};

// writeOutputReport borrows the device end; the pair keeps it and closes it.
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

// A numbered report whose first byte equals its ID goes out unchanged. An unnumbered one gets a 0
// byte in front. A first byte that differs from the ID, or an empty numbered report, is refused
// before anything is written.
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

// Writing to a pair whose peer is closed fails, and the error number comes back negated as the
// status code.
TEST(OutputReports, AClosedPeerIsAFailedSend) {
  SocketPair pair;
  pair.closePeer();
  const Bytes report = {2, 0, 0};
  const HidStatus status = writeOutputReport(pair.deviceEnd(), "/dev/hidraw-test", 2, report, true);
  EXPECT_FALSE(status.ok);
  EXPECT_EQ(status.step, HidStep::Send);
  EXPECT_EQ(status.code, -EPIPE);
}

// Only a refused access (EACCES) points to a udev rule; a missing node (ENOENT) names the node
// alone.
TEST(HidrawMessages, RefusedAccessNamesTheNodeAndTheUdevRule) {
  const std::string refused = openFailureMessage("/dev/hidraw4", EACCES);
  EXPECT_NE(refused.find("/dev/hidraw4"), std::string::npos);
  EXPECT_NE(refused.find("udev rule"), std::string::npos);
  const std::string missing = openFailureMessage("/dev/hidraw4", ENOENT);
  EXPECT_NE(missing.find("/dev/hidraw4"), std::string::npos);
  EXPECT_EQ(missing.find("udev rule"), std::string::npos);
}

} // namespace
