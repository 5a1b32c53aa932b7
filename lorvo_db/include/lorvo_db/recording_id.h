#pragma once

#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <functional>

namespace lorvo_db {

// Names one dictation and its audio file: a version-4 UUID in its 36-character text form.
struct RecordingId {
  QString id;

  // A new identifier with a random version-4 UUID.
  static RecordingId generate();

  // True when `id` is a UUID in the standard 8-4-4-4-12 hexadecimal form. Only such an id may
  // become part of a file path.
  bool isValidUuid() const;

  bool operator==(const RecordingId &) const = default;
};

// The identifier of a recording on the backend (the recording id until a training submission).
struct CloudRecordingId {
  QString cloudRecordingId;

  bool operator==(const CloudRecordingId &) const = default;
};

// The autoincrement key of an application session row.
struct AppSessionId {
  std::int64_t id = 0;

  // "AppSessionId{id: <id>}"
  QString toString() const;

  bool operator==(const AppSessionId &) const = default;
};

} // namespace lorvo_db

template <> struct std::hash<lorvo_db::RecordingId> {
  std::size_t operator()(const lorvo_db::RecordingId &value) const noexcept {
    return qHash(value.id);
  }
};

template <> struct std::hash<lorvo_db::CloudRecordingId> {
  std::size_t operator()(const lorvo_db::CloudRecordingId &value) const noexcept {
    return qHash(value.cloudRecordingId);
  }
};

template <> struct std::hash<lorvo_db::AppSessionId> {
  std::size_t operator()(const lorvo_db::AppSessionId &value) const noexcept {
    return std::hash<std::int64_t>{}(value.id);
  }
};
