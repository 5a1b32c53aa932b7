#include "blocs/hotkey/hotkey_bloc.h"
#include "hotkey_test_support.h"

#include "chordwatch/utils/physical_keyboard_helper.h"
#include "fake_chordwatch_platform.h"
#include "lorvo_db/app_settings_bloc.h"
#include "testing/event_loop.h"
#include "runtime/tasks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace lorvo_app {
namespace {

using chordwatch::HotkeyEventType;
using chordwatch::PhysicalKeyboardHelper;
using Calls = std::vector<std::string>;
using testing_support::drainEvents;
using testing_support::runTask;
namespace keys = logical_keys;

class HotkeyBlocTest : public ::testing::Test {
protected:
  // The settings component lives in the application core and has loaded long before a
  // signed-in core makes the hotkey component.
  void makeBloc(std::optional<lorvo_db::AppSettings> stored = std::nullopt) {
    if (stored) {
      store->storeSettings(*stored);
    }
    settings = std::make_shared<lorvo_db::AppSettingsBloc>(store);
    drainEvents();
    bloc = std::make_unique<HotkeyBloc>(settings, dictation);
    drainEvents();
  }

  // A key event of the channel, by macOS key code.
  void key(std::int64_t macKeyCode, HotkeyEventType type) {
    platform->send({PhysicalKeyboardHelper::fromPlatformKeyCode(macKeyCode), type});
    drainEvents();
  }

  void changeSettings(lorvo_db::AppSettings::Changes changes) {
    runTask(settings->updateAppSettingsBuilder(
        [changes](const lorvo_db::AppSettings &current) { return current.copyWith(changes); }));
    drainEvents();
  }

  std::shared_ptr<chordwatch::FakeChordwatchPlatform> platform =
      std::make_shared<chordwatch::FakeChordwatchPlatform>();
  engine::ScopedService<chordwatch::ChordwatchPlatform> scopedPlatform{platform};
  std::shared_ptr<hotkey_testing::MemoryStore> store =
      std::make_shared<hotkey_testing::MemoryStore>();
  std::shared_ptr<hotkey_testing::RecordingDictation> dictation =
      std::make_shared<hotkey_testing::RecordingDictation>();
  std::shared_ptr<lorvo_db::AppSettingsBloc> settings;
  std::unique_ptr<HotkeyBloc> bloc;
};

constexpr auto kDown = HotkeyEventType::down;
constexpr auto kUp = HotkeyEventType::up;

TEST_F(HotkeyBlocTest, StartsOnThePressOfTheDefaultHotkeyAndStopsOnItsRelease) {
  makeBloc();
  // The current status and the first combination each publish released, but nothing was
  // pressed: no stop.
  EXPECT_TRUE(dictation->calls.empty());

  key(55, kDown); // left Command: another key
  key(55, kUp);
  key(54, kDown);
  key(54, HotkeyEventType::repeat);
  key(54, kUp);
  EXPECT_EQ(dictation->calls, (Calls{"start", "stop key-up"}));
}

TEST_F(HotkeyBlocTest, FollowsTheStoredHotkey) {
  lorvo_db::AppSettings stored;
  stored.hotkeys = {keys::kControlLeft, 'a'};
  makeBloc(stored);
  dictation->calls.clear();

  key(54, kDown);
  key(54, kUp);
  key(59, kDown); // left Control
  key(0, kDown);  // A
  key(0, kUp);
  key(0, kDown);
  key(59, kUp);
  EXPECT_EQ(dictation->calls, (Calls{"start", "stop key-up", "start", "stop key-up"}));
}

// A change of any setting sets the combination again, which stops a recording as a release.
TEST_F(HotkeyBlocTest, ASettingsChangeWhileHeldStopsAsAKeyRelease) {
  makeBloc();
  key(54, kDown);
  dictation->calls.clear();

  changeSettings({.floating = true});
  EXPECT_EQ(dictation->calls, (Calls{"stop key-up"}));
  key(54, kUp);
  key(54, kDown);
  EXPECT_EQ(dictation->calls, (Calls{"stop key-up", "start"}));
}

// A dictation that the hotkey did not start (record button, dictation microphone) goes on
// through any number of settings changes.
TEST_F(HotkeyBlocTest, ASettingsChangeStopsNoDictationThatTheHotkeyDidNotStart) {
  makeBloc();
  dictation->calls.clear();
  changeSettings({.floating = true});
  changeSettings({.floating = false});
  EXPECT_TRUE(dictation->calls.empty());

  // Nor does the release that the setting published stay pending for a later press.
  key(54, kDown);
  changeSettings({.floating = true});
  key(54, kUp);
  changeSettings({.floating = false});
  EXPECT_EQ(dictation->calls, (Calls{"start", "stop key-up"}));
}

TEST_F(HotkeyBlocTest, AnEmptyKeyListKeepsTheHotkeyBefore) {
  makeBloc();
  changeSettings({.hotkeys = std::vector<LogicalKeyId>{keys::kF1}});
  changeSettings({.hotkeys = std::vector<LogicalKeyId>{}});
  dictation->calls.clear();

  key(54, kDown);
  key(122, kDown); // F1
  key(122, kUp);
  EXPECT_EQ(dictation->calls, (Calls{"start", "stop key-up"}));
}

TEST_F(HotkeyBlocTest, AHotkeyOfUnknownKeysNeverStarts) {
  makeBloc();
  changeSettings({.hotkeys = std::vector<LogicalKeyId>{keys::kMeta}});
  dictation->calls.clear();

  for (std::int64_t code : {54, 55, 0}) {
    key(code, kDown);
  }
  EXPECT_TRUE(bloc->controller.hotkey.value()->keys.empty());
  EXPECT_TRUE(dictation->calls.empty());
}

TEST_F(HotkeyBlocTest, AFailedStartGoesToTheUncaughtErrorHandler) {
  std::vector<std::string> uncaught;
  runtime::ScopedUncaughtErrorHandler handler(
      [&](std::exception_ptr error, const std::string &what) {
        uncaught.push_back(what + ": " + runtime::describeError(error));
      });
  makeBloc();
  dictation->failStart = true;
  key(54, kDown);
  key(54, kUp);
  EXPECT_EQ(uncaught,
            (std::vector<std::string>{"starting a dictation by hotkey: the recorder is busy"}));
  EXPECT_EQ(dictation->calls.back(), "stop key-up");
}

// The hotkey setup holds the pause while it captures keys: the hotkey is a key to capture then.
TEST_F(HotkeyBlocTest, WhilePausedAPressStartsNothingAndItsReleaseStopsNothing) {
  makeBloc();
  dictation->calls.clear();
  {
    const zorpa_utils::Pause::Hold setup = bloc->dictationPause.hold();
    {
      const zorpa_utils::Pause::Hold other = bloc->dictationPause.hold();
    }
    key(54, kDown);
    key(54, kUp);
    EXPECT_TRUE(dictation->calls.empty()) << "still paused by the first hold";
    // Pressed during the pause and released after it: the release belongs to the ignored press.
    key(54, kDown);
  }
  key(54, kUp);
  EXPECT_TRUE(dictation->calls.empty());
  key(54, kDown);
  key(54, kUp);
  EXPECT_EQ(dictation->calls, (Calls{"start", "stop key-up"})) << "the pause is over";

  // A dictation that runs when the pause begins still ends with its release.
  dictation->calls.clear();
  key(54, kDown);
  const zorpa_utils::Pause::Hold late = bloc->dictationPause.hold();
  key(54, kUp);
  EXPECT_EQ(dictation->calls, (Calls{"start", "stop key-up"}));
}

TEST_F(HotkeyBlocTest, DroppingTheComponentEndsItsListenAndItsCalls) {
  makeBloc();
  EXPECT_EQ(platform->openListens(), 1u);
  dictation->calls.clear();
  platform->send({chordwatch::physical_keys::kMetaRight, kDown});
  bloc.reset();
  EXPECT_EQ(platform->openListens(), 0u);
  drainEvents();
  changeSettings({.floating = true});
  EXPECT_TRUE(dictation->calls.empty());
}

} // namespace
} // namespace lorvo_app
