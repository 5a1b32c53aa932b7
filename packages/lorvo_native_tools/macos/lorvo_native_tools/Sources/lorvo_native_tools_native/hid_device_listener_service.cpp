/*
 * Serves HID devices through a HidPlatform. An instance runs at most one start at a time: reading
 * element values, reading raw reports, or watching devices come and go. The start is held as a
 * Manager that listens to device changes and owns every session it opens. Each start first calls
 * stop, which drops the Manager, ending its listens and sessions, and clears all handlers. Devices
 * already attached are matched on a later main-thread turn, guarded by a weak pointer and a check
 * that the same Manager is still current. A session's end stops the whole instance and tells the
 * end handler. listDevices, isDeviceConnected and sendData query system->devices() directly and
 * need no start.
 */
#include "lorvo_native_tools_native/hid_device_listener_service.h"

#include "engine/async.h"
#include "runtime/lifetime.h"

#include <QLoggingCategory>

#include <algorithm>
#include <iostream>
#include <limits>

namespace lorvo_native_tools {

Q_LOGGING_CATEGORY(lcNativeTools, "lorvo.native_tools")
namespace {

namespace key = platform::hid_property;

// sendData sends every output report with this report id.
constexpr std::uint8_t kOutputReportId = 2;

// The four input kinds share the name "input". InputNull, like any value outside the listed cases,
// falls through to "unknown".
const char *elementTypeName(platform::HidElementKind kind) {
  switch (kind) {
  case platform::HidElementKind::InputMisc:
  case platform::HidElementKind::InputButton:
  case platform::HidElementKind::InputAxis:
  case platform::HidElementKind::InputScanCodes:
    return "input";
  case platform::HidElementKind::Output:
    return "output";
  case platform::HidElementKind::Feature:
    return "feature";
  case platform::HidElementKind::Collection:
    return "collection";
  case platform::HidElementKind::InputNull:
    break;
  }
  return "unknown";
}

// Example: {1, 20, 255} gives "[1, 20, 255]"; an empty vector gives "[]".
std::string byteList(const std::vector<std::uint8_t> &bytes) {
  std::string text = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    text += (i == 0 ? "" : ", ") + std::to_string(bytes[i]);
  }
  return text + "]";
}

// The interface number of a device: the first of the names devices use for it that holds a
// number.
std::optional<std::int64_t> interfaceNumberOf(const platform::HidProperties &properties) {
  // The names are tried in this order, and the first one holding a number wins even when a later
  // name holds a different number.
  for (const char *name : {"interface_number", key::kInterfaceNumber, "bInterfaceNumber"}) {
    if (auto number = platform::hidNumberProperty(properties, name)) {
      return number;
    }
  }
  return std::nullopt;
}

// Tells `what` about `device` in one log line, unless a line was given for this device already:
// a rebuilt application core listens anew at every sign-in, and a device that comes back is a
// new object and is told anew. Main thread only.
void tellOncePerDevice(const std::shared_ptr<platform::HidDevice> &device,
                       const std::string &what) {
  // Static, so it is shared by every instance and lasts for the whole program. Weak pointers keep
  // the list from holding devices alive.
  static std::vector<std::weak_ptr<platform::HidDevice>> told;
  // Pruning expired entries first keeps the list small, and lets a device that returns as a new
  // object be told about again.
  std::erase_if(told, [](const auto &weak) { return weak.expired(); });
  const bool known = std::any_of(told.begin(), told.end(), [&](const auto &weak) {
    // Neither entry ordering before the other under owner_before means both share one control
    // block, that is, the same device object.
    return !weak.owner_before(device) && !device.owner_before(weak);
  });
  if (known) {
    return;
  }
  told.push_back(device);
  qCWarning(lcNativeTools, "HID: %s", what.c_str());
}

} // namespace

// The running start: what it matches and the devices it has taken.
struct HidDeviceListenerService::Manager {
  // One taken device. Its session is null while monitoring and when the device could not be
  // opened.
  struct Matched {
    std::shared_ptr<platform::HidDevice> device;
    std::unique_ptr<platform::HidInputSession> session;
    // Owns the listens to the session: they end with the entry, before the session goes.
    std::unique_ptr<runtime::Lifetime> listens = std::make_unique<runtime::Lifetime>();
  };

  // Chooses what deviceMatched does with a device: open its values, open its reports, or only
  // report the connection.
  Kind kind;
  platform::HidMatching matching;
  std::vector<Matched> matched;
  // Owns the listen to the device changes, so no change arrives after the manager is dropped.
  runtime::Lifetime lifetime;

  // Matches by raw pointer identity, so a device that returns as a new object is a new entry.
  Matched *find(const platform::HidDevice *device) {
    auto found = std::find_if(matched.begin(), matched.end(), [device](const Matched &entry) {
      return entry.device.get() == device;
    });
    return found == matched.end() ? nullptr : &*found;
  }
};

HidDeviceListenerService::HidDeviceListenerService(std::shared_ptr<platform::HidPlatform> system)
    : system(std::move(system)) {}

HidDeviceListenerService::~HidDeviceListenerService() = default;

void HidDeviceListenerService::startListening(std::int64_t vendorId, std::int64_t productId,
                                              KeyHandler handler, EndHandler onEnd) {
  // stop comes first because it clears every handler; storing the new handlers afterwards keeps
  // them.
  stop();
  keyHandler = std::move(handler);
  endHandler = std::move(onEnd);
  start(Kind::Values, platform::HidMatching{vendorId, productId});
}

void HidDeviceListenerService::startListeningForReports(std::int64_t vendorId,
                                                        std::int64_t productId,
                                                        ReportHandler handler, EndHandler onEnd) {
  stop();
  reportHandler = std::move(handler);
  endHandler = std::move(onEnd);
  start(Kind::Reports, platform::HidMatching{vendorId, productId});
}

void HidDeviceListenerService::startMonitoring(std::optional<std::int64_t> vendorId,
                                               std::optional<std::int64_t> productId,
                                               ConnectionHandler handler) {
  stop();
  connHandler = std::move(handler);
  // Monitoring stores only the connection handler; the key, report and end handlers stay cleared
  // by stop.
  start(Kind::Monitoring, platform::HidMatching{vendorId, productId});
}

void HidDeviceListenerService::stop() {
  // Dropping the manager ends its subscriptions and closes every device it opened.
  manager.reset();
  keyHandler = nullptr;
  reportHandler = nullptr;
  connHandler = nullptr;
  endHandler = nullptr;
}

void HidDeviceListenerService::start(Kind kind, platform::HidMatching matching) {
  if (!system) {
    return; // no HID system: nothing is delivered, the handler stays until the next stop
  }
  manager = std::make_shared<Manager>();
  manager->kind = kind;
  manager->matching = matching;
  // The raw pointer is used only by the listen owned by this Manager's lifetime, which ends when
  // the Manager is dropped.
  Manager *running = manager.get();
  system->deviceChanges().listen(
      manager->lifetime, [this, running](const platform::HidDeviceChange &change) {
        // A change with no device, or for a device outside the matching, is ignored.
        if (!change.device || !running->matching.matches(change.device->properties())) {
          return;
        }
        if (change.attached) {
          deviceMatched(*running, change.device);
        } else {
          deviceRemoved(*running, change.device);
        }
      });
  // The devices already attached are matched on a later turn, as a HID manager reports them
  // once it runs.
  std::weak_ptr<Manager> weak = manager;
  // The weak pointer lets a stop or restart before this turn runs leave the posted task with
  // nothing to do.
  engine::postToMainThread([this, weak] {
    std::shared_ptr<Manager> current = weak.lock();
    if (!current) {
      return;
    }
    for (const std::shared_ptr<platform::HidDevice> &device : system->devices()) {
      if (manager != current) {
        return; // a handler stopped or restarted this instance
      }
      if (current->matching.matches(device->properties())) {
        deviceMatched(*current, device);
      }
    }
  });
}

void HidDeviceListenerService::deviceMatched(Manager &running,
                                             const std::shared_ptr<platform::HidDevice> &device) {
  // Also reached when the device list and an attach report name the same device; the second report
  // is ignored.
  if (running.find(device.get()) != nullptr) {
    return; // listed and then reported attached: one device, one match
  }
  if (running.kind == Kind::Monitoring) {
    // Monitoring opens nothing: the entry only records that the device was seen, for
    // deviceRemoved.
    running.matched.push_back({device, nullptr});
    const platform::HidProperties properties = device->properties();
    if (connHandler) {
      // A missing vendor or product id is reported as 0.
      connHandler(platform::hidNumberProperty(properties, key::kVendorId).value_or(0),
                  platform::hidNumberProperty(properties, key::kProductId).value_or(0), true);
    }
    return;
  }
  platform::HidStatus status;
  // On failure the session is null and `status` carries the message that is logged below.
  std::unique_ptr<platform::HidInputSession> session = device->openInput(status);
  if (!session) {
    // Remembered all the same, so that a device listed and then reported attached is opened
    // once. It delivers nothing. Most hidraw nodes are root's: that is no fault of the program,
    // so it is a log line, not an error that would end up in the crash reports.
    running.matched.push_back({device, nullptr});
    tellOncePerDevice(device, status.message + "; the device is not read");
    return;
  }
  // The entry's listens are created here, before any listen is added to it.
  Manager::Matched entry{device, std::move(session)};
  if (running.kind == Kind::Values) {
    // Reports flow whatever the descriptor; element values need it.
    if (std::optional<std::string> unusable = entry.session->descriptorError()) {
      tellOncePerDevice(device, *unusable + "; its element values are not read");
    }
    entry.session->values().listen(*entry.listens, [this](const platform::HidElementValue &value) {
      if (keyHandler) {
        // The 64-bit value is narrowed with clampToInt32 rather than truncated.
        keyHandler(value.element.usage, value.element.usagePage, clampToInt32(value.value),
                   elementInfo(value));
      }
    });
  } else {
    entry.session->reports().listen(*entry.listens, [this](const platform::HidInputReport &report) {
      if (reportHandler) {
        reportHandler(report.data);
      }
    });
  }
  // Any mode with an open session listens for its end; the end stops the whole start, not only
  // this device.
  entry.session->ended().listen(
      *entry.listens, [this](const platform::HidInputEnd &end) { deviceFellSilent(end.message); });
  // Moving the entry into the vector, even when the vector reallocates, keeps the listens working:
  // the Lifetime and the session sit behind unique_ptrs and do not move.
  running.matched.push_back(std::move(entry));
}

void HidDeviceListenerService::deviceFellSilent(const std::string &message) {
  // The start ends: its owner hears why once, and a device that says nothing more is not
  // waited on in silence.
  EndHandler onEnd = std::move(endHandler);
  stop();
  if (onEnd) {
    onEnd(message);
  }
}

void HidDeviceListenerService::deviceRemoved(Manager &running,
                                             const std::shared_ptr<platform::HidDevice> &device) {
  // A device not in the list, such as one removed without a prior match, changes nothing.
  auto found = std::find_if(running.matched.begin(), running.matched.end(),
                            [&](const Manager::Matched &entry) { return entry.device == device; });
  if (found == running.matched.end()) {
    return;
  }
  // Erasing the entry ends its listens and then closes its session, as Matched declares them.
  running.matched.erase(found);
  // In the value and report modes a removal is silent; only monitoring tells the connection
  // handler.
  if (running.kind == Kind::Monitoring && connHandler) {
    const platform::HidProperties properties = device->properties();
    connHandler(platform::hidNumberProperty(properties, key::kVendorId).value_or(0),
                platform::hidNumberProperty(properties, key::kProductId).value_or(0), false);
  }
}

std::int32_t HidDeviceListenerService::clampToInt32(std::int64_t value) {
  // Example: 5,000,000,000 gives 2,147,483,647, and −5,000,000,000 gives −2,147,483,648.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

engine::ValueMap
HidDeviceListenerService::extractDeviceInfo(const platform::HidProperties &properties) {
  engine::ValueMap map;
  auto number = [&](const char *mapKey, const char *property) {
    if (auto value = platform::hidNumberProperty(properties, property)) {
      map.set(mapKey, *value);
    }
  };
  auto text = [&](const char *mapKey, const char *property) {
    if (auto value = platform::hidTextProperty(properties, property)) {
      map.set(mapKey, *value);
    }
  };
  // The two ids are always present, as 0 when missing. The other keys appear only when their
  // property holds a value of the right type.
  map.set("vendorId", platform::hidNumberProperty(properties, key::kVendorId).value_or(0));
  map.set("productId", platform::hidNumberProperty(properties, key::kProductId).value_or(0));
  number("versionNumber", key::kVersionNumber);
  text("manufacturer", key::kManufacturer);
  text("product", key::kProduct);
  text("serialNumber", key::kSerialNumber);
  // The same property as "versionNumber": both entries always agree.
  number("hidVersionNumber", key::kVersionNumber);
  number("countryCode", key::kCountryCode);
  number("maxInputReportSize", key::kMaxInputReportSize);
  number("maxOutputReportSize", key::kMaxOutputReportSize);
  number("maxFeatureReportSize", key::kMaxFeatureReportSize);
  number("primaryUsagePage", key::kPrimaryUsagePage);
  number("primaryUsage", key::kPrimaryUsage);
  number("locationId", key::kLocationId);
  text("transport", key::kTransport);
  text("devicePath", key::kDevicePath);
  return map;
}

engine::ValueMap HidDeviceListenerService::elementInfo(const platform::HidElementValue &value) {
  const platform::HidElement &element = value.element;
  engine::ValueMap info;
  // A zero field is left out, so the receiver sees a zero the same way as a missing field.
  auto nonZero = [&](const char *mapKey, std::int64_t number) {
    if (number != 0) {
      info.set(mapKey, number);
    }
  };
  nonZero("logicalMinimum", element.logicalMinimum);
  nonZero("logicalMaximum", element.logicalMaximum);
  nonZero("physicalMinimum", element.physicalMinimum);
  nonZero("physicalMaximum", element.physicalMaximum);
  nonZero("unit", element.unit);
  nonZero("unitExponent", element.unitExponent);
  nonZero("reportSize", element.reportSize);
  nonZero("reportCount", element.reportCount);
  info.set("elementType", elementTypeName(element.kind));
  // Only the low byte of the flags is used. Missing flags read as 0, which means not relative, not
  // wrapping and linear.
  const std::int64_t flags = element.flags.value_or(0) & 0xFF;
  info.set("isRelative", (flags & 0x04) != 0);
  info.set("isWrapping", (flags & 0x08) != 0);
  // Inverted: a set 0x10 bit means the element is not linear.
  info.set("isLinear", (flags & 0x10) == 0);
  // Integer division truncates: 2,999,999 gives 2.
  info.set("timestamp", static_cast<std::int64_t>(value.timestamp / 1'000'000));
  return info;
}

// Without a HID system the list is empty.
engine::ValueList HidDeviceListenerService::listDevices() const {
  engine::ValueList list;
  if (!system) {
    return list;
  }
  for (const std::shared_ptr<platform::HidDevice> &device : system->devices()) {
    list.emplace_back(extractDeviceInfo(device->properties()));
  }
  return list;
}

bool HidDeviceListenerService::isDeviceConnected(std::int64_t vendorId,
                                                 std::int64_t productId) const {
  if (!system) {
    return false;
  }
  const platform::HidMatching matching{vendorId, productId};
  // The device list is copied into a local once, so begin and end come from the same container.
  const auto devices = system->devices();
  return std::any_of(devices.begin(), devices.end(),
                     [&](const auto &device) { return matching.matches(device->properties()); });
}

bool HidDeviceListenerService::sendData(std::int64_t vendorId, std::int64_t productId,
                                        std::optional<std::int64_t> interfaceNumber,
                                        const std::vector<std::uint8_t> &data) {
  // These progress lines go to standard output, not to the logging category.
  std::cout << "🔧 [HID] Starting sendData for device " << vendorId << ":" << productId << "\n";
  if (interfaceNumber) {
    std::cout << "🔧 [HID] Looking for interface: " << *interfaceNumber << "\n";
  }
  std::cout << "🔧 [HID] Data: " << byteList(data) << "\n";
  std::cout << "InterfaceNumber: "
            << (interfaceNumber ? "Optional(" + std::to_string(*interfaceNumber) + ")" : "nil")
            << " \n";

  const platform::HidMatching matching{vendorId, productId};
  // The candidates keep the order of system->devices(); without a system there are none and the
  // call returns false.
  std::vector<std::shared_ptr<platform::HidDevice>> candidates;
  if (system) {
    for (const std::shared_ptr<platform::HidDevice> &device : system->devices()) {
      if (matching.matches(device->properties())) {
        candidates.push_back(device);
      }
    }
  }
  std::shared_ptr<platform::HidDevice> chosen;
  if (interfaceNumber) {
    for (const std::shared_ptr<platform::HidDevice> &device : candidates) {
      const platform::HidProperties properties = device->properties();
      // An engaged optional equals only the same number, so a device without an interface number
      // never matches a requested interface.
      if (interfaceNumberOf(properties) == interfaceNumber) {
        chosen = device;
        std::cout << "🎯 [HID] Found device with interface_number=" << *interfaceNumber << ", usage="
                  << platform::hidNumberProperty(properties, key::kPrimaryUsage).value_or(-1)
                  << "\n";
        break;
      }
    }
  }
  // When no interface was requested, or no candidate has the requested one, the first matching
  // device is used.
  if (!chosen && !candidates.empty()) {
    chosen = candidates.front();
  }
  if (!chosen) {
    std::cout << "❌ [HID] No device found" << std::endl;
    return false;
  }
  const platform::HidStatus status = chosen->sendOutputReport(kOutputReportId, data);
  // Only an open failure is logged. A failure at any other step also returns false, through
  // status.ok, without a log line.
  if (!status.ok && status.step == platform::HidStep::Open) {
    std::cout << "❌ [HID] Failed to open device. Error: " << status.code << std::endl;
    return false;
  }
  std::cout.flush();
  return status.ok;
}

} // namespace lorvo_native_tools
