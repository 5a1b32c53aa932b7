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
inline constexpr const char *kConnectionClosedUnanswered =
    "Connection closed before a reply arrived";
// A redirect to an address that is not http or https (file://, an invalid one).
inline constexpr const char *kRedirectNotFollowed = "Redirected to an address that is not followed";
inline constexpr const char *kTooManyRedirects = "Too many redirects";

} // namespace platform
