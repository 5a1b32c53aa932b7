/*
 * Tests the recording details page and the pure helpers behind its player and metadata text. Each
 * fixture test mounts a RecordingDetailsPage, loads one recording through the details component
 * and settles before checking widgets found by object name. stored() reads the row back from the
 * database, so a saved edit or status is checked apart from what the view shows. advance() moves
 * time forward to drive the player's position and the delay before an edit is saved, and
 * idleWakeUps() checks that an idle player schedules no work.
 */
#include "screen_fixture.h"

#include "screens/recording_controls/page_frame.h"
#include "screens/recording_details/audio_player_widget.h"
#include "screens/recording_details/platform_recording_playback.h"
#include "screens/recording_details/recording_details_page.h"
#include "screens/training/training_submission_modal.h"

#include "zorpa_components/date_format.h"
#include "zorpa_components/page_container.h"
#include "zorpa_components/styled_textfield.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSlider>

namespace lorvo_app::testing {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using testing_support::drainEvents;
using testing_support::runTask;
using testing_support::waitUntil;

// Time text drops the milliseconds instead of rounding, so 1 h 2 min 3 s 999 ms shows as 1:02:03
// and 5234 ms as 0:00:05.
TEST(PlayerTextTest, TimesSliderAndTextFollowTheirRules) {
  struct TimeCase {
    milliseconds time;
    const char *text;
  };
  for (const TimeCase &c : std::vector<TimeCase>{{0ms, "0:00:00"},
                                                 {5234ms, "0:00:05"},
                                                 {65s, "0:01:05"},
                                                 {1h + 2min + 3s + 999ms, "1:02:03"}}) {
    EXPECT_EQ(formatPlayerTime(c.time), c.text);
  }
  // Both parts known give "position / duration".
  EXPECT_EQ(playerTimeText(1000ms, 5234ms), "0:00:01 / 0:00:05");
  // Without a duration the separator stays and the right side is empty.
  EXPECT_EQ(playerTimeText(1000ms, std::nullopt), "0:00:01 / ");
  // Without a position only the duration shows, with no separator.
  EXPECT_EQ(playerTimeText(std::nullopt, 5234ms), "0:00:05");
  EXPECT_EQ(playerTimeText(std::nullopt, std::nullopt), "");

  struct SliderCase {
    std::optional<milliseconds> position;
    std::optional<milliseconds> duration;
    double value;
  };
  // The slider value is position over duration, so 1000 ms of 4000 ms gives 0.25. A position equal
  // to the duration gives 0, like a finished player that stands at the start, and a missing
  // position or duration also gives 0.
  for (const SliderCase &c : std::vector<SliderCase>{{1000ms, 4000ms, 0.25},
                                                     {0ms, 4000ms, 0},
                                                     {4000ms, 4000ms, 0},
                                                     {std::nullopt, 4000ms, 0},
                                                     {1000ms, std::nullopt, 0}}) {
    EXPECT_DOUBLE_EQ(playerSliderValue(c.position, c.duration), c.value);
  }
}

class RecordingDetailsPageTest : public ScreenTest {
protected:
  // Installs the platform player and the training modal factories, so the page builds real players
  // and submission forms instead of leaving them out.
  RecordingDetailsPageTest() {
    detailsServices.makePlayer = PlatformRecordingPlayback::factory();
    detailsServices.makeTrainingModal = TrainingSubmissionModal::factory();
  }
  // Mounts, loads and settles in that order; the page is kept in `page` so tests can reach its
  // frame and header.
  RecordingDetailsPage *open(const lorvo_db::Recording &recording) {
    page = static_cast<RecordingDetailsPage *>(
        mount([](QWidget *parent) { return new RecordingDetailsPage(parent); }));
    runTask(details->loadRecording(recording.id));
    settle();
    return page;
  }
  QPlainTextEdit *transcriptEdit() const {
    auto *field = find<zorpa_components::StyledTextfield>("transcriptField");
    // Null when the field is not built yet, so callers assert before they dereference.
    return field ? field->textEdit() : nullptr;
  }
  lorvo_db::Recording stored(const lorvo_db::Recording &recording) {
    // Dereferences the optional directly, so the recording row must exist in the database.
    return *runTask(database->recordingsDao().getRecording(recording.id));
  }
  AudioPlayerWidget *player() const { return find<AudioPlayerWidget>("audioPlayer"); }
  // Replaces the field's text as typing would (one change).
  void typeInto(QPlainTextEdit *edit, const QString &text) {
    edit->setFocus();
    // Selecting all and then inserting replaces the whole text as a single change, so the page's
    // save delay starts only once.
    edit->selectAll();
    edit->insertPlainText(text);
    // Lets the text-change signal reach the page before the test goes on.
    drainEvents();
  }

  RecordingDetailsPage *page = nullptr;
};

TEST_F(RecordingDetailsPageTest, OpensWithAProgressIndicatorAndFillsInWithTheRecording) {
  const auto recording = addRecording("Generierter Text", QString("Bearbeiteter Text"));
  // Mounted without loading, so the page can be checked while no recording is open yet.
  page = static_cast<RecordingDetailsPage *>(
      mount([](QWidget *parent) { return new RecordingDetailsPage(parent); }));
  EXPECT_NE(find("recordingDetailsLoading"), nullptr) << "no recording open yet";
  EXPECT_EQ(pageContainerOf(page->frame())->header()->findChild<QLabel *>()->text(),
            "Fürs Training freigeben");

  runTask(details->loadRecording(recording.id));
  settle();
  EXPECT_EQ(find("recordingDetailsLoading"), nullptr);
  auto *metadata = find<QLabel>("recordingMetadata");
  ASSERT_NE(metadata, nullptr);
  // The creation time uses the pattern "dd. MMMM yyyy, HH:mm" and the duration is given in whole
  // milliseconds.
  EXPECT_EQ(metadata->text(),
            "Erstellt am " +
                zorpa_components::buildDateTimeText(recording.createdAt, "dd. MMMM yyyy, HH:mm") +
                ", Dauer: 5234 ms");
  // The date locale is process-wide, so it is saved here and restored after the check to keep
  // other tests unaffected. The German locale turns month 2 into "Februar".
  const QLocale before = zorpa_components::defaultDateLocale();
  zorpa_components::setDefaultDateLocale(QLocale(QLocale::German));
  EXPECT_EQ(recordingMetadataText(QDateTime(QDate(2025, 2, 3), QTime(14, 7)), 5234ms),
            "Erstellt am 03. Februar 2025, 14:07, Dauer: 5234 ms");
  zorpa_components::setDefaultDateLocale(before);
  ASSERT_NE(transcriptEdit(), nullptr);
  // When both exist, the edited text is shown in place of the generated one.
  EXPECT_EQ(transcriptEdit()->toPlainText(), "Bearbeiteter Text") << "the edited text first";
  EXPECT_NE(find("trainingSubmitButton"), nullptr) << "a waiting recording shows the form";
}

// The scroll bar shows only while the page has more to show than the window holds.
TEST_F(RecordingDetailsPageTest, TheScrollBarShowsOnlyWhenThePageScrolls) {
  open(addRecording("Kurzer Text"));
  auto *scroll = find<QAbstractScrollArea>("recordingDetailsScroll");
  ASSERT_NE(scroll, nullptr);
  struct Case {
    int height;
    bool scrolls;
  };
  // The height goes 3000, then 400, then 3000 again, so the bar must hide again after it has been
  // shown.
  for (const Case c : {Case{3000, false}, Case{400, true}, Case{3000, false}}) {
    SCOPED_TRACE(c.height);
    app->resize(450, c.height);
    drainEvents();
    settle();
    QScrollBar *bar = scroll->verticalScrollBar();
    // The range and the visibility are both checked: a bar with a range must show, and a bar
    // without one must hide.
    EXPECT_EQ(bar->maximum() > 0, c.scrolls);
    EXPECT_EQ(bar->isVisible(), c.scrolls);
  }
}

TEST_F(RecordingDetailsPageTest, ThePlayerPlaysPausesSeeksAndStartsOverAtTheEnd) {
  const auto recording = addRecording("Hörbar");
  open(recording);
  ASSERT_TRUE(waitUntil([&] { return player() != nullptr; }));
  settle();
  AudioPlayerWidget *view = player();
  // Before playback the position is 0 and the duration reads 0:00:05.
  EXPECT_EQ(view->timeText(), "0:00:00 / 0:00:05");
  EXPECT_EQ(view->slider()->value(), 0) << "before playback the slider stands at 0";
  ASSERT_NE(find("play_button"), nullptr);
  EXPECT_EQ(find("pause_button"), nullptr);

  // Play swaps the play button for a pause button.
  click(find("play_button"));
  settle();
  EXPECT_EQ(view->shownState(), platform::PlayerState::playing);
  ASSERT_NE(find("pause_button"), nullptr);
  advance(1000ms);
  drainEvents();
  EXPECT_EQ(view->timeText(), "0:00:01 / 0:00:05");
  EXPECT_EQ(view->slider()->value(), 200);

  click(find("pause_button"));
  EXPECT_EQ(view->shownState(), platform::PlayerState::paused);
  ASSERT_NE(find("play_button"), nullptr);
  // While paused, no timer keeps waking the event loop.
  EXPECT_EQ(idleWakeUps(10s), 0u) << "a paused player wakes nobody";
  EXPECT_EQ(view->timeText(), "0:00:01 / 0:00:05");

  // Setting the slider stands in for a drag; the value 500 maps to a shown position of 2500 ms.
  view->slider()->setValue(500); // the user drags it to the middle
  drainEvents();
  EXPECT_EQ(view->shownPosition(), 2500ms);
  EXPECT_EQ(view->timeText(), "0:00:02 / 0:00:05");

  click(find("play_button"));
  // The 2500 ms start plus 3000 ms runs past the end, so the player must stop and go back to 0.
  advance(3000ms);
  drainEvents();
  EXPECT_EQ(view->shownState(), platform::PlayerState::stopped) << "played to its end";
  EXPECT_EQ(view->shownPosition(), 0ms);
  EXPECT_NE(find("play_button"), nullptr);
  EXPECT_EQ(view->slider()->value(), 0);
  // A player that has played to its end wakes the event loop no more than a paused one does.
  EXPECT_EQ(idleWakeUps(10s), 0u) << "a player at its end wakes nobody";
  EXPECT_EQ(view->timeText(), "0:00:00 / 0:00:05");

  // A player that reports the end's position once more after it has finished (as the desktop's
  // media framework does) leaves the view at the start.
  auto playback = std::dynamic_pointer_cast<PlatformRecordingPlayback>(
      details->controller.value()->player.value());
  ASSERT_NE(playback, nullptr);
  // A seek to the end after the player finished must not move the view off the start.
  playback->seek(5234ms);
  drainEvents();
  EXPECT_EQ(view->shownPosition(), 0ms);
  EXPECT_EQ(view->timeText(), "0:00:00 / 0:00:05");
  EXPECT_EQ(view->slider()->value(), 0);
  EXPECT_NE(find("play_button"), nullptr);

  // Shown again after the end (the page left and opened again), it starts at zero too.
  auto *again = new AudioPlayerWidget(playback, view->parentWidget());
  EXPECT_EQ(again->shownState(), platform::PlayerState::stopped);
  EXPECT_EQ(again->timeText(), "0:00:00 / 0:00:05");
  delete again;

  // The user's own seek moves it again.
  view->slider()->setValue(500);
  drainEvents();
  EXPECT_EQ(view->shownPosition(), 2500ms);
}

TEST_F(RecordingDetailsPageTest, AnEditIsSaved250MillisecondsAfterTheLastChange) {
  const auto recording = addRecording("Urspruenglich");
  open(recording);
  QPlainTextEdit *edit = transcriptEdit();
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  edit->moveCursor(QTextCursor::End);
  // The two bursts of typing are 100 ms apart, so the second one restarts the 250 ms wait.
  QTest::keyClicks(edit, " erst");
  advance(100ms);
  QTest::keyClicks(edit, " dann");
  // 249 ms after the last change the save must not have happened yet.
  advance(249ms);
  settle();
  EXPECT_EQ(stored(recording).editedText, std::nullopt) << "still typing";
  // The one further millisecond reaches 250 ms after the last change, which triggers the save.
  advance(1ms);
  settle();
  ASSERT_TRUE(waitUntil(
      [&] { return stored(recording).editedText == QString("Urspruenglich erst dann"); }));
  // Saving an edit writes only the edited text; the generated text stays as it was.
  EXPECT_EQ(stored(recording).generatedText, "Urspruenglich");
  // Keeping focus shows that the saved row does not rebuild the field.
  EXPECT_TRUE(edit->hasFocus()) << "the saved row does not rebuild the field";
}

TEST_F(RecordingDetailsPageTest, APendingEditIsSavedWhenThePageIsLeft) {
  const auto recording = addRecording("Vorher");
  open(recording);
  // Going to history first and then to details gives the back action a page to return to.
  navigation->changeState(HistoryNavigationState{});
  navigation->changeState(RecordingDetailsNavigationState{});
  typeInto(transcriptEdit(), "Nachher");
  // Going back right after typing, before the 250 ms are up, must save the pending edit.
  pageContainerOf(page->frame())->header()->goBack();
  settle();
  EXPECT_EQ(navigation->state.value(), NavigationState{HistoryNavigationState{}});
  EXPECT_EQ(details->controller.value(), nullptr) << "leaving closes the recording";
  ASSERT_TRUE(waitUntil([&] { return stored(recording).editedText == QString("Nachher"); }))
      << "saved at once, without waiting for the 250 ms";
}

TEST_F(RecordingDetailsPageTest, AnyTranscriptIsEditedAndStoredExactly) {
  // The text mixes quotes, SQL-like fragments, markup, an HTML entity, emoji with joiners,
  // accented letters and newlines, so any escaping or trimming on the way to the database would
  // show.
  QString awkward = QStringLiteral("\"Zitat\"; DROP TABLE recordings; -- ' OR '1'='1 <i>x</i> "
                                   "&lt; 😀👩‍💻 Ünïcödé\nZweite Zeile\n");
  // Padded and cut to 10000 UTF-16 units to check a long text as well.
  while (awkward.size() < 10000) {
    awkward += QStringLiteral("Mehr Text 🎙 ");
  }
  awkward.truncate(10000);
  const auto recording = addRecording("kurz");
  open(recording);
  typeInto(transcriptEdit(), awkward);
  advance(250ms);
  ASSERT_TRUE(waitUntil([&] { return stored(recording).editedText.has_value(); }));
  // The stored text must equal the typed one code unit for code unit.
  EXPECT_EQ(*stored(recording).editedText, awkward);
  EXPECT_EQ(transcriptEdit()->toPlainText(), awkward) << "shown as typed";
}

TEST_F(RecordingDetailsPageTest, DownloadOffersTheFileToTheSaveDialog) {
  const auto recording = addRecording("Zum Mitnehmen");
  open(recording);
  click(find("download_button"));
  ASSERT_TRUE(waitUntil([&] { return !fileDialog->offers().empty(); }));
  const platform::FileSaveOffer &offer = fileDialog->offers().front();
  // The suggested name is "lorvo-recording-", the creation date as yyyy-MM-dd, a dash and the
  // recording id.
  EXPECT_EQ(offer.suggestedName, "lorvo-recording-" + recording.createdAt.toString("yyyy-MM-dd") +
                                     "-" + recording.id.id);
  EXPECT_EQ(offer.extension, "m4a");
  EXPECT_EQ(offer.mimeType, "audio/aac");
  QFile file(recordingFilePath(recording));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The offered bytes must be the stored audio file unchanged.
  EXPECT_EQ(offer.bytes, file.readAll());
}

TEST_F(RecordingDetailsPageTest, ASubmissionReplacesTheFormWithTheSubmittedTile) {
  const auto recording = addRecording("Fürs Training");
  open(recording);
  click(find("trainingSubmitButton"));
  ASSERT_TRUE(waitUntil([&] { return find("trainingSubmittedTile") != nullptr; }));
  settle();
  EXPECT_EQ(find("trainingSubmitButton"), nullptr) << "the form is gone";
  EXPECT_EQ(find("trainingForm"), nullptr);
  // The submission is written to the stored row, not only shown in the view.
  EXPECT_EQ(stored(recording).status, lorvo_db::RecordingStatus::submitted);

  // Opened again later: the tile and no form.
  runTask(details->loadRecording(recording.id));
  settle();
  EXPECT_NE(find("trainingSubmittedTile"), nullptr);
  EXPECT_EQ(find("trainingSubmitButton"), nullptr);
}

} // namespace
} // namespace lorvo_app::testing
