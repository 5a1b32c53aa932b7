/*
 * Parses an RSS appcast with a namespace-aware QXmlStreamReader: parseAppcast walks rss, channel
 * and item and hands each item to readItem. compareVersions splits both texts with chunksOf and
 * compares them chunk by chunk, numbers through compareNumbers. newestItem uses compareVersions to
 * pick the highest item.
 */
#include "platform/updater/appcast.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace platform {

namespace {

// Any non-empty namespace counts, whatever its URI or prefix; only the local name is checked.
bool isFeedField(const QXmlStreamReader &xml, QStringView name) {
  return !xml.namespaceUri().isEmpty() && xml.name() == name;
}

bool isPlainElement(const QXmlStreamReader &xml, QStringView name) {
  return xml.namespaceUri().isEmpty() && xml.name() == name;
}

QUrl webAddress(const QString &text) {
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty()) {
    return url;
  }
  return {};
}

// An unprefixed attribute of the same name is ignored, and finding none gives an empty string.
QString attributeInFeedNamespace(const QXmlStreamAttributes &attributes, QStringView name) {
  for (const QXmlStreamAttribute &attribute : attributes) {
    if (!attribute.namespaceUri().isEmpty() && attribute.name() == name) {
      return attribute.value().toString().trimmed();
    }
  }
  return {};
}

// Reads the children of the current item up to its end tag. The version elements win, and
// enclosure attributes only fill what they leave empty.
AppcastItem readItem(QXmlStreamReader &xml) {
  AppcastItem item;
  QString enclosureVersion;
  QString enclosureShortVersion;
  while (xml.readNextStartElement()) {
    if (isPlainElement(xml, u"title")) {
      item.title = xml.readElementText().trimmed();
    } else if (isPlainElement(xml, u"description")) {
      item.releaseNotes = xml.readElementText().trimmed();
    } else if (isPlainElement(xml, u"link")) {
      item.downloadPage = webAddress(xml.readElementText());
    } else if (isPlainElement(xml, u"enclosure")) {
      enclosureVersion = attributeInFeedNamespace(xml.attributes(), u"version");
      enclosureShortVersion = attributeInFeedNamespace(xml.attributes(), u"shortVersionString");
      xml.skipCurrentElement();
    } else if (isFeedField(xml, u"version")) {
      item.version = xml.readElementText().trimmed();
    } else if (isFeedField(xml, u"shortVersionString")) {
      item.displayVersion = xml.readElementText().trimmed();
    } else if (isFeedField(xml, u"releaseNotesLink")) {
      item.releaseNotesLink = webAddress(xml.readElementText());
    } else {
      xml.skipCurrentElement();
    }
  }
  if (item.version.isEmpty()) {
    item.version = enclosureVersion;
  }
  if (item.displayVersion.isEmpty()) {
    item.displayVersion = enclosureShortVersion.isEmpty() ? item.version : enclosureShortVersion;
  }
  return item;
}

// A version text in chunks: runs of digits, runs of other characters; separators dropped.
struct Chunk {
  bool numeric;
  QString text;
};

// Example "1.10b2": '1' starts a numeric chunk "1" and '.' adds an empty placeholder. "10" then
// replaces and grows that placeholder, and 'b' and '2' each start a new chunk, giving 1, 10, b, 2.
std::vector<Chunk> chunksOf(const QString &version) {
  std::vector<Chunk> chunks;
  for (const QChar c : version) {
    if (c == '.' || c == '-' || c == '_' || c == '+' || c.isSpace()) {
      // The empty placeholder forces a new chunk even when the next character is of the same kind,
      // so "1.2" gives 1 and 2, not 12.
      chunks.push_back({false, {}});
      continue;
    }
    const bool digit = c.isDigit();
    if (chunks.empty() || chunks.back().text.isEmpty() || chunks.back().numeric != digit) {
      if (!chunks.empty() && chunks.back().text.isEmpty()) {
        chunks.back() = {digit, QString(c)};
      } else {
        chunks.push_back({digit, QString(c)});
      }
    } else {
      chunks.back().text += c;
    }
  }
  // Placeholders left unfilled by separators in a row or at the end are dropped here: "1..2-"
  // yields just 1 and 2.
  std::erase_if(chunks, [](const Chunk &chunk) { return chunk.text.isEmpty(); });
  return chunks;
}

// Compares digit strings by value without converting them, so numbers of any length cannot
// overflow.
int compareNumbers(QString a, QString b) {
  auto strip = [](QString &text) {
    qsizetype zeros = 0;
    while (zeros + 1 < text.size() && text[zeros] == '0') {
      ++zeros;
    }
    text.remove(0, zeros);
  };
  strip(a);
  strip(b);
  // With leading zeros removed, the longer run is larger: "010" against "9" becomes "10" against
  // "9", and two digits beat one.
  if (a.size() != b.size()) {
    return a.size() < b.size() ? -1 : 1;
  }
  const int order = a.compare(b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

} // namespace

Appcast parseAppcast(const QByteArray &document) {
  if (static_cast<std::size_t>(document.size()) > kMaxAppcastBytes) {
    throw AppcastError("the update feed is larger than 1 MiB");
  }
  QXmlStreamReader xml(document);
  xml.setNamespaceProcessing(true);
  Appcast appcast;
  bool sawChannel = false;
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    // The document is refused the moment the reader reports one of these, before anything further
    // is read.
    if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
      throw AppcastError("the update feed must not carry a document type definition");
    }
    if (token != QXmlStreamReader::StartElement) {
      continue;
    }
    if (!isPlainElement(xml, u"rss")) {
      throw AppcastError("the update feed is not an RSS document");
    }
    while (xml.readNextStartElement()) {
      if (!isPlainElement(xml, u"channel")) {
        xml.skipCurrentElement();
        continue;
      }
      sawChannel = true;
      while (xml.readNextStartElement()) {
        if (isPlainElement(xml, u"title")) {
          appcast.title = xml.readElementText().trimmed();
        } else if (isPlainElement(xml, u"item")) {
          // The count is checked before each item is read, so 500 items pass and the 501st throws.
          if (appcast.items.size() == kMaxAppcastItems) {
            throw AppcastError("the update feed lists too many releases");
          }
          AppcastItem item = readItem(xml);
          // When the reader failed inside the item, its empty version is not reported. The loops
          // then end, and the well-formedness error below is thrown instead.
          if (!xml.hasError() && item.version.isEmpty()) {
            throw AppcastError("a release of the update feed has no version");
          }
          appcast.items.push_back(std::move(item));
        } else {
          xml.skipCurrentElement();
        }
      }
    }
  }
  if (xml.hasError()) {
    throw AppcastError("the update feed is not well-formed XML: " +
                       xml.errorString().toStdString());
  }
  // "<rss/>" is refused here, while a channel without items passes with an empty list.
  if (!sawChannel) {
    throw AppcastError("the update feed has no channel");
  }
  return appcast;
}

// Example "1.0b2" against "1.0": the chunks 1, 0, b, 2 and 1, 0 agree on the common two. The left
// is longer and its next chunk "b" is letters, so the result is -1.
int compareVersions(const QString &a, const QString &b) {
  const std::vector<Chunk> left = chunksOf(a);
  const std::vector<Chunk> right = chunksOf(b);
  const std::size_t common = std::min(left.size(), right.size());
  for (std::size_t i = 0; i < common; ++i) {
    const Chunk &l = left[i];
    const Chunk &r = right[i];
    if (l.numeric && r.numeric) {
      if (const int order = compareNumbers(l.text, r.text); order != 0) {
        return order;
      }
    } else if (l.numeric != r.numeric) {
      // A number where the other has letters: the release is newer than the pre-release.
      return l.numeric ? 1 : -1;
    } else if (const int order = l.text.compare(r.text, Qt::CaseInsensitive); order != 0) {
      return order < 0 ? -1 : 1;
    }
  }
  if (left.size() == right.size()) {
    return 0;
  }
  // The longer one goes on: with a number it is newer ("1.0.1" > "1.0"), with letters it is a
  // pre-release and older ("1.0b1" < "1.0").
  const bool leftLonger = left.size() > right.size();
  const std::vector<Chunk> &longer = leftLonger ? left : right;
  // Trailing zeros change nothing: "1.0.0" is "1.0".
  const bool onlyZeros = std::all_of(longer.begin() + common, longer.end(), [](const Chunk &c) {
    return c.numeric && compareNumbers(c.text, QStringLiteral("0")) == 0;
  });
  if (onlyZeros) {
    return 0;
  }
  const Chunk &next = longer[common];
  const int longerIsNewer = next.numeric ? 1 : -1;
  return leftLonger ? longerIsNewer : -longerIsNewer;
}

// Only a strictly greater version replaces the current pick, so among equal versions the first
// listed stays; a feed with no items gives none.
std::optional<AppcastItem> newestItem(const Appcast &appcast) {
  std::optional<AppcastItem> newest;
  for (const AppcastItem &item : appcast.items) {
    if (!newest || compareVersions(item.version, newest->version) > 0) {
      newest = item;
    }
  }
  return newest;
}

} // namespace platform
