// Entry of the application library: the engine calls lorvo_app_main once, on the main thread,
// after the host has registered its plug-ins.
#include "shells/start_up.h"

#include "auto_updater/auto_updater.h"
#include "cores/app_core.h"
#include "desktop_window_utils/desktop_window_utils.h"
#include "platform/crash_reporting/crash_reporting.h"

#include "engine/app_entry.h"
#include "zorpa_utils/tasks.h"

#include <QObject>
#include <QPointer>

#include <cstdio>
#include <memory>

namespace {

// Takes the application messenger out of the service registry when the engine that owns it
// ends. It is a child of the host window, made after the engine's view controller, so Qt
// deletes it right after the controller and its engine. A newer engine's messenger is kept.
class MessengerRegistration : public QObject {
public:
  MessengerRegistration(engine::AppHost &host, QObject *window)
      : QObject(window), services_(host.services()), messenger_(&host.messenger()) {
    services_.install<engine::BinaryMessenger>(
        std::shared_ptr<engine::BinaryMessenger>(messenger_, [](engine::BinaryMessenger *) {}));
  }
  ~MessengerRegistration() override {
    if (services_.find<engine::BinaryMessenger>().get() == messenger_) {
      services_.remove<engine::BinaryMessenger>();
    }
  }

private:
  engine::ServiceRegistry &services_;
  engine::BinaryMessenger *messenger_;
};

// What the start keeps for the whole run: the update checks (they answer the host's menu) and
// the app core. Both use the engine's channels, so they must end before the engine: the state
// moves below the root view when that is mounted, and the engine deletes its root first.
class RunState : public QObject {
public:
  using QObject::QObject;
  std::unique_ptr<lorvo_app::AutoUpdater> updater;
  std::shared_ptr<lorvo_app::AppCore> core;
};

lorvo_app::StartUpSteps stepsOn(engine::AppHost &host) {
  QPointer<RunState> state = new RunState(host.window());
  auto crashReporting = host.services().find<platform::CrashReportingPlatform>();
  lorvo_app::StartUpSteps steps;
  steps.initializeWindow = []() -> QCoro::Task<> {
    co_await lorvo_native_tools::DesktopWindowUtils().initialize();
  };
  steps.initAutoUpdater = [state]() -> QCoro::Task<> {
    auto updater = co_await lorvo_app::initAutoUpdater();
    if (state) {
      state->updater = std::move(updater);
    }
  };
  steps.buildAppCore = [state]() -> QCoro::Task<std::shared_ptr<lorvo_app::AppCore>> {
    auto core = co_await lorvo_app::buildAppCore();
    if (state) {
      state->core = core;
    }
    co_return core;
  };
  steps.startCrashReporting =
      [crashReporting](platform::CrashReportingOptions options,
                       std::function<void()> onStarted) -> QCoro::Task<> {
    if (!crashReporting) {
      std::fprintf(stderr, "Crash reporting is not available; starting without it\n");
      onStarted();
      co_return;
    }
    // Errors that nobody waited for are printed as before and kept as non-fatal reports.
    zorpa_utils::setUncaughtErrorHandler(
        [crashReporting](std::exception_ptr error, const std::string &what) {
          const std::string message = zorpa_utils::describeError(error);
          std::fprintf(stderr, "Uncaught error in %s: %s\n", what.c_str(), message.c_str());
          crashReporting->reportNonFatal(
              {QString::fromStdString(what), QString::fromStdString(message)});
        });
    co_await crashReporting->start(std::move(options), std::move(onStarted));
  };
  steps.runApp = [&host, state](std::shared_ptr<lorvo_app::AppCore> core) {
    auto root = lorvo_app::buildRootView(std::move(core));
    if (state) {
      state->setParent(root.get());
    }
    host.mountRoot(std::move(root));
  };
  return steps;
}

} // namespace

extern "C" Q_DECL_EXPORT void lorvo_app_main(engine::AppHost *host) {
  // The channel clients of the application library find the application end of the message bus
  // in the service registry, for as long as the engine that owns it runs.
  new MessengerRegistration(*host, host->window());
  // A failing step is printed by the uncaught-error handler; the window then stays empty.
  zorpa_utils::fireAndForget(lorvo_app::lorvoMain(stepsOn(*host)), "the start of the program");
}
