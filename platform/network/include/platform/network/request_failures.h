#pragma once

#include <chrono>
#include <string>

namespace platform {

// The texts of the failures that both ways of sending a request report alike.

inline std::string idleTimeoutFailure(std::chrono::milliseconds timeout) {
  return "Request timed out after " + std::to_string(timeout.count()) + " ms";
}

inline std::string deadlineFailure(std::chrono::milliseconds deadline) {
  return "Request did not finish within " + std::to_string(deadline.count()) + " ms";
}

inline constexpr const char *kReplyTooLarge = "Reply too large";
inline constexpr const char *kReplyHeadTooLarge = "Reply head too large";

} // namespace platform
