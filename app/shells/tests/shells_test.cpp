// The start of the program, the server-core builder, the app loader and the three shells, on
// the simulated platform against the development backend.
#include "shells_fixture.h"

#include "shells/hotkey_focus_handled.h"
#include "shells/settings_translucent_container.h"
#include "shells/shell_look.h"

#include "blocs/hotkey/parse_hotkey.h"
#include "screens/hotkey_setup/change_hotkeys_modal.h"

#include "platform/crash_reporting/crash_report_endpoint.h"
#include "platform/crash_reporting/simulated_crash_reporting.h"
#include "platform/secure_storage/simulated_secure_storage.h"

#include "zorpa_components/date_format.h"
#include "zorpa_components/tappable.h"
#include "zorpa_components/toast.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTest>

#include <variant>

namespace {

using namespace lorvo_app;
using shells_test::ShellsFixture;
using testing_support::drainEvents;
using testing_support::runTask;
using testing_support::waitUntil;
using zorpa_components::Brightness;

// Fixture whose start-up steps record their begin and end in log. The step named by failing throws
// instead of ending. runApp checks that it gets the very core that coreStep returned.
class StartUpTest : public ::testing::Test {
protected:
  // One step: logs its begin, finishes on a later turn (or fails), logs its end.
  static QCoro::Task<> step(StartUpTest *self, std::string name) {
    self->log.push_back("begin " + name);
    // Finishes on a later turn, so that a step that does not wait for it would let the next
    // step begin first.
    QCoro::Task<> turn = runtime::nextTurn();
    co_await std::move(turn);
    // The throw comes after the turn and after the begin entry, so a failing step leaves "begin
    // <name>" as its last entry and never logs its end.
    if (name == self->failing) {
      throw std::runtime_error(name + " failed");
    }
    self->log.push_back("end " + name);
  }
  // Runs the "core" step first, so a failure there throws before any core is returned. The
  // returned pointer is the fixture's own core, which lets runApp compare by identity.
  static QCoro::Task<std::shared_ptr<AppCore>> coreStep(StartUpTest *self) {
    co_await step(self, "core");
    // A copy: co_return of a member would move from it.
    std::shared_ptr<AppCore> built = self->core;
    co_return built;
  }
  // Logs around the simulated crash-reporting start and passes on lorvoMain's options and
  // callback. The expected log places "run app" between begin and end here, so the views are
  // mounted through onStarted, while the start is still running.
  static QCoro::Task<> crashStep(StartUpTest *self, platform::CrashReportingOptions options,
                                 std::function<void()> onStarted) {
    self->log.push_back("begin crash reporting");
    QCoro::Task<> started = self->crashReporting.start(std::move(options), std::move(onStarted));
    co_await std::move(started);
    self->log.push_back("end crash reporting");
  }

  // The lambdas capture this, so the returned steps must not outlive the fixture. Each call builds
  // a fresh set, which lets one test run lorvoMain several times.
  StartUpSteps recordingSteps() {
    StartUpSteps steps;
    steps.initializeWindow = [this] { return step(this, "window"); };
    steps.initAutoUpdater = [this] { return step(this, "updater"); };
    steps.buildAppCore = [this] { return coreStep(this); };
    steps.startCrashReporting = [this](platform::CrashReportingOptions options,
                                       std::function<void()> onStarted) {
      return crashStep(this, std::move(options), std::move(onStarted));
    };
    steps.runApp = [this](std::shared_ptr<AppCore> started) {
      // Pointer equality: the app must run on the core built by buildAppCore, not on a copy or a
      // new one.
      EXPECT_EQ(started, core);
      log.push_back("run app");
    };
    return steps;
  }

  // Entries in the order they happen, across all steps of one run.
  std::vector<std::string> log;
  // Name of the step that throws. When it is left unset, no step name matches and every step ends.
  std::string failing;
  std::shared_ptr<AppCore> core = std::make_shared<AppCore>();
  // startedWith() holds the options of a started run, so an empty value proves crash reporting
  // never started.
  platform::SimulatedCrashReporting crashReporting;
};

TEST_F(StartUpTest, EachStepFinishesBeforeTheNextAndTheCrashReportingStartMountsTheViews) {
  // Each step finishes only on a later turn. If lorvoMain did not await a step, the next "begin"
  // would come before the previous "end", and this order would not match.
  runTask(lorvoMain(recordingSteps()));
  const std::vector<std::string> expected{
      "begin window",          "end window", "begin updater",
      "end updater",           "begin core", "end core",
      "begin crash reporting", "run app",    "end crash reporting"};
  EXPECT_EQ(log, expected);
  ASSERT_TRUE(crashReporting.startedWith().has_value());
  // The options that lorvoMain hands to crash reporting carry this build's endpoint.
  EXPECT_EQ(crashReporting.startedWith()->endpoint, platform::crashReportEndpointOfThisBuild());
}

TEST_F(StartUpTest, AFailingStepEndsTheStartBeforeCrashReportingAndTheViews) {
  // "window" is the first step and "core" the third, so a failure is checked both at the very
  // start and after earlier steps succeeded.
  for (const std::string step : {"window", "core"}) {
    SCOPED_TRACE(step);
    // The fixture lives across iterations, so the log from the previous run must be cleared.
    log.clear();
    failing = step;
    EXPECT_THROW(runTask(lorvoMain(recordingSteps())), std::runtime_error);
    // Nothing after the failing begin means no later step began, and the updater never runs after
    // a window failure.
    EXPECT_EQ(log.back(), "begin " + step);
    EXPECT_EQ(std::count(log.begin(), log.end(), "run app"), 0);
    // crashReporting is never reset between iterations. This holds only because neither run
    // reaches the crash step.
    EXPECT_FALSE(crashReporting.startedWith().has_value());
  }
}

class ShellsTest : public ShellsFixture {};

TEST_F(ShellsTest, TheRootShowsLoadingThenTheLoginShellAtTheSignedOutSize) {
  // The window was left at the compact home size.
  runTask(window->setFrame(QRect(100, 100, 320, 120)));
  mountRoot(fakePages());
  // The first frame: no server core yet.
  EXPECT_NE(root->findChild<LoadingApp *>(), nullptr);
  EXPECT_EQ(root->findChild<LoginApp *>(), nullptr);

  ASSERT_NE(waitForShell<LoginApp>(), nullptr);
  EXPECT_EQ(shownPage(), "overview");
  EXPECT_TRUE(waitUntil([this] { return window->currentFrame().size() == QSize(450, 600); }));
  // The loading shell is gone with the tree it was in.
  EXPECT_EQ(root->findChild<LoadingApp *>(), nullptr);

  // The page follows the login navigation.
  LoginNavigationBloc &navigation = *shownShell<LoginApp>()->core()->loginNavigationBloc;
  // The loop ends on overview, which leaves the shell on the page it started with.
  for (LoginState state : {LoginState::signInEmail, LoginState::signUpEmail, LoginState::settings,
                           LoginState::overview}) {
    navigation.changeState(state);
    drainEvents();
    EXPECT_EQ(shownPage(), shells_test::nameOf(state));
  }
  // The streamed message is evaluated only when the expectation fails, so front() is never called
  // on an empty list.
  EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST_F(ShellsTest, TheEmptySeedAndThenTheDefaultChoiceBuildTwoServerCores) {
  // The stored choice is still being read when the builder subscribes: one core for the empty
  // seed, then one for the default choice, which replaces it. Both use the built-in backend.
  mountRoot(fakePages(), true);
  ASSERT_TRUE(waitForSignedOutRoot());
  EXPECT_EQ(serverCoreBuilder()->buildsStarted(), 2);
  ASSERT_TRUE(core->serverConfigBloc->settings.value().has_value());
  EXPECT_EQ(core->serverConfigBloc->settings.value()->serverKey,
            lorvo_server::ServerConfig::kBuiltInKey);
  // The default choice resolves to the same API URL as no choice at all, which is the built-in
  // development backend.
  EXPECT_EQ(lorvo_app::serverConfigFor(core->serverConfigBloc->settings.value()).apiUrl,
            lorvo_app::serverConfigFor(std::nullopt).apiUrl);
  // The login shell belongs to the core of the default choice.
  EXPECT_EQ(loader()->serverCore(), serverCoreBuilder()->core());
  EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST_F(ShellsTest, AChoiceReadBeforeTheBuilderSubscribesBuildsOneServerCore) {
  mountRoot(fakePages());
  ASSERT_TRUE(waitForSignedOutRoot());
  // The stored choice is already known, so the empty seed is never built for.
  EXPECT_EQ(serverCoreBuilder()->buildsStarted(), 1);
}

TEST_F(ShellsTest, ANewServerChoiceReplacesTheTreeWithAFreshLoader) {
  mountRoot(fakePages());
  ASSERT_TRUE(waitForSignedOutRoot());
  const auto firstCore = serverCoreBuilder()->core();
  // A QPointer turns null when its object is deleted, so isNull below proves the old loader went
  // away with its tree.
  QPointer<AppLoader> firstLoader = loader();
  // Points at the test server's own base URL, so the new core still reaches the development
  // backend under another key.
  lorvo_server::ServerConfigSettings custom{"custom", server.baseUrl()};
  runTask(core->serverConfigBloc->updateSettings(custom));
  ASSERT_TRUE(waitUntil([&] { return serverCoreBuilder()->core() != firstCore; }));
  EXPECT_TRUE(firstLoader.isNull());
  ASSERT_NE(waitForShell<LoginApp>(), nullptr);
  EXPECT_EQ(loader()->serverCore(), serverCoreBuilder()->core());
}

TEST_F(ShellsTest, SigningInShowsTheSignedInShellAndSigningOutTheLoginShellAt450By600) {
  mountRoot(fakePages());
  ASSERT_TRUE(waitForSignedOutRoot());
  signIn();
  AuthenticatedApp *signedIn = waitForShell<AuthenticatedApp>();
  ASSERT_NE(signedIn, nullptr);
  EXPECT_EQ(shownPage(), "home");
  NavigationBloc &navigation = *signedIn->core()->navigationBloc;
  navigation.changeState(HistoryNavigationState{});
  drainEvents();
  EXPECT_EQ(shownPage(), "history");

  // The compact home page shrinks the window; signing out brings it back to 450 x 600.
  runTask(window->setFrame(QRect(100, 100, 320, 120)));
  // Removing the session through the auth service signs out without any click on the shell.
  runTask(auth().removeSession());
  ASSERT_NE(waitForShell<LoginApp>(), nullptr);
  // The streamed size is printed only on failure, to show where the frame ended up.
  EXPECT_TRUE(waitUntil([this] { return window->currentFrame().size() == QSize(450, 600); }))
      << window->currentFrame().width() << " x " << window->currentFrame().height();
  EXPECT_EQ(shownPage(), "overview");
  EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST_F(ShellsTest, ASignInTheKeychainRefusesIsSignedInForTheRunAndAToastSaysWhy) {
  // The registry hands out the interface. The cast reaches the simulated keychain, whose writes
  // can be made to fail.
  auto keychain = std::dynamic_pointer_cast<platform::SimulatedSecureStorage>(
      services().find<platform::SecureStoragePlatform>());
  ASSERT_NE(keychain, nullptr);
  mountRoot(fakePages());
  ASSERT_TRUE(waitForSignedOutRoot());
  const std::string reason = "Keychain write failed: Object does not exist at path "
                             "/org/freedesktop/secrets/collection/login";
  keychain->setFailure(platform::SimulatedSecureStorage::Operation::Write, reason);
  // The keychain is the registry's, which outlives the test.
  const std::shared_ptr<void> takesWritesAgain(nullptr, [&](void *) {
    keychain->setFailure(platform::SimulatedSecureStorage::Operation::Write, std::nullopt);
  });
  // Compared at the end: an unchanged set shows the session was never stored.
  const auto storedBefore = keychain->items();
  auto *toasts = root->findChild<zorpa_components::ToastRoot *>();
  ASSERT_NE(toasts, nullptr);

  const zorpa_auth::LoginResult result =
      runTask(loader()->serverCore()->authBloc->loginController().signInWithEmail(
          "ada@example.org", "secret-password"));
  // The sign-in succeeds although the keychain refused to store the session.
  EXPECT_EQ(result, zorpa_auth::LoginResult(zorpa_auth::SuccessfulLoginResult{}));
  ASSERT_NE(waitForShell<AuthenticatedApp>(), nullptr) << "not sent back to the login overview";
  EXPECT_EQ(shownPage(), "home");
  ASSERT_TRUE(waitUntil([&] { return toasts->toasts().size() == 1; }));
  const zorpa_components::GlassyToast &told = *toasts->toasts().front();
  EXPECT_EQ(told.title(), AppLoader::notRememberedTitle());
  EXPECT_EQ(told.subtitle(), AppLoader::notRememberedText(reason));
  EXPECT_TRUE(told.subtitle()->contains(QString::fromStdString(reason)));
  EXPECT_EQ(told.type(), zorpa_components::ToastType::warning);
  // nullopt means no timer closes the toast.
  EXPECT_EQ(told.autoCloseDuration(), std::nullopt) << "it stays until the user closes it";
  EXPECT_EQ(keychain->items(), storedBefore);
  EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST_F(ShellsTest, ARenewedSessionWithTheSameIdKeepsTheSignedInCoreAndItsShell) {
  mountRoot(fakePages());
  ASSERT_TRUE(waitForSignedOutRoot());
  zorpa_auth::AuthSession session = signIn();
  QPointer<AuthenticatedApp> signedIn = waitForShell<AuthenticatedApp>();
  ASSERT_FALSE(signedIn.isNull());
  const auto signedInCore = signedIn->core();

  // Same id and a new token: a renewal, not a new sign-in.
  session.token = "renewed-token";
  runTask(auth().setSession(session));
  drainEvents();
  // No build was started for it, and the same shell and core stay.
  EXPECT_FALSE(loader()->isBuilding());
  ASSERT_FALSE(signedIn.isNull());
  EXPECT_EQ(shownShell<AuthenticatedApp>(), signedIn.data());
  EXPECT_EQ(signedIn->core(), signedInCore);

  // A session with another id is a new sign-in: a new core.
  signIn();
  ASSERT_TRUE(waitUntil([&] {
    auto *shown = shownShell<AuthenticatedApp>();
    return shown != nullptr && shown->core() != signedInCore;
  }));
  EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST_F(ShellsTest, ASignedInBuildOfARemovedLoaderNeverReachesTheScreen) {
  mountRoot(fakePages());
  ASSERT_TRUE(waitForSignedOutRoot());
  const auto serverCore = serverCoreBuilder()->core();
  // Publishes a signed-in state straight on the API controller of the current server core, without
  // going through the sign-in form.
  auto publishSignedIn = [&] {
    const dev_backend::Session created = server.createSession("ada@example.org");
    zorpa_auth::AuthSession session{created.id, created.token,
                                    lorvo_server::DateTime::fromSystemTime(created.expiresAt)};
    serverCore->authBloc->apiController().publish(zorpa_auth::AuthSessionState::signedIn(session));
  };
  // Removed once its build has begun (the build's first request reached the backend): the
  // build goes on, and its core is dropped when it is ready.
  publishSignedIn();
  ASSERT_TRUE(waitUntil([this] { return loader()->isBuilding(); }));
  // Waiting for the get_user request makes the deletion land while the build is in flight, not
  // before it starts.
  ASSERT_TRUE(waitUntil([this] { return !server.requestsTo("/auth/v1/user/get_user").empty(); }));
  // Deleting the loader removes it from the tree while its build is still running.
  delete loader();
  bool appeared = false;
  // Long enough for a whole signed-in build (the same build takes a fraction of this when it is
  // shown, see SigningInShowsTheSignedInShell...).
  waitUntil(
      [&] {
        // Latched: a shell that appears and is removed again within the wait still counts as
        // having appeared.
        appeared = appeared || root->findChild<AuthenticatedApp *>() != nullptr;
        return appeared;
      },
      std::chrono::milliseconds(1500));
  EXPECT_FALSE(appeared);
  EXPECT_TRUE(failures.empty()) << failures.front();
}

// One case of the look. theme and locale left empty mean there are no stored settings at all.
// system and systemLocale set the desktop; brightness and language are the expected look.
struct LookCase {
  std::optional<lorvo_db::AppThemeMode> theme;
  std::optional<lorvo_db::AppLocale> locale;
  Brightness system;
  QLocale systemLocale;
  Brightness brightness;
  QString language;
};

TEST_F(ShellsTest, ThemeAndLanguageFollowTheSettingsAndTheDesktopWithoutThem) {
  using lorvo_db::AppLocale;
  using lorvo_db::AppThemeMode;
  const std::vector<LookCase> cases{
      {std::nullopt, std::nullopt, Brightness::dark, QLocale(QLocale::English), Brightness::dark,
       "en"},
      {std::nullopt, std::nullopt, Brightness::light, QLocale(QLocale::German), Brightness::light,
       "de"},
      {AppThemeMode::system, AppLocale::system, Brightness::dark, QLocale(QLocale::English),
       Brightness::dark, "en"},
      {AppThemeMode::dark, AppLocale::de, Brightness::light, QLocale(QLocale::English),
       Brightness::dark, "de"},
      {AppThemeMode::light, AppLocale::en, Brightness::dark, QLocale(QLocale::German),
       Brightness::light, "en"},
  };
  for (const auto &c : cases) {
    systemBrightness = c.system;
    systemLocale = c.systemLocale;
    std::optional<lorvo_db::AppSettings> settings;
    // Every case sets theme and locale together or leaves both empty, so theme alone decides
    // whether settings exist.
    if (c.theme) {
      settings = lorvo_db::AppSettings{};
      settings->themeMode = *c.theme;
      settings->locale = *c.locale;
    }
    const ShellLook look = shellLookFor(settings);
    EXPECT_EQ(look.brightness, c.brightness);
    EXPECT_EQ(QLocale::languageToCode(look.locale.language()), c.language);
  }
}

TEST_F(ShellsTest, TheSignedInShellFollowsTheThemeAtOnceAndDatesFollowTheLanguage) {
  // The desktop is set to en_GB so that the check below can show the region is dropped.
  systemLocale = QLocale(QLocale::English, QLocale::UnitedKingdom);
  mountRoot(fakePages());
  ASSERT_TRUE(waitForSignedOutRoot());
  signIn();
  AuthenticatedApp *signedIn = waitForShell<AuthenticatedApp>();
  ASSERT_NE(signedIn, nullptr);
  // The settings say "system": the date language is the desktop's language tag alone.
  EXPECT_EQ(zorpa_components::defaultDateLocale().name(), "en_US");
  EXPECT_EQ(window->appearance(), platform::WindowAppearance::light);
  // Held as a QPointer: it turns null when the page is rebuilt for the new look.
  QPointer<QWidget> page = signedIn->pageHost()->page();

  runTask(core->appSettingsBloc->updateAppSettingsBuilder([](const lorvo_db::AppSettings &s) {
    lorvo_db::AppSettings changed = s;
    changed.themeMode = lorvo_db::AppThemeMode::dark;
    changed.locale = lorvo_db::AppLocale::de;
    return changed;
  }));
  drainEvents();
  EXPECT_EQ(window->appearance(), platform::WindowAppearance::dark);
  EXPECT_EQ(signedIn->lorvoApp()->brightness(), Brightness::dark);
  EXPECT_EQ(signedIn->lorvoApp()->resolvedLocale().languageCode, "de");
  // The default date locale follows the interface language, not the desktop.
  EXPECT_EQ(zorpa_components::defaultDateLocale().language(), QLocale::German);
  // The page is made again in the new look; the shell and its core stay.
  EXPECT_TRUE(page.isNull());
  EXPECT_EQ(shownShell<AuthenticatedApp>(), signedIn);
  EXPECT_EQ(shownPage(), "home");
}

// A desktop at the C locale (no language): the interface speaks German, and so do its dates and
// Qt's own dialogs; an English interface gives English ones.
TEST_F(ShellsTest, DatesAndQtsOwnTextsFollowTheInterfaceNotTheDesktopLocale) {
  // The C locale has no language, so a setting of "system" falls back to German, as the first case
  // expects.
  systemLocale = QLocale::c();
  mountRoot(fakePages());
  ASSERT_TRUE(waitForSignedOutRoot());
  signIn();
  AuthenticatedApp *signedIn = waitForShell<AuthenticatedApp>();
  ASSERT_NE(signedIn, nullptr);
  const QDateTime created(QDate(2026, 12, 15), QTime(9, 30));
  const struct {
    lorvo_db::AppLocale setting;
    const char *interface;
    const char *date;
    const char *cancel;
  } cases[] = {
      {lorvo_db::AppLocale::system, "de", "Erstellt am 15. Dezember 2026", "Abbrechen"},
      {lorvo_db::AppLocale::en, "en", "Erstellt am 15. December 2026", "Cancel"},
      {lorvo_db::AppLocale::de, "de", "Erstellt am 15. Dezember 2026", "Abbrechen"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.interface);
    runTask(core->appSettingsBloc->updateAppSettingsBuilder([&c](const lorvo_db::AppSettings &s) {
      lorvo_db::AppSettings changed = s;
      changed.locale = c.setting;
      return changed;
    }));
    drainEvents();
    EXPECT_EQ(signedIn->lorvoApp()->resolvedLocale().languageCode, c.interface);
    // The prefix is the same in every case. Only the month name changes, so the check covers what
    // buildDateTimeText formats.
    EXPECT_EQ("Erstellt am " + zorpa_components::buildDateTimeText(created, "dd. MMMM yyyy"),
              QString::fromUtf8(c.date));
    // The text of the Cancel button of Qt's dialogs.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), c.cancel);
  }
}

TEST_F(ShellsTest, TheRightCommandKeyInTheWindowStartsAndStopsADictation) {
  // The hold and toggle times of the hotkey are measured on the injectable clock.
  runtime::ScopedManualClock clock;
  clock->setWallTime(std::chrono::system_clock::now());
  mountRoot(fakePages());
  ASSERT_TRUE(waitForSignedOutRoot());
  signIn();
  AuthenticatedApp *signedIn = waitForShell<AuthenticatedApp>();
  ASSERT_NE(signedIn, nullptr);
  HotkeyBloc &hotkeys = *signedIn->core()->hotkeyBloc;
  // Until the stored hotkey is loaded, a key press would match nothing.
  ASSERT_TRUE(waitUntil([&] { return hotkeys.controller.hotkey.value().has_value(); }));
  DictationRecordingController &dictation = signedIn->core()->dictationBloc->controller();
  auto recording = [&] { return dictation.status.value() == DictationRecordingStatus::recording; };

  // The focused view inside the shell gets the keys; the right Super key (X11 key code 134).
  QWidget *target = signedIn->pageHost()->page();
  ASSERT_NE(target, nullptr);
  // The fourth argument is the native scan code, which tells the right Super key from the left.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Super_R, Qt::NoModifier, 134, 0, 0);
  QApplication::sendEvent(target, &press);
  // Accepted means the hotkey handling consumed the press, so it did not go on to the page.
  EXPECT_TRUE(press.isAccepted());
  ASSERT_TRUE(waitUntil(recording));
  // Held well past the toggle time, then released: the recording ends after its short pause.
  clock->advance(std::chrono::milliseconds(400));
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Super_R, Qt::NoModifier, 134, 0, 0);
  QApplication::sendEvent(target, &release);
  EXPECT_TRUE(release.isAccepted());
  drainEvents();
  // After the release the clock moves the 60 ms of the pause the comment above mentions. Only then
  // does the recording stop.
  clock->advance(std::chrono::milliseconds(60));
  ASSERT_TRUE(waitUntil([&] { return !recording(); }));

  // Another key passes on to the focused view.
  QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 38, 0, 0);
  // Calls the handler directly. The plain A key (scan code 38) is ignored and left to the focused
  // view.
  EXPECT_EQ(signedIn->hotkeyFocus()->handleKeyEvent(other), chordwatch::KeyEventResult::ignored);
}

// Pressing the current hotkey in the hotkey setup captures it: no dictation starts (whose paste
// would type Ctrl+V into the modal), from the hotkey or from the dictation microphone, until
// the modal stops listening.
TEST_F(ShellsTest, WhileTheHotkeySetupListensTheHotkeyIsCapturedInsteadOfDictating) {
  runtime::ScopedManualClock clock;
  clock->setWallTime(std::chrono::system_clock::now());
  mountRoot(fakePages());
  ASSERT_TRUE(waitForSignedOutRoot());
  signIn();
  AuthenticatedApp *signedIn = waitForShell<AuthenticatedApp>();
  ASSERT_NE(signedIn, nullptr);
  // The focus widget is only tracked in the active window, so the input area could not take focus
  // without this.
  QApplication::setActiveWindow(host.get());
  HotkeyBloc &hotkeys = *signedIn->core()->hotkeyBloc;
  lorvo_app::HidBloc &microphone = *signedIn->core()->hidBloc;
  ASSERT_TRUE(waitUntil([&] { return hotkeys.controller.hotkey.value().has_value(); }));
  DictationRecordingController &dictation = signedIn->core()->dictationBloc->controller();
  auto recording = [&] { return dictation.status.value() == DictationRecordingStatus::recording; };
  // Moves the manual clock 700 ms and drains, to let timers and queued work run out.
  auto settle = [&] {
    clock->advance(std::chrono::milliseconds(700));
    drainEvents();
  };
  auto superRight = [](QWidget *target, QEvent::Type type) {
    QKeyEvent event(type, Qt::Key_Super_R, Qt::NoModifier, 134, 0, 0);
    QApplication::sendEvent(target, &event);
    drainEvents();
  };

  using Keys = std::vector<LogicalKeyId>;
  // The outer optional stays empty until the modal closes, and the inner one is what open
  // returned. A shared_ptr is passed by value so the result outlives the coroutine's frame.
  auto saved = std::make_shared<std::optional<std::optional<Keys>>>();
  runtime::fireAndForget(
      [](QPointer<QWidget> from, std::shared_ptr<std::optional<std::optional<Keys>>> out)
          -> QCoro::Task<> {
        // The modal opens with Alt Left as the current keys.
        const ChangeHotkeysModal modal({logical_keys::kAltLeft});
        QCoro::Task<std::optional<Keys>> opened = modal.open(from);
        out->emplace(co_await std::move(opened));
      }(signedIn->pageHost()->page(), saved),
      "the hotkey setup");
  settle();
  auto *area = signedIn->findChild<QWidget *>("hotkeyInputArea");
  ASSERT_NE(area, nullptr);
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == area; }));
  auto shown = [&] {
    auto *label = signedIn->findChild<QLabel *>("hotkeyDisplayText");
    return label ? label->text().toStdString() : std::string("<none>");
  };
  EXPECT_EQ(shown(), parseHotkey({logical_keys::kAltLeft}));
  // While the modal listens, both the keyboard hotkey and the microphone are paused.
  EXPECT_TRUE(hotkeys.dictationPause.isPaused());
  EXPECT_TRUE(microphone.dictationPause.isPaused());

  superRight(area, QEvent::KeyPress);
  clock->advance(std::chrono::milliseconds(400));
  superRight(area, QEvent::KeyRelease);
  // The label now shows the captured right Meta key, which proves the modal got the key.
  EXPECT_EQ(shown(), parseHotkey({logical_keys::kMetaRight})) << "the modal got the key";
  settle();
  // initial, not stopped: no recording was started at all.
  EXPECT_EQ(dictation.status.value(), DictationRecordingStatus::initial);

  // A tap on the card stops listening, and the pause with it; another listens again.
  auto *card = signedIn->findChild<zorpa_components::Tappable *>("hotkeyCard");
  ASSERT_NE(card, nullptr);
  card->activate();
  settle();
  EXPECT_FALSE(hotkeys.dictationPause.isPaused());
  EXPECT_FALSE(microphone.dictationPause.isPaused());
  // The view that does not listen has a card of its own.
  card = signedIn->findChild<zorpa_components::Tappable *>("hotkeyCard");
  ASSERT_NE(card, nullptr);
  card->activate();
  settle();
  EXPECT_TRUE(hotkeys.dictationPause.isPaused());

  auto *save = signedIn->findChild<QWidget *>("hotkeySaveButton");
  ASSERT_NE(save, nullptr);
  QTest::mouseClick(save, Qt::LeftButton);
  settle();
  ASSERT_TRUE(waitUntil([&] { return saved->has_value(); }));
  // Save returns the captured keys to the awaiting coroutine.
  EXPECT_EQ(**saved, Keys{logical_keys::kMetaRight});
  EXPECT_FALSE(hotkeys.dictationPause.isPaused());
  EXPECT_FALSE(microphone.dictationPause.isPaused());

  // Closed: the hotkey dictates again.
  QWidget *page = signedIn->pageHost()->page();
  // The same key that the modal captured now starts and stops a recording again.
  superRight(page, QEvent::KeyPress);
  ASSERT_TRUE(waitUntil(recording));
  clock->advance(std::chrono::milliseconds(400));
  superRight(page, QEvent::KeyRelease);
  clock->advance(std::chrono::milliseconds(60));
  ASSERT_TRUE(waitUntil([&] { return !recording(); }));
  EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST_F(ShellsTest, KeyEventsMapToThePhysicalKeysOfTheirPositions) {
  struct KeyCase {
    int key;
    quint32 scanCode;
    std::optional<chordwatch::PhysicalKey> expected;
  };
  using namespace chordwatch::physical_keys;
  // The native scan codes tell left from right for the same Qt key: Control with 105 is the right
  // key and with 37 the left. With scan code 0, the Qt key alone decides: Meta maps to the left
  // key, and an unknown key maps to no physical key.
  const std::vector<KeyCase> cases{
      {Qt::Key_Super_R, 134, kMetaRight},
      {Qt::Key_Super_L, 133, kMetaLeft},
      {Qt::Key_Control, 105, kControlRight},
      {Qt::Key_Control, 37, kControlLeft},
      {Qt::Key_Shift, 62, kShiftRight},
      {Qt::Key_A, 38, kKeyA},
      {Qt::Key_F1, 67, kF1},
      {Qt::Key_A, 0, kKeyA},
      {Qt::Key_Meta, 0, kMetaLeft},
      {Qt::Key_unknown, 0, std::nullopt},
  };
  for (const auto &c : cases) {
    QKeyEvent event(QEvent::KeyPress, c.key, Qt::NoModifier, c.scanCode, 0, 0);
    EXPECT_EQ(physicalKeyOfEvent(event), c.expected) << c.key << " " << c.scanCode;
  }
}

TEST_F(ShellsTest, TheBackgroundFollowsTranslucencyAndThemeWithoutRebuildingTheCores) {
  mountRoot(fakePages());
  ASSERT_TRUE(waitForSignedOutRoot());
  auto *background = root->findChild<SettingsTranslucentContainer *>();
  ASSERT_NE(background, nullptr);
  QPointer<ServerCoreBuilder> builder = serverCoreBuilder();
  QPointer<LoginApp> shell = shownShell<LoginApp>();
  const auto serverCore = builder->core();
  const int builds = builder->buildsStarted();
  // Translucent by default.
  EXPECT_NE(background->material(), nullptr);

  // Copies the current settings, applies edit and stores the result, then drains so the background
  // reacts before the checks.
  auto change = [this](std::function<void(lorvo_db::AppSettings &)> edit) {
    runTask(core->appSettingsBloc->updateAppSettingsBuilder([edit](const lorvo_db::AppSettings &s) {
      lorvo_db::AppSettings changed = s;
      edit(changed);
      return changed;
    }));
    drainEvents();
  };
  change([](auto &s) {
    s.translucent = false;
    s.themeMode = lorvo_db::AppThemeMode::light;
  });
  // Translucency off gives the solid background with either theme. The dark change below keeps it
  // null.
  EXPECT_EQ(background->material(), nullptr);
  change([](auto &s) { s.themeMode = lorvo_db::AppThemeMode::dark; });
  EXPECT_EQ(background->material(), nullptr);
  change([](auto &s) { s.translucent = true; });
  EXPECT_NE(background->material(), nullptr);
  // The builder sits under the new material. It was moved there, not rebuilt, as the unchanged
  // builder, core and build count below show.
  EXPECT_TRUE(background->material()->isAncestorOf(builder));

  // Through all of it the same builder, core and shell.
  ASSERT_FALSE(builder.isNull());
  EXPECT_EQ(builder->core(), serverCore);
  EXPECT_EQ(builder->buildsStarted(), builds);
  EXPECT_FALSE(shell.isNull());
  EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST(SettingsTranslucentContainer, TheSolidBackgroundIsWhiteOnLightAndBlackOnDark) {
  EXPECT_EQ(SettingsTranslucentContainer::solidColor(Brightness::light), QColor(Qt::white));
  EXPECT_EQ(SettingsTranslucentContainer::solidColor(Brightness::dark), QColor(Qt::black));
}

} // namespace
