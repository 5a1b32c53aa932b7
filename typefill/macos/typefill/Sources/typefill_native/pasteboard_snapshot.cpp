/*
 * Saves the pasteboard's items as bytes per type and writes them back later: these are the two
 * halves of a clipboard paste that has to leave the user's copy as it was. copyPasteboardItemsData
 * reads every item within a time budget. It sorts each type through fateOf into skipped, kept with
 * bytes, or promised, and records the order of the kept types. restorePasteboardFromData rebuilds
 * the items from that record and replaces the pasteboard's contents in one write.
 * restoreIfStillOurs guards that restore with the change count the paste left behind, so its
 * caller has to pass the count read after the paste's own last write.
 */
#include "typefill_native/pasteboard_snapshot.h"

#include "typefill_native/delivery_log.h"

#include <QStringDecoder>

namespace typefill {
namespace {

enum class TypeFate { SessionSpecific, MicrosoftOleSource, Empty, Data, Promised };

// The checks run in a fixed order, so a type whose name matches a session rule is skipped even
// when it carries bytes. With skipEmptyData false, a zero-byte type falls through to Promised, so
// it is still never written back.
TypeFate fateOf(const std::string &type, const std::optional<platform::PasteboardBytes> &data,
                bool skipEmptyData) {
  // This is a plain substring test: "com.example.ptr.0x7f3a" and "org.example.pid.4711" both match
  // it.
  if (type.find("0x") != std::string::npos || type.find(".pid.") != std::string::npos) {
    return TypeFate::SessionSpecific;
  }
  // The rfind at position 0 only tests the prefix, so "ole.com.microsoft.ole.source." does not
  // match and is kept.
  if (type.rfind("com.microsoft.ole.source.", 0) == 0) {
    return TypeFate::MicrosoftOleSource;
  }
  if (data && data->empty() && skipEmptyData) {
    return TypeFate::Empty;
  }
  return data && !data->empty() ? TypeFate::Data : TypeFate::Promised;
}

// The decoded text is not used; only the decoder's error flag after one stateless pass over the
// whole buffer decides the result.
bool isValidUtf8(const platform::PasteboardBytes &bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString decoded = decoder.decode(
      QByteArrayView(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())));
  return !decoder.hasError();
}

// For ["a", "b"] this gives ["a", "b"] with each name in double quotes; an empty list gives [].
std::string quotedList(const std::vector<std::string> &types) {
  std::string list = "[";
  for (std::size_t i = 0; i < types.size(); ++i) {
    list += (i == 0 ? "\"" : ", \"") + types[i] + "\"";
  }
  return list + "]";
}

const char *boolText(bool value) {
  return value ? "true" : "false";
}

// Wraps the optional detail log so that callers can log unconditionally; a null log drops each
// line.
class DetailLog {
public:
  explicit DetailLog(platform::SystemLogPlatform *log) : log_(log) {}
  void operator()(const std::string &line) const {
    if (log_ != nullptr) {
      log_->write(line);
    }
  }

private:
  platform::SystemLogPlatform *log_;
};

} // namespace

SavedPasteboard copyPasteboardItemsData(platform::PasteboardPlatform &pasteboard,
                                        std::chrono::nanoseconds budget,
                                        const SnapshotOptions &options,
                                        platform::SystemLogPlatform &failureLog) {
  const DetailLog log(options.detailLog);
  SavedPasteboard saved;
  // The read returns both the items it got within the budget and the names of the types that were
  // not delivered in time.
  platform::PasteboardRead read = pasteboard.readItems(budget);
  if (!read.lateTypes.empty()) {
    std::string names;
    for (const std::string &type : read.lateTypes) {
      // The names are joined with ", ", so "image/png" and "text/html" give "image/png, text/html"
      // after kLateTypesSkipped.
      names += (names.empty() ? "" : ", ") + type;
    }
    failureLog.write(std::string(logline::kLateTypesSkipped) + names);
  }
  const std::vector<platform::PasteboardItem> &items = read.items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string prefix = "Saved item " + std::to_string(i) + ": ";
    const std::vector<std::string> types = items[i].types();
    log(prefix + "available types = " + quotedList(types));
    SavedPasteboardItem item;
    std::size_t skipped = 0;
    for (const std::string &type : types) {
      std::optional<platform::PasteboardBytes> data = items[i].dataForType(type);
      switch (fateOf(type, data, options.skipEmptyData)) {
      case TypeFate::SessionSpecific:
        log(prefix + "SKIPPING session-specific type '" + type +
            "' (contains memory address or PID)");
        ++skipped;
        break;
      case TypeFate::MicrosoftOleSource:
        log(prefix + "SKIPPING Microsoft OLE source type '" + type + "' (session-specific)");
        ++skipped;
        break;
      case TypeFate::Empty:
        log(prefix + "SKIPPING empty type '" + type + "' (0 bytes)");
        ++skipped;
        break;
      case TypeFate::Data:
        // The size is logged before the move below, because after the move the bytes live only in
        // the map.
        log(prefix + "type '" + type + "' = " + std::to_string(data->size()) + " bytes");
        item.data[type] = std::move(*data);
        // typeOrder keeps the item's own listing order, which the map's sorted keys would lose;
        // the restore writes types in this order.
        item.typeOrder.push_back(type);
        break;
      case TypeFate::Promised:
        log(prefix + "type '" + type + "' is PROMISED (no immediate data)");
        item.promised.push_back(type);
        break;
      }
    }
    log(prefix + "TOTAL " + std::to_string(item.data.size()) + " data types, " +
        std::to_string(item.promised.size()) + " promised, " + std::to_string(skipped) +
        " skipped");
    // An item whose types were all skipped is still pushed, so a later item keeps its position.
    saved.push_back(std::move(item));
  }
  return saved;
}

bool restorePasteboardFromData(const SavedPasteboard &items,
                               platform::PasteboardPlatform &pasteboard,
                               const SnapshotOptions &options) {
  // This returns before any log or clear, so an empty snapshot leaves the pasteboard untouched.
  if (items.empty()) {
    return true;
  }
  const DetailLog log(options.detailLog);
  log("=== RESTORING CLIPBOARD ===");
  bool allSet = true;
  std::vector<platform::PasteboardItem> restored;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string prefix = "Restore item " + std::to_string(i) + ": ";
    const SavedPasteboardItem &saved = items[i];
    log(prefix + "restoring " + std::to_string(saved.typeOrder.size()) +
        " types in original order");
    platform::PasteboardItem item;
    // withoutBytes counts typeOrder entries with no entry in data; promised types are never looped
    // over at all.
    std::size_t written = 0, withoutBytes = 0;
    for (const std::string &type : saved.typeOrder) {
      auto bytes = saved.data.find(type);
      if (bytes == saved.data.end()) {
        ++withoutBytes;
        continue;
      }
      // Only the plain-text type goes back as a string, and only when its bytes decode as UTF-8;
      // invalid bytes go back as data unchanged.
      if (type == platform::PasteboardPlatform::kPlainTextType && isValidUtf8(bytes->second)) {
        const bool ok =
            item.setString(type, std::string(bytes->second.begin(), bytes->second.end()));
        log(prefix + "type '" + type + "' as string = " + boolText(ok));
        allSet = allSet && ok;
      } else {
        const bool ok = item.setData(type, bytes->second);
        log(prefix + "type '" + type + "' (" + std::to_string(bytes->second.size()) +
            " bytes) = " + boolText(ok));
        allSet = allSet && ok;
      }
      ++written;
    }
    log(prefix + "restored " + std::to_string(written) + " types, skipped " +
        std::to_string(withoutBytes) + " promised types");
    restored.push_back(std::move(item));
  }
  // The pasteboard is cleared only after every item has been built, and it is rewritten in one
  // writeItems call.
  pasteboard.clearContents();
  const bool wrote = pasteboard.writeItems(restored);
  log("Restored " + std::to_string(restored.size()) +
      " pasteboard items, writeObjects success = " + boolText(wrote));
  log("=== CLIPBOARD RESTORED ===");
  // Any single refused type makes the result false, even when writeItems succeeded.
  return allSet && wrote;
}

bool restoreIfStillOurs(const SavedPasteboard &items, platform::PasteboardPlatform &pasteboard,
                        std::int64_t ourChangeCount, const SnapshotOptions &options,
                        platform::SystemLogPlatform &log) {
  // A different count means someone wrote after the paste, so that newer copy is kept. This still
  // counts as success.
  if (pasteboard.changeCount() != ourChangeCount) {
    log.write(logline::kRestoreSkipped);
    return true;
  }
  if (items.empty()) {
    // The explicit clear is needed because restorePasteboardFromData leaves the pasteboard alone
    // for an empty list, which would keep the pasted text.
    pasteboard.clearContents();
    return true;
  }
  if (!restorePasteboardFromData(items, pasteboard, options)) {
    log.write(logline::kRestoreRefused);
    return false;
  }
  return true;
}

} // namespace typefill
