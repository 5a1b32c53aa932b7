/*
 * Assembles the delivery set from the Linux platform factories; the pasteboard, key events and
 * PRIMARY selection are made after the run loop and clock because they take those two, while the
 * log is a simulated one.
 */
#include "x11_delivery_platform.h"

#include "platform/accessibility/x11_accessibility_platform.h"
#include "platform/key_events/xtest_key_events_platform.h"
#include "platform/pasteboard/clipboard_pasteboard_platform.h"
#include "platform/run_loop/system_time.h"
#include "platform/running_apps/proc_running_apps_platform.h"
#include "platform/system_log/simulated_system_log_platform.h"
#include "platform/target_program/focused_window.h"

namespace typefill_x11 {

std::shared_ptr<typefill::DeliveryPlatform> x11DeliveryPlatform() {
  auto set = std::make_shared<typefill::DeliveryPlatform>();
  set->clock = platform::makeSystemClockPlatform();
  set->runLoop = platform::makeMainRunLoopPlatform();
  set->pasteboard = platform::makeClipboardPasteboardPlatform(set->runLoop, set->clock);
  set->keyEvents = platform::makeXTestKeyEventsPlatform(set->runLoop, set->clock);
  set->accessibility = platform::makeX11AccessibilityPlatform();
  set->runningApplications = platform::makeProcRunningAppsPlatform();
  set->random = platform::makeSystemRandomPlatform();
  // A simulated log, so a test can read what a delivery logged.
  set->log = std::make_shared<platform::SimulatedSystemLogPlatform>();
  set->focusedWindow = platform::makeX11FocusedWindowPlatform("");
  set->primarySelection =
      platform::makePrimarySelectionPasteboardPlatform(set->runLoop, set->clock);
  return set;
}

} // namespace typefill_x11
