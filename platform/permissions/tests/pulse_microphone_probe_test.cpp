// The microphone probe of the audio server module against the audio server of the session,
// without one, and without the module.
#include "platform/audio/audio_types.h"
#include "platform/audio/pulse_module.h"
#include "platform/permissions/linux_permissions.h"
#include "scoped_environment.h"

#include "testing/event_loop.h"
#include "testing/logged_messages.h"

#include <QProcess>
#include <QTemporaryDir>

#include "testing/test_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using platform::PulseModule;
using platform::pulse_probe::MicrophoneProbe;
using platform::testing_env::ScopedEnvironment;

// The built audio server module, not yet loaded.
std::shared_ptr<PulseModule> builtPulseModule() {
  const char *path = std::getenv("LORVO_PULSE_MODULE_FILE");
  EXPECT_NE(path, nullptr) << "LORVO_PULSE_MODULE_FILE names the built audio server module";
  return std::make_shared<PulseModule>(path != nullptr ? path : "");
}

TEST(MicrophoneProbe, WithoutAnAudioServerNothingIsGranted) {
  ScopedEnvironment server("PULSE_SERVER", "unix:/nonexistent/lorvo-test/native");
  auto pulse = builtPulseModule();
  const MicrophoneProbe probe = pulse->probeMicrophone(3s);
  EXPECT_FALSE(probe.reachedServer);
  EXPECT_FALSE(probe.granted());

  // Through the platform: the answer comes after the call returned, for both questions.
  auto permissions = platform::makeLinuxPermissionsPlatform(
      std::string(":4093"), platform::DesktopSession::ofThisProcess(), pulse);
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
  const MicrophoneProbe probe = builtPulseModule()->probeMicrophone(3s);
  EXPECT_TRUE(probe.reachedServer);
  EXPECT_EQ(probe.inputDevices, *expected);
  EXPECT_EQ(probe.granted(), *expected > 0);
}

// Without the audio server module the audio server cannot be asked: the check and the request
// answer as for an unreachable server, and each check logs why; the load is tried once.
TEST(MicrophoneProbe, WithoutTheModuleNothingIsGrantedAndTheLogSaysWhy) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string path = folder.filePath("liblorvo_pulse.so").toStdString();
  auto pulse = std::make_shared<PulseModule>(path);
  const std::string reason = "The audio server module could not be loaded: " + path;
  try {
    pulse->probeMicrophone(3s);
    ADD_FAILURE() << "probed without the module";
  } catch (const platform::AudioError &error) {
    EXPECT_EQ(std::string(error.what()).rfind(reason, 0), 0u) << error.what();
  }

  testing_support::LoggedMessages log;
  auto permissions = platform::makeLinuxPermissionsPlatform(
      std::string(":4093"), platform::DesktopSession::ofThisProcess(), pulse);
  EXPECT_FALSE(testing_support::runTask(permissions->checkMicrophoneAccess()));
  EXPECT_FALSE(testing_support::runTask(permissions->requestMicrophoneAccess()));
  EXPECT_EQ(log.countWith("The microphone cannot be checked: " + reason), 2);
  // Nothing else names the reason: the load was not tried (and warned about) again.
  EXPECT_EQ(log.countWith(reason), 2);
}

} // namespace
