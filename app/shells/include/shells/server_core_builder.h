#pragma once

#include "cores/app_core.h"
#include "cores/latest_build.h"
#include "cores/server_core.h"

#include "lorvo_server/server_config_settings.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace lorvo_app {

// Builds a server core for every server choice and shows what `builder` makes for the newest
// core that has been built: no core until the first build has finished (and after a failed
// build), then that core; while a newer build runs, the previous core stays shown. Of
// overlapping builds only the newest counts; a superseded one is dropped unseen. The view is made
// again only when the core changes (a new core replaces the whole tree below). Follows the
// server choice for as long as it lives. Made inside the app core's providers. Main thread.
class ServerCoreBuilder : public QWidget {
  Q_OBJECT
public:
  using Builder = std::function<QWidget *(QWidget *context, std::shared_ptr<ServerCore> core)>;
  using BuildServerCore = std::function<QCoro::Task<std::shared_ptr<ServerCore>>(
      std::optional<lorvo_server::ServerConfigSettings>)>;

  // `buildCore` empty: buildServerCore with the registry's services.
  ServerCoreBuilder(std::shared_ptr<AppCore> appCore, Builder builder, QWidget *parent,
                    BuildServerCore buildCore = {});

  // The core shown now (nullptr for none).
  const std::shared_ptr<ServerCore> &core() const { return core_; }
  QWidget *content() const { return content_; }
  // How many cores have been built so far (the shown one and those dropped unseen).
  int buildsStarted() const { return buildsStarted_; }
  // True while the newest build runs.
  bool isBuilding() const { return builds_.isBuilding(); }

private:
  void startBuild(const std::optional<lorvo_server::ServerConfigSettings> &settings);
  void show(std::shared_ptr<ServerCore> core);

  std::shared_ptr<AppCore> appCore_;
  Builder builder_;
  BuildServerCore buildCore_;
  std::shared_ptr<ServerCore> core_;
  QPointer<QWidget> content_;
  bool shown_ = false;
  int buildsStarted_ = 0;
  // Declared last: destroyed first, so no finished build reaches the members above.
  LatestBuild<ServerCore> builds_;
};

} // namespace lorvo_app
