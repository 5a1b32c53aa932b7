/*
 * Implements MapReader. The constructor takes the map view of a value and rejects anything else.
 * Each accessor looks up a key and treats a null entry as absent. It then checks the type and
 * either returns the value or throws a ChannelDataError whose message starts with the record name.
 */
#include "channel_data.h"

namespace lorvo_native_tools::channel_data {

// map_ is the pointer from value.ifMap(), so the reader borrows the value and must not outlive it.
MapReader::MapReader(const engine::Value &value, std::string record)
    : map_(value.ifMap()), record_(std::move(record)) {
  if (map_ == nullptr) {
    fail("not a map");
  }
}

// For example, record "UsbHidDeviceInfo" and a bad key give "UsbHidDeviceInfo: \"vendorId\" must
// be an integer".
void MapReader::fail(const std::string &what) const {
  throw ChannelDataError(record_ + ": " + what);
}

const engine::Value *MapReader::find(const char *key) const {
  const engine::Value *value = map_->find(std::string(key));
  // Folding null into absent means optional keys accept null, and required keys fail on null just
  // as on a missing key.
  return value == nullptr || value->isNull() ? nullptr : value;
}

std::int64_t MapReader::requiredInt(const char *key) const {
  const engine::Value *value = find(key);
  if (value == nullptr || !value->isInt()) {
    fail(std::string("\"") + key + "\" must be an integer");
  }
  return value->asInt();
}

std::optional<std::int64_t> MapReader::optionalInt(const char *key) const {
  const engine::Value *value = find(key);
  if (value == nullptr) {
    return std::nullopt;
  }
  if (!value->isInt()) {
    fail(std::string("\"") + key + "\" must be an integer");
  }
  return value->asInt();
}

std::optional<std::string> MapReader::optionalString(const char *key) const {
  const engine::Value *value = find(key);
  if (value == nullptr) {
    return std::nullopt;
  }
  if (!value->isString()) {
    fail(std::string("\"") + key + "\" must be a text");
  }
  return value->asString();
}

std::optional<bool> MapReader::optionalBool(const char *key) const {
  const engine::Value *value = find(key);
  if (value == nullptr) {
    return std::nullopt;
  }
  if (!value->isBool()) {
    fail(std::string("\"") + key + "\" must be a boolean");
  }
  return value->asBool();
}

// The returned reference points into the borrowed map.
const engine::ValueList &MapReader::requiredList(const char *key) const {
  const engine::Value *value = find(key);
  if (value == nullptr || !value->isList()) {
    fail(std::string("\"") + key + "\" must be a list");
  }
  return value->asList();
}

} // namespace lorvo_native_tools::channel_data
