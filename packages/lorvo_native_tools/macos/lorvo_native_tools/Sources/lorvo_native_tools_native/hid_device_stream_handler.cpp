/*
 * Connects event-channel listens to HidDeviceListenerService. onListen parses the device
 * arguments, builds a fresh service, lets the subclass's start wire that service's handler to the
 * sink, and then files the service under the device key, stopping any service it replaces.
 * onCancel and endListen remove an entry only when its sink is the one being ended, so a newer
 * listen under the same key keeps running. The key and report subclasses differ only in how each
 * delivery becomes an event map. The connection handler keeps a single service that sends the
 * whole device list again on every attach or detach.
 */
#include "lorvo_native_tools_native/hid_device_stream_handler.h"

#include "engine/async.h"

namespace lorvo_native_tools {
namespace {

// Every listen whose arguments HidDeviceArguments::from rejects gets this same error.
engine::ErrorReply missingDevice() {
  return engine::ErrorReply{"BAD_ARGS", std::string("Missing vendorId/productId"), engine::Value()};
}

} // namespace

HidDeviceStreamHandler::HidDeviceStreamHandler(std::shared_ptr<platform::HidPlatform> system)
    : system(std::move(system)) {}

HidDeviceStreamHandler::~HidDeviceStreamHandler() {
  // Each service is stopped before the map destroys it, as the owner of a service must do.
  for (auto &[key, listener] : listeners) {
    listener.service->stop();
  }
}

std::optional<engine::ErrorReply>
HidDeviceStreamHandler::onListen(const engine::Value &arguments,
                                 std::shared_ptr<engine::EventSink> sink) {
  const std::optional<HidDeviceArguments> device = HidDeviceArguments::from(arguments);
  if (!device) {
    return missingDevice();
  }
  // Each listen gets a new service, even when its key is already served; the older service is
  // replaced below.
  auto service = std::make_unique<HidDeviceListenerService>(system);
  const std::string key = device->key();
  // The end handler holds the sink weakly, so a service does not keep its sink alive; an end that
  // arrives after the sink is gone is ignored.
  std::weak_ptr<engine::EventSink> weak = sink;
  // The handler outlives its services: it stops every one before it goes.
  start(*service, *device, sink, [this, key, weak](const std::string &message) {
    if (auto ended = weak.lock()) {
      endListen(key, ended, message);
    }
  });
  // The old service under the key is stopped only after the new one has started; the assignment
  // below then destroys it.
  auto existing = listeners.find(key);
  if (existing != listeners.end()) {
    existing->second.service->stop();
  }
  listeners[key] = Listener{std::move(service), std::move(sink)};
  return std::nullopt;
}

std::optional<engine::ErrorReply>
HidDeviceStreamHandler::onCancel(const engine::Value &arguments,
                                 const std::shared_ptr<engine::EventSink> &sink) {
  const std::optional<HidDeviceArguments> device = HidDeviceArguments::from(arguments);
  // Invalid cancel arguments change nothing and report no error.
  if (!device) {
    return std::nullopt;
  }
  auto entry = listeners.find(device->key());
  // A cancel of a listen that a newer one with the same key replaced leaves the newer running.
  if (entry == listeners.end() || entry->second.sink != sink) {
    return std::nullopt;
  }
  entry->second.service->stop();
  listeners.erase(entry);
  return std::nullopt;
}

void HidDeviceStreamHandler::endListen(const std::string &key,
                                       const std::shared_ptr<engine::EventSink> &sink,
                                       const std::string &message) {
  // The ending sink is told first, whether or not it still owns the entry under the key.
  sink->error(kDeviceSilentCode, message);
  sink->endOfStream();
  auto entry = listeners.find(key);
  if (entry == listeners.end() || entry->second.sink != sink) {
    return;
  }
  // The service calls this from its own delivery and has stopped itself; it is let go on a
  // later turn, once that delivery has returned.
  std::shared_ptr<HidDeviceListenerService> stopped = std::move(entry->second.service);
  listeners.erase(entry);
  // The posted task holds the last reference, so the service is destroyed when that task is done
  // with it, not inside its own delivery.
  engine::postToMainThread([stopped] {});
}

void HidKeyStreamHandler::start(HidDeviceListenerService &service, const HidDeviceArguments &device,
                                const std::shared_ptr<engine::EventSink> &sink,
                                HidDeviceListenerService::EndHandler onEnd) {
  std::weak_ptr<engine::EventSink> weak = sink;
  service.startListening(
      device.vendorId, device.productId,
      [weak](std::uint32_t usage, std::uint32_t usagePage, std::int32_t value,
             const engine::ValueMap &info) {
        auto target = weak.lock();
        if (!target) {
          return;
        }
        // Example: usage 4 on page 7 with value 1 becomes {"usage": 4, "usagePage": 7, "value":
        // 1}, plus each entry of the element information map.
        engine::ValueMap event{{"usage", std::int64_t{usage}},
                               {"usagePage", std::int64_t{usagePage}},
                               {"value", std::int64_t{value}}};
        for (const auto &[key, entry] : info) {
          event.set(key, entry);
        }
        target->success(engine::Value(std::move(event)));
      },
      std::move(onEnd));
}

void HidReportStreamHandler::start(HidDeviceListenerService &service,
                                   const HidDeviceArguments &device,
                                   const std::shared_ptr<engine::EventSink> &sink,
                                   HidDeviceListenerService::EndHandler onEnd) {
  std::weak_ptr<engine::EventSink> weak = sink;
  service.startListeningForReports(
      device.vendorId, device.productId,
      [weak](const std::vector<std::uint8_t> &bytes) {
        auto target = weak.lock();
        if (!target) {
          return;
        }
        // A list of numbers, not typed byte data.
        engine::ValueList data;
        // Example: bytes 0x01 and 0xFF become {"data": [1, 255]}; each byte is widened to a 64-bit
        // integer, so no value turns negative.
        data.reserve(bytes.size());
        for (std::uint8_t byte : bytes) {
          data.emplace_back(std::int64_t{byte});
        }
        target->success(engine::Value(engine::ValueMap{{"data", std::move(data)}}));
      },
      std::move(onEnd));
}

HidConnectionStreamHandler::HidConnectionStreamHandler(
    std::shared_ptr<platform::HidPlatform> system)
    : service(std::move(system)) {}

HidConnectionStreamHandler::~HidConnectionStreamHandler() {
  service.stop();
}

std::optional<engine::ErrorReply>
HidConnectionStreamHandler::onListen(const engine::Value &,
                                     std::shared_ptr<engine::EventSink> newSink) {
  // The earlier listen, if any, stops receiving: the service stops before it starts again.
  service.stop();
  // The earlier sink is dropped here, after its service has stopped.
  sink = std::move(newSink);
  // The first event is the device list at listen time, sent before monitoring starts; each later
  // event carries the whole list again, not only the changed device.
  sink->success(engine::Value(service.listDevices()));
  std::weak_ptr<engine::EventSink> weak = sink;
  service.startMonitoring(std::nullopt, std::nullopt,
                          [this, weak](std::int64_t, std::int64_t, bool) {
                            if (auto target = weak.lock()) {
                              target->success(engine::Value(service.listDevices()));
                            }
                          });
  return std::nullopt;
}

std::optional<engine::ErrorReply>
HidConnectionStreamHandler::onCancel(const engine::Value &,
                                     const std::shared_ptr<engine::EventSink> &ended) {
  // A cancel from a sink other than the current one, which a newer listen has already replaced,
  // leaves monitoring running.
  if (ended != sink) {
    return std::nullopt;
  }
  service.stop();
  sink = nullptr;
  return std::nullopt;
}

} // namespace lorvo_native_tools
