#pragma once

#include "engine/app_entry.h"
#include "engine/engine.h"

#include <QString>
#include <QWidget>

#include <memory>

namespace engine {

// Hosts the application library in a window. The constructor creates the engine and loads the
// application library; its entry is called on the next turn of the event loop, after the host
// has registered its plug-ins. The root widget that the library mounts fills the controller.
class ViewController : public QWidget, public PluginRegistry {
  Q_OBJECT
public:
  // `libraryPath` empty: "libApp.so" beside the executable, or $LORVO_APP_LIBRARY.
  explicit ViewController(QWidget *parent = nullptr, const QString &libraryPath = {});
  ~ViewController() override;

  Engine &engine();
  PluginRegistrar &registrarForPlugin(const std::string &key) override;
  std::vector<std::string> registeredKeys() const override;

  // Empty until loading failed; then the reason, also shown in the window.
  QString loadError() const;

signals:
  // The application library's entry has returned.
  void appStarted();
  void appLoadFailed(const QString &reason);

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

} // namespace engine
