#pragma once

#include "shells/app_loader.h"

#include "cores/app_core.h"

#include "platform/crash_reporting/crash_reporting.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>

namespace lorvo_app {

// The steps of the program's start, each finished before the next.
struct StartUpSteps {
  // The window: fully transparent, full-size content, hidden title, floating.
  std::function<QCoro::Task<>()> initializeWindow;
  // The update checks; reports its own failures and never fails.
  std::function<QCoro::Task<>()> initAutoUpdater;
  std::function<QCoro::Task<std::shared_ptr<AppCore>>()> buildAppCore;
  // Starts the crash-reporting client with the options and calls the callback once started.
  std::function<QCoro::Task<>(platform::CrashReportingOptions, std::function<void()>)>
      startCrashReporting;
  // Shows the root view (the callback of the crash-reporting start).
  std::function<void(std::shared_ptr<AppCore>)> runApp;
};

// The program's start: the window, the update checks, the app core, then crash reporting with
// the endpoint of this build, whose start callback runs `runApp` with the app core. A failing
// step ends the start there with its error (nothing is mounted). Main thread.
QCoro::Task<> lorvoMain(StartUpSteps steps);

// The root view: the app core's providers, the root background, and below it the server-core
// builder, which shows LoadingApp while there is no server core and otherwise a toast root with
// the server core's providers and an AppLoader, made anew for every new server core.
std::unique_ptr<QWidget> buildRootView(std::shared_ptr<AppCore> core,
                                       AppLoaderOptions loaderOptions = {});

} // namespace lorvo_app
