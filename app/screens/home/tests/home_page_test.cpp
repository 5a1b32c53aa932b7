/*
 * Tests the home page on the ScreenTest fixture: the setting that picks the layout, the session
 * filter of the full layout compared with the history page, scrolling to a new dictation, the
 * absence of idle timer wake-ups, and the permission warning. mountHome stores the mounted page in
 * `page`, and setHomePageType settles events so the rebuilt layout exists before the checks.
 */
#include "screen_fixture.h"

#include "screens/history/history_page.h"
#include "screens/history/history_sliver_list.h"
#include "screens/home/home_page.h"
#include "screens/home/permission_warning.h"

#include <QScrollBar>

namespace lorvo_app::testing {
namespace {

using namespace std::chrono_literals;
using testing_support::drainEvents;
using testing_support::runTask;
using testing_support::waitUntil;

class HomePageTest : public ScreenTest {
protected:
  HomePage *mountHome() {
    // The cast holds because the factory always creates a HomePage.
    page = static_cast<HomePage *>(mount([](QWidget *parent) { return new HomePage(parent); }));
    return page;
  }
  void setHomePageType(lorvo_db::HomePageType type) {
    changeSettings({.homePageType = type});
    settle();
  }
  HomePage *page = nullptr;
};

TEST_F(HomePageTest, TheSettingChoosesTheFullOrTheCompactLayout) {
  mountHome();
  EXPECT_EQ(page->shownType(), lorvo_db::HomePageType::expanded);
  EXPECT_NE(page->list(), nullptr);
  EXPECT_NE(find("homeFullLayout"), nullptr);
  EXPECT_EQ(find("historyButton"), nullptr) << "the full layout has no history button";
  EXPECT_NE(find("recordButton"), nullptr);

  setHomePageType(lorvo_db::HomePageType::small);
  EXPECT_EQ(page->shownType(), lorvo_db::HomePageType::small);
  EXPECT_EQ(page->list(), nullptr);
  EXPECT_EQ(find("homeFullLayout"), nullptr);
  EXPECT_NE(find("homeCompactLayout"), nullptr);
  EXPECT_NE(find("historyButton"), nullptr);
  EXPECT_NE(find("recordButton"), nullptr);

  QWidget *compact = find("homeCompactLayout");
  changeSettings({.autoPasteType = lorvo_db::AutoPasteType::clipboard});
  settle();
  // Pointer equality shows that show() returned early: the type did not change, so the old widget
  // was kept.
  EXPECT_EQ(find("homeCompactLayout"), compact) << "another setting does not rebuild the page";

  setHomePageType(lorvo_db::HomePageType::expanded);
  EXPECT_NE(find("homeFullLayout"), nullptr);
}

TEST_F(HomePageTest, TheFullLayoutListsThisSessionOnlyAndTheHistoryEverySession) {
  // One recording belongs to this session; the next lines add a second one under a separately
  // inserted session.
  const auto mine = addRecording("Aus dieser Sitzung");
  const lorvo_db::AppSession other = runTask(database->appSessionsDao().insertAppSession({}));
  const lorvo_db::RecordingId foreignId = lorvo_db::RecordingId::generate();
  runTask(database->recordingsDao().insertRecording(lorvo_db::RecordingsTableCompanion::insert(
      lorvo_db::CloudRecordingId{foreignId.id}, other.id, "m", "Aus einer anderen Sitzung",
      lorvo_db::RecordingFileType::aacLc, 1000ms, foreignId)));
  mountHome();
  // Waits for the first list result, so the row count is never read from a list that has not
  // loaded yet.
  ASSERT_TRUE(waitUntil([&] { return page->list()->hasReceivedList(); }));
  settle();
  ASSERT_EQ(page->list()->rowCount(), 1);
  EXPECT_EQ(page->list()->rowAt(0).id, mine.id);

  auto *history =
      static_cast<HistoryPage *>(mount([](QWidget *parent) { return new HistoryPage(parent); }));
  ASSERT_TRUE(waitUntil([&] { return history->list()->rowCount() == 2; }));
}

TEST_F(HomePageTest, ADictationShowsAtTheBottomAndTheListScrollsToIt) {
  // Thirty long rows make the list taller than its viewport, so the scroll bar has a maximum above
  // 0.
  for (int i = 0; i < 30; ++i) {
    addRecording(
        QStringLiteral("Ältere Notiz %1 mit etwas mehr Text, damit die Liste scrollt").arg(i));
  }
  mountHome();
  ASSERT_TRUE(waitUntil([&] { return page->list()->rowCount() == 30; }));
  QScrollBar *bar = page->list()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  // Scrolling halfway makes the later return to 0 observable.
  bar->setValue(bar->maximum() / 2);
  drainEvents();
  ASSERT_GT(bar->value(), 0);

  dictateWithButton();
  ASSERT_TRUE(waitUntil([&] { return page->list()->rowCount() == 31; }));
  // Row 0 is the newest, and it holds the text the fixture's dictation produces.
  EXPECT_EQ(page->list()->rowAt(0).generatedText, "Guten Morgen");
  // 50 ms past kScrollDuration, the scroll animation has surely finished.
  advance(DictationBloc::kScrollDuration + 50ms);
  drainEvents();
  EXPECT_EQ(bar->value(), 0) << "the dictation scrolls the home list to the newest";
  ASSERT_NE(page->list()->tileAt(0), nullptr) << "the newest is shown";
}

// An idle window wakes the program for nothing, whatever it showed before. Each step leaves the
// window idle for the next check; animations and toasts of the step end first.
TEST_F(HomePageTest, AnIdleWindowWakesForNoTimerBeforeOrAfterADictation) {
  mountHome();
  // Stopping after 100 ms ends in the error status; opening its explanation checks that an open
  // modal also leaves the window idle.
  auto tooShortWithExplanation = [&] {
    click(find("recordButton"));
    ASSERT_TRUE(waitUntil(
        [&] { return dictation->controller().dictationController().isRecording.value(); }));
    advance(100ms);
    click(find("recordButton"));
    ASSERT_TRUE(waitUntil(
        [&] { return dictation->controller().status.value() == DictationRecordingStatus::error; }));
    settle();
    click(find("recordingErrorButton"));
    advance(1s);
    ASSERT_NE(find("infoModalMessage"), nullptr) << "the explanation is open";
  };
  const struct {
    const char *name;
    std::function<void()> step;
  } steps[] = {
      {"the full layout before any dictation", [] {}},
      {"the full layout after a dictation", [&] { dictateWithButton(); }},
      {"the compact layout after a dictation",
       [&] {
         setHomePageType(lorvo_db::HomePageType::small);
         dictateWithButton();
       }},
      {"the history page after a dictation",
       [&] {
         setHomePageType(lorvo_db::HomePageType::expanded);
         mount([](QWidget *parent) { return new HistoryPage(parent); });
         dictateWithButton();
       }},
      {"a too-short recording with its explanation open", tooShortWithExplanation},
  };
  for (const auto &s : steps) {
    SCOPED_TRACE(s.name);
    s.step();
    // Five seconds let the step's animations and toasts end before idle wake-ups are counted over
    // the next 10 s.
    advance(5s);
    settle();
    EXPECT_EQ(idleWakeUps(10s), 0u);
  }
  // The three steps that dictate each store one recording; the too-short recording stores none.
  EXPECT_EQ(storedRecordings().size(), 3u) << "the dictations of the steps were made";
}

TEST_F(HomePageTest, ThePermissionWarningShowsWhenAccessibilityOrTheMicrophoneIsMissing) {
  struct Case {
    const char *name;
    bool inputMonitoring;
    bool accessibility;
    bool microphone;
    bool warns;
  };
  const std::vector<Case> cases = {
      {"all granted", true, true, true, false},
      {"only input monitoring missing", false, true, true, false},
      {"accessibility missing", true, false, true, true},
      {"microphone missing", true, true, false, true},
      {"both missing", true, false, false, true},
  };
  EXPECT_FALSE(needsPermissionWarning(std::nullopt)) << "no result yet";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The two empty strings fill the result's remaining fields.
    EXPECT_EQ(needsPermissionWarning(
                  MacosPermissionResult{c.inputMonitoring, c.accessibility, c.microphone, "", ""}),
              c.warns);
  }

  // Set before mounting so that the first result already lacks accessibility.
  permissionAnswers->accessibility = false;
  mountHome();
  // Until the bloc has a result, needsPermissionWarning(nullopt) is false and nothing is shown.
  ASSERT_TRUE(waitUntil([&] { return permission->macosResult.value().has_value(); }));
  settle();
  auto *warning = find<PermissionWarning>("permissionWarning");
  ASSERT_NE(warning, nullptr);
  EXPECT_TRUE(warning->isWarning());
  auto *view = warning->findChild<QWidget *>("permissionResultView");
  ASSERT_NE(view, nullptr) << "the warning is the permission view of the settings";
  EXPECT_TRUE(view->isVisible());
  // Gives "none" when the row is absent, "granted" when the row holds a permissionGranted child,
  // and "missing" otherwise.
  auto badge = [&](const char *row) {
    QWidget *shown = warning->findChild<QWidget *>(row);
    return shown == nullptr                                              ? "none"
           : shown->findChild<QWidget *>("permissionGranted") != nullptr ? "granted"
                                                                         : "missing";
  };
  EXPECT_STREQ(badge("microphonePermissionRow"), "granted");
  EXPECT_STREQ(badge("accessibilityPermissionRow"), "missing");

  // Its rows ask for the grants; neither request changes what is shown.
  click(warning->findChild<QWidget *>("microphonePermissionRow"));
  click(warning->findChild<QWidget *>("accessibilityPermissionRow"));
  settle();
  // The requests are recorded in click order: the microphone row asks for the microphone, and the
  // accessibility row opens the system's settings.
  EXPECT_EQ(permissionAnswers->requests,
            (std::vector<std::string>{"microphone", "accessibility settings"}));
  EXPECT_TRUE(warning->isWarning());

  // The header's refresh reads the grants again: once everything is granted the warning goes.
  permissionAnswers->accessibility = true;
  click(warning->findChild<QWidget *>("permissionsRefreshButton"));
  ASSERT_TRUE(waitUntil([&] { return !warning->isWarning(); }));
  settle();
  EXPECT_EQ(warning->findChild<QWidget *>("permissionResultView"), nullptr);
  // Once warning_ is false, sizeHint returns 0×0 and the empty warning takes no space above the
  // list.
  EXPECT_EQ(warning->sizeHint(), QSize(0, 0));

  permissionAnswers->microphone = false;
  // Reloads through the bloc directly instead of the refresh button; the warning returns with the
  // badges the other way round.
  runTask(permission->reloadMacosPermissions());
  settle();
  EXPECT_TRUE(warning->isWarning());
  EXPECT_STREQ(badge("microphonePermissionRow"), "missing");
  EXPECT_STREQ(badge("accessibilityPermissionRow"), "granted");
}

} // namespace
} // namespace lorvo_app::testing
