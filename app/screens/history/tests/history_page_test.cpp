#include "screen_fixture.h"

#include "screens/history/history_page.h"
#include "screens/history/history_sliver_list.h"
#include "screens/history/recording_actions.h"
#include "screens/history/recording_tile.h"
#include "screens/recording_controls/page_frame.h"
#include "screens/recording_controls/rounded_surface.h"

#include "zorpa_components/page_container.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollBar>

namespace lorvo_app::testing {
namespace {

using namespace std::chrono_literals;
using testing_support::drainEvents;
using testing_support::runTask;
using testing_support::waitUntil;

class HistoryPageTest : public ScreenTest {
protected:
  // The pointer is one for the whole process: each case starts and ends with it away from every
  // window, so no tile of a case appears under where the case before left it.
  void SetUp() override {
    ScreenTest::SetUp();
    parkPointer();
  }
  void TearDown() override {
    parkPointer();
    ScreenTest::TearDown();
  }
  HistoryPage *mountHistory() {
    page =
        static_cast<HistoryPage *>(mount([](QWidget *parent) { return new HistoryPage(parent); }));
    return page;
  }
  HistorySliverList *list() const { return page->list(); }
  RecordingTile *tileOf(const lorvo_db::Recording &recording) const {
    for (RecordingTile *tile : list()->builtTiles()) {
      if (tile->recording().id == recording.id) {
        return tile;
      }
    }
    return nullptr;
  }
  QString shownText(RecordingTile *tile) const {
    auto *label = tile->findChild<QLabel *>("recordingTranscript");
    return label ? label->text() : QStringLiteral("<none>");
  }
  // Hovers the tile and taps one of its pop-up actions.
  void tapAction(const lorvo_db::Recording &recording, const QString &action) {
    RecordingTile *tile = tileOf(recording);
    ASSERT_NE(tile, nullptr);
    // Onto the tile from outside, as after an earlier action the pop-ups wait for that.
    parkPointer();
    hover(tile->hoverPopup());
    ASSERT_TRUE(tile->hoverPopup()->isShowingPopups());
    click(find(action));
  }
  std::vector<QString> toastsShown() const {
    std::vector<QString> titles;
    for (auto *toast : pageToasts->toasts()) {
      titles.push_back(toast->title());
    }
    return titles;
  }
  bool fileExists(const lorvo_db::Recording &recording) const {
    return QFile::exists(recordingFilePath(recording));
  }
  void answerDeleteQuestion(bool confirm) {
    advance(500ms);
    QWidget *button = confirm ? find("confirmModalConfirmButton") : find("modalCancelButton");
    ASSERT_NE(button, nullptr);
    click(button);
    advance(500ms);
    settle();
  }

  // Moves the real pointer onto the widget: Qt itself then sends enter and leave as widgets
  // appear and go under it, as on a desktop (a pop-up hidden under the pointer hands its enter
  // to the tile below at once).
  static void pointAt(QWidget *widget) {
    ASSERT_NE(widget, nullptr);
    QCursor::setPos(widget->mapToGlobal(shownMiddle(widget)));
    drainEvents();
  }
  std::vector<QWidget *> visiblePopups() const {
    std::vector<QWidget *> visible;
    for (QWidget *region : findAll("hoverPopupRegion")) {
      if (region->isVisible()) {
        visible.push_back(region);
      }
    }
    return visible;
  }

  void removeRow(const lorvo_db::Recording &recording) {
    lorvo_db::RecordingsTableCompanion row;
    row.id = recording.id;
    runTask(database->recordingsDao().deleteRecording(row));
    settle();
  }
  // The tiles whose pop-ups are open.
  std::vector<RecordingTile *> openTiles() const {
    std::vector<RecordingTile *> open;
    for (RecordingTile *tile : list()->builtTiles()) {
      if (tile->hoverPopup()->isShowingPopups()) {
        open.push_back(tile);
      }
    }
    return open;
  }
  // The tile the pointer is on, by its place on screen; nullptr between tiles.
  RecordingTile *tileUnderPointer() const {
    for (RecordingTile *tile : list()->builtTiles()) {
      if (tile->isVisible() &&
          QRect(tile->mapToGlobal(QPoint(0, 0)), tile->size()).contains(QCursor::pos())) {
        return tile;
      }
    }
    return nullptr;
  }
  // What must hold whatever moved: at most one tile's pop-ups are open, those of the tile the
  // pointer is on (or of the tile whose pop-up it is on), sitting at that tile's corners; the
  // tile under the pointer, where nothing covers it, shows its own.
  void expectOnlyThePopupsOfTheTileUnderThePointer() {
    const std::vector<RecordingTile *> open = openTiles();
    ASSERT_LE(open.size(), 1u) << "pop-ups of several tiles are open";
    EXPECT_LE(visiblePopups().size(), 2u);
    QWidget *under = QApplication::widgetAt(QCursor::pos());
    RecordingTile *tile = tileUnderPointer();
    if (open.empty()) {
      EXPECT_TRUE(tile == nullptr || under == nullptr || !tile->isAncestorOf(under))
          << "the tile under the pointer shows no pop-ups";
      return;
    }
    RecordingTile *shown = open.front();
    const bool onItsPopup =
        under != nullptr && (shown->hoverPopup()->topPopup()->isAncestorOf(under) ||
                             shown->hoverPopup()->bottomPopup()->isAncestorOf(under));
    EXPECT_TRUE(shown == tile || onItsPopup) << "open on a tile the pointer is not on";
    const QPoint corner = shown->hoverPopup()->mapToGlobal(QPoint(-8, -16));
    EXPECT_EQ(shown->hoverPopup()->topPopup()->mapToGlobal(QPoint(0, 0)), corner)
        << "the pop-ups stayed where the tile was";
  }

  HistoryPage *page = nullptr;
};

TEST_F(HistoryPageTest, WithoutRecordingsTheListSaysSoUnderItsTitle) {
  mountHistory();
  EXPECT_EQ(pageContainerOf(page->frame())->header()->findChild<QLabel *>()->text(), "Historie");
  ASSERT_TRUE(waitUntil([&] { return list()->hasReceivedList(); }));
  EXPECT_EQ(list()->rowCount(), 0);
  EXPECT_TRUE(list()->emptyText()->isVisible());
  EXPECT_EQ(list()->emptyText()->text(), "Keine Aufnahmen gefunden.");
  EXPECT_NE(find("recordButton"), nullptr) << "the record bar sits below the list";
}

TEST_F(HistoryPageTest, ADictationAddsItsRowAtTheBottomWithoutRebuildingTheOthers) {
  const auto first = addRecording("Erste Notiz");
  const auto second = addRecording("Zweite Notiz");
  mountHistory();
  ASSERT_TRUE(waitUntil([&] { return list()->rowCount() == 2; }));
  EXPECT_FALSE(list()->emptyText()->isVisible());
  RecordingTile *firstTile = tileOf(first);
  RecordingTile *secondTile = tileOf(second);
  ASSERT_NE(firstTile, nullptr);
  ASSERT_NE(secondTile, nullptr);
  EXPECT_GT(secondTile->y(), firstTile->y()) << "newer rows sit lower";
  const int built = list()->tilesBuilt();

  dictateWithButton();
  ASSERT_TRUE(waitUntil([&] { return list()->rowCount() == 3; }));
  EXPECT_EQ(list()->rowAt(0).generatedText, "Guten Morgen");
  RecordingTile *newest = list()->tileAt(0);
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(shownText(newest), "Guten Morgen");
  EXPECT_GT(newest->y(), secondTile->y()) << "the newest is the lowest, next to the record bar";
  EXPECT_EQ(list()->tilesBuilt(), built + 1) << "only the new row got a tile";
  EXPECT_EQ(tileOf(first), firstTile);
  EXPECT_EQ(tileOf(second), secondTile);
  EXPECT_EQ(list()->verticalScrollBar()->value(), 0) << "at the newest";
}

TEST_F(HistoryPageTest, CopyPutsTheShownTranscriptOnTheClipboard) {
  struct Case {
    const char *name;
    QString generated;
    std::optional<QString> edited;
    QString expected;
  };
  const std::vector<Case> cases = {
      {"generated only", "Hallo Welt", std::nullopt, "Hallo Welt"},
      {"edited wins", "Halo Welt", QString("Hallo, Welt!"), "Hallo, Welt!"},
  };
  std::vector<lorvo_db::Recording> rows;
  for (const Case &c : cases) {
    rows.push_back(addRecording(c.generated, c.edited));
  }
  mountHistory();
  ASSERT_TRUE(waitUntil([&] { return list()->rowCount() == int(cases.size()); }));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    simulated.pasteboard->clearContents();
    RecordingTile *tile = tileOf(rows[i]);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(shownText(tile), cases[i].expected);
    tapAction(rows[i], "copyButton");
    EXPECT_EQ(simulated.pasteboard->string(), cases[i].expected.toStdString());
    EXPECT_FALSE(tile->hoverPopup()->isShowingPopups()) << "the action hides the pop-ups";
    ASSERT_FALSE(toastsShown().empty());
    EXPECT_EQ(toastsShown().back(), "Aufzeichnung in die Zwischenablage kopiert");
    EXPECT_EQ(pageToasts->toasts().back()->autoCloseDuration(), std::chrono::milliseconds(1000));

    simulated.pasteboard->clearContents();
    click(tile->findChild<QWidget *>("recordingTileTap"));
    EXPECT_EQ(simulated.pasteboard->string(), cases[i].expected.toStdString())
        << "a tap on the tile";
    advance(1100ms);
  }
  EXPECT_TRUE(toastsShown().empty()) << "the copy toasts close after 1 s";
}

TEST_F(HistoryPageTest, DeleteAsksThenRemovesTheRowAndThenTheFile) {
  const auto keep = addRecording("Bleibt");
  const auto doomed = addRecording("Weg damit", QString("Weg damit!"));
  mountHistory();
  ASSERT_TRUE(waitUntil([&] { return list()->rowCount() == 2; }));
  ASSERT_TRUE(fileExists(doomed));

  tapAction(doomed, "deleteButton");
  advance(500ms);
  auto *question = find<QLabel>("infoModalMessage");
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->text(), RecordingActions::deleteQuestion(doomed));
  EXPECT_EQ(question->text(),
            "Bist du sicher, dass du diese Aufzeichnung mit dem Transkript: \"Weg damit!\" vom " +
                doomed.createdAt.toString("dd.MM.yyyy") + " löschen möchtest?");
  answerDeleteQuestion(false);
  EXPECT_EQ(list()->rowCount(), 2) << "cancel deletes nothing";
  EXPECT_TRUE(fileExists(doomed));
  EXPECT_EQ(storedRecordings().size(), 2u);

  tapAction(doomed, "deleteButton");
  answerDeleteQuestion(true);
  ASSERT_TRUE(waitUntil([&] { return list()->rowCount() == 1; }));
  EXPECT_EQ(list()->rowAt(0).id, keep.id);
  ASSERT_TRUE(waitUntil([&] { return !fileExists(doomed); }));
  EXPECT_TRUE(fileExists(keep));
  ASSERT_EQ(storedRecordings().size(), 1u);
  EXPECT_EQ(storedRecordings().front().id, keep.id);
}

// A copy that the clipboard refuses is not confirmed, and the clipboard keeps what it held.
TEST_F(HistoryPageTest, ACopyTheClipboardRefusesShowsNoCopiedToast) {
  const auto row = addRecording("Hallo Welt");
  mountHistory();
  ASSERT_TRUE(waitUntil([&] { return list()->rowCount() == 1; }));
  simulated.pasteboard->setString("vorher");
  simulated.pasteboard->setRefusesStrings(true);
  tapAction(row, "copyButton");
  EXPECT_EQ(simulated.pasteboard->string(), "vorher");
  EXPECT_TRUE(toastsShown().empty());
  // Once the clipboard takes text again, the same action copies and confirms.
  simulated.pasteboard->setRefusesStrings(false);
  tapAction(row, "copyButton");
  EXPECT_EQ(simulated.pasteboard->string(), "Hallo Welt");
  ASSERT_FALSE(toastsShown().empty());
  EXPECT_EQ(toastsShown().back(), "Aufzeichnung in die Zwischenablage kopiert");
}

TEST_F(HistoryPageTest, ATranscriptOfAnyCharactersIsStoredShownAndCopiedExactly) {
  QString awkward = QStringLiteral("\"Zitat\" und 'Apostroph'; DROP TABLE recordings; -- "
                                   "SELECT * FROM app_sessions WHERE id = '1' OR '1'='1' "
                                   "<b>fett</b> &amp; \\n 😀👩‍💻🇩🇪 Ünïcödé\n");
  while (awkward.size() < 10000) {
    awkward += QStringLiteral("Lorem ipsum 😀 ");
  }
  awkward.truncate(10000);
  ASSERT_EQ(awkward.size(), 10000);
  const auto row = addRecording(awkward);
  ASSERT_EQ(runTask(database->recordingsDao().getRecording(row.id))->generatedText, awkward)
      << "stored exactly";
  mountHistory();
  ASSERT_TRUE(waitUntil([&] { return list()->rowCount() == 1; }));
  RecordingTile *tile = tileOf(row);
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(shownText(tile), awkward) << "shown exactly, markup as typed";
  EXPECT_EQ(tile->findChild<QLabel *>("recordingTranscript")->textFormat(), Qt::PlainText);
  tapAction(row, "copyButton");
  EXPECT_EQ(simulated.pasteboard->string(), awkward.toStdString()) << "copied exactly";
}

TEST_F(HistoryPageTest, TrainingOpensTheDetailsAndASubmittedRowShowsItsBadgeInstead) {
  const auto waiting = addRecording("Warte auf Training");
  const auto submitted = addRecording("Schon eingereicht");
  lorvo_db::RecordingsTableCompanion change;
  change.id = submitted.id;
  change.status = lorvo_db::RecordingStatus::submitted;
  runTask(database->recordingsDao().updateRecording(change));
  mountHistory();
  ASSERT_TRUE(waitUntil([&] { return list()->rowCount() == 2; }));
  settle();

  RecordingTile *submittedTile = tileOf(submitted);
  ASSERT_NE(submittedTile, nullptr);
  hover(submittedTile->hoverPopup());
  EXPECT_NE(find("submittedBadge"), nullptr);
  EXPECT_EQ(find("submittedBadge")->toolTip(), "Zum Training eingereicht");
  EXPECT_EQ(find("trainingButton"), nullptr);
  EXPECT_NE(find("copyButton"), nullptr);
  EXPECT_NE(find("deleteButton"), nullptr);
  unhover(submittedTile->hoverPopup());
  advance(20ms);
  EXPECT_FALSE(submittedTile->hoverPopup()->isShowingPopups());

  tapAction(waiting, "trainingButton");
  EXPECT_EQ(navigation->state.value(), NavigationState{RecordingDetailsNavigationState{}});
  ASSERT_TRUE(waitUntil([&] { return details->controller.value() != nullptr; }));
  EXPECT_EQ(details->controller.value()->id, waiting.id);
}

TEST_F(HistoryPageTest, APopupActionLeavesNoPopupOverTheQuestionOrTheNextPage) {
  addRecording("Ältere");
  const auto newest = addRecording("Neueste");
  mountHistory();
  ASSERT_TRUE(waitUntil([&] { return list()->rowCount() == 2; }));
  settle();
  RecordingTile *tile = tileOf(newest);
  ASSERT_NE(tile, nullptr);
  pointAt(tile);
  ASSERT_TRUE(tile->hoverPopup()->isShowingPopups()) << "the pointer on the tile shows them";

  // "Löschen": the question's barrier comes over the tile, which is then no longer hovered.
  pointAt(find("deleteButton"));
  click(find("deleteButton"));
  advance(500ms);
  ASSERT_NE(find("infoModalMessage"), nullptr);
  EXPECT_TRUE(visiblePopups().empty()) << "a pop-up floats over the question";
  answerDeleteQuestion(false);

  // "Training": the details page replaces this one, as the shell's page host does it.
  pointAt(tile);
  ASSERT_TRUE(tile->hoverPopup()->isShowingPopups());
  pointAt(find("trainingButton"));
  click(find("trainingButton"));
  EXPECT_EQ(navigation->state.value(), NavigationState{RecordingDetailsNavigationState{}});
  delete page;
  page = nullptr;
  drainEvents();
  // Gone, not only hidden: nothing of it can take a click or the Tab focus.
  EXPECT_TRUE(findAll("hoverPopupRegion").empty()) << "a pop-up outlives its page";
}

// Rows removed and added under a still pointer move the tiles, and Qt sends no leave then: the
// pop-ups shown are those of the tile now under the pointer, never of one that moved away.
TEST_F(HistoryPageTest, RowsChangingUnderAStillPointerLeaveNoStalePopups) {
  addRecording("Älteste Aufnahme mit etwas mehr Text, damit sie zwei Zeilen "
               "braucht und die Kacheln verschieden hoch sind.");
  const auto middle = addRecording("Mittlere");
  const auto newest = addRecording("Neueste");
  mountHistory();
  ASSERT_TRUE(waitUntil([&] { return list()->rowCount() == 3; }));
  settle();
  pointAt(tileOf(middle));
  ASSERT_EQ(openTiles(), std::vector<RecordingTile *>{tileOf(middle)});
  const QPoint pointer = QCursor::pos();

  removeRow(newest);
  ASSERT_TRUE(waitUntil([&] { return list()->rowCount() == 2; }));
  advance(20ms);
  drainEvents();
  ASSERT_EQ(QCursor::pos(), pointer);
  expectOnlyThePopupsOfTheTileUnderThePointer();

  addRecording("Neu diktiert");
  ASSERT_TRUE(waitUntil([&] { return list()->rowCount() == 3; }));
  settle();
  advance(20ms);
  drainEvents();
  expectOnlyThePopupsOfTheTileUnderThePointer();

  // An edit of the row under the pointer builds its tile again: the new tile shows them.
  RecordingTile *before = tileUnderPointer();
  ASSERT_NE(before, nullptr);
  lorvo_db::RecordingsTableCompanion edit;
  edit.id = before->recording().id;
  edit.editedText = QStringLiteral("Bearbeitet");
  runTask(database->recordingsDao().updateRecording(edit));
  settle();
  advance(20ms);
  drainEvents();
  expectOnlyThePopupsOfTheTileUnderThePointer();
  ASSERT_EQ(openTiles().size(), 1u);
  // And its copy takes the text the row holds now.
  click(find("copyButton"));
  EXPECT_EQ(simulated.pasteboard->string(), "Bearbeitet");
}

// A fast pointer skips the tiles between: one move from the newest tile to the oldest, then off
// the list onto the header, leaves only the pop-ups of where it is.
TEST_F(HistoryPageTest, APointerJumpingOverTilesOpensOnlyWhereItLands) {
  const auto oldest = addRecording("Erste");
  addRecording("Zweite");
  const auto newest = addRecording("Dritte");
  mountHistory();
  ASSERT_TRUE(waitUntil([&] { return list()->rowCount() == 3; }));
  settle();
  pointAt(tileOf(newest));
  ASSERT_EQ(openTiles(), std::vector<RecordingTile *>{tileOf(newest)});
  pointAt(tileOf(oldest));
  EXPECT_EQ(openTiles(), std::vector<RecordingTile *>{tileOf(oldest)})
      << "the tile left closes at once";
  pointAt(pageContainerOf(page->frame())->header());
  advance(20ms);
  EXPECT_TRUE(openTiles().empty()) << "nothing stays open with the pointer on the header";
  EXPECT_TRUE(visiblePopups().empty());
}

// "Löschen" on one tile after others were hovered: once the row is gone and the list has moved,
// only the tile under the pointer shows pop-ups, and its "Training" opens its own recording.
TEST_F(HistoryPageTest, AfterADeleteTheTileUnderThePointerActsOnItsOwnRecording) {
  const auto oldest = addRecording("Erste");
  const auto middle = addRecording("Zweite");
  const auto newest = addRecording("Dritte");
  mountHistory();
  ASSERT_TRUE(waitUntil([&] { return list()->rowCount() == 3; }));
  settle();
  pointAt(tileOf(oldest));
  pointAt(tileOf(middle));
  pointAt(tileOf(newest));
  ASSERT_EQ(openTiles(), std::vector<RecordingTile *>{tileOf(newest)});
  pointAt(find("deleteButton"));
  click(find("deleteButton"));
  advance(500ms);
  EXPECT_TRUE(visiblePopups().empty()) << "a pop-up floats over the question";
  answerDeleteQuestion(true);
  ASSERT_TRUE(waitUntil([&] { return list()->rowCount() == 2; }));
  advance(20ms);
  drainEvents();
  expectOnlyThePopupsOfTheTileUnderThePointer();

  // The pointer onto what is now the lowest tile: its "Training" opens its recording.
  pointAt(tileOf(middle));
  ASSERT_EQ(openTiles(), std::vector<RecordingTile *>{tileOf(middle)});
  click(find("trainingButton"));
  ASSERT_TRUE(waitUntil([&] { return details->controller.value() != nullptr; }));
  EXPECT_EQ(details->controller.value()->id, middle.id);
}

// The rows above a tile removed (the older ones, further up): a click on the tile's actions acts
// on that tile's recording, found by its id, not on the row that was at its place.
TEST_F(HistoryPageTest, AClickAfterTheRowsAboveWereRemovedActsOnTheTilesOwnRecording) {
  const auto first = addRecording("Eins");
  const auto second = addRecording("Zwei");
  const auto third = addRecording("Drei");
  addRecording("Vier");
  mountHistory();
  ASSERT_TRUE(waitUntil([&] { return list()->rowCount() == 4; }));
  settle();
  pointAt(tileOf(third));
  ASSERT_EQ(openTiles(), std::vector<RecordingTile *>{tileOf(third)});
  removeRow(first);
  removeRow(second);
  ASSERT_TRUE(waitUntil([&] { return list()->rowCount() == 2; }));
  advance(20ms);
  drainEvents();
  expectOnlyThePopupsOfTheTileUnderThePointer();
  pointAt(tileOf(third));
  ASSERT_EQ(openTiles(), std::vector<RecordingTile *>{tileOf(third)});
  click(find("copyButton"));
  EXPECT_EQ(simulated.pasteboard->string(), "Drei");
  // After an action the pop-ups come back once the pointer comes onto the tile again.
  parkPointer();
  pointAt(tileOf(third));
  click(find("trainingButton"));
  ASSERT_TRUE(waitUntil([&] { return details->controller.value() != nullptr; }));
  EXPECT_EQ(details->controller.value()->id, third.id);
}

TEST_F(HistoryPageTest, TheTopPopupShowsTheCreationTimeAndHoverColoursTheBorder) {
  const auto row = addRecording("Mit Datum");
  mountHistory();
  ASSERT_TRUE(waitUntil([&] { return list()->rowCount() == 1; }));
  RecordingTile *tile = tileOf(row);
  auto borderColour = [&] {
    auto *card = tile->findChild<RoundedSurface *>("recordingCard");
    return card && card->border() ? card->border()->color : QColor();
  };
  EXPECT_EQ(borderColour(), zorpa_components::colors::grey500);
  hover(tile->hoverPopup());
  EXPECT_EQ(borderColour(), zorpa_components::colors::blue500);
  auto *date = find<QLabel>("recordingDate");
  ASSERT_NE(date, nullptr);
  EXPECT_EQ(date->text(), row.createdAt.toString("dd.MM.yyyy HH:mm"));
  EXPECT_TRUE(tile->hoverPopup()->isHovering());
}

TEST_F(HistoryPageTest, LongListsBuildOnlyTheTilesInViewAndMoreAsTheyScroll) {
  std::vector<lorvo_db::Recording> rows;
  for (int i = 0; i < 200; ++i) {
    lorvo_db::Recording row;
    row.id = lorvo_db::RecordingId::generate();
    row.generatedText = QStringLiteral("Diktat Nummer %1").arg(i);
    row.createdAt = QDateTime::currentDateTime();
    rows.push_back(row);
  }
  mountHistory();
  list()->setRecordings(rows);
  drainEvents();
  const int shown = int(list()->builtTiles().size());
  EXPECT_GT(shown, 2);
  EXPECT_LT(shown, 40) << "a 600 high window shows a few tiles, not 200";
  EXPECT_EQ(list()->rowAt(0).generatedText, "Diktat Nummer 199") << "newest first from the bottom";
  ASSERT_NE(list()->tileAt(0), nullptr);
  EXPECT_EQ(list()->tileAt(199), nullptr) << "the oldest is far out of view";

  QScrollBar *bar = list()->verticalScrollBar();
  bar->setValue(bar->maximum());
  drainEvents();
  bar->setValue(bar->maximum());
  drainEvents();
  ASSERT_NE(list()->tileAt(199), nullptr) << "scrolled to the oldest";
  EXPECT_EQ(list()->tileAt(0), nullptr) << "the newest was dropped far out of view";
  EXPECT_LT(int(list()->builtTiles().size()), 60);
  EXPECT_LT(list()->tileAt(199)->y(), list()->tileAt(198)->y()) << "older rows stay above";
}

TEST_F(HistoryPageTest, RowsInViewMoveExactlyWithTheScrollWhileOthersAreDropped) {
  std::vector<lorvo_db::Recording> rows;
  for (int i = 0; i < 300; ++i) {
    lorvo_db::Recording row;
    row.id = lorvo_db::RecordingId::generate();
    // Rows of one line and of several, so that estimated and measured heights differ.
    row.generatedText = QStringLiteral("Diktat %1 ").arg(i).repeated(i % 3 == 0 ? 1 : 12);
    row.createdAt = QDateTime::currentDateTime();
    rows.push_back(row);
  }
  mountHistory();
  list()->setRecordings(rows);
  drainEvents();
  QScrollBar *bar = list()->verticalScrollBar();
  // Scrolled up step by step, as a wheel does, so that tiles below get dropped on the way.
  for (int step = 0; step < 40; ++step) {
    bar->setValue(bar->value() + 100);
    drainEvents();
  }
  for (int step = 0; step < 10; ++step) {
    RecordingTile *watched = nullptr;
    for (RecordingTile *tile : list()->builtTiles()) {
      if (tile->isVisible() && tile->y() > 0 && tile->y() < 300) {
        watched = tile;
        break;
      }
    }
    ASSERT_NE(watched, nullptr);
    const int before = watched->y();
    const int built = list()->tilesBuilt();
    bar->setValue(bar->value() + 100);
    drainEvents();
    EXPECT_EQ(watched->y(), before + 100) << "step " << step;
    EXPECT_LE(list()->tilesBuilt() - built, 6) << "scrolling builds only the rows coming into view";
  }
}

TEST_F(HistoryPageTest, BackGoesBackInTheNavigation) {
  mountHistory();
  navigation->changeState(SettingsNavigationState{});
  navigation->changeState(HistoryNavigationState{});
  pageContainerOf(page->frame())->header()->goBack();
  EXPECT_EQ(navigation->state.value(), NavigationState{SettingsNavigationState{}});
}

} // namespace
} // namespace lorvo_app::testing
