#pragma once

#include "lorvo_db/recording_id.h"

#include <cstdint>
#include <string>

namespace lorvo_db {

// Column forms of the identifiers: text columns for the recording ids, an integer column for
// the application session id.
struct RecordingIdConverter {
  static RecordingId fromSql(const std::string &text) { return {QString::fromStdString(text)}; }
  static std::string toSql(const RecordingId &value) { return value.id.toStdString(); }
};

struct CloudRecordingIdConverter {
  static CloudRecordingId fromSql(const std::string &text) {
    return {QString::fromStdString(text)};
  }
  static std::string toSql(const CloudRecordingId &value) {
    return value.cloudRecordingId.toStdString();
  }
};

struct AppSessionIdConverter {
  static AppSessionId fromSql(std::int64_t value) { return {value}; }
  static std::int64_t toSql(const AppSessionId &value) { return value.id; }
};

} // namespace lorvo_db
