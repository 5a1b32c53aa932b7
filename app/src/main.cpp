// Entry of the application library: the engine calls lorvo_app_main once, on the main thread,
// after the host has registered its plug-ins.
#include "engine/app_entry.h"

#include <QLabel>
#include <QObject>
#include <QVBoxLayout>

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
  // in the service registry, for as long as the engine that owns it runs.
  new MessengerRegistration(*host, host->window());
  host->mountRoot(buildStartedRoot());
}
