// The microphone probe against the audio server of the session, and without one.
#include "platform/permissions/linux_permissions.h"
#include "pulse_microphone_probe.h"
#include "scoped_environment.h"

#include "testing/event_loop.h"

#include <QProcess>

#include "testing/test_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

using platform::pulse_probe::MicrophoneProbe;
using platform::pulse_probe::probeMicrophone;
using platform::testing_env::ScopedEnvironment;

TEST(MicrophoneProbe, WithoutAnAudioServerNothingIsGranted) {
  ScopedEnvironment server("PULSE_SERVER", "unix:/nonexistent/lorvo-test/native");
  const MicrophoneProbe probe = probeMicrophone();
  EXPECT_FALSE(probe.reachedServer);
  EXPECT_FALSE(probe.granted());

  // Through the platform: the answer comes after the call returned, for both questions.
  auto permissions = platform::makeLinuxPermissionsPlatform(std::string(":4093"));
  QCoro::Task<bool> request = permissions->requestMicrophoneAccess();
  QCoro::Task<bool> check = permissions->checkMicrophoneAccess();
  EXPECT_FALSE(request.isReady());
  EXPECT_FALSE(check.isReady());
  EXPECT_FALSE(testing_support::runTask(std::move(request)));
  EXPECT_FALSE(testing_support::runTask(std::move(check)));
}

// The sources of the session's audio server that are not monitors, as pactl lists them.
std::optional<int> inputDevicesByPactl() {
  QProcess pactl;
  pactl.start("pactl", {"list", "short", "sources"});
  if (!pactl.waitForFinished(10000) || pactl.exitStatus() != QProcess::NormalExit ||
      pactl.exitCode() != 0) {
    return std::nullopt;
  }
  int count = 0;
  for (const QByteArray &line : pactl.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> fields = line.split('\t');
    if (fields.size() > 1 && !fields[1].endsWith(".monitor")) {
      ++count;
    }
  }
  return count;
}

TEST(MicrophoneProbe, AgreesWithTheSessionsAudioServer) {
  const std::optional<int> expected = inputDevicesByPactl();
  if (!expected) {
    if (testing_support::underCi()) {
      FAIL() << "no audio server: run the tests inside tools/with_test_session.sh";
    }
    GTEST_SKIP() << "no audio server in this session";
  }
  const MicrophoneProbe probe = probeMicrophone();
  EXPECT_TRUE(probe.reachedServer);
  EXPECT_EQ(probe.inputDevices, *expected);
  EXPECT_EQ(probe.granted(), *expected > 0);
}

} // namespace
