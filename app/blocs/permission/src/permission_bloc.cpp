/*
 * Turns the permission channel's answers into one published MacosPermissionResult. readPermissions
 * asks the three grants one after the other, asks for reasons only when accessibility or input
 * monitoring is missing, and publishes once at the end. The constructor starts a read whose
 * failures go to the uncaught-error handler. reloadMacosPermissions runs the same read under
 * lifetime_ for callers that await it.
 */
#include "blocs/permission/permission_bloc.h"

#include "runtime/tasks.h"

namespace lorvo_app {

std::string MacosPermissionResult::toString() const {
  // The reasons are left out of the text.
  auto text = [](bool value) { return value ? "true" : "false"; };
  return std::string("MacosPermissionResult(inputMonitoring: ") + text(inputMonitoring) +
         ", accessibilityTools: " + text(accessibilityTools) +
         ", microphoneAccess: " + text(microphoneAccess) + ")";
}

PermissionBloc::PermissionBloc(std::shared_ptr<PermissionQueries> permissions)
    : permissions_(std::move(permissions)) {
  runtime::fireAndForget(reloadMacosPermissions(), "reading the permissions");
}

PermissionBloc::~PermissionBloc() = default;

QCoro::Task<> PermissionBloc::reloadMacosPermissions() {
  auto reading = runtime::unlessOwnerGone(lifetime_, readPermissions());
  co_await std::move(reading);
}

QCoro::Task<> PermissionBloc::readPermissions() {
  // The coroutine can outlive the bloc, so it holds its own copy of the queries object and a
  // reference to lifetime_. That reference is checked after every answer, before the bloc is
  // touched again.
  const runtime::LifetimeRef owner = lifetime_;
  std::shared_ptr<PermissionQueries> permissions = permissions_;
  QCoro::Task<bool> askingInputMonitoring = permissions->isInputMonitoringEnabled();
  const bool inputMonitoring = co_await std::move(askingInputMonitoring);
  if (!owner.alive()) {
    co_return;
  }
  QCoro::Task<bool> askingAccessibility = permissions->isAccessibilityTrusted();
  const bool accessibility = co_await std::move(askingAccessibility);
  if (!owner.alive()) {
    co_return;
  }
  QCoro::Task<bool> askingMicrophone = permissions->isMicrophonePermissionGranted();
  const bool microphone = co_await std::move(askingMicrophone);
  if (!owner.alive()) {
    co_return;
  }
  MacosPermissionResult result{inputMonitoring, accessibility, microphone, {}, {}};
  // The microphone grant has no reason field, so it never triggers this question.
  if (!accessibility || !inputMonitoring) {
    QCoro::Task<NotGrantedReasons> askingReasons = permissions->notGrantedReasons();
    const NotGrantedReasons reasons = co_await std::move(askingReasons);
    if (!owner.alive()) {
      co_return;
    }
    // A reason of a grant that was granted a moment ago belongs to another answer.
    result.accessibilityReason = accessibility ? std::string() : reasons.accessibility;
    result.inputMonitoringReason = inputMonitoring ? std::string() : reasons.inputMonitoring;
  }
  // The result is published only after every question succeeded. A throw on the way leaves
  // macosResult as it was.
  macosResult.add(std::move(result));
}

} // namespace lorvo_app
