#include "typefill_native/method_arguments.h"

#include <algorithm>

namespace typefill {

const engine::ValueMap *textKeyedMap(const engine::Value &arguments) {
  const engine::ValueMap *map = arguments.ifMap();
  if (map == nullptr ||
      !std::all_of(map->begin(), map->end(), [](const auto &e) { return e.first.isString(); })) {
    return nullptr;
  }
  return map;
}

} // namespace typefill
