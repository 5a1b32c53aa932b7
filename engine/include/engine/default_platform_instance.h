#pragma once

#include "engine/binary_messenger.h"
#include "engine/service_registry.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace engine {

// The process-wide platform instance of a plug-in's application side. An instance that was set
// (a test's) is kept until the next set; `set(nullptr)` goes back to the default. The default
// instance talks through the application messenger installed in the global service registry and
// is made again when that entry is removed or replaced (its engine ended), so that it never
// outlives the messenger it talks through. Main thread.
template <typename Platform> class DefaultPlatformInstance {
public:
  // The current instance; `make(messenger)` makes the default one. Throws when the default is
  // needed and no messenger is installed; `owner` names the plug-in in that error.
  template <typename Make> std::shared_ptr<Platform> get(Make &&make, const char *owner) {
    if (platform_ && !isDefault_) {
      return platform_;
    }
    const auto installed = ServiceRegistry::global().find<BinaryMessenger>();
    if (platform_ && installed && messenger_.lock() == installed) {
      return platform_;
    }
    set(nullptr);
    if (!installed) {
      throw std::runtime_error(std::string(owner) + ": no application messenger is installed");
    }
    platform_ = std::forward<Make>(make)(*installed);
    messenger_ = installed;
    isDefault_ = true;
    return platform_;
  }

  void set(std::shared_ptr<Platform> platform) {
    platform_ = std::move(platform);
    messenger_.reset();
    isDefault_ = false;
  }

private:
  std::shared_ptr<Platform> platform_;
  std::weak_ptr<BinaryMessenger> messenger_;
  bool isDefault_ = false;
};

} // namespace engine
