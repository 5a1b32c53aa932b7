/*
 * Picks the platform backend from LORVO_PLATFORM and the presence of a display, and maps backend
 * kinds to and from their names.
 */
#include "platform/backend_choice/backend_choice.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

// Only the exact lowercase texts match, so "SIM" or "Linux" are no backend.
std::optional<BackendKind> parseBackendName(std::string_view name) {
  if (name == "sim") {
    return BackendKind::Simulated;
  }
  if (name == "linux") {
    return BackendKind::Linux;
  }
  return std::nullopt;
}

std::string_view backendName(BackendKind kind) {
  return kind == BackendKind::Simulated ? "sim" : "linux";
}

BackendKind chooseBackend(std::optional<std::string_view> variable, bool hasDisplay) {
  if (variable) {
    if (auto kind = parseBackendName(*variable)) {
      return *kind;
    }
  }
  // An unset or unrecognised variable falls back to the display test.
  return hasDisplay ? BackendKind::Linux : BackendKind::Simulated;
}

namespace {

bool nonEmpty(const char *value) {
  // An empty DISPLAY counts the same as an unset one.
  return value != nullptr && value[0] != '\0';
}

} // namespace

BackendKind chosenBackend() {
  const char *variable = std::getenv("LORVO_PLATFORM");
  std::optional<std::string_view> value;
  if (variable != nullptr) {
    value = variable;
    // The warning is printed for an empty value too, since "" names no backend.
    if (!parseBackendName(*value)) {
      std::fprintf(stderr,
                   "LORVO_PLATFORM names no backend (use sim or linux); choosing by display\n");
    }
  }
  // The real backends speak X11; a Wayland session reaches them through its X server.
  return chooseBackend(value, nonEmpty(std::getenv("DISPLAY")));
}

} // namespace platform
