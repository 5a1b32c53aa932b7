/*
 * Builds a storage key: prefix "app" with key "token" gives "app.token", and no prefix gives just
 * "token".
 */
#include "zorpa_utils/key_value_store.h"

namespace zorpa_utils {

std::string prefixedKey(const std::optional<std::string> &prefix, const std::string &key) {
  return prefix ? *prefix + "." + key : key;
}

} // namespace zorpa_utils
