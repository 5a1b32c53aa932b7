// The audio module and the audio server module loaded at first use: the real modules' services,
// and the errors that reach a recording, a playback and a device list when they cannot be loaded.
#include "platform/audio/audio_module.h"
#include "platform/audio/pulse_module.h"

#include "audio_test_support.h"

#include "testing/event_loop.h"
#include "testing/test_session.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

using namespace std::chrono_literals;
using testing_support::runTask;
using testing_support::waitUntil;

std::string environment(const char *name) {
  const char *value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The built audio server module, not yet loaded.
std::shared_ptr<PulseModule> builtPulseModule() {
  const std::string path = environment("LORVO_PULSE_MODULE_FILE");
  EXPECT_FALSE(path.empty()) << "LORVO_PULSE_MODULE_FILE names the built audio server module";
  return std::make_shared<PulseModule>(path);
}

// One second of 16 kHz mono 16-bit silence as a RIFF WAVE file.
QByteArray oneSecondOfWave() {
  constexpr std::uint32_t kRate = 16000;
  constexpr std::uint32_t kDataBytes = kRate * 2;
  QByteArray wave;
  auto put = [&wave](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      wave.append(static_cast<char>((value >> (8 * i)) & 0xff));
    }
  };
  wave.append("RIFF");
  put(36 + kDataBytes, 4);
  wave.append("WAVEfmt ");
  put(16, 4);
  put(1, 2); // PCM
  put(1, 2); // mono
  put(kRate, 4);
  put(kRate * 2, 4);
  put(2, 2);
  put(16, 2);
  wave.append("data");
  put(kDataBytes, 4);
  wave.append(QByteArray(kDataBytes, '\0'));
  return wave;
}

TEST(AudioModule, TheBuiltModuleReadsDurationsAndListsTheDevices) {
  const std::string path = environment("LORVO_AUDIO_MODULE_FILE");
  ASSERT_FALSE(path.empty()) << "LORVO_AUDIO_MODULE_FILE names the built module";
  auto module = std::make_shared<AudioModule>(path);
  auto player = makeModuleAudioPlayerPlatform(module)->createPlayer();
  const auto duration = runTask(player->setSourceBytes(oneSecondOfWave(), "audio/wav"));
  ASSERT_TRUE(duration);
  EXPECT_LE(std::chrono::abs(*duration - 1s), 10ms) << duration->count();
  EXPECT_THROW(runTask(player->setSourceBytes(QByteArray("\0\0\0\0garbage", 11), "audio/wav")),
               AudioError);

  if (environment("PULSE_SERVER").empty()) {
    if (testing_support::underCi()) {
      FAIL() << "CI=true but no audio server: run the tests in tools/with_test_session.sh";
    }
    GTEST_SKIP() << "no audio server (PULSE_SERVER is not set)";
  }
  // The same loaded module serves the recorder: the test session's microphone is listed.
  auto recorders = makeModuleAudioRecorderPlatform(module, builtPulseModule());
  const auto devices = runTask(recorders->listInputDevices());
  EXPECT_FALSE(devices.empty());
  EXPECT_FALSE(recorders->createRecorder()->isRecording());
}

// A signed-in start makes its recorder and lists and follows the devices at once; none of that
// loads the module, which comes with FFmpeg's libraries. The recorder's first start loads it.
TEST(AudioModule, ARecorderLoadsTheModuleAtItsFirstStart) {
  const std::string path = environment("LORVO_AUDIO_MODULE_FILE");
  ASSERT_FALSE(path.empty()) << "LORVO_AUDIO_MODULE_FILE names the built module";
  if (environment("PULSE_SERVER").empty()) {
    if (testing_support::underCi()) {
      FAIL() << "CI=true but no audio server: run the tests in tools/with_test_session.sh";
    }
    GTEST_SKIP() << "no audio server (PULSE_SERVER is not set)";
  }
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  auto module = std::make_shared<AudioModule>(path);
  auto recorders = makeModuleAudioRecorderPlatform(module, builtPulseModule());
  auto recorder = recorders->createRecorder();
  auto released = recorders->createRecorder();
  EXPECT_FALSE(runTask(recorders->listInputDevices()).empty());
  recorders->inputDeviceChanges();
  EXPECT_EQ(runTask(recorder->stop()), std::nullopt);
  runTask(released->dispose());
  EXPECT_FALSE(recorder->isRecording());
  EXPECT_FALSE(module->tried());

  const std::string file = folder.filePath("recording.m4a").toStdString();
  runTask(recorder->start(file, RecordConfig{}));
  EXPECT_TRUE(module->tried());
  EXPECT_TRUE(recorder->isRecording());
  EXPECT_EQ(runTask(recorder->stop()), file);
  EXPECT_FALSE(recorder->isRecording());
  EXPECT_GT(QFile(QString::fromStdString(file)).size(), 0);

  // A recorder released before it ever started stays released once the module is there.
  const std::string other = folder.filePath("other.m4a").toStdString();
  try {
    runTask(released->start(other, RecordConfig{}));
    ADD_FAILURE() << "a released recorder started";
  } catch (const AudioError &error) {
    EXPECT_STREQ(error.what(), "The recorder was released");
  }
  EXPECT_FALSE(QFile::exists(QString::fromStdString(other)));
}

struct UnloadableCase {
  const char *name;
  // The module's path, made in `folder`.
  std::function<std::string(const QTemporaryDir &folder)> path;
  // What the reason names.
  std::function<std::string(const std::string &path)> reason;
};

class UnloadableModule : public ::testing::TestWithParam<UnloadableCase> {};

// Whatever keeps the module from loading reaches every use as one clear error, and nothing is
// recorded: the recorder's start, the player's sources and playback fail with
// "The audio module could not be loaded: <reason>".
TEST_P(UnloadableModule, EveryUseFailsWithTheReason) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string path = GetParam().path(folder);
  auto module = std::make_shared<AudioModule>(path);
  const std::string expected = "The audio module could not be loaded: " + GetParam().reason(path);
  auto failureOf = [](auto task) -> std::string {
    try {
      runTask(std::move(task));
    } catch (const AudioError &error) {
      return error.what();
    }
    return "no failure";
  };

  auto recorders = makeModuleAudioRecorderPlatform(module, builtPulseModule());
  auto recorder = recorders->createRecorder();
  const std::string recording = folder.filePath("recording.m4a").toStdString();
  EXPECT_EQ(failureOf(recorder->start(recording, RecordConfig{})).rfind(expected, 0), 0u);
  EXPECT_FALSE(recorder->isRecording());
  EXPECT_FALSE(QFile::exists(QString::fromStdString(recording)));
  EXPECT_EQ(runTask(recorder->stop()), std::nullopt);
  // The device list does not need the module.
  EXPECT_EQ(failureOf(recorders->listInputDevices()).find(expected), std::string::npos);
  // A second recorder meets the same failure; the load is not tried again meanwhile.
  EXPECT_EQ(
      failureOf(recorders->createRecorder()->start(recording, RecordConfig{})).rfind(expected, 0),
      0u);

  auto player = makeModuleAudioPlayerPlatform(module)->createPlayer();
  EXPECT_EQ(failureOf(player->setSourceBytes(oneSecondOfWave(), "audio/wav")).rfind(expected, 0),
            0u);
  EXPECT_EQ(failureOf(player->setSourceFile(recording, "audio/wav")).rfind(expected, 0), 0u);
  EXPECT_EQ(failureOf(player->play()).rfind(expected, 0), 0u);
  EXPECT_EQ(player->state(), PlayerState::stopped);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, UnloadableModule,
    ::testing::Values(UnloadableCase{"Missing",
                                     [](const QTemporaryDir &folder) {
                                       return folder.filePath("liblorvo_audio.so").toStdString();
                                     },
                                     [](const std::string &path) { return path; }},
                      UnloadableCase{"NotALibrary",
                                     [](const QTemporaryDir &folder) {
                                       const QString path = folder.filePath("liblorvo_audio.so");
                                       QFile file(path);
                                       EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                                       file.write("not a library\n");
                                       return path.toStdString();
                                     },
                                     [](const std::string &path) { return path; }},
                      UnloadableCase{"WithoutTheEntry",
                                     [](const QTemporaryDir &) {
                                       const std::string other =
                                           environment("LORVO_OTHER_LIBRARY_FILE");
                                       EXPECT_FALSE(other.empty())
                                           << "LORVO_OTHER_LIBRARY_FILE names a library";
                                       return other;
                                     },
                                     [](const std::string &path) {
                                       return path + " has no entry lorvo_audio_module_entry";
                                     }}),
    [](const ::testing::TestParamInfo<UnloadableCase> &info) { return info.param.name; });

bool lists(const std::vector<AudioInputDevice> &devices, const std::string &id) {
  return std::ranges::any_of(devices,
                             [&](const AudioInputDevice &device) { return device.id == id; });
}

// The host lists and follows the devices through the audio server module, loaded at the first
// list rather than when the service is made: a source added to the test session's server shows
// in the list, and its removal in a change and the list.
TEST(PulseModule, TheBuiltModuleListsAndFollowsTheDevices) {
  REQUIRE_AUDIO_SERVER();
  auto pulse = builtPulseModule();
  auto module = std::make_shared<AudioModule>(environment("LORVO_AUDIO_MODULE_FILE"));
  auto recorders = makeModuleAudioRecorderPlatform(module, pulse);
  EXPECT_FALSE(pulse->tried());
  std::vector<std::vector<AudioInputDevice>> changes;
  runtime::Lifetime watching;
  recorders->inputDeviceChanges().listen(
      watching, [&](const std::vector<AudioInputDevice> &list) { changes.push_back(list); });
  const auto before = runTask(recorders->listInputDevices());
  EXPECT_TRUE(pulse->tried());
  EXPECT_FALSE(module->tried()) << "the devices do not need the audio module";

  const std::string source = "lorvo_module_" + std::to_string(QCoreApplication::applicationPid());
  ASSERT_FALSE(lists(before, source));
  const std::string loaded = audio_test::runTool(
      "pactl", {"load-module", "module-sine-source", "source_name=" + source, "rate=16000"});
  ASSERT_FALSE(loaded.empty());
  EXPECT_TRUE(lists(runTask(recorders->listInputDevices()), source));
  // The watch connects on a pool thread in its own time; by the removal it has long since.
  audio_test::runTool("pactl", {"unload-module", loaded});
  EXPECT_TRUE(waitUntil([&] { return !changes.empty() && !lists(changes.back(), source); }))
      << "a change shows the removal";
  EXPECT_FALSE(lists(runTask(recorders->listInputDevices()), source));
}

// Without the audio server module the devices cannot be listed: every list fails with one clear
// error naming the reason, the load is tried once, and the recorder's own service is untouched.
TEST(PulseModule, AMissingModuleFailsEveryListWithTheReason) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string path = folder.filePath("liblorvo_pulse.so").toStdString();
  auto pulse = std::make_shared<PulseModule>(path);
  auto module = std::make_shared<AudioModule>(folder.filePath("liblorvo_audio.so").toStdString());
  auto recorders = makeModuleAudioRecorderPlatform(module, pulse);
  const std::string expected = "The audio server module could not be loaded: " + path;
  for (int round = 0; round < 2; ++round) {
    try {
      runTask(recorders->listInputDevices());
      ADD_FAILURE() << "listed the devices without the module";
    } catch (const AudioError &error) {
      EXPECT_EQ(std::string(error.what()).rfind(expected, 0), 0u) << error.what();
    }
  }
  EXPECT_TRUE(pulse->tried());
  // A library put there later is not loaded: the failure stands for the rest of the run.
  QFile::copy(QString::fromStdString(environment("LORVO_PULSE_MODULE_FILE")),
              QString::fromStdString(path));
  EXPECT_THROW(pulse->connectToSources(std::nullopt), AudioError);
  EXPECT_FALSE(module->tried());
}

} // namespace
} // namespace platform
