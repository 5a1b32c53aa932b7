/*
 * Checks the bloc's own work: device selection from the settings and the device list, the guard
 * against a second start, and the eased scroll after a finished stop.
 */
#include "dictation_test_fixture.h"

#include "testing/event_loop.h"

#include <QListWidget>
#include <QScrollBar>

namespace lorvo_app::testing {
namespace {

using namespace std::chrono_literals;
using testing_support::drainEvents;
using testing_support::runTask;

class DictationBlocTest : public DictationTest {};

TEST_F(DictationBlocTest, TheSelectedDeviceFollowsTheSettingsAndTheDeviceList) {
  const platform::AudioInputDevice builtIn{"built-in", "Eingebautes Mikrofon"};
  const platform::AudioInputDevice headset{"headset", "Headset"};
  recorders->setInputDevices({builtIn, headset});
  auto bloc = makeBloc();
  EXPECT_EQ(bloc->inputDevices.value(), (std::vector{builtIn, headset}));
  // No id has been selected yet, so the system default applies.
  EXPECT_EQ(bloc->selectedInputDevice(), std::nullopt) << "the system default";

  changeSettings({.inputDeviceId = zorpa_utils::SelectedValue<QString>(QString("headset"))});
  drainEvents();
  EXPECT_EQ(bloc->selectedInputDeviceId.value(), QString("headset"));
  EXPECT_EQ(bloc->selectedInputDevice(), headset);

  runTask(bloc->startRecording());
  // The selected device reaches the recorder's start.
  EXPECT_EQ(recorders->starts().back().config.device, headset);
  clock->advance(1s);
  // One second is past the minimum length; the 50 ms after the stop covers its pause so that the
  // stop can finish.
  auto stopping = bloc->stopRecording();
  clock->advance(50ms);
  runTask(std::move(stopping));

  changeSettings({.inputDeviceId = zorpa_utils::SelectedValue<QString>(QString("unplugged"))});
  drainEvents();
  EXPECT_EQ(bloc->selectedInputDevice(), std::nullopt) << "a device that is not listed";
  // An empty list also means the system default.
  recorders->setInputDevices({});
  runTask(bloc->reloadInputDevices());
  EXPECT_TRUE(bloc->inputDevices.value().empty());
}

TEST_F(DictationBlocTest, ASecondStartWhileRecordingIsDropped) {
  auto bloc = makeBloc();
  runTask(bloc->startRecording());
  markLines();
  runTask(bloc->startRecording());
  EXPECT_TRUE(printed("Recording already in progress, cannot start a new one"));
  // The second start never reached the recorder.
  EXPECT_EQ(recorders->starts().size(), 1u);
}

TEST_F(DictationBlocTest, AFinishedStopScrollsTheAttachedListsToTheNewest) {
  auto bloc = makeBloc();
  QListWidget home;
  for (int i = 0; i < 200; ++i) {
    home.addItem(QString::number(i));
  }
  home.resize(200, 100);
  home.show();
  drainEvents();
  home.verticalScrollBar()->setValue(home.verticalScrollBar()->maximum());
  const int from = home.verticalScrollBar()->value();
  // The list starts scrolled away from the newest entry, which is at offset 0.
  ASSERT_GT(from, 0);
  bloc->homeListScrollController.attach(&home);

  runTask(bloc->startRecording());
  clock->advance(1s);
  auto stopping = bloc->stopRecording();
  clock->advance(50ms);
  runTask(std::move(stopping));
  // Halfway through, the ease-out has covered seven eighths of the distance, so the bar sits below
  // a quarter of where it began.
  clock->advance(150ms);
  const int halfway = home.verticalScrollBar()->value();
  EXPECT_GT(halfway, 0);
  EXPECT_LT(halfway, from / 4) << "ease-out: most of the way after half the time";
  clock->advance(200ms);
  // After the full duration the bar rests at the newest entry.
  EXPECT_EQ(home.verticalScrollBar()->value(), 0);
}

} // namespace
} // namespace lorvo_app::testing
