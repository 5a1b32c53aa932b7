/*
 * Loads the application library, looks up its entry function and calls it from a zero-delay timer,
 * passing the private Impl as the AppHost through which the library reaches the engine's
 * messenger, the services and the window and mounts its root widget. The path comes from the
 * constructor argument, else the environment variable, else a file beside the executable. A failed
 * load or lookup, or an exception from the entry, is stored in Impl's loadError, shown as a label
 * in the controller's vertical layout and announced with appLoadFailed. Otherwise appStarted
 * follows the entry's return. Impl owns the engine and the library handle, and the destructor
 * deletes the root widget before the engine.
 */
#include "engine/view_controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLibrary>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <exception>

namespace engine {
namespace {

const char *const kLibraryVariable = "LORVO_APP_LIBRARY";

// Picks the first non-empty of three sources: an explicit path wins even when the variable is set,
// and with neither given the result is libApp.so in the executable's directory.
QString chooseLibraryPath(const QString &requested) {
  if (!requested.isEmpty()) {
    return requested;
  }
  const QString configured = qEnvironmentVariable(kLibraryVariable);
  if (!configured.isEmpty()) {
    return configured;
  }
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libApp.so"));
}

} // namespace

// Is both the controller's private state and the AppHost handed to the library's entry, so the
// library reaches the engine only through these overrides.
struct ViewController::Impl : AppHost {
  // The layout takes the controller as parent and belongs to it; zero margins and spacing let the
  // root fill the whole controller.
  explicit Impl(ViewController *owner) : controller(owner), layout(new QVBoxLayout(owner)) {
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
  }

  BinaryMessenger &messenger() override { return engine.appMessenger(); }
  ServiceRegistry &services() override { return engine.services(); }
  QWidget *window() override { return controller->window(); }

  // Deletes the previous root before taking the new one, so a second call replaces the first
  // widget, and a null widget leaves no root at all. The QPointer reads null once the widget is
  // gone, and deleting null does nothing.
  void mountRoot(std::unique_ptr<QWidget> widget) override {
    delete root.data();
    if (!widget) {
      return;
    }
    root = widget.release();
    // Reparenting to the controller before adding it to the layout makes the controller's lifetime
    // cover the widget, while the QPointer only observes it.
    root->setParent(controller);
    layout->addWidget(root);
    root->show();
  }

  // Finds the entry; on failure records the reason and shows it in the controller.
  AppEntryFunction load(const QString &path) {
    library.setFileName(path);
    if (!library.load()) {
      fail(QStringLiteral("cannot load %1: %2").arg(path, library.errorString()));
      return nullptr;
    }
    // Resolve gives a generic function pointer, which is cast to the entry's signature. A null
    // result means the library loaded but lacks the symbol, and the library stays loaded.
    auto entry = reinterpret_cast<AppEntryFunction>(library.resolve(kAppEntrySymbol));
    if (entry == nullptr) {
      fail(QStringLiteral("%1 has no entry \"%2\"").arg(path, QLatin1String(kAppEntrySymbol)));
    }
    return entry;
  }

  // Can run after the entry has already mounted a root; the label then joins the same vertical
  // layout below that root rather than replacing it.
  void fail(const QString &reason) {
    loadError = reason;
    auto *label = new QLabel(
        QStringLiteral("Die Anwendung konnte nicht gestartet werden.\n%1").arg(reason), controller);
    label->setObjectName(QStringLiteral("appLoadErrorLabel"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label);
  }

  // Not owned; Impl lives inside the controller it points to.
  ViewController *controller;
  QVBoxLayout *layout;
  Engine engine;
  QLibrary library; // never unloaded: code of the library may run until the process ends
  // Observes the mounted widget; the controller owns it as a Qt child.
  QPointer<QWidget> root;
  // Empty means no failure so far; the timer callback and loadError() read it.
  QString loadError;
};

ViewController::ViewController(QWidget *parent, const QString &libraryPath)
    : QWidget(parent), impl_(std::make_unique<Impl>(this)) {
  setObjectName(QStringLiteral("viewController"));
  // The library is loaded during construction, but a failed lookup only takes effect once the
  // timer fires, because it is reported there.
  AppEntryFunction entry = impl_->load(chooseLibraryPath(libraryPath));
  // The next turn of the event loop: the host registers its plug-ins first, and whoever created
  // the controller can connect to its signals.
  QTimer::singleShot(0, this, [this, entry] {
    // With a null entry, load has already set loadError and shown the label, so only the report
    // remains.
    if (entry == nullptr) {
      std::fprintf(stderr, "engine: the application library did not load: %s\n",
                   qPrintable(impl_->loadError));
      emit appLoadFailed(impl_->loadError);
      return;
    }
    // Exceptions are caught here so that none escapes into the event loop; a thrown type not
    // derived from std::exception gets a reason without detail.
    try {
      entry(impl_.get());
    } catch (const std::exception &error) {
      impl_->fail(QStringLiteral("the application entry failed: %1").arg(error.what()));
    } catch (...) {
      impl_->fail(QStringLiteral("the application entry failed"));
    }
    // Load succeeded to reach this point, so loadError is non-empty only when the entry threw.
    if (!impl_->loadError.isEmpty()) {
      std::fprintf(stderr, "engine: %s\n", qPrintable(impl_->loadError));
      emit appLoadFailed(impl_->loadError);
      return;
    }
    emit appStarted();
  });
}

// Members are destroyed before the QWidget base deletes its children, so without this delete the
// root would outlive the engine.
ViewController::~ViewController() {
  // The application's widgets go before the engine whose channels they use.
  delete impl_->root.data();
  impl_.reset();
}

Engine &ViewController::engine() {
  return impl_->engine;
}

PluginRegistrar &ViewController::registrarForPlugin(const std::string &key) {
  return impl_->engine.registrarForPlugin(key);
}

std::vector<std::string> ViewController::registeredKeys() const {
  return impl_->engine.registeredKeys();
}

QString ViewController::loadError() const {
  return impl_->loadError;
}

} // namespace engine
