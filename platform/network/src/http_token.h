#pragma once

#include <cstring>

namespace platform {

// A character of an HTTP token (RFC 9110, 5.6.2): what a method or a header field name is made of.
inline bool isTokenChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

} // namespace platform
