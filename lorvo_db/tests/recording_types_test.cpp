/*
 * Unit tests of the value types behind a recording: id generation and UUID validation, equality
 * and hashing of ids and file references, the name, extension, MIME type and path of each file
 * type, status names, and duration conversion and formatting. None of them opens a database or
 * touches the disk; most walk a table of cases and tag each failure with the case's text.
 */
#include "lorvo_db/duration_converter.h"
#include "lorvo_db/recording_file_reference.h"
#include "lorvo_db/recording_id.h"
#include "lorvo_db/recording_status.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <chrono>
#include <set>
#include <unordered_set>

using namespace lorvo_db;
using namespace std::chrono_literals;

TEST(RecordingId, GenerateGivesDistinctVersion4UuidTexts) {
  // The pattern wants lower-case hex in 8-4-4-4-12 groups, a 4 as the first digit of the third
  // group and 8, 9, a or b as the first digit of the fourth.
  const QRegularExpression version4(
      QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
  std::set<QString> seen;
  for (int i = 0; i < 100; ++i) {
    const RecordingId id = RecordingId::generate();
    EXPECT_TRUE(version4.match(id.id).hasMatch()) << id.id.toStdString();
    EXPECT_TRUE(id.isValidUuid());
    seen.insert(id.id);
  }
  // A std::set keeps one entry per distinct text, so 100 entries mean no id repeated within the
  // run.
  EXPECT_EQ(seen.size(), 100u);
}

TEST(RecordingId, OnlyTheStandardUuidFormIsValid) {
  struct Case {
    const char *text;
    bool valid;
  };
  // Upper-case hex is accepted while generate gives lower case; braces, missing hyphens, a wrong
  // length, a non-hex digit and any slash make the text invalid.
  const Case cases[] = {
      {"3f2b8c1e-9d4a-4f6b-8e2d-1a2b3c4d5e6f", true},
      {"3F2B8C1E-9D4A-4F6B-8E2D-1A2B3C4D5E6F", true},
      {"", false},
      {"abc", false},
      {"3f2b8c1e9d4a4f6b8e2d1a2b3c4d5e6f", false},      // no hyphens
      {"3f2b8c1e-9d4a-4f6b-8e2d-1a2b3c4d5e6", false},   // too short
      {"3f2b8c1e-9d4a-4f6b-8e2d-1a2b3c4d5e6f0", false}, // too long
      {"3f2b8c1e-9d4a-4f6b-8e2d-1a2b3c4d5e6g", false},  // not hex
      {"../../../../../../../etc/passwd-00000000", false},
      {"3f2b8c1e-9d4a-4f6b-8e2d/../../../x", false},
      {"3f2b8c1e-9d4a-4f6b-8e2d-1a2b3c4d5e/f", false},
      {"{3f2b8c1e-9d4a-4f6b-8e2d-1a2b3c4d5e}", false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(RecordingId{QString::fromUtf8(c.text)}.isValidUuid(), c.valid) << c.text;
  }
}

// These texts are not UUIDs: equality and hashing work on whatever text the id holds, without
// validating it.
TEST(RecordingId, IdentifiersCompareAndHashByValue) {
  const RecordingId a{QStringLiteral("same")};
  const RecordingId b{QStringLiteral("same")};
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<RecordingId>{}(a), std::hash<RecordingId>{}(b));
  EXPECT_NE(a, RecordingId{QStringLiteral("other")});
  EXPECT_EQ(std::unordered_set<RecordingId>({a, b}).size(), 1u);

  EXPECT_EQ(CloudRecordingId{QStringLiteral("c")}, CloudRecordingId{QStringLiteral("c")});
  EXPECT_NE(CloudRecordingId{QStringLiteral("c")}, CloudRecordingId{QStringLiteral("d")});
  EXPECT_EQ(AppSessionId{7}, AppSessionId{7});
  EXPECT_NE(AppSessionId{7}, AppSessionId{8});
  // toString wraps the number in the type name and field name.
  EXPECT_EQ(AppSessionId{42}.toString(), QStringLiteral("AppSessionId{id: 42}"));
}

TEST(RecordingFileReference, EqualityAndHashCoverIdAndType) {
  const RecordingId id{QStringLiteral("abc")};
  const RecordingFileReference flac{id, RecordingFileType::flac};
  EXPECT_EQ(flac, (RecordingFileReference{id, RecordingFileType::flac}));
  EXPECT_EQ(
      std::hash<RecordingFileReference>{}(flac),
      std::hash<RecordingFileReference>{}(RecordingFileReference{id, RecordingFileType::flac}));
  EXPECT_NE(flac, (RecordingFileReference{id, RecordingFileType::wav}));
  EXPECT_NE(flac,
            (RecordingFileReference{RecordingId{QStringLiteral("abd")}, RecordingFileType::flac}));
  // Two of the three references are equal, so the set keeps only two.
  const std::unordered_set<RecordingFileReference> set{
      flac, {id, RecordingFileType::wav}, {id, RecordingFileType::flac}};
  EXPECT_EQ(set.size(), 2u);
}

// The stored name and the file extension are separate tables: aacLc is named "aacLc" but gets the
// .m4a extension and the audio/aac MIME type.
TEST(RecordingFileType, NamesExtensionsMimeTypesAndRelativePaths) {
  struct Case {
    RecordingFileType type;
    const char *name;
    const char *text;
    const char *extension;
    const char *mimeType;
    const char *relativePath;
  };
  const Case cases[] = {
      {RecordingFileType::wav, "wav", "RecordingFileType.wav", "wav", "audio/wav",
       "recordings/abc.wav"},
      {RecordingFileType::aacLc, "aacLc", "RecordingFileType.aacLc", "m4a", "audio/aac",
       "recordings/abc.m4a"},
      {RecordingFileType::flac, "flac", "RecordingFileType.flac", "flac", "audio/flac",
       "recordings/abc.flac"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(fileExtension(c.type), QLatin1String(c.extension));
    EXPECT_EQ(mimeType(c.type), QLatin1String(c.mimeType));
    EXPECT_EQ(recordingFileTypeName(c.type), QLatin1String(c.name));
    EXPECT_EQ(toString(c.type), QLatin1String(c.text));
    EXPECT_EQ(recordingFileTypeFromName(QLatin1String(c.name)), c.type);
    // relativePath joins the recordings folder, the id text and the extension.
    EXPECT_EQ((RecordingFileReference{RecordingId{QStringLiteral("abc")}, c.type}.relativePath()),
              QLatin1String(c.relativePath));
  }
  // Lookup by name is exact and case-sensitive: neither an extension nor a different case maps
  // back to a type.
  EXPECT_EQ(recordingFileTypeFromName(QStringLiteral("m4a")), std::nullopt);
  EXPECT_EQ(recordingFileTypeFromName(QStringLiteral("AACLC")), std::nullopt);
}

TEST(RecordingStatus, NamesAndTextForms) {
  struct Case {
    RecordingStatus status;
    const char *name;
  };
  for (const auto &c :
       {Case{RecordingStatus::waiting, "waiting"}, Case{RecordingStatus::submitted, "submitted"},
        Case{RecordingStatus::cancelled, "cancelled"}}) {
    EXPECT_EQ(recordingStatusName(c.status), QLatin1String(c.name));
    EXPECT_EQ(recordingStatusFromName(QLatin1String(c.name)), c.status);
    EXPECT_EQ(toString(c.status), QStringLiteral("RecordingStatus.") + QLatin1String(c.name));
  }
  // The same exact match holds for statuses, and an empty name gives no status.
  EXPECT_EQ(recordingStatusFromName(QStringLiteral("Waiting")), std::nullopt);
  EXPECT_EQ(recordingStatusFromName(QString()), std::nullopt);
}

// toMilliseconds truncates rather than rounds: 1500999 us gives 1500, 999 us gives 0, and 3 h + 1
// us gives 3 × 3600 × 1000 = 10'800'000.
TEST(DurationConverter, CutsOffTheFractionOfAMillisecond) {
  struct Case {
    Duration duration;
    std::int64_t milliseconds;
  };
  const Case cases[] = {
      {1500900us, 1500}, {1500999us, 1500}, {1500000us, 1500},
      {999us, 0},        {0us, 0},          {3h + 1us, 10'800'000},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(DurationConverter::toMilliseconds(c.duration), c.milliseconds) << c.duration.count();
  }
  EXPECT_EQ(DurationConverter::fromMilliseconds(1500), 1500ms);
}

TEST(DurationConverter, FormatsHoursMinutesSecondsAndMicroseconds) {
  // Output is hours, two-digit minutes and seconds, and six digits of microseconds; a negative
  // duration gets one leading minus sign before the whole form.
  EXPECT_EQ(formatDuration(3480ms), QStringLiteral("0:00:03.480000"));
  EXPECT_EQ(formatDuration(1h + 2min + 3s + 4us), QStringLiteral("1:02:03.000004"));
  EXPECT_EQ(formatDuration(-1500ms), QStringLiteral("-0:00:01.500000"));
}
