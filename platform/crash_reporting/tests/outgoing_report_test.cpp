#include "outgoing_report.h"

#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace platform::crash_uploads {
namespace {

TEST(OutgoingReportTest, OnlyWholePathsInTheHomeFolderAreWrittenFromTilde) {
  struct Case {
    QByteArrayList homes;
    const char *text;
    const char *sent;
  };
  const std::vector<Case> cases = {
      {{"/home/al"},
       "#3 0x1 f+0x2 (/home/al/build/lorvo+0x40)",
       "#3 0x1 f+0x2 (~/build/lorvo+0x40)"},
      {{"/home/al"}, "/home/al", "~"},
      {{"/home/al"}, "/home/al/ and /home/al: and '/home/al'", "~/ and ~: and '~'"},
      {{"/home/al"}, "PATH=/usr/bin:/home/al/bin", "PATH=/usr/bin:~/bin"},
      {{"/home/al"},
       "/home/alice/x /home/al.old/x /home/al-2 /srv/home/al/x home/al/x",
       "/home/alice/x /home/al.old/x /home/al-2 /srv/home/al/x home/al/x"},
      {{"/home/al"}, "/home/al/home/al/x", "~/home/al/x"},
      {{"/home/al"}, "/home/alé/x /home/al/é", "/home/alé/x ~/é"},
      {{"/home/al/"}, "/home/al/x", "~/x"},
      {{"/home/al", "/data/users/al"}, "/home/al/a /data/users/al/b", "~/a ~/b"},
      {{"/"}, "/usr/lib/x", "/usr/lib/x"},
      {{""}, "/usr/lib/x", "/usr/lib/x"},
      {{"home/al"}, "home/al/x", "home/al/x"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(withHomeAsTilde(c.text, c.homes).toStdString(), c.sent);
  }
}

TEST(OutgoingReportTest, ALongReportIsCutToWholeLinesOrWholeCharactersWithANote) {
  constexpr qint64 bound = 100;
  const QByteArray lines = QByteArray("line of twenty bytes\n").repeated(10); // 210 bytes
  const QByteArray oneLine = QByteArray("é").repeated(200);                   // 400 bytes
  struct Case {
    const char *name;
    QByteArray start;
    qint64 storedBytes;
    QByteArray sent;
  };
  const std::vector<Case> cases = {
      {"within the bound", lines.left(bound), bound, lines.left(bound)},
      {"whole lines", lines, lines.size(), lines.left(63) + "cut: first 63 of 210 bytes\n"},
      {"the stored report is longer than what was read", lines.left(bound), 5'000'000,
       lines.left(63) + "cut: first 63 of 5000000 bytes\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cutToBound(c.start, c.storedBytes, bound).toStdString(), c.sent.toStdString());
  }
  // A single line is cut between characters.
  const QByteArray cut = cutToBound(oneLine, oneLine.size(), bound);
  EXPECT_LE(cut.size(), bound);
  const qsizetype noteStart = cut.indexOf("\ncut: first ");
  ASSERT_GT(noteStart, 0);
  const QByteArray kept = cut.left(noteStart);
  EXPECT_EQ(kept.size() % 2, 0);
  EXPECT_TRUE(oneLine.startsWith(kept));
  EXPECT_EQ(QString::fromUtf8(kept).toUtf8(), kept);
  EXPECT_EQ(cut.mid(noteStart).toStdString(),
            "\ncut: first " + std::to_string(kept.size()) + " of 400 bytes\n");
}

} // namespace
} // namespace platform::crash_uploads
