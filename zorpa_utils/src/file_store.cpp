/*
 * Validates the relative paths given to file stores and throws invalid_argument, naming the path
 * and the reason, at the first rule broken.
 */
#include "zorpa_utils/file_store.h"

#include <stdexcept>
#include <string_view>

namespace zorpa_utils {

void checkRelativePath(const std::string &relativePath) {
  auto refuse = [&relativePath](const char *why) {
    throw std::invalid_argument("Refused file store path \"" + relativePath + "\": " + why);
  };
  if (relativePath.empty()) {
    refuse("empty");
  }
  if (relativePath.find('\0') != std::string::npos) {
    refuse("contains a NUL character");
  }
  // Checked only after the empty case, so front() is valid here.
  if (relativePath.front() == '/') {
    refuse("absolute");
  }
  std::string_view rest(relativePath);
  // Splits the path on '/' one name at a time. In "a//b" the middle name is empty and is refused,
  // and a trailing slash as in "a/" leaves an empty last name, which is also refused.
  while (true) {
    const auto slash = rest.find('/');
    const std::string_view name = rest.substr(0, slash);
    if (name.empty()) {
      refuse("empty name");
    }
    if (name == "." || name == "..") {
      refuse("names \".\" and \"..\" are not allowed");
    }
    if (slash == std::string_view::npos) {
      break;
    }
    rest.remove_prefix(slash + 1);
  }
}

} // namespace zorpa_utils
