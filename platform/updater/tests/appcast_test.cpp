/*
 * Tests for parseAppcast, newestItem and compareVersions. Documents are built by wrapping item XML
 * in a fixed RSS channel titled Lorvo, so each case changes only its items. The first tests cover
 * what is read from an item and the fallbacks. A table of malformed or oversized documents must
 * each raise AppcastError. The version table checks ordering in both directions.
 */
#include "platform/updater/appcast.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// Concatenates a fixed header, the given items and the closing tags; an empty argument gives a
// channel with no items.
QByteArray feed(const QByteArray &items) {
  return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="urn:example:appcast-fields" xmlns:dc="http://purl.org/dc/elements/1.1/">
  <channel>
    <title>Lorvo</title>
    <link>https://downloads.example.org/</link>
)" + items +
         R"(
  </channel>
</rss>)";
}

// The first item gives its versions as child elements, and the second as enclosure attributes. The
// second also carries a javascript link and an unknown nested element, which must be tolerated,
// with the link dropped.
TEST(Appcast, ReadsEveryReleaseWithItsVersionNotesAndDownloadPage) {
  const Appcast appcast = parseAppcast(feed(R"(
    <item>
      <title>Lorvo 1.2</title>
      <sparkle:version>12</sparkle:version>
      <sparkle:shortVersionString>1.2</sparkle:shortVersionString>
      <description><![CDATA[<h2>Neu</h2><ul><li>Schneller</li></ul>]]></description>
      <link>https://downloads.example.org/lorvo-1.2</link>
      <sparkle:releaseNotesLink>https://downloads.example.org/notes/1.2</sparkle:releaseNotesLink>
      <enclosure url="https://downloads.example.org/lorvo-1.2.zip" length="1" type="application/octet-stream"/>
    </item>
    <item>
      <title>Lorvo 1.1</title>
      <enclosure url="https://downloads.example.org/lorvo-1.1.zip" sparkle:version="11"
                 sparkle:shortVersionString="1.1" length="1"/>
      <link>javascript:alert(1)</link>
      <unknown><nested/></unknown>
    </item>)"));
  EXPECT_EQ(appcast.title, "Lorvo");
  ASSERT_EQ(appcast.items.size(), 2u);
  const AppcastItem &first = appcast.items[0];
  EXPECT_EQ(first.title, "Lorvo 1.2");
  EXPECT_EQ(first.version, "12");
  EXPECT_EQ(first.displayVersion, "1.2");
  // CDATA content is returned as the raw HTML text, not escaped.
  EXPECT_EQ(first.releaseNotes, "<h2>Neu</h2><ul><li>Schneller</li></ul>");
  EXPECT_EQ(first.downloadPage, QUrl("https://downloads.example.org/lorvo-1.2"));
  EXPECT_EQ(first.releaseNotesLink, QUrl("https://downloads.example.org/notes/1.2"));
  const AppcastItem &second = appcast.items[1];
  EXPECT_EQ(second.version, "11");
  EXPECT_EQ(second.displayVersion, "1.1");
  // Only web addresses are kept as links.
  EXPECT_TRUE(second.downloadPage.isEmpty());
  ASSERT_TRUE(newestItem(appcast).has_value());
  EXPECT_EQ(newestItem(appcast)->version, "12");
}

TEST(Appcast, AReleaseWithoutADisplayVersionShowsItsBuildVersion) {
  // With no shortVersionString, the build version "3.0" doubles as the display version.
  const Appcast appcast = parseAppcast(feed("<item><sparkle:version>3.0</sparkle:version></item>"));
  ASSERT_EQ(appcast.items.size(), 1u);
  EXPECT_EQ(appcast.items[0].displayVersion, "3.0");
  // A channel with no items parses, but it has no newest item.
  EXPECT_FALSE(newestItem(parseAppcast(feed(""))).has_value());
}

TEST(Appcast, RefusesDocumentsThatAreNotAWellFormedBoundedFeed) {
  QByteArray manyItems;
  // The loop runs while i <= kMaxAppcastItems, producing one item more than the limit.
  for (std::size_t i = 0; i <= kMaxAppcastItems; ++i) {
    manyItems += "<item><sparkle:version>1</sparkle:version></item>";
  }
  struct Case {
    const char *what;
    QByteArray document;
  };
  const std::vector<Case> cases = {
      {"empty", ""},
      {"not xml", "this is not a feed"},
      {"html", "<html><body>Not found</body></html>"},
      {"truncated", feed("<item><sparkle:version>2</sparkle:version>").left(120)},
      {"no channel", "<rss version=\"2.0\"></rss>"},
      {"item without version", feed("<item><title>Lorvo</title></item>")},
      {"version in no namespace", feed("<item><version>5</version></item>")},
      {"dtd", "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY a \"aaaa\">]><rss><channel>"
              "<title>&a;</title></channel></rss>"},
      {"too many items", feed(manyItems)},
      {"too large", feed(QByteArray(kMaxAppcastBytes, ' '))},
  };
  for (const Case &c : cases) {
    EXPECT_THROW(parseAppcast(c.document), AppcastError) << c.what;
  }
}

TEST(VersionComparison, OrdersVersionsAsReleaseToolsDo) {
  struct Case {
    const char *a;
    const char *b;
    int expected;
  };
  // Each case is also checked with its arguments swapped, so the result must flip sign. "1.10" >
  // "1.9" and "2.0" < "10.0" mean parts compare as numbers. "1.0" equal to "1.0.0" means missing
  // parts count as zero. "1.0" > "1.0b2" puts pre-releases first. "010" equal to "10" ignores
  // leading zeros. The 20-digit case exceeds 64-bit integers but must still order.
  const std::vector<Case> cases = {
      {"1", "1", 0},
      {"2", "1", 1},
      {"1", "2", -1},
      {"1.10", "1.9", 1},
      {"1.0.1", "1.0", 1},
      {"1.0", "1.0.0", 0},
      {"1.0", "1.0b2", 1},
      {"1.0b2", "1.0b10", -1},
      {"1.0a1", "1.0b1", -1},
      {"010", "10", 0},
      {"2.0", "10.0", -1},
      {"1.2-rc1", "1.2", -1},
      {"99999999999999999999", "99999999999999999998", 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(compareVersions(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
  }
}

} // namespace
} // namespace platform
