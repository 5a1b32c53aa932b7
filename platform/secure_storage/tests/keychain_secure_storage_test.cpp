#include "platform/secure_storage/keychain_secure_storage.h"

#include "runtime/manual_clock.h"
#include "testing/event_loop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using platform::KeychainSecureStorage;
using testing_support::drainEvents;
using testing_support::runTask;
using testing_support::waitUntil;

namespace {

// The processes this test process has started and not yet reaped, from every thread.
std::vector<std::string> children() {
  std::vector<std::string> found;
  for (const QString &task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile file("/proc/self/task/" + task + "/children");
    if (file.open(QIODevice::ReadOnly)) {
      for (const QByteArray &pid : file.readAll().split(' ')) {
        if (!pid.trimmed().isEmpty()) {
          found.push_back(pid.trimmed().toStdString());
        }
      }
    }
  }
  return found;
}

template <class T> std::string failureOf(QCoro::Task<T> task) {
  try {
    runTask(std::move(task));
  } catch (const std::runtime_error &error) {
    return error.what();
  }
  return "no error";
}

bool envIs(const char *name, const char *value) {
  const char *actual = std::getenv(name);
  return actual != nullptr && std::strcmp(actual, value) == 0;
}

// Runs against the Secret Service of the session (tools/with_test_session.sh starts a throwaway
// unlocked keyring). In CI, or when the session script says it started one, a missing Secret
// Service is a failure, not a skip.
class RealSecretServiceTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!KeychainSecureStorage::secretServiceAvailable()) {
      if (envIs("CI", "true") || envIs("LORVO_TEST_SECRET_SERVICE", "1")) {
        FAIL() << "No Secret Service answers on the session bus; run the tests through "
                  "tools/with_test_session.sh";
      }
      GTEST_SKIP() << "No Secret Service on this session bus";
    }
  }
  // A service name of its own, so that runs never see each other's items.
  const QString service = "LorvoTest-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
};

TEST_F(RealSecretServiceTest, ItemsRoundTripThroughTheKeyring) {
  KeychainSecureStorage storage(service);
  const std::string key = "lorvo_app_credentials_v1.lorvo_auth_session";
  EXPECT_EQ(runTask(storage.read(key)), std::nullopt);
  runTask(storage.write(key, R"({"token":"secret-ä"})"));
  runTask(storage.write("lorvo_app_credentials_v1.other", "second item"));
  EXPECT_FALSE(storage.usingMemoryFallback());

  // A fresh instance holds nothing in memory: what it reads comes from the keyring.
  KeychainSecureStorage fresh(service);
  EXPECT_EQ(runTask(fresh.read(key)), R"({"token":"secret-ä"})");
  runTask(fresh.write(key, "replaced"));
  EXPECT_EQ(runTask(storage.read(key)), "replaced");

  runTask(storage.remove(key));
  EXPECT_EQ(runTask(fresh.read(key)), std::nullopt);
  EXPECT_EQ(runTask(fresh.read("lorvo_app_credentials_v1.other")), "second item");
  EXPECT_NO_THROW(runTask(storage.remove(key))) << "removing an absent item is no error";
  runTask(storage.remove("lorvo_app_credentials_v1.other"));
}

TEST_F(RealSecretServiceTest, ServicesAreSeparate) {
  KeychainSecureStorage mine(service);
  KeychainSecureStorage other(service + "-other");
  runTask(mine.write("k", "mine"));
  EXPECT_EQ(runTask(other.read("k")), std::nullopt);
  runTask(mine.remove("k"));
}

// Values of any text reach the keyring and come back as they were; a read asked for right after
// a write of the same key (neither awaited yet) answers the written value.
TEST_F(RealSecretServiceTest, ValuesOfAnyTextRoundTripInCallOrder) {
  KeychainSecureStorage storage(service);
  const std::string values[] = {
      "line one\nline two\n",
      R"({"token":"a \"quoted\" 'one'"})",
      "Grüße, 東京, emoji \xF0\x9F\x8E\x99",
      "tab\tand\r\nends",
  };
  for (const std::string &value : values) {
    SCOPED_TRACE(value);
    auto written = storage.write("session", value);
    auto read = storage.read("session");
    auto absent = storage.read("never-written");
    runTask(std::move(written));
    EXPECT_EQ(runTask(std::move(read)), value);
    EXPECT_EQ(runTask(std::move(absent)), std::nullopt);
    EXPECT_EQ(runTask(KeychainSecureStorage(service).read("session")), value)
        << "a fresh store reads it from the keyring";
  }
  runTask(storage.remove("session"));
  EXPECT_EQ(runTask(storage.read("session")), std::nullopt);
}

// The keyring's libraries stay out of this process, and every helper it started has been reaped.
TEST_F(RealSecretServiceTest, TheKeyringRunsInAHelperThatIsGoneAfterwards) {
  {
    KeychainSecureStorage storage(service);
    runTask(storage.write("k", "v"));
    EXPECT_EQ(runTask(storage.read("k")), "v");
    runTask(storage.remove("k"));
    EXPECT_TRUE(waitUntil([] { return children().empty(); }))
        << children().size() << " helpers are left";
  }
  QFile maps("/proc/self/maps");
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  const QByteArray mapped = maps.readAll();
  for (const char *library : {"libsecret", "libgio", "libqt6keychain"}) {
    EXPECT_FALSE(mapped.contains(library)) << library << " is loaded into the store's process";
  }
}

class StandInHelperTest : public RealSecretServiceTest {
protected:
  // Makes `helper` a shell script with `body`.
  void writeScript(const QString &body) const {
    QFile::remove(helper);
    QFile out(helper);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(("#!/bin/sh\n" + body + "\n").toUtf8());
    out.close();
    out.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  }
  // The write of "session" and the read of "other" fail with `expected`; the written value is
  // kept in memory; the helper is reaped; with the real helper the next operations work.
  void expectFailedThenWorking(KeychainSecureStorage &storage, QCoro::Task<> written,
                               QCoro::Task<std::optional<std::string>> queued,
                               const std::string &expected) const {
    EXPECT_EQ(failureOf(std::move(written)), expected);
    EXPECT_EQ(failureOf(std::move(queued)), expected);
    EXPECT_TRUE(waitUntil([] { return children().empty(); })) << "the helper was not reaped";
    EXPECT_EQ(runTask(storage.read("session")), "kept in memory");

    writeScript("exec '" + KeychainSecureStorage::defaultHelperExecutable() + "'");
    EXPECT_EQ(runTask(storage.read("other")), std::nullopt);
    runTask(storage.write("session", "stored"));
    EXPECT_EQ(runTask(KeychainSecureStorage(service).read("session")), "stored");
    runTask(storage.remove("session"));
  }
  QTemporaryDir folder;
  const QString helper = folder.filePath("helper");
};

// Operations asked for together, or while the helper lingers after them, are served by one
// helper, which ends once none has come for its linger; a later operation starts the next.
TEST_F(StandInHelperTest, OneHelperServesABurstAndWhatComesWhileItLingers) {
  const QString starts = folder.filePath("starts");
  writeScript("echo started >>'" + starts + "'; exec '" +
              KeychainSecureStorage::defaultHelperExecutable() + "'");
  const auto startCount = [&] {
    QFile file(starts);
    return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
  };
  {
    KeychainSecureStorage storage(service, helper, std::chrono::hours(1));
    auto first = storage.read("a");
    auto second = storage.write("b", "2");
    auto third = storage.read("b");
    EXPECT_EQ(runTask(std::move(first)), std::nullopt);
    runTask(std::move(second));
    EXPECT_EQ(runTask(std::move(third)), "2");
    EXPECT_EQ(children().size(), 1u) << "the helper did not linger";
    runTask(storage.remove("b"));
    EXPECT_EQ(startCount(), 1);
  }
  KeychainSecureStorage storage(service, helper, std::chrono::milliseconds(0));
  EXPECT_EQ(runTask(storage.read("b")), std::nullopt);
  ASSERT_TRUE(waitUntil([] { return children().empty(); })) << "the helper did not end";
  EXPECT_EQ(runTask(storage.read("b")), std::nullopt);
  EXPECT_EQ(startCount(), 3);
}

// The helper gets no descriptor of this process but its standard ones, not even one opened
// without close-on-exec.
TEST_F(StandInHelperTest, TheHelperInheritsOnlyTheStandardDescriptors) {
  const int inheritable = ::dup2(STDERR_FILENO, 100);
  ASSERT_EQ(inheritable, 100);
  const QString seen = folder.filePath("seen");
  writeScript("if [ -e /proc/$$/fd/100 ]; then echo inherited; else echo closed; fi >'" + seen +
              "'; exec '" + KeychainSecureStorage::defaultHelperExecutable() + "'");
  KeychainSecureStorage storage(service, helper);
  EXPECT_EQ(runTask(storage.read("k")), std::nullopt);
  ::close(inheritable);
  QFile file(seen);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().trimmed(), "closed");
}

// A helper that cannot be started, ends without replying, replies nonsense or a reply to a
// request it was not sent (one written before it read any) fails every operation waiting for it
// with what happened, at once (the clock stands still); a refused write's value is kept in
// memory; the next operation starts a new helper.
TEST_F(StandInHelperTest, EveryWaitingOperationFailsWithWhatHappened) {
  const struct {
    const char *name;
    const char *script; // nullptr: no helper at all
    std::string message;
  } cases[] = {
      {"missing", nullptr, "The keyring helper cannot be started: "},
      {"exits", "exit 3", "The keyring helper exited with status 3"},
      {"crashes", "kill -SEGV $$", "The keyring helper ended by signal 11 (Segmentation fault)"},
      {"garbage", "printf 'garbage instead of a reply'; cat >/dev/null",
       "The keyring helper sent a malformed reply"},
      {"4 GiB field", R"(printf '\377\377\377\377'; cat >/dev/null)",
       "The keyring helper sent a malformed reply"},
      // "absent" for a request id of its own making, then the real helper's replies.
      {"replies before it is asked",
       R"(printf '\000\000\000\006absent\000\000\000\0200000000000000001'; exec ')"
       "__HELPER__'",
       "The keyring helper sent a reply to another request"},
  };
  runtime::ScopedManualClock clock;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(helper);
    if (c.script != nullptr) {
      writeScript(QString(c.script).replace("__HELPER__",
                                            KeychainSecureStorage::defaultHelperExecutable()));
    }
    KeychainSecureStorage storage(service, helper);
    std::string expected = c.message;
    if (c.script == nullptr) {
      expected += helper.toStdString() + ": No such file or directory";
    }
    auto written = storage.write("session", "kept in memory");
    auto queued = storage.read("other");
    expectFailedThenWorking(storage, std::move(written), std::move(queued), expected);
  }
}

// A helper that does not answer within the deadline, whether it reads and says nothing, neither
// reads nor ends, is stopped, or hangs after answering once, is killed and reaped; every
// operation waiting for it fails then, and not before, with what happened; a write's value is
// kept in memory; the next operation starts a new helper.
TEST_F(StandInHelperTest, AHelperThatDoesNotAnswerInTimeIsKilledAndTheNextOperationWorks) {
  const QString standIn = qEnvironmentVariable("LORVO_KEYRING_STAND_IN");
  ASSERT_FALSE(standIn.isEmpty());
  const struct {
    const char *name;
    QString script;
    bool answersFirst;
  } cases[] = {
      {"reads, never answers", "cat >/dev/null", false},
      {"neither reads nor ends", "exec sleep 600", false},
      {"stopped", "kill -STOP $$", false},
      {"answers once, then hangs", "exec '" + standIn + "'", true},
  };
  const std::string expected = "The keyring helper did not answer within 30 s";
  runtime::ScopedManualClock clock;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    writeScript(c.script);
    KeychainSecureStorage storage(service, helper);
    if (c.answersFirst) {
      EXPECT_EQ(runTask(storage.read("first")), std::nullopt);
    }
    auto written = storage.write("session", "kept in memory");
    auto queued = storage.read("other");
    ASSERT_TRUE(waitUntil([] { return children().size() == 1; }));
    clock->advance(KeychainSecureStorage::kAnswerDeadline - std::chrono::milliseconds(1));
    drainEvents();
    EXPECT_FALSE(written.isReady()) << "failed before its deadline";
    clock->advance(std::chrono::milliseconds(1));
    expectFailedThenWorking(storage, std::move(written), std::move(queued), expected);
  }
}

// A helper that answers everything but does not end once its input is closed holds up no later
// operation: the next one starts a new helper at once, and the old one is killed and reaped when
// its exit deadline has passed.
TEST_F(StandInHelperTest, AHelperThatDoesNotEndHoldsUpNothing) {
  writeScript("'" + KeychainSecureStorage::defaultHelperExecutable() + "'; exec sleep 600");
  runtime::ScopedManualClock clock;
  KeychainSecureStorage storage(service, helper, std::chrono::milliseconds(0));
  EXPECT_EQ(runTask(storage.read("k")), std::nullopt);
  clock->advance(std::chrono::milliseconds(0)); // it has lingered: its input is closed
  runTask(storage.write("k", "second helper"));
  EXPECT_EQ(runTask(storage.read("k")), "second helper");
  clock->advance(std::chrono::milliseconds(0));
  EXPECT_EQ(children().size(), 2u) << "neither helper has ended yet";
  clock->advance(KeychainSecureStorage::kExitDeadline);
  EXPECT_TRUE(waitUntil([] { return children().empty(); })) << children().size() << " are left";
  runTask(storage.remove("k"));
}

// The store's end ends a helper that still runs and reaps it at once; the operations still
// waiting for that helper fail, on a later turn, without touching the store.
TEST_F(StandInHelperTest, TheStoresEndEndsItsHelper) {
  // Replies to the first request, then neither answers nor ends.
  writeScript("exec '" + qEnvironmentVariable("LORVO_KEYRING_STAND_IN") + "'");
  auto storage = std::make_unique<KeychainSecureStorage>(service, helper);
  EXPECT_EQ(runTask(storage->read("k")), std::nullopt);
  ASSERT_EQ(children().size(), 1u);
  auto waiting = storage->read("next");    // goes to the lingering helper, which never answers
  auto writing = storage->write("k", "v"); // ends after the store, keeping nothing of it
  storage.reset();
  EXPECT_EQ(children(), std::vector<std::string>());
  EXPECT_EQ(failureOf(std::move(waiting)), "The secure store was closed");
  EXPECT_EQ(failureOf(std::move(writing)), "The secure store was closed");
}

} // namespace
