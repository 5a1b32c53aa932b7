// One uncaught-error handler serves the whole process: a failure that the host's own code does
// not wait for reaches the handler that the application library installed, which keeps it as a
// non-fatal crash report.
#include "main_window.h"

#include "platform/crash_reporting/simulated_crash_reporting.h"
#include "platform/updater/qt_update_notices.h"
#include "platform/url_opener/url_opener_platform.h"

#include "runtime/tasks.h"

#include "testing/event_loop.h"

#include "engine/service_registry.h"
#include "engine/view_controller.h"

#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// A desktop that cannot open links.
class FailingUrlOpener : public platform::UrlOpenerPlatform {
public:
  QCoro::Task<bool> openUrl(QUrl) override {
    throw std::runtime_error("no program opens https links");
    co_return false;
  }
};

TEST(UncaughtErrors, AFailureOfTheHostsUpdateNoticeReachesTheApplicationsHandler) {
  MainWindow window;
  QSignalSpy started(window.viewController(), &engine::ViewController::appStarted);
  window.show();
  ASSERT_TRUE(testing_support::waitUntil([&] { return started.count() == 1; }));
  auto reporting = std::dynamic_pointer_cast<platform::SimulatedCrashReporting>(
      engine::ServiceRegistry::global().find<platform::CrashReportingPlatform>());
  ASSERT_NE(reporting, nullptr) << "the simulated platform installs simulated crash reporting";
  // The application installs its handler before it starts crash reporting.
  ASSERT_TRUE(testing_support::waitUntil([&] { return reporting->startedWith().has_value(); }));
  const std::size_t before = reporting->nonFatalErrors().size();

  // The host's update notice, whose link opening nobody waits for.
  platform::QtUpdateNotices notices(std::make_shared<FailingUrlOpener>());
  notices.showUpdateAvailable({"1.5.0", "15", "1.4.0 (14)", "", {},
                               QUrl("https://downloads.example.org/lorvo")});
  ASSERT_NE(notices.openDialog(), nullptr);
  auto *download = notices.openDialog()->findChild<QPushButton *>("updateDownloadButton");
  ASSERT_NE(download, nullptr);
  download->click();

  const bool reported = testing_support::waitUntil(
      [&] { return reporting->nonFatalErrors().size() > before; });
  // The application's handler holds the crash reporting of this engine; the next case starts
  // from the default one.
  runtime::setUncaughtErrorHandler(nullptr);
  ASSERT_TRUE(reported) << "the failure did not reach the application's handler";
  EXPECT_EQ(reporting->nonFatalErrors().back(),
            (platform::NonFatalError{"opening the download page", "no program opens https links"}));
  if (QDialog *dialog = notices.openDialog()) {
    delete dialog;
  }
}

} // namespace
