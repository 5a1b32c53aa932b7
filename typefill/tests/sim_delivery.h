#pragma once

#include "typefill_native/delivery_platform.h"

#include "engine/codec.h"
#include "engine/engine.h"
#include "engine/service_registry.h"
#include "platform/simulated/simulated_platform.h"

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace typefill_testing {

// A key press as the program in front sees it: a key-down and its matching key-up.
struct Stroke {
  std::uint16_t keyCode;
  std::uint64_t flags;
  std::u16string text;
  bool operator==(const Stroke &) const = default;
};
void PrintTo(const Stroke &stroke, std::ostream *os);

std::string utf8(const std::u16string &text);
platform::PasteboardBytes bytes(const std::string &text);
platform::PasteboardItem
item(std::initializer_list<std::pair<std::string, std::optional<std::string>>> representations);

// The simulated platform, installed in the service registry of a private engine.
class SimDelivery {
public:
  // Flags that every event source gives, so that tests see which events keep them.
  static constexpr std::uint64_t kSourceFlags = 0x100;

  SimDelivery();

  // Sends a call from the application end and runs the event loop until its reply arrives.
  engine::MethodReply call(const std::string &channel, const std::string &method,
                           const engine::Value &arguments);
  // Sends a call without waiting; the reply lands in `reply`.
  void send(const std::string &channel, const std::string &method, const engine::Value &arguments,
            std::shared_ptr<std::optional<engine::MethodReply>> reply);

  // The program in front takes every paste: it asks for the pasteboard's contents `after` each
  // Command+V key-up.
  void takePastesAfter(std::chrono::nanoseconds after);

  // The posted events as key presses; fails the test when a key-down lacks its key-up.
  std::vector<Stroke> strokes() const;
  // The time of each stroke's key-down.
  std::vector<std::chrono::nanoseconds> strokeTimes() const;
  const std::vector<std::string> &logLines() const { return log->lines(); }
  // Fails the test when a log line holds `text`.
  void expectLogFreeOf(const std::string &text) const;

  // Installed in `services`; the delivery set is assembled from it as the plug-ins do.
  platform::SimulatedPlatform simulated;
  const std::shared_ptr<platform::SimulatedTime> time = simulated.time;
  const std::shared_ptr<platform::SimulatedPasteboardPlatform> pasteboard = simulated.pasteboard;
  const std::shared_ptr<platform::SimulatedKeyEventsPlatform> keys = simulated.keyEvents;
  const std::shared_ptr<platform::SimulatedAccessibilityPlatform> accessibility =
      simulated.accessibility;
  const std::shared_ptr<platform::SimulatedRunningAppsPlatform> apps =
      simulated.runningApplications;
  const std::shared_ptr<platform::SeededRandomSource> random =
      std::make_shared<platform::SeededRandomSource>(7);
  const std::shared_ptr<platform::SimulatedSystemLogPlatform> log = simulated.systemLog;
  std::shared_ptr<typefill::DeliveryPlatform> platform;

  engine::ServiceRegistry services;
  engine::Engine engine{services};
};

} // namespace typefill_testing
