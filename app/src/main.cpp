// Entry of the application library: the engine calls lorvo_app_main once, on the main thread,
// after the host has registered its plug-ins.
#include "shells/start_up.h"

#include "auto_updater/auto_updater.h"
#include "cores/app_core.h"
#include "cores/application_channels.h"
#include "desktop_window_utils/desktop_window_utils.h"
#include "platform/crash_reporting/crash_reporting.h"

#include "engine/app_entry.h"
#include "zorpa_utils/errors.h"
#include "runtime/tasks.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {

// The application end of the message bus and the channel clients on it, as entries of the
// service registry while the engine that owns the messenger runs. It is a child of the host
// window, made after the engine's view controller, so Qt deletes it right after the controller
// and its engine; the entries go then, unless a newer engine's have replaced them.
class ChannelsRegistration : public QObject {
public:
  ChannelsRegistration(engine::AppHost &host, QObject *window)
      : QObject(window), channels_(std::shared_ptr<engine::BinaryMessenger>(
                                       &host.messenger(), [](engine::BinaryMessenger *) {}),
                                   host.services()) {}

private:
  lorvo_app::ApplicationChannels channels_;
};

// The application end of the message bus for as long as its engine runs; afterwards every call
// is dropped (the start may still be waiting for the update service when the window closes).
class EngineBoundMessenger : public engine::BinaryMessenger {
public:
  explicit EngineBoundMessenger(engine::BinaryMessenger *messenger) : messenger_(messenger) {}
  void detach() { messenger_ = nullptr; }
  void send(const std::string &channel, engine::Bytes message,
            std::function<void(const engine::Bytes &reply)> onReply) override {
    if (messenger_ != nullptr) {
      messenger_->send(channel, std::move(message), std::move(onReply));
    }
  }
  void setMessageHandler(const std::string &channel,
                         engine::BinaryMessageHandler handler) override {
    if (messenger_ != nullptr) {
      messenger_->setMessageHandler(channel, std::move(handler));
    }
  }

private:
  engine::BinaryMessenger *messenger_;
};

// What the start keeps for the whole run: the update checks (they answer the host's menu) and
// the app core.
struct Run {
  std::shared_ptr<EngineBoundMessenger> messenger;
  std::shared_ptr<lorvo_app::AutoUpdater> updater;
  std::shared_ptr<lorvo_app::AppCore> core;
};

// Both use the engine's channels, so they must end before the engine, which deletes its root
// view first: this object lives below an empty root until the start mounts the real one, and
// then below that; when it goes, the run's parts go and the messenger lets go of the engine.
class RunState : public QObject {
public:
  RunState(std::shared_ptr<Run> run, QObject *parent) : QObject(parent), run_(std::move(run)) {}
  ~RunState() override {
    run_->updater.reset();
    run_->core.reset();
    run_->messenger->detach();
  }

private:
  std::shared_ptr<Run> run_;
};

// The host and its engine end with the root view, and the run state with them: a start whose
// window closed meanwhile goes no further.
void requireRunning(const QPointer<RunState> &state) {
  if (!state) {
    throw zorpa_utils::StateError("the window closed during the start");
  }
}

lorvo_app::StartUpSteps stepsOn(engine::AppHost &host) {
  auto run = std::make_shared<Run>();
  run->messenger = std::make_shared<EngineBoundMessenger>(&host.messenger());
  auto emptyRoot = std::make_unique<QWidget>();
  emptyRoot->setObjectName(QStringLiteral("appStartingRoot"));
  QPointer<RunState> state = new RunState(run, emptyRoot.get());
  host.mountRoot(std::move(emptyRoot));
  auto crashReporting = host.services().find<platform::CrashReportingPlatform>();
  lorvo_app::StartUpSteps steps;
  steps.initializeWindow = []() -> QCoro::Task<> {
    // Named: GCC 12 destroys temporaries of a co_await expression twice.
    lorvo_native_tools::DesktopWindowUtils windowUtils;
    co_await windowUtils.initialize();
  };
  steps.initAutoUpdater = [state, run]() -> QCoro::Task<> {
    requireRunning(state);
    // Kept alive by this frame while it sets up; reports its own failures.
    auto updater = std::make_shared<lorvo_app::AutoUpdater>(nullptr, *run->messenger);
    QCoro::Task<> initialising = updater->initAutoUpdater();
    co_await std::move(initialising);
    if (state) {
      run->updater = std::move(updater);
    }
  };
  steps.buildAppCore = [state, run]() -> QCoro::Task<std::shared_ptr<lorvo_app::AppCore>> {
    requireRunning(state);
    auto core = co_await lorvo_app::buildAppCore();
    requireRunning(state);
    run->core = core;
    co_return core;
  };
  steps.startCrashReporting = [crashReporting,
                               state](platform::CrashReportingOptions options,
                                      std::function<void()> onStarted) -> QCoro::Task<> {
    requireRunning(state);
    if (!crashReporting) {
      std::fprintf(stderr, "Crash reporting is not available; starting without it\n");
      onStarted();
      co_return;
    }
    // Errors that nobody waited for are printed as before and kept as non-fatal reports.
    runtime::setUncaughtErrorHandler(
        [crashReporting](std::exception_ptr error, const std::string &what) {
          const std::string message = runtime::describeError(error);
          std::fprintf(stderr, "Uncaught error in %s: %s\n", what.c_str(), message.c_str());
          crashReporting->reportNonFatal(
              {QString::fromStdString(what), QString::fromStdString(message)});
        });
    QCoro::Task<> started = crashReporting->start(std::move(options), std::move(onStarted));
    co_await std::move(started);
  };
  steps.runApp = [&host, state](std::shared_ptr<lorvo_app::AppCore> core) {
    requireRunning(state);
    auto root = lorvo_app::buildRootView(std::move(core));
    // Moved first: mounting deletes the empty root.
    state->setParent(root.get());
    host.mountRoot(std::move(root));
  };
  return steps;
}

} // namespace

extern "C" Q_DECL_EXPORT void lorvo_app_main(engine::AppHost *host) {
  // The application library finds the application end of the message bus and its channel
  // clients in the service registry, for as long as the engine that owns them runs.
  new ChannelsRegistration(*host, host->window());
  // A failing step is printed by the uncaught-error handler; the window then stays empty.
  runtime::fireAndForget(lorvo_app::lorvoMain(stepsOn(*host)), "the start of the program");
}
