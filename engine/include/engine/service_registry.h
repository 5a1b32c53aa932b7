#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>

namespace engine {

// Platform services by interface type: plug-ins install what the application library uses
// (preferences, secure storage, URL opener, paths, ...); tests install fakes. One instance per
// interface; installing again replaces it. Called on the main thread.
class ServiceRegistry {
public:
  template <typename Interface> void install(std::shared_ptr<Interface> service) {
    services_[key<Interface>()] = std::static_pointer_cast<void>(std::move(service));
  }
  template <typename Interface> void remove() { services_.erase(key<Interface>()); }
  // Removes the entry of `Interface` only while it is `service`: one that someone installed in
  // its place stays. Name the interface: `removeIfInstalled<PasteboardPlatform>(pasteboard)`.
  template <typename Interface>
  void removeIfInstalled(const std::type_identity_t<std::shared_ptr<Interface>> &service) {
    if (service && find<Interface>() == service) {
      remove<Interface>();
    }
  }
  // nullptr when no implementation is installed.
  template <typename Interface> std::shared_ptr<Interface> find() const {
    auto it = services_.find(key<Interface>());
    if (it == services_.end()) {
      return nullptr;
    }
    return std::static_pointer_cast<Interface>(it->second);
  }
  void clear() { services_.clear(); }

  // The registry of the running engine (also the one that tests use).
  static ServiceRegistry &global();

private:
  // Keyed by the type's name so that the application library and the host, two shared objects,
  // agree on the key.
  template <typename Interface> static std::string key() { return typeid(Interface).name(); }
  std::unordered_map<std::string, std::shared_ptr<void>> services_;
};

} // namespace engine
