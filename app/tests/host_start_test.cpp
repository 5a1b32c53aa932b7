// The host starts the application library in its window, and the program exits cleanly when
// the window is closed.
#include "generated_plugin_registrant.h"
#include "main_window.h"

#include "chordwatch/api/chordwatch_platform.h"
#include "lorvo_native_tools/lorvo_native_tools_platform.h"
#include "typefill/typefill_platform.h"

#include "platform/audio/audio_player.h"
#include "platform/audio/audio_recorder.h"
#include "platform/crash_reporting/crash_reporting.h"
#include "platform/file_dialog/file_dialog_platform.h"
#include "platform/hid/hid_platform.h"
#include "platform/package_info/package_info.h"
#include "platform/paths/paths_platform.h"
#include "platform/permissions/permissions_platform.h"
#include "platform/preferences/preferences_platform.h"
#include "platform/secure_storage/secure_storage_platform.h"
#include "platform/updater/updater_platform.h"
#include "platform/url_opener/url_opener_platform.h"
#include "platform/window/window_platform.h"

#include "testing/event_loop.h"

#include "engine/service_registry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// Shows a main window, waits for exactly one appStarted, then polls for the signed-out shell
// inside the root view and checks the sizes.
TEST(HostStart, MainWindowShowsTheApplicationRoot) {
  MainWindow window;
  QSignalSpy started(window.viewController(), &engine::ViewController::appStarted);
  window.show();
  ASSERT_TRUE(testing_support::waitUntil([&] { return started.count() == 1; }));

  // The application's start ends with its root view showing the signed-out shell (no session is
  // stored in this fresh test session).
  QWidget *shell = nullptr;
  // The root and the shell are looked up again on each poll, because the root view can appear
  // after the start signal.
  ASSERT_TRUE(testing_support::waitUntil([&] {
    auto *root = window.findChild<QWidget *>("appRoot");
    shell = root == nullptr ? nullptr : root->findChild<QWidget *>("loginApp");
    return shell != nullptr && shell->isVisible();
  }));
  // The sizes are the content's: a menu bar inside the window comes on top of them.
  const int bar = window.inWindowMenuBarHeight();
  // A native menu bar takes no height inside the window; any other menu bar adds its own height.
  EXPECT_EQ(bar, window.mainMenuBar()->isNativeMenuBar() ? 0 : window.mainMenuBar()->height());
  EXPECT_EQ(window.viewController()->size(),
            QSize(MainWindow::kInitialWidth, MainWindow::kInitialHeight));
  // The initial size is the view controller's content alone, while the window's minimum size
  // includes the bar.
  EXPECT_EQ(window.minimumSize(),
            QSize(MainWindow::kMinimumWidth, MainWindow::kMinimumHeight + bar));
  EXPECT_TRUE(window.viewController()->loadError().isEmpty());
}

// With --smoke-test the executable must exit by itself within 60 s, with status NormalExit and
// exit code 0; stderr is printed when the code is not 0.
TEST(HostStart, ExecutableStartsAndExitsWhenTheWindowCloses) {
  // A runtime folder of its own, so that no other Lorvo counts as already running.
  QTemporaryDir runtime;
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_RUNTIME_DIR", runtime.path());
  QProcess lorvo;
  lorvo.setProcessEnvironment(environment);
  // The program path comes from LORVO_EXECUTABLE; without it the start fails and waitForStarted
  // reports it.
  lorvo.start(qEnvironmentVariable("LORVO_EXECUTABLE"), {"--smoke-test"});
  ASSERT_TRUE(lorvo.waitForStarted(10000));
  ASSERT_TRUE(lorvo.waitForFinished(60000)) << "Lorvo did not exit after its window closed";
  EXPECT_EQ(lorvo.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(lorvo.exitCode(), 0) << lorvo.readAllStandardError().toStdString();
}

// Builds the data, state, cache and config trees with 0755 folders and 0644 files, points the XDG
// variables at them, runs Lorvo once and expects 0700 and 0600 afterwards.
TEST(HostStart, AStartNarrowsTheFoldersAndFilesAnEarlierVersionLeftOpen) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const auto native = [](const QString &path) { return QFile::encodeName(path); };
  // lstat reports the entry itself rather than what a link points to, and & 07777 keeps only the
  // permission bits: a folder's 040755 becomes 0755.
  const auto modeOf = [&](const QString &path) {
    struct stat status {};
    EXPECT_EQ(::lstat(native(path).constData(), &status), 0) << path.toStdString();
    return status.st_mode & 07777;
  };
  const QString root = home.path();
  // As an earlier version left them: every folder 0755, every file 0644.
  const QStringList folders = {"data/Lorvo",
                               "data/Lorvo/recording_file_store",
                               "data/Lorvo/recording_file_store/recordings",
                               "state/Lorvo",
                               "state/Lorvo/crashes",
                               "cache/Lorvo",
                               "config/Lorvo"};
  const QStringList files = {
      "data/Lorvo/app_db_v1.sqlite",
      "data/Lorvo/app_db_v1.sqlite-journal",
      "data/Lorvo/recording_file_store/recordings/0b6f3c1e-2d4a-4f6b-9c8d-1e2f3a4b5c6d.m4a",
      "state/Lorvo/crashes/crash-1700000000-10-10.txt",
      "cache/Lorvo/cached",
      "config/Lorvo/preferences.json"};
  for (const QString &folder : folders) {
    ASSERT_TRUE(QDir().mkpath(root + "/" + folder));
    ASSERT_EQ(::chmod(native(root + "/" + folder).constData(), 0755), 0);
  }
  for (const QString &file : files) {
    QFile made(root + "/" + file);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    // The preferences file holds an empty JSON object; every other file is empty.
    made.write(file.endsWith(".json") ? "{}\n" : "");
    made.close();
    ASSERT_EQ(::chmod(native(made.fileName()).constData(), 0644), 0);
  }
  // A link to a file that is not Lorvo's is left, and so is that file.
  QFile outside(root + "/outside.txt");
  ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
  outside.close();
  ASSERT_EQ(::chmod(native(outside.fileName()).constData(), 0644), 0);
  // The link lies inside the data folder but points outside it; outside.txt must still be 0644
  // afterwards, so the narrowing must not follow the link.
  ASSERT_TRUE(QFile::link(outside.fileName(), root + "/data/Lorvo/link"));

  ASSERT_TRUE(QDir().mkdir(root + "/runtime"));
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_RUNTIME_DIR", root + "/runtime");
  // Each kind gets its own home, for example XDG_DATA_HOME = root/data, so Lorvo's data folder
  // becomes root/data/Lorvo.
  for (const char *kind : {"data", "state", "cache", "config"}) {
    environment.insert(QStringLiteral("XDG_%1_HOME").arg(QString(kind).toUpper()),
                       root + "/" + kind);
  }
  QProcess lorvo;
  lorvo.setProcessEnvironment(environment);
  lorvo.start(qEnvironmentVariable("LORVO_EXECUTABLE"), {"--smoke-test"});
  ASSERT_TRUE(lorvo.waitForStarted(10000));
  ASSERT_TRUE(lorvo.waitForFinished(60000)) << "Lorvo did not exit after its window closed";
  const std::string output = lorvo.readAllStandardError().toStdString();
  EXPECT_EQ(lorvo.exitCode(), 0) << output;
  // Even with exit code 0, any mention of "could not be narrowed" on stderr fails the test.
  EXPECT_EQ(output.find("could not be narrowed"), std::string::npos) << output;

  for (const QString &folder : folders) {
    EXPECT_EQ(modeOf(root + "/" + folder), 0700u) << folder.toStdString();
  }
  for (const QString &file : files) {
    EXPECT_EQ(modeOf(root + "/" + file), 0600u) << file.toStdString();
  }
  EXPECT_EQ(modeOf(outside.fileName()), 0644u);
}

// The registry outlives every engine: an engine's messenger and the channel clients on it must
// leave it when that engine ends, and only that engine's.
TEST(HostStart, TheApplicationMessengerLeavesTheRegistryWithItsEngine) {
  // This is the process-wide registry, shared by both windows below.
  auto &services = engine::ServiceRegistry::global();
  auto startedWindow = [] {
    auto window = std::make_unique<MainWindow>();
    QSignalSpy started(window->viewController(), &engine::ViewController::appStarted);
    window->show();
    EXPECT_TRUE(testing_support::waitUntil([&] { return started.count() == 1; }));
    return window;
  };
  auto messengerOf = [](MainWindow &window) {
    return &window.viewController()->engine().appMessenger();
  };
  // Which channel clients are installed now: the first of the application's entry points
  // (text delivery, hotkey events, HID and permissions).
  auto clients = [&services] {
    return std::vector<const void *>{
        services.find<typefill::TypefillPlatform>().get(),
        services.find<chordwatch::ChordwatchPlatform>().get(),
        services.find<lorvo_native_tools::LorvoNativeToolsPlatform>().get()};
  };
  // Three nulls, in the order clients() lists them, are the state expected once no engine is
  // alive.
  const std::vector<const void *> none(3, nullptr);
  auto first = startedWindow();
  // The newest engine's messenger is the one that is registered.
  EXPECT_EQ(services.find<engine::BinaryMessenger>().get(), messengerOf(*first));
  const std::vector<const void *> firstClients = clients();
  EXPECT_EQ(std::count(firstClients.begin(), firstClients.end(), nullptr), 0);
  auto second = startedWindow();
  EXPECT_EQ(services.find<engine::BinaryMessenger>().get(), messengerOf(*second));
  const std::vector<const void *> secondClients = clients();
  for (std::size_t i = 0; i < secondClients.size(); ++i) {
    // Each client of the second engine must be a new object, not the first engine's.
    EXPECT_NE(secondClients[i], firstClients[i]) << "client " << i << " of the newer engine";
    EXPECT_NE(secondClients[i], nullptr) << "client " << i;
  }

  // Ending the older engine must leave the newer engine's messenger and clients registered.
  first.reset();
  EXPECT_EQ(services.find<engine::BinaryMessenger>().get(), messengerOf(*second))
      << "the newer engine's messenger stays";
  EXPECT_EQ(clients(), secondClients) << "and so do its channel clients";
  second.reset();
  // Once both engines have ended, the registry holds no messenger and no clients.
  EXPECT_EQ(services.find<engine::BinaryMessenger>(), nullptr);
  EXPECT_EQ(clients(), none);
}

TEST(HostStart, MissingApplicationLibraryIsReported) {
  // The configured value is saved so that it can be put back at the end of the test.
  const QByteArray configured = qgetenv("LORVO_APP_LIBRARY");
  qputenv("LORVO_APP_LIBRARY", "/nonexistent/libApp.so");
  MainWindow window;
  QSignalSpy failed(window.viewController(), &engine::ViewController::appLoadFailed);
  window.show();
  ASSERT_TRUE(testing_support::waitUntil([&] { return failed.count() == 1; }));
  EXPECT_FALSE(window.viewController()->loadError().isEmpty());
  // A failed load creates no root view.
  EXPECT_EQ(window.findChild<QWidget *>("appRoot"), nullptr);
  qputenv("LORVO_APP_LIBRARY", configured);
}

} // namespace

namespace {

// The global registration list and the view controller's keys must both equal this table, in this
// order.
TEST(HostRegistration, RegistersTheTableInOrderWithSharedRegistrars) {
  MainWindow window;
  const std::vector<std::string> expected = {"AudioPlayerPlugin",      "UpdaterPlugin",
                                             "TypefillPlugin",         "LorvoNativeToolsPlugin",
                                             "FileDialogPlugin",       "SecureStoragePlugin",
                                             "ChordwatchPlugin",       "WindowPlugin",
                                             "PackageInfoPlugin",      "PathsPlugin",
                                             "AudioRecorderPlugin",    "CrashReportingPlugin",
                                             "PreferencesStorePlugin", "SqlitePlugin",
                                             "UrlOpenerPlugin"};
  EXPECT_EQ(registeredPluginKeys(), expected);
  EXPECT_EQ(window.viewController()->registeredKeys(), expected);
}

// Every platform service is found in the engine's registry as soon as the window is constructed,
// before it is shown.
TEST(HostRegistration, PlatformServicesAreInstalledForTheApplication) {
  MainWindow window;
  auto &services = window.viewController()->engine().services();
  EXPECT_NE(services.find<platform::PreferencesPlatform>(), nullptr);
  EXPECT_NE(services.find<platform::SecureStoragePlatform>(), nullptr);
  EXPECT_NE(services.find<platform::PathsPlatform>(), nullptr);
  EXPECT_NE(services.find<platform::UrlOpenerPlatform>(), nullptr);
  EXPECT_NE(services.find<platform::PackageInfoPlatform>(), nullptr);
  EXPECT_NE(services.find<platform::WindowPlatform>(), nullptr);
  EXPECT_NE(services.find<platform::FileDialogPlatform>(), nullptr);
  EXPECT_NE(services.find<platform::UpdaterPlatform>(), nullptr);
  EXPECT_NE(services.find<platform::HidPlatform>(), nullptr);
  EXPECT_NE(services.find<platform::PermissionsPlatform>(), nullptr);
  EXPECT_NE(services.find<platform::AudioRecorderPlatform>(), nullptr);
  EXPECT_NE(services.find<platform::AudioPlayerPlatform>(), nullptr);
  EXPECT_NE(services.find<platform::CrashReportingPlatform>(), nullptr);
}

} // namespace
