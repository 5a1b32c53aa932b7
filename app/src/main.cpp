// Entry of the application library: the engine calls lorvo_app_main once, on the main thread,
// after the host has registered its plug-ins.
#include "engine/app_entry.h"

#include <QLabel>
#include <QVBoxLayout>

#include <memory>

namespace {

// The first screen until the real shells take over: it says that the program has started.
std::unique_ptr<QWidget> buildStartedRoot() {
  auto root = std::make_unique<QWidget>();
  root->setObjectName("appRoot");
  auto *layout = new QVBoxLayout(root.get());
  auto *label = new QLabel(QStringLiteral("Lorvo wurde gestartet."), root.get());
  label->setObjectName("appStartedLabel");
  label->setAlignment(Qt::AlignCenter);
  layout->addWidget(label);
  return root;
}

} // namespace

extern "C" Q_DECL_EXPORT void lorvo_app_main(engine::AppHost *host) {
  // The channel clients of the application library find the application end of the message bus
  // in the service registry. The engine owns it and outlives the library's use of it.
  host->services().install<engine::BinaryMessenger>(
      std::shared_ptr<engine::BinaryMessenger>(&host->messenger(), [](engine::BinaryMessenger *) {}));
  host->mountRoot(buildStartedRoot());
}
