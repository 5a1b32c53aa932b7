// The one set of simulated backends: every service installed under its interface, one time for
// clock, run loop and sleeper, an installed service kept or replaced as asked, and only the
// set's own services removed.
#include "platform/simulated/simulated_platform.h"

#include "engine/service_registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using platform::SimulatedPlatform;

// For one interface: the service installed under it is the set's member.
template <typename Interface>
std::pair<const char *, std::function<bool(engine::ServiceRegistry &, const SimulatedPlatform &)>>
row(const char *name, std::shared_ptr<Interface> (*member)(const SimulatedPlatform &)) {
  // The null check matters: a null member with nothing installed would otherwise compare equal and
  // count as installed.
  return {name, [member](engine::ServiceRegistry &services, const SimulatedPlatform &set) {
            const auto installed = services.find<Interface>();
            return installed != nullptr && installed == member(set);
          }};
}

// MEMBER builds a row from an interface and a field. #field is the name printed on failure, and
// the captureless lambda converts to the function pointer that row expects, turning the member
// into a pointer to that interface. This is how time is checked under each of its three
// interfaces.
#define MEMBER(Interface, field)                                                                   \
  row<platform::Interface>(#field, [](const SimulatedPlatform &set) {                              \
    return std::shared_ptr<platform::Interface>(set.field);                                        \
  })

// Built once, on the first call, and shared by the install and remove tests. The rows mirror the
// list in forEachService; a service missing here goes unchecked.
const auto &rows() {
  static const std::vector<std::pair<
      const char *, std::function<bool(engine::ServiceRegistry &, const SimulatedPlatform &)>>>
      kRows = {
          MEMBER(ClockPlatform, time),
          MEMBER(RunLoopPlatform, time),
          MEMBER(SleeperPlatform, time),
          MEMBER(RandomPlatform, random),
          MEMBER(AccessibilityPlatform, accessibility),
          MEMBER(SystemAppearancePlatform, appearance),
          MEMBER(AudioPlayerPlatform, players),
          MEMBER(AudioRecorderPlatform, recorders),
          MEMBER(CrashReportingPlatform, crashReporting),
          MEMBER(FileDialogPlatform, fileDialog),
          MEMBER(HidPlatform, hid),
          MEMBER(KeyEventsPlatform, keyEvents),
          MEMBER(KeyMonitorsPlatform, keyMonitors),
          MEMBER(PackageInfoPlatform, packageInfo),
          MEMBER(PasteboardPlatform, pasteboard),
          MEMBER(PrimarySelection, primarySelectionService),
          MEMBER(FocusedWindowPlatform, focusedWindow),
          MEMBER(PathsPlatform, paths),
          MEMBER(PermissionsPlatform, permissions),
          MEMBER(PreferencesPlatform, preferences),
          MEMBER(RunningAppsPlatform, runningApplications),
          MEMBER(SecureStoragePlatform, secureStorage),
          MEMBER(SystemLogPlatform, systemLog),
          MEMBER(UpdaterPlatform, updater),
          MEMBER(UrlOpenerPlatform, urlOpener),
          MEMBER(WindowPlatform, window),
      };
  return kRows;
}

// An empty registry with the default replace mode: every row must find its own member.
TEST(SimulatedPlatform, InstallsEveryMemberUnderItsInterface) {
  engine::ServiceRegistry services;
  SimulatedPlatform set;
  set.installInto(services);
  for (const auto &[name, check] : rows()) {
    EXPECT_TRUE(check(services, set)) << name;
  }
}

// Advancing the given time by 40 ms before posting must stamp the event exactly 40 ms after
// `before`. This shows that keyEvents reads that same time, not a clock of its own.
TEST(SimulatedPlatform, TypingTakesItsTimeFromTheSetsTime) {
  auto time = std::make_shared<platform::SimulatedTime>();
  SimulatedPlatform set(time);
  EXPECT_EQ(set.time, time);
  ASSERT_NE(set.keyEvents, nullptr);
  const auto before = time->now();
  time->runFor(std::chrono::milliseconds(40));
  set.keyEvents->post(platform::KeyboardEvent{});
  ASSERT_EQ(set.keyEvents->posted().size(), 1u);
  EXPECT_EQ(set.keyEvents->posted().front().at - before, std::chrono::milliseconds(40));
}

// Only preferences is installed beforehand. With keep that earlier object stays; with replace the
// set's member takes its place.
TEST(SimulatedPlatform, KeepsOrReplacesWhatTheRegistryHolds) {
  struct Case {
    const char *name;
    SimulatedPlatform::Installed installed;
    bool earlierStays;
  };
  const Case cases[] = {
      {"keep", SimulatedPlatform::Installed::keep, true},
      {"replace", SimulatedPlatform::Installed::replace, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh registry for each case, so that the first case's install does not affect the second.
    engine::ServiceRegistry services;
    auto earlier = std::make_shared<platform::SimulatedPreferences>();
    services.install<platform::PreferencesPlatform>(earlier);
    SimulatedPlatform set;
    set.installInto(services, c.installed);
    EXPECT_EQ(services.find<platform::PreferencesPlatform>() == earlier, c.earlierStays);
    // Every other service is the set's either way.
    EXPECT_EQ(services.find<platform::PasteboardPlatform>(), set.pasteboard);
  }
}

// After the set is installed, secure storage is replaced by another object. removeFrom must leave
// that replacement and take out everything else.
TEST(SimulatedPlatform, RemovesOnlyItsOwnServices) {
  engine::ServiceRegistry services;
  SimulatedPlatform set;
  set.installInto(services);
  auto later = std::make_shared<platform::SimulatedSecureStorage>();
  services.install<platform::SecureStoragePlatform>(later);
  set.removeFrom(services);
  EXPECT_EQ(services.find<platform::SecureStoragePlatform>(), later);
  // Every row must fail, including secure storage, because `later` is not the set's member.
  for (const auto &[name, check] : rows()) {
    EXPECT_FALSE(check(services, set)) << name << " is still installed";
  }
  // Clock and window find nothing, so removal empties the slot instead of leaving a service
  // behind.
  EXPECT_EQ(services.find<platform::ClockPlatform>(), nullptr);
  EXPECT_EQ(services.find<platform::WindowPlatform>(), nullptr);
}

} // namespace
