#include "shells/server_core_builder.h"

#include <QVBoxLayout>

namespace lorvo_app {

ServerCoreBuilder::ServerCoreBuilder(std::shared_ptr<AppCore> appCore, Builder builder,
                                     QWidget *parent, BuildServerCore buildCore)
    : QWidget(parent), appCore_(std::move(appCore)), builder_(std::move(builder)),
      buildCore_(buildCore ? std::move(buildCore) : BuildServerCore([](auto settings) {
        return buildServerCore(std::move(settings));
      })),
      builds_([this](std::shared_ptr<ServerCore> core) { show(std::move(core)); },
              // A failed build shows no core; nothing is reported to the user.
              [this](std::exception_ptr) { show(nullptr); }) {
  setObjectName(QStringLiteral("serverCoreBuilder"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  show(nullptr);
  // The current choice first (the empty seed while the stored one is still being read).
  appCore_->serverConfigBloc->settings.listen(
      this, [this](const std::optional<lorvo_server::ServerConfigSettings> &settings) {
        startBuild(settings);
      });
}

void ServerCoreBuilder::startBuild(
    const std::optional<lorvo_server::ServerConfigSettings> &settings) {
  ++buildsStarted_;
  builds_.start([build = buildCore_, settings](BuildTicket) { return build(settings); });
}

void ServerCoreBuilder::show(std::shared_ptr<ServerCore> core) {
  if (shown_ && core == core_) {
    return;
  }
  shown_ = true;
  core_ = std::move(core);
  // The old tree first, so that its views never see the new core's components.
  delete content_.data();
  content_ = builder_(this, core_);
  if (content_) {
    layout()->addWidget(content_);
    content_->show();
  }
}

} // namespace lorvo_app
