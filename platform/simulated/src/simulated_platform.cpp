/*
 * Installs the simulated backends into a service registry and removes them again, with both
 * operations driven by one list of interface and member pairs, so that they cover the same
 * services. The time member appears three times in that list, under the clock, run loop and
 * sleeper interfaces. The constructor builds the key events backend on the set's time once that
 * time is stored. Installing can keep what the registry already holds, and removing passes each
 * member to the registry so that a replacement is left in place.
 */
#include "platform/simulated/simulated_platform.h"

#include "engine/service_registry.h"

namespace platform {
namespace {

// Every service of the set under the interface that code finds it by. The visitor gets the
// interface as a template argument and the member as a shared pointer to it.
template <typename Visit> void forEachService(const SimulatedPlatform &set, Visit &&visit) {
  // The interface is an explicit template argument because the member's type alone cannot say
  // which interface it goes under; time serves three.
  visit.template operator()<ClockPlatform>(set.time);
  visit.template operator()<RunLoopPlatform>(set.time);
  visit.template operator()<SleeperPlatform>(set.time);
  visit.template operator()<RandomPlatform>(set.random);
  visit.template operator()<AccessibilityPlatform>(set.accessibility);
  visit.template operator()<SystemAppearancePlatform>(set.appearance);
  visit.template operator()<AudioPlayerPlatform>(set.players);
  visit.template operator()<AudioRecorderPlatform>(set.recorders);
  visit.template operator()<CrashReportingPlatform>(set.crashReporting);
  visit.template operator()<FileDialogPlatform>(set.fileDialog);
  visit.template operator()<HidPlatform>(set.hid);
  // keyEvents is created in the constructor rather than by a default initializer, because it needs
  // the set's time.
  visit.template operator()<KeyEventsPlatform>(set.keyEvents);
  visit.template operator()<KeyMonitorsPlatform>(set.keyMonitors);
  visit.template operator()<PackageInfoPlatform>(set.packageInfo);
  visit.template operator()<PasteboardPlatform>(set.pasteboard);
  visit.template operator()<PrimarySelection>(set.primarySelectionService);
  visit.template operator()<FocusedWindowPlatform>(set.focusedWindow);
  visit.template operator()<PathsPlatform>(set.paths);
  visit.template operator()<PermissionsPlatform>(set.permissions);
  visit.template operator()<PreferencesPlatform>(set.preferences);
  visit.template operator()<RunningAppsPlatform>(set.runningApplications);
  visit.template operator()<SecureStoragePlatform>(set.secureStorage);
  visit.template operator()<SystemLogPlatform>(set.systemLog);
  visit.template operator()<UpdaterPlatform>(set.updater);
  visit.template operator()<UrlOpenerPlatform>(set.urlOpener);
  visit.template operator()<WindowPlatform>(set.window);
}

} // namespace

// Delegates, so that each set made this way runs on a fresh time of its own.
SimulatedPlatform::SimulatedPlatform() : SimulatedPlatform(std::make_shared<SimulatedTime>()) {}

// keyEvents reads this->time, not the parameter, which has already been moved from; members
// initialize in declaration order, and time is declared before keyEvents.
SimulatedPlatform::SimulatedPlatform(std::shared_ptr<SimulatedTime> time)
    : time(std::move(time)), keyEvents(std::make_shared<SimulatedKeyEventsPlatform>(this->time)) {}

void SimulatedPlatform::installInto(engine::ServiceRegistry &services, Installed installed) const {
  forEachService(*this, [&]<typename Interface>(const auto &service) {
    // With keep, anything found under the interface stays, whether a test's service or one from
    // another set.
    if (installed == Installed::keep && services.find<Interface>()) {
      return;
    }
    // The conversion shares ownership of the member, so the registry holds the very object a test
    // scripts through the set.
    services.install<Interface>(std::shared_ptr<Interface>(service));
  });
}

void SimulatedPlatform::removeFrom(engine::ServiceRegistry &services) const {
  forEachService(*this, [&]<typename Interface>(const auto &service) {
    // Each member is passed along so that only a service still equal to it is taken out.
    services.removeIfInstalled<Interface>(service);
  });
}

} // namespace platform
