#pragma once

#include "lorvo_native_tools/channel_data_error.h"

#include "engine/value.h"

#include <optional>
#include <string>

namespace lorvo_native_tools::channel_data {

// Checked reads of one map from a channel. `record` names the record in error messages.
class MapReader {
public:
  MapReader(const engine::Value &value, std::string record);

  std::int64_t requiredInt(const char *key) const;
  // Absent or null gives nullopt; any other type than the one asked for throws.
  std::optional<std::int64_t> optionalInt(const char *key) const;
  std::optional<std::string> optionalString(const char *key) const;
  std::optional<bool> optionalBool(const char *key) const;
  const engine::ValueList &requiredList(const char *key) const;

  [[noreturn]] void fail(const std::string &what) const;

private:
  const engine::Value *find(const char *key) const;

  const engine::ValueMap *map_;
  std::string record_;
};

} // namespace lorvo_native_tools::channel_data
