#include "engine/engine.h"

#include "engine/engine_logging.h"
#include "main_thread_queue.h"

#include <atomic>
#include <map>
#include <unordered_map>

namespace engine {
namespace {

// The reply side of one delivered message. Shared by every copy of the BinaryReply handed to
// the handler: the first answer is posted to the sender, later ones are ignored, and when the
// last copy goes away unanswered the sender gets an empty reply.
class PendingReply {
public:
  PendingReply(std::shared_ptr<MainThreadQueue> queue, std::string channel,
               std::function<void(const Bytes &)> onReply)
      : queue_(std::move(queue)), channel_(std::move(channel)), onReply_(std::move(onReply)) {}
  ~PendingReply() {
    if (!answered_.exchange(true)) {
      deliver({});
    }
  }

  void answer(const Bytes &reply) {
    if (answered_.exchange(true)) {
      qCWarning(lcEngine, "engine: a second reply on channel \"%s\" was ignored", channel_.c_str());
      return;
    }
    deliver(reply);
  }

private:
  void deliver(Bytes reply) {
    if (!onReply_) {
      return;
    }
    // When the engine has stopped, the callback is dropped unanswered.
    queue_->post([onReply = std::move(onReply_), reply = std::move(reply)] { onReply(reply); });
  }

  std::shared_ptr<MainThreadQueue> queue_;
  std::string channel_;
  std::function<void(const Bytes &)> onReply_;
  std::atomic<bool> answered_{false};
};

class MessengerEnd : public BinaryMessenger {
public:
  MessengerEnd(std::shared_ptr<MainThreadQueue> queue, const char *side)
      : queue_(std::move(queue)), side_(side) {}

  void connect(MessengerEnd *peer) { peer_ = peer; }

  // Safe from any thread: the lookup of the peer's handler happens on the main thread.
  void send(const std::string &channel, Bytes message,
            std::function<void(const Bytes &reply)> onReply) override {
    queue_->post([peer = peer_, queue = queue_, channel, message = std::move(message),
                  onReply = std::move(onReply)]() mutable {
      peer->deliver(queue, channel, message, std::move(onReply));
    });
  }

  void setMessageHandler(const std::string &channel, BinaryMessageHandler handler) override {
    if (handler) {
      handlers_[channel] = std::move(handler);
    } else {
      handlers_.erase(channel);
    }
  }

private:
  // Runs on the main thread, from the engine's queue, so the queue outlives this call.
  void deliver(const std::shared_ptr<MainThreadQueue> &queue, const std::string &channel,
               const Bytes &message, std::function<void(const Bytes &)> onReply) {
    auto pending = std::make_shared<PendingReply>(queue, channel, std::move(onReply));
    auto it = handlers_.find(channel);
    if (it == handlers_.end()) {
      return; // `pending` goes away unanswered: the empty reply of "not implemented"
    }
    // A copy, so that the handler may replace or remove itself while it runs.
    BinaryMessageHandler handler = it->second;
    try {
      handler(message, [pending](const Bytes &reply) { pending->answer(reply); });
    } catch (const std::exception &error) {
      qCWarning(lcEngine, "engine: the %s handler of channel \"%s\" raised: %s", side_,
                channel.c_str(), error.what());
    } catch (...) {
      qCWarning(lcEngine, "engine: the %s handler of channel \"%s\" raised an unknown exception",
                side_, channel.c_str());
    }
  }

  std::shared_ptr<MainThreadQueue> queue_;
  const char *side_;
  MessengerEnd *peer_ = nullptr;
  std::unordered_map<std::string, BinaryMessageHandler> handlers_;
};

class Registrar : public PluginRegistrar {
public:
  Registrar(std::string key, BinaryMessenger &messenger, ServiceRegistry &services)
      : key_(std::move(key)), messenger_(messenger), services_(services) {}
  ~Registrar() override {
    // Newest first, so that a plug-in may rely on those registered before it.
    while (!plugins_.empty()) {
      plugins_.pop_back();
    }
  }

  const std::string &key() const override { return key_; }
  BinaryMessenger &messenger() override { return messenger_; }
  ServiceRegistry &services() override { return services_; }
  void addPlugin(std::shared_ptr<Plugin> plugin) override {
    if (plugin) {
      plugins_.push_back(std::move(plugin));
    }
  }

private:
  std::string key_;
  BinaryMessenger &messenger_;
  ServiceRegistry &services_;
  std::vector<std::shared_ptr<Plugin>> plugins_;
};

} // namespace

struct Engine::Impl {
  explicit Impl(ServiceRegistry &registry)
      : services(registry), queue(std::make_shared<MainThreadQueue>()), app(queue, "host-bound"),
        host(queue, "application-bound") {
    app.connect(&host);
    host.connect(&app);
  }
  ~Impl() {
    // Plug-ins go first, while both ends still accept handler changes from their channels'
    // destructors; then the queue closes, dropping undelivered messages and replies.
    while (!registrars.empty()) {
      registrars.pop_back();
    }
    queue->close();
  }

  ServiceRegistry &services;
  std::shared_ptr<MainThreadQueue> queue;
  MessengerEnd app;  // its messages reach the host's handlers
  MessengerEnd host; // its messages reach the application's handlers
  std::vector<std::unique_ptr<Registrar>> registrars; // in order of first request
  std::map<std::string, Registrar *> registrarsByKey;
};

Engine::Engine(ServiceRegistry &services) : impl_(std::make_unique<Impl>(services)) {}

Engine::~Engine() = default;

BinaryMessenger &Engine::appMessenger() {
  return impl_->app;
}
BinaryMessenger &Engine::hostMessenger() {
  return impl_->host;
}
ServiceRegistry &Engine::services() {
  return impl_->services;
}

PluginRegistrar &Engine::registrarForPlugin(const std::string &key) {
  auto it = impl_->registrarsByKey.find(key);
  if (it != impl_->registrarsByKey.end()) {
    return *it->second;
  }
  auto &registrar = impl_->registrars.emplace_back(
      std::make_unique<Registrar>(key, impl_->host, impl_->services));
  impl_->registrarsByKey.emplace(key, registrar.get());
  return *registrar;
}

std::vector<std::string> Engine::registeredKeys() const {
  std::vector<std::string> keys;
  keys.reserve(impl_->registrars.size());
  for (const auto &registrar : impl_->registrars) {
    keys.push_back(registrar->key());
  }
  return keys;
}

} // namespace engine
