/*
 * An item keeps an ordered list of representations, each a type with optional bytes; a type
 * without bytes is promised rather than supplied. All three setters go through `put`, which
 * refuses an empty type, replaces an existing type in place and keeps its position, and appends a
 * new type at the end.
 */
#include "platform/pasteboard/pasteboard_item.h"

#include <algorithm>

namespace platform {

std::vector<std::string> PasteboardItem::types() const {
  std::vector<std::string> result;
  result.reserve(representations_.size());
  for (const Representation &r : representations_) {
    result.push_back(r.type);
  }
  return result;
}

// Returns the first representation with this type, and nothing when the type is absent. A promised
// type also gives nothing, so a caller that must tell the two apart has to check `types()`.
std::optional<PasteboardBytes> PasteboardItem::dataForType(const std::string &type) const {
  auto it = std::find_if(representations_.begin(), representations_.end(),
                         [&](const Representation &r) { return r.type == type; });
  if (it == representations_.end()) {
    return std::nullopt;
  }
  return it->data;
}

namespace {

// Returns false only for an empty type, and then the list is left unchanged. Setting "text/plain"
// twice keeps a single entry in its first position, holding the second value.
bool put(std::vector<PasteboardItem::Representation> &list, const std::string &type,
         std::optional<PasteboardBytes> data) {
  if (type.empty()) {
    return false;
  }
  auto it = std::find_if(list.begin(), list.end(), [&](const auto &r) { return r.type == type; });
  if (it != list.end()) {
    it->data = std::move(data);
  } else {
    list.push_back({type, std::move(data)});
  }
  return true;
}

} // namespace

bool PasteboardItem::setData(const std::string &type, PasteboardBytes data) {
  return put(representations_, type, std::move(data));
}

bool PasteboardItem::setString(const std::string &type, const std::string &text) {
  // The text's bytes are copied as they are, with no change of encoding.
  return put(representations_, type, PasteboardBytes(text.begin(), text.end()));
}

bool PasteboardItem::setPromised(const std::string &type) {
  return put(representations_, type, std::nullopt);
}

} // namespace platform
