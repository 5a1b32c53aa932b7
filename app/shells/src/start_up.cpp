/*
 * Runs the start-up steps in order and builds the window's root view tree. `lorvoMain` awaits the
 * window, the auto-updater and the app core, then starts crash reporting, which runs the app with
 * that core once it has started. `buildRootView` stacks the app core's providers, the settings
 * background and a server core builder. The builder shows a loading shell until a server core
 * exists, then a toast root holding the server core's providers and the app loader.
 */
#include "shells/start_up.h"

#include "frames/provided_slot.h"
#include "shells/loading_app.h"
#include "shells/server_core_builder.h"
#include "shells/settings_translucent_container.h"
#include "shells/system_appearance.h"

#include "platform/crash_reporting/crash_report_endpoint.h"

#include "zorpa_components/toast.h"

#include <QVBoxLayout>

namespace lorvo_app {

QCoro::Task<> lorvoMain(StartUpSteps steps) {
  co_await steps.initializeWindow();
  co_await steps.initAutoUpdater();
  std::shared_ptr<AppCore> core = co_await steps.buildAppCore();
  platform::CrashReportingOptions options;
  options.endpoint = platform::crashReportEndpointOfThisBuild();
  // Named, not a temporary of the co_await expression: GCC 12 destroys such temporaries twice.
  std::function<void()> onStarted = [runApp = steps.runApp, core] { runApp(core); };
  QCoro::Task<> started = steps.startCrashReporting(std::move(options), std::move(onStarted));
  co_await std::move(started);
}

std::unique_ptr<QWidget> buildRootView(std::shared_ptr<AppCore> core,
                                       AppLoaderOptions loaderOptions) {
  auto root = std::make_unique<QWidget>();
  root->setObjectName(QStringLiteral("appRoot"));
  // The root owns the listening to platform appearance changes, so that listening ends with the
  // root.
  SystemAppearance::instance().followPlatformChanges(root.get());
  QWidget *slot = providedSlot(core->blocDefiners(), root.get());
  auto *background = new SettingsTranslucentContainer(slot, loaderOptions.windowUtils);
  fillSlot(slot, background);
  auto *builder = new ServerCoreBuilder(
      core,
      [core, loaderOptions](QWidget *context, std::shared_ptr<ServerCore> serverCore) -> QWidget * {
        if (!serverCore) {
          return new LoadingApp(context, loaderOptions.windowUtils);
        }
        // Toasts can be shown from anywhere below; a new server core gets a new tree.
        auto *toasts = new zorpa_components::ToastRoot(nullptr, context);
        toasts->setObjectName(QStringLiteral("toastRoot"));
        auto *providerParent = new QWidget(toasts);
        toasts->setChild(providerParent);
        QWidget *serverSlot = providedSlot(serverCore->blocDefiners(), providerParent);
        fillSlot(serverSlot, new AppLoader(core, serverCore, serverSlot, loaderOptions));
        return toasts;
      },
      background);
  // The builder is made with the background as its parent and then handed to it as its child, so
  // it is moved into the material whenever there is one.
  background->setChild(builder);
  return root;
}

} // namespace lorvo_app
