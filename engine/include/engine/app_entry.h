#pragma once

#include "engine/binary_messenger.h"
#include "engine/service_registry.h"

#include <memory>

class QWidget; // the application library and the view controller use Qt Widgets, the engine not

namespace engine {

// What the engine hands to the application library's entry point.
class AppHost {
public:
  virtual ~AppHost() = default;
  // The application end of the message bus.
  virtual BinaryMessenger &messenger() = 0;
  virtual ServiceRegistry &services() = 0;
  // Shows `root` as the content of the window; replaces a previous root.
  virtual void mountRoot(std::unique_ptr<QWidget> root) = 0;
  // The window that hosts the root (for size and level changes).
  virtual QWidget *window() = 0;
};

// The application library exports this C function; the view controller resolves and calls it.
using AppEntryFunction = void (*)(AppHost *host);
constexpr const char *kAppEntrySymbol = "lorvo_app_main";

} // namespace engine
