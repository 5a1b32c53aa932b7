// The host's launch steps: the update menu item and its channel, and the idle-sleep inhibition.
#include "app_delegate.h"
#include "idle_sleep_inhibitor.h"
#include "main_window.h"

#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLibraryInfo>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTranslator>

#include <string>
#include <vector>

namespace {

// One method call as the application end of the updater channel saw it. Only the method name and
// whether its arguments were null are kept, since those are all the tests compare.
struct ReceivedCall {
  std::string method;
  bool argumentsAreNull = false;
};

// The fixture holds a main window and, on its engine's application-side messenger, a method
// channel under the updater's channel name. It stands in for the updater, so each test sees
// exactly what the delegate sends.
class AppDelegateTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The application library's end of the channel, as the updater installs it.
    appEnd = std::make_unique<engine::MethodChannel>(
        AppDelegate::kUpdaterChannel, window.viewController()->engine().appMessenger());
    // Each call is recorded and then answered with an empty value, so the sender's reply completes
    // and no call stays pending.
    appEnd->setMethodCallHandler(
        [this](const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result) {
          received.push_back({call.method, call.arguments.isNull()});
          result->success(engine::Value());
        });
  }

  // Delegates built with these options skip the idle-sleep inhibition. The last test relies on
  // this when it expects no inhibitor.
  static AppDelegate::Options withoutInhibition() {
    AppDelegate::Options options;
    options.inhibitIdleSleep = false;
    return options;
  }

  // The first top-level action of the menu bar counts as the application menu. value(0) gives null
  // on an empty bar, so this needs a bar with at least one action.
  QMenu *applicationMenu() { return window.mainMenuBar()->actions().value(0)->menu(); }

  MainWindow window;
  std::unique_ptr<engine::MethodChannel> appEnd;
  std::vector<ReceivedCall> received;
};

// The item must come second, after About and before Quit, with no shortcut, enabled and visible.
// The count saved here is compared after a second launch call, so a duplicate insertion fails the
// last check.
TEST_F(AppDelegateTest, CheckForUpdatesIsTheSecondItemOfTheApplicationMenu) {
  AppDelegate delegate(withoutInhibition());
  delegate.applicationDidFinishLaunching(&window);
  QMenu *menu = applicationMenu();
  ASSERT_NE(menu, nullptr);
  const QList<QAction *> items = menu->actions();
  ASSERT_GE(items.size(), 3);
  EXPECT_EQ(items[0]->text(), "About Lorvo");
  EXPECT_EQ(items[1]->text(), QString::fromUtf8("Check for Updates\xE2\x80\xA6"));
  EXPECT_EQ(items[1]->text().back(), QChar(0x2026));
  EXPECT_TRUE(items[1]->shortcut().isEmpty());
  EXPECT_TRUE(items[1]->isEnabled());
  EXPECT_TRUE(items[1]->isVisible());
  EXPECT_EQ(items.back()->text(), "Quit Lorvo\tCtrl+Q");
  // Launching again adds nothing.
  delegate.applicationDidFinishLaunching(&window);
  EXPECT_EQ(menu->actions().size(), items.size());
}

// The first trigger shows that delivery never happens synchronously. The wait then covers both
// triggers, and each delivered call must carry the method name and null arguments.
TEST_F(AppDelegateTest, EachChoiceOfTheItemSendsCheckForUpdatesWithoutArguments) {
  AppDelegate delegate(withoutInhibition());
  delegate.applicationDidFinishLaunching(&window);
  QAction *item = applicationMenu()->actions().value(1);
  ASSERT_NE(item, nullptr);
  item->trigger();
  // Nothing arrives inside the call; messages travel through the event loop.
  EXPECT_TRUE(received.empty());
  item->trigger();
  // waitUntil returns false when its time runs out, which fails the assertion instead of reading a
  // partial list.
  ASSERT_TRUE(testing_support::waitUntil([&] { return received.size() == 2; }));
  for (const ReceivedCall &call : received) {
    EXPECT_EQ(call.method, "checkForUpdates");
    EXPECT_TRUE(call.argumentsAreNull);
  }
  // Any still queued events are processed, so an extra delivery of a third call would show in the
  // count below.
  testing_support::drainEvents();
  EXPECT_EQ(received.size(), 2u);
}

// With no window the delegate makes no channel and leaves the menu alone. Calling the action
// directly then sends nothing, even after the event loop has run.
TEST_F(AppDelegateTest, WithoutAWindowThereIsNoChannelAndTheActionDoesNothing) {
  AppDelegate delegate(withoutInhibition());
  delegate.applicationDidFinishLaunching(nullptr);
  EXPECT_FALSE(delegate.hasUpdaterChannel());
  delegate.checkForUpdatesMenu();
  testing_support::drainEvents();
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(applicationMenu()->actions().size(), 3); // About, separator, Quit
}

// With the menu bar cleared there is nowhere to put the item. The channel is made anyway, and the
// action still reaches the application end.
TEST_F(AppDelegateTest, WithoutAnApplicationMenuTheChannelIsStillMade) {
  window.mainMenuBar()->clear();
  AppDelegate delegate(withoutInhibition());
  delegate.applicationDidFinishLaunching(&window);
  EXPECT_TRUE(delegate.hasUpdaterChannel());
  delegate.checkForUpdatesMenu();
  ASSERT_TRUE(testing_support::waitUntil([&] { return received.size() == 1; }));
  EXPECT_EQ(received[0].method, "checkForUpdates");
}

// The Quit action is found by its object name, must carry Ctrl+Q, and triggering it hides the
// window.
TEST_F(AppDelegateTest, QuitClosesTheWindow) {
  window.show();
  QAction *quit = window.findChild<QAction *>("quitMenuItem");
  ASSERT_NE(quit, nullptr);
  EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  quit->trigger();
  EXPECT_FALSE(window.isVisible());
}

// With Qt's German texts loaded (as for the German dialogs), the menu still writes its quit key in
// English, like its items.
TEST(MainWindowMenu, TheQuitKeyIsWrittenInEnglishWhateverQtTranslates) {
  // The translator is installed only while the window is built. The menu texts are made under the
  // German translations, and everything after runs without them.
  QTranslator german;
  ASSERT_TRUE(
      german.load(QStringLiteral("qt_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
      << "Qt's German translations are installed with the program's dependencies";
  QCoreApplication::installTranslator(&german);
  // This is taken while the translations are in effect. The check further down then proves they
  // were loaded, so the test cannot pass merely because no translation applied.
  const QString nativeKey = QKeySequence(Qt::CTRL | Qt::Key_Q).toString(QKeySequence::NativeText);
  MainWindow window;
  QCoreApplication::removeTranslator(&german);
  EXPECT_EQ(nativeKey, "Strg+Q") << "the translations are in effect";
  QAction *quit = window.findChild<QAction *>("quitMenuItem");
  ASSERT_NE(quit, nullptr);
  // The action text has the form label, tab, key. Splitting on the tab checks that the key part
  // stays in English while the real shortcut is still Ctrl+Q.
  const QStringList parts = quit->text().split(QLatin1Char('\t'));
  ASSERT_EQ(parts.size(), 2);
  EXPECT_EQ(parts[0], "Quit Lorvo");
  EXPECT_EQ(parts[1], "Ctrl+Q");
  EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
}

// With inhibition turned off, no idle-sleep inhibitor is made.
TEST_F(AppDelegateTest, TheSimulatedRunAsksTheBusForNothing) {
  AppDelegate delegate(withoutInhibition());
  delegate.applicationDidFinishLaunching(&window);
  EXPECT_EQ(delegate.idleSleepInhibitor(), nullptr);
}

} // namespace
