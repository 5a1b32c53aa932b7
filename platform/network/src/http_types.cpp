/*
 * Keeps HTTP header fields in their order in fields_ and matches names without regard to case,
 * except in containsExactly, which compares bytes. value returns the first match. set overwrites
 * the first match in place and drops the later ones, or appends when there is none. remove drops
 * every match.
 */
#include "platform/network/http_types.h"

#include <algorithm>

namespace platform {

namespace {
bool sameName(const QByteArray &a, const QByteArray &b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

std::optional<QByteArray> HttpHeaders::value(const QByteArray &name) const {
  for (const auto &[fieldName, fieldValue] : fields_) {
    if (sameName(fieldName, name)) {
      return fieldValue;
    }
  }
  return std::nullopt;
}

// Case counts here, so content-type does not match a stored Content-Type.
bool HttpHeaders::containsExactly(const QByteArray &name) const {
  return std::any_of(fields_.begin(), fields_.end(),
                     [&](const Field &field) { return field.first == name; });
}

void HttpHeaders::set(const QByteArray &name, const QByteArray &value) {
  auto first = std::find_if(fields_.begin(), fields_.end(),
                            [&](const Field &field) { return sameName(field.first, name); });
  if (first == fields_.end()) {
    fields_.emplace_back(name, value);
    return;
  }
  *first = Field(name, value);
  fields_.erase(std::remove_if(std::next(first), fields_.end(),
                               [&](const Field &field) { return sameName(field.first, name); }),
                fields_.end());
}

void HttpHeaders::remove(const QByteArray &name) {
  fields_.erase(std::remove_if(fields_.begin(), fields_.end(),
                               [&](const Field &field) { return sameName(field.first, name); }),
                fields_.end());
}

} // namespace platform
