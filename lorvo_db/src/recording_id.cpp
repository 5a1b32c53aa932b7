/*
 * Makes and checks recording ids as UUID text without braces, and formats session ids as debug
 * text.
 */
#include "lorvo_db/recording_id.h"

#include <QUuid>

namespace lorvo_db {

namespace {

bool isHexDigit(QChar c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

RecordingId RecordingId::generate() {
  // QUuid::createUuid gives a random (version 4) UUID on every platform.
  return {QUuid::createUuid().toString(QUuid::WithoutBraces)};
}

// Only the 8-4-4-4-12 shape with hex digits of either case is checked; the version and variant
// digits are not.
bool RecordingId::isValidUuid() const {
  if (id.size() != 36) {
    return false;
  }
  for (qsizetype i = 0; i < id.size(); ++i) {
    const bool hyphenPosition = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphenPosition ? id[i] != u'-' : !isHexDigit(id[i])) {
      return false;
    }
  }
  return true;
}

QString AppSessionId::toString() const {
  return QStringLiteral("AppSessionId{id: %1}").arg(id);
}

} // namespace lorvo_db
