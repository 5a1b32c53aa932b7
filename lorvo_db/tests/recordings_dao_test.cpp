/*
 * Tests RecordingsDao and AppSessionsDao on a fresh SQLite file per test: defaults filled on
 * insert, duplicate and incomplete inserts, text stored verbatim, ordering and filtering of the
 * recordings stream, partial updates stamped with the current second, deletes, rejection of
 * unknown stored names, and local time across offset changes. Every DAO call returns a task that
 * runTask drives to completion, so each step finishes before the next. Stream results are read by
 * listening to streamRecordings until its first value arrives. SetUp opens one session that most
 * tests attach their rows to.
 */
#include "db_test_support.h"

#include "lorvo_db/sqlite_error.h"

#include "runtime/manual_clock.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <chrono>
#include <string>

using namespace lorvo_db;
using testing_support::runTask;
using namespace std::chrono_literals;

namespace {

// Adds one session made at set-up and a helper that reads the current contents of the recordings
// stream.
class RecordingsDaoTest : public db_test::DatabaseTest {
protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    session = newSession();
  }

  // The listener's owner lives on this stack frame, so the subscription ends when the helper
  // returns; if no value arrives in time the wait assertion fails and an empty list is returned
  // instead.
  std::vector<Recording> allRows(std::optional<AppSessionId> only = std::nullopt) {
    std::optional<std::vector<Recording>> rows;
    QObject owner;
    recordings().streamRecordings(only).listen(&owner, [&](const auto &value) { rows = value; });
    EXPECT_TRUE(testing_support::waitUntil([&] { return rows.has_value(); }));
    return rows.value_or(std::vector<Recording>{});
  }

  // The id of the session opened in SetUp; later sessions get the next ids.
  AppSessionId session;
};

} // namespace

TEST_F(RecordingsDaoTest, InsertReturnsTheStoredRowWithDefaultsFilledIn) {
  // Whole-second readings before and after the insert bracket the createdAt the database fills in.
  const auto before = QDateTime::currentSecsSinceEpoch();
  const Recording stored = insert(session, QStringLiteral("Guten Morgen"));
  const auto after = QDateTime::currentSecsSinceEpoch();

  EXPECT_TRUE(stored.id.isValidUuid()) << stored.id.id.toStdString();
  // Position 14 is the version digit: 8 hex digits, a hyphen, 4 hex digits and a hyphen come
  // before it.
  EXPECT_EQ(stored.id.id.at(14), u'4') << "version-4 UUID";
  EXPECT_EQ(stored.cloudRecordingId, CloudRecordingId{QStringLiteral("cloud")});
  EXPECT_EQ(stored.sessionId, session);
  EXPECT_EQ(stored.model, QStringLiteral("model-a"));
  EXPECT_EQ(stored.generatedText, QStringLiteral("Guten Morgen"));
  EXPECT_EQ(stored.editedText, std::nullopt);
  EXPECT_EQ(stored.status, RecordingStatus::waiting);
  EXPECT_EQ(stored.fileType, RecordingFileType::aacLc);
  EXPECT_EQ(stored.duration, 2500ms);
  EXPECT_GE(stored.createdAt.toSecsSinceEpoch(), before);
  EXPECT_LE(stored.createdAt.toSecsSinceEpoch(), after);
  EXPECT_EQ(stored.updatedAt, stored.createdAt);
  // Reading the row back must give exactly what insert returned, so insert reports the stored row
  // rather than the input.
  EXPECT_EQ(runTask(recordings().getRecording(stored.id)), stored);
}

TEST_F(RecordingsDaoTest, InsertWithAnIdStoresItAndASecondInsertOfTheSameIdFails) {
  const RecordingId id{QStringLiteral("0b7e7d2c-52f4-4c36-9a43-5a0f8e3d2b11")};
  EXPECT_EQ(insert(session, QStringLiteral("eins"), id).id, id);
  // A second insert with the same id throws SqliteError and leaves the first row as it was.
  EXPECT_THROW(insert(session, QStringLiteral("zwei"), id), SqliteError);
  EXPECT_EQ(runTask(recordings().getRecording(id))->generatedText, QStringLiteral("eins"));
  EXPECT_EQ(allRows().size(), 1u);
}

TEST_F(RecordingsDaoTest, InsertWithoutARequiredColumnFailsBeforeWritingAnything) {
  using Drop = void (*)(RecordingsTableCompanion &);
  const std::pair<const char *, Drop> cases[] = {
      {"cloud_recording_id", [](RecordingsTableCompanion &c) { c.cloudRecordingId.reset(); }},
      {"session_id", [](RecordingsTableCompanion &c) { c.sessionId.reset(); }},
      {"model", [](RecordingsTableCompanion &c) { c.model.reset(); }},
      {"generated_text", [](RecordingsTableCompanion &c) { c.generatedText.reset(); }},
      {"status", [](RecordingsTableCompanion &c) { c.status.reset(); }},
      {"file_type", [](RecordingsTableCompanion &c) { c.fileType.reset(); }},
      {"duration", [](RecordingsTableCompanion &c) { c.duration.reset(); }},
  };
  // Each case clears one required field from an otherwise complete row; insert must throw
  // invalid_argument whose message names that column.
  for (const auto &[column, drop] : cases) {
    RecordingsTableCompanion partial = companion(session);
    drop(partial);
    try {
      runTask(recordings().insertRecording(partial));
      ADD_FAILURE() << "insert without " << column << " succeeded";
    } catch (const std::invalid_argument &error) {
      EXPECT_NE(std::string(error.what()).find(column), std::string::npos) << error.what();
    }
  }
  // After all seven failures the table is still empty, so nothing was written before the check
  // failed.
  EXPECT_TRUE(allRows().empty());
}

TEST_F(RecordingsDaoTest, HostileTranscriptsAreStoredAndReadBackUnchanged) {
  // One mebibyte of non-ASCII characters checks that long texts are not cut short.
  const QString megabyte = QString(1024 * 1024, u'ä');
  const QString texts[] = {
      QStringLiteral("'); DROP TABLE recordings;--"),
      QStringLiteral("\"quoted\" and 'single' and `back`"),
      QStringLiteral("Robert'); DELETE FROM app_sessions WHERE ('1'='1"),
      QStringLiteral("emoji 🎙️👩🏽‍💻 and ünïcödé ß"),
      QStringLiteral("?1 ?2 :name @x $y %s \\ \n\t\r"),
      QString(),
      megabyte,
  };
  std::vector<RecordingId> ids;
  for (const QString &text : texts) {
    RecordingsTableCompanion row = companion(session, text);
    // The same text goes into the model and both text columns, so each of them is checked for
    // exact storage.
    row.editedText = std::optional<QString>(text);
    row.model = text;
    ids.push_back(runTask(recordings().insertRecording(row)).id);
  }
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const auto row = runTask(recordings().getRecording(ids[i]));
    ASSERT_TRUE(row.has_value()) << i;
    // A null QString compares equal to an empty one, so that case holds whether it reads back null
    // or empty.
    EXPECT_EQ(row->generatedText, texts[i]) << i;
    EXPECT_EQ(row->editedText, texts[i]) << i;
    EXPECT_EQ(row->model, texts[i]) << i;
  }
  // Both tables are still there and hold every row.
  EXPECT_EQ(allRows().size(), std::size(texts));
  // A new session id exactly one past the first shows that app_sessions still exists and kept its
  // row.
  EXPECT_EQ(newSession().id, session.id + 1);
}

TEST_F(RecordingsDaoTest, StreamRecordingsFiltersBySessionOldestFirst) {
  const AppSessionId other = newSession();
  RecordingsTableCompanion late = companion(session, QStringLiteral("late"));
  // Explicit createdAt values put this row after the one inserted last; the other session's row
  // takes the current time, which falls between the two.
  late.createdAt = QDateTime::fromSecsSinceEpoch(2'000'000'000);
  RecordingsTableCompanion early = companion(session, QStringLiteral("early"));
  early.createdAt = QDateTime::fromSecsSinceEpoch(1'000'000'000);
  runTask(recordings().insertRecording(late));
  runTask(recordings().insertRecording(companion(other, QStringLiteral("other"))));
  runTask(recordings().insertRecording(early));

  const auto texts = [](const std::vector<Recording> &rows) {
    QStringList out;
    for (const auto &row : rows) {
      out << row.generatedText;
    }
    return out;
  };
  EXPECT_EQ(texts(allRows(session)), QStringList({"early", "late"}));
  EXPECT_EQ(texts(allRows(other)), QStringList({"other"}));
  // Without a filter every session's rows come back in createdAt order, not in insertion order.
  EXPECT_EQ(texts(allRows()), QStringList({"early", "other", "late"}));
  // A session with no rows gives an empty list rather than an error.
  EXPECT_TRUE(allRows(AppSessionId{12345}).empty());
}

TEST_F(RecordingsDaoTest, RowsOfTheSameSecondKeepTheirInsertionOrder) {
  // Ids chosen so that neither id order nor its reverse is the insertion order.
  const char *ids[] = {
      "88888888-0000-4000-8000-000000000000", "11111111-0000-4000-8000-000000000000",
      "ffffffff-0000-4000-8000-000000000000", "44444444-0000-4000-8000-000000000000",
      "cccccccc-0000-4000-8000-000000000000"};
  // With every createdAt equal, only the order of insertion can decide the result.
  const QDateTime sameSecond = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  for (const char *id : ids) {
    RecordingsTableCompanion row =
        companion(session, QString::fromLatin1(id), RecordingId{QString::fromLatin1(id)});
    row.createdAt = sameSecond;
    runTask(recordings().insertRecording(row));
  }
  // A row stored again after a delete comes after the rows that stayed.
  runTask(recordings().deleteRecording({.id = RecordingId{QString::fromLatin1(ids[0])}}));
  RecordingsTableCompanion again =
      companion(session, QString::fromLatin1(ids[0]), RecordingId{QString::fromLatin1(ids[0])});
  again.createdAt = sameSecond;
  runTask(recordings().insertRecording(again));

  QStringList order;
  for (const auto &row : allRows(session)) {
    order << row.id.id;
  }
  // The first id, removed and stored again, now comes last behind the four rows that stayed.
  EXPECT_EQ(order, QStringList({ids[1], ids[2], ids[3], ids[4], ids[0]}));
}

TEST_F(RecordingsDaoTest, UpdateWritesOnlyPresentColumnsAndTheCurrentSecond) {
  const Recording stored = insert(session);
  // The manual clock stands in for wall time while it is in scope, so the timestamp an update
  // writes is known in advance.
  runtime::ScopedManualClock clock;
  const auto later =
      std::chrono::system_clock::time_point(std::chrono::seconds(2'100'000'000) + 750ms);
  clock->setWallTime(later);

  RecordingsTableCompanion change{.id = stored.id, .status = RecordingStatus::submitted};
  runTask(recordings().updateRecording(change));
  Recording expected = stored;
  expected.status = RecordingStatus::submitted;
  // The clock is 750 ms past the second, but updatedAt keeps whole seconds only: 2'100'000'000 s +
  // 750 ms is stored as 2'100'000'000.
  expected.updatedAt = QDateTime::fromSecsSinceEpoch(2'100'000'000);
  // Every other column matches the stored row, so an update with only status set leaves them
  // alone.
  EXPECT_EQ(runTask(recordings().getRecording(stored.id)), expected);

  // A given updatedAt is replaced by the current second; edited text can be set and cleared.
  RecordingsTableCompanion edit{.id = stored.id, .editedText = std::optional<QString>("neu")};
  // The updatedAt of 5 given here is dropped; the row still shows the clock's second.
  runTask(recordings().updateRecording(edit.copyWith(QDateTime::fromSecsSinceEpoch(5))));
  expected.editedText = QStringLiteral("neu");
  EXPECT_EQ(runTask(recordings().getRecording(stored.id)), expected);
  // An editedText holding an empty optional is a present change, and it writes null; leaving
  // editedText out would keep "neu".
  runTask(recordings().updateRecording({.id = stored.id, .editedText = std::optional<QString>()}));
  expected.editedText.reset();
  EXPECT_EQ(runTask(recordings().getRecording(stored.id)), expected);

  // An update without an id throws invalid_argument.
  EXPECT_THROW(runTask(recordings().updateRecording({.model = QStringLiteral("x")})),
               std::invalid_argument);
}

TEST_F(RecordingsDaoTest, DeleteRemovesOneRowAndDeleteAllEmptiesTheTable) {
  const Recording first = insert(session, QStringLiteral("a"));
  const Recording second = insert(session, QStringLiteral("b"));
  runTask(recordings().deleteRecording({.id = first.id}));
  EXPECT_EQ(runTask(recordings().getRecording(first.id)), std::nullopt);
  EXPECT_EQ(runTask(recordings().getRecording(second.id)), second);
  // A delete without an id throws as well, instead of deleting nothing or everything.
  EXPECT_THROW(runTask(recordings().deleteRecording({})), std::invalid_argument);

  insert(session, QStringLiteral("c"));
  runTask(recordings().deleteAllRecordings());
  EXPECT_TRUE(allRows().empty());
  // deleteAllRecordings clears only recordings: the next session id still follows the first one.
  EXPECT_EQ(newSession().id, session.id + 1) << "sessions are kept";
}

// An edit of a row that is gone must not look saved; deleting a row that is gone is harmless.
TEST_F(RecordingsDaoTest, AnUpdateOfAMissingRowReportsNotFoundAndADeleteStaysQuiet) {
  // One row stays so that the checks below can show it was not touched.
  const Recording kept = insert(session);
  const Recording removed = insert(session, QStringLiteral("weg"));
  runTask(recordings().deleteRecording({.id = removed.id}));

  // A row that was deleted, with one change each, and an id never stored with no change at all:
  // every one must report not found.
  const RecordingsTableCompanion changes[] = {
      {.id = removed.id, .status = RecordingStatus::submitted},
      {.id = removed.id, .editedText = std::optional<QString>("neu")},
      {.id = RecordingId{QStringLiteral("never-stored")}},
  };
  for (const auto &change : changes) {
    try {
      runTask(recordings().updateRecording(change));
      ADD_FAILURE() << "no error for " << change.id->id.toStdString();
    } catch (const RecordingNotFoundError &error) {
      // The message has a fixed form with the id in the middle.
      EXPECT_EQ(std::string(error.what()),
                "recording " + change.id->id.toStdString() + " not found");
    }
  }
  // The failed updates left the table exactly as it was.
  EXPECT_EQ(allRows(), std::vector<Recording>{kept}) << "nothing was written";

  // Deleting a row that is already gone, or an id that is not even a UUID, completes without
  // error.
  EXPECT_NO_THROW(runTask(recordings().deleteRecording({.id = removed.id})));
  EXPECT_NO_THROW(runTask(recordings().deleteRecording({.id = RecordingId{QStringLiteral("x")}})));
  EXPECT_EQ(allRows(), std::vector<Recording>{kept});
}

TEST_F(RecordingsDaoTest, DurationIsStoredInWholeMilliseconds) {
  RecordingsTableCompanion row = companion(session);
  // 1500900 us is stored as 1500 ms; insert returns the truncated value, because it reports the
  // row as stored.
  row.duration = 1500900us;
  EXPECT_EQ(runTask(recordings().insertRecording(row)).duration, 1500ms);
}

TEST_F(RecordingsDaoTest, AStoredStatusOrFileTypeThatNamesNoValueFailsTheRead) {
  const Recording stored = insert(session);
  // Writes a raw value straight through the connection, past the DAO's own conversion, so a value
  // the enums cannot name reaches the table.
  const auto corrupt = [&](std::string column, std::string value) {
    auto write = database->connection()->write(
        {"recordings"}, [column, value, id = stored.id.id.toStdString()](SqliteConnection &c) {
          auto statement = c.prepare("UPDATE recordings SET " + column + " = ? WHERE id = ?");
          statement.bindAll({value, id});
          statement.run();
        });
    // The write call is wrapped in a coroutine that awaits it, so that runTask can drive it to
    // completion.
    runTask([](auto call) -> QCoro::Task<> { co_await std::move(call); }(std::move(write)));
  };
  corrupt("status", "archived");
  EXPECT_THROW(runTask(recordings().getRecording(stored.id)), std::runtime_error);
  // Status is set back to a known name first, so that the next failure comes from file_type alone.
  corrupt("status", "waiting");
  corrupt("file_type", "mp3");
  EXPECT_THROW(runTask(recordings().getRecording(stored.id)), std::runtime_error);
}

// A fresh database numbers sessions from 1 and gives each the current second as createdAt and
// updatedAt.
TEST(AppSessionsDao, FirstSessionOfANewDatabaseHasIdOneAndTheCurrentSecond) {
  QTemporaryDir folder;
  AppDatabase database(DbUtils::openSqliteDatabase(QStringLiteral("app_db_v1"), folder.path()));
  const auto before = QDateTime::currentSecsSinceEpoch();
  const AppSession first = runTask(database.appSessionsDao().insertAppSession({}));
  const auto after = QDateTime::currentSecsSinceEpoch();
  EXPECT_EQ(first.id, AppSessionId{1});
  EXPECT_GE(first.createdAt.toSecsSinceEpoch(), before);
  EXPECT_LE(first.createdAt.toSecsSinceEpoch(), after);
  EXPECT_EQ(first.updatedAt, first.createdAt);
  EXPECT_EQ(runTask(database.appSessionsDao().insertAppSession({})).id, AppSessionId{2});
}

// toString and toJson list the fields in the table's column order.
TEST(RecordingRows, TextAndJsonFormsListEveryFieldInColumnOrder) {
  Recording row;
  row.id = RecordingId{QStringLiteral("r1")};
  row.cloudRecordingId = CloudRecordingId{QStringLiteral("c1")};
  row.sessionId = AppSessionId{3};
  row.model = QStringLiteral("m");
  row.generatedText = QStringLiteral("g");
  row.status = RecordingStatus::submitted;
  row.fileType = RecordingFileType::flac;
  row.duration = 1500ms;
  row.createdAt = QDateTime::fromSecsSinceEpoch(10);
  row.updatedAt = QDateTime::fromSecsSinceEpoch(20);

  const QString text = row.toString();
  // Only the parts that do not depend on the local time zone are matched exactly; the dates are
  // only checked to be present.
  EXPECT_TRUE(text.startsWith(QStringLiteral("Recording(id: r1, cloudRecordingId: c1, "
                                             "sessionId: AppSessionId{id: 3}, model: m, "
                                             "generatedText: g, editedText: null, "
                                             "status: RecordingStatus.submitted, "
                                             "fileType: RecordingFileType.flac, "
                                             "duration: 0:00:01.500000, createdAt: ")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral(", updatedAt: "))) << text.toStdString();
  EXPECT_TRUE(text.endsWith(u')'));

  const auto json = row.toJson();
  std::vector<std::string> keys;
  for (const auto &[key, value] : json.items()) {
    keys.push_back(key);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "cloud_recording_id", "session_id", "model",
                                            "generated_text", "edited_text", "status", "file_type",
                                            "duration", "created_at", "updated_at"}));
  EXPECT_EQ(json["status"], "submitted");
  EXPECT_EQ(json["file_type"], "flac");
  EXPECT_EQ(json["duration"], 1500);
  // created_at is 10 s since the epoch and shows as 10000, so JSON times are milliseconds, as the
  // duration is.
  EXPECT_EQ(json["created_at"], 10000);
  // A missing edited text becomes JSON null, not an empty string.
  EXPECT_TRUE(json["edited_text"].is_null());
  EXPECT_EQ(RecordingExtension::fileReference(row),
            (RecordingFileReference{row.id, RecordingFileType::flac}));
}

// The insert factory sets status to waiting and leaves id, edited text, both times and rowid
// absent for the database to fill.
TEST(RecordingsTableCompanion, InsertSetsWaitingAndLeavesDefaultsAbsent) {
  const auto without = RecordingsTableCompanion::insert(CloudRecordingId{"c"}, AppSessionId{1}, "m",
                                                        "t", RecordingFileType::wav, 1s);
  EXPECT_EQ(without.status, RecordingStatus::waiting);
  EXPECT_FALSE(without.id || without.editedText || without.createdAt || without.updatedAt ||
               without.rowid);
  const auto with =
      RecordingsTableCompanion::insert(CloudRecordingId{"c"}, AppSessionId{1}, "m", "t",
                                       RecordingFileType::wav, 1s, RecordingId{"given"});
  EXPECT_EQ(with.id, RecordingId{"given"});
  const auto stamped = with.copyWith(QDateTime::fromSecsSinceEpoch(7));
  EXPECT_EQ(stamped.updatedAt, QDateTime::fromSecsSinceEpoch(7));
  // copyWith(nullopt) makes updatedAt absent again, which gives back the row it was copied from.
  EXPECT_EQ(stamped.copyWith(std::nullopt), with);
  EXPECT_TRUE(with.toString().startsWith(QStringLiteral("RecordingsTableCompanion(id: given, ")));
  EXPECT_TRUE(with.toString().endsWith(QStringLiteral("updatedAt: absent, rowid: absent)")));
}

// Each zone is set through TZ and tzset before rows are written, and the earlier TZ is restored
// after.
TEST_F(RecordingsDaoTest, StoredTimesReadBackAsLocalTimesAcrossOffsetChanges) {
  // Berlin changes its offset on a full UTC hour, Adelaide at half past a UTC hour.
  for (const char *zone : {"Europe/Berlin", "Australia/Adelaide"}) {
    // isNull tells an unset TZ from an empty one, so the variable is later restored to whichever
    // of the two it was.
    const QByteArray previous = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
    // Around 2024-03-31 01:00 UTC (Berlin) and 2024-04-06 16:30 UTC (Adelaide).
    for (const std::int64_t change : {1711846800LL, 1712421000LL}) {
      // The offsets bracket each change by up to an hour on both sides, including the seconds just
      // before, at and just after it.
      for (const std::int64_t delta : {-3601LL, -1800LL, -1LL, 0LL, 1LL, 1799LL, 3600LL}) {
        RecordingsTableCompanion row = companion(session);
        row.createdAt = QDateTime::fromSecsSinceEpoch(change + delta);
        const auto stored = runTask(recordings().insertRecording(row));
        const QDateTime local = QDateTime::fromSecsSinceEpoch(change + delta);
        // The stored instant is the same, and its offset and wall-clock time match a fresh local
        // conversion of that instant, on both sides of the change.
        EXPECT_EQ(stored.createdAt.toSecsSinceEpoch(), change + delta);
        EXPECT_EQ(stored.createdAt.offsetFromUtc(), local.offsetFromUtc()) << zone << delta;
        EXPECT_EQ(stored.createdAt.time(), local.time()) << zone << delta;
      }
    }
    // Rows read back through the stream must also carry the local offset of their own instant.
    for (const auto &row : allRows()) {
      const QDateTime local = QDateTime::fromSecsSinceEpoch(row.createdAt.toSecsSinceEpoch());
      EXPECT_EQ(row.createdAt.offsetFromUtc(), local.offsetFromUtc()) << zone;
    }
    // The table is cleared so that the next zone checks only its own rows.
    runTask(recordings().deleteAllRecordings());
    if (previous.isNull()) {
      qunsetenv("TZ");
    } else {
      qputenv("TZ", previous);
    }
    tzset();
  }
}
