#pragma once

#include "platform/accessibility/accessibility_platform.h"
#include "platform/clock/clock_platform.h"
#include "platform/key_events/key_events_platform.h"
#include "platform/pasteboard/pasteboard_platform.h"
#include "platform/run_loop/random_platform.h"
#include "platform/run_loop/run_loop_platform.h"
#include "platform/running_apps/running_apps_platform.h"
#include "platform/system_log/system_log_platform.h"
#include "platform/target_program/focused_window.h"

#include <memory>

namespace engine {
class ServiceRegistry;
}

namespace typefill {

// The platform services that text delivery uses. One set serves every delivery plug-in of the
// process, so that they share one pasteboard, one keyboard and one log. There is no sleeper: every
// wait of a delivery runs the run loop.
struct DeliveryPlatform {
  std::shared_ptr<platform::PasteboardPlatform> pasteboard;
  std::shared_ptr<platform::KeyEventsPlatform> keyEvents;
  std::shared_ptr<platform::AccessibilityPlatform> accessibility;
  std::shared_ptr<platform::RunningAppsPlatform> runningApplications;
  std::shared_ptr<platform::ClockPlatform> clock;
  std::shared_ptr<platform::RunLoopPlatform> runLoop;
  std::shared_ptr<platform::RandomPlatform> random;
  std::shared_ptr<platform::SystemLogPlatform> log;
  // Where the window system has them (nullptr otherwise): which program's window has the focus,
  // and the PRIMARY selection, which some programs paste instead of the clipboard.
  std::shared_ptr<platform::FocusedWindowPlatform> focusedWindow;
  std::shared_ptr<platform::PasteboardPlatform> primarySelection;

  // The set installed in `services` (a test may have installed its own); when there is none, one
  // made of the platform services installed there (by the host's backend table), installed there
  // for the next plug-in. Throws std::logic_error naming the services that are missing.
  static std::shared_ptr<DeliveryPlatform> from(engine::ServiceRegistry &services);
};

} // namespace typefill
