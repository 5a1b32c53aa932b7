#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <vector>

namespace platform {

// An appcast document that was refused: too large, not XML, not an RSS channel, or an item
// without a version. what() says which.
class AppcastError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// One release of an RSS appcast feed.
struct AppcastItem {
  QString title;
  // The release's build version (sparkle:version), compared with the running build's number.
  QString version;
  // The version shown to people (sparkle:shortVersionString; the build version without one).
  QString displayVersion;
  // The item's description (HTML or plain text).
  QString releaseNotes;
  // Only http and https addresses are kept; others are left empty.
  QUrl releaseNotesLink;
  QUrl downloadPage;
};

struct Appcast {
  QString title;
  std::vector<AppcastItem> items;
};

inline constexpr std::size_t kMaxAppcastBytes = 1024 * 1024;
inline constexpr std::size_t kMaxAppcastItems = 500;

// Reads an RSS appcast ("rss" > "channel" > "item"). Refuses documents larger than
// kMaxAppcastBytes, with a DTD, with more than kMaxAppcastItems items, that are not well-formed,
// or whose items lack a version. The appcast fields ("version", "shortVersionString",
// "releaseNotesLink") are read from the feed's own XML namespace (conventionally the prefix
// "sparkle"): an item's version is its "version" element or the "version" attribute of its
// enclosure.
Appcast parseAppcast(const QByteArray &document);

// Orders two version texts as release tools do: numbers compare by value, "1.10" is newer than
// "1.9", a release is newer than its pre-releases ("1.0" > "1.0b2"), and separators only
// separate. Negative when `a` is older than `b`, 0 when equal, positive when newer.
int compareVersions(const QString &a, const QString &b);

// The item with the highest version, or none for an empty feed.
std::optional<AppcastItem> newestItem(const Appcast &appcast);

} // namespace platform
