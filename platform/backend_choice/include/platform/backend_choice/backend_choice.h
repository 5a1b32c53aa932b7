#pragma once

#include <optional>
#include <string_view>

namespace platform {

// Which implementation the platform areas use: the simulated one (deterministic, scriptable by
// tests) or the real one of the Linux desktop.
enum class BackendKind { Simulated, Linux };

// The one place that decides. LORVO_PLATFORM=sim|linux wins; without it (or with a value that
// names no backend) the Linux backend is taken when the program has a display and the simulated
// one otherwise. Read again on every call, so that a test may change the variable.
BackendKind chosenBackend();

// The choice for explicit inputs: `variable` is the value of LORVO_PLATFORM (nullopt when unset),
// `hasDisplay` whether the program has a display to talk to.
BackendKind chooseBackend(std::optional<std::string_view> variable, bool hasDisplay);

// "sim" or "linux"; nullopt for any other text.
std::optional<BackendKind> parseBackendName(std::string_view name);

std::string_view backendName(BackendKind kind);

} // namespace platform
