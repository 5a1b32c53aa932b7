// One Lorvo per user: the lock, the request to raise the first window, and what a start says.
#include "main_window.h"
#include "platform_notice.h"
#include "single_instance.h"

#include "testing/event_loop.h"
#include "runtime/manual_clock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Role = SingleInstance::Role;
using testing_support::waitUntil;

// Each test gets a fresh temporary root. The Lorvo folder under it does not exist beforehand, so
// SingleInstance is the one that makes it.
class SingleInstanceTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(root.isValid()); }
  QString folder() const { return root.path() + QStringLiteral("/runtime/Lorvo"); }
  QString socketPath() const { return folder() + QStringLiteral("/instance.socket"); }
  QString lockPath() const { return folder() + QStringLiteral("/instance.lock"); }

  // Connects `socket` to the first instance, as another local program would.
  void connectToFirst(QLocalSocket &socket) const {
    socket.connectToServer(socketPath());
    // Connecting finishes asynchronously; waitUntil runs events until it does. The ASSERT only
    // ends this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(waitUntil([&] { return socket.state() == QLocalSocket::ConnectedState; }));
  }
  static bool isClosed(QLocalSocket &socket) {
    // Returns false if the first instance has not closed the connection within waitUntil's default
    // wait.
    return waitUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; });
  }
  // True when a socket made by the first instance is at its place.
  bool socketIsThere() const {
    // lstat rather than stat, so a symbolic link at the path is not followed. S_ISSOCK rejects a
    // regular file put in the socket's place.
    struct stat status {};
    return ::lstat(QFile::encodeName(socketPath()).constData(), &status) == 0 &&
           S_ISSOCK(status.st_mode);
  }

  QTemporaryDir root;
};

TEST_F(SingleInstanceTest, TheSecondStartAsksTheFirstToRaiseItsWindow) {
  auto first = std::make_unique<SingleInstance>(folder());
  ASSERT_EQ(first->role(), Role::First) << first->problem().toStdString();
  EXPECT_TRUE(first->problem().isEmpty());
  struct stat status {};
  ASSERT_EQ(::stat(QFile::encodeName(folder()).constData(), &status), 0);
  // Masking with 07777 keeps the permission bits plus setuid, setgid and sticky, so 0700 means
  // only the owner may enter and no special bits are set.
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  QSignalSpy raised(first.get(), &SingleInstance::raiseRequested);

  SingleInstance second(folder());
  EXPECT_EQ(second.role(), Role::Second);
  // The count is checked right after the call with no waiting: in one process, the request has
  // been handled by the time askFirstToRaise returns.
  EXPECT_TRUE(second.askFirstToRaise());
  EXPECT_EQ(raised.count(), 1);
  EXPECT_FALSE(first->askFirstToRaise()) << "the first has nobody to ask";

  // The lock goes with the first; the next start is first again, on the stale socket's place.
  first.reset();
  SingleInstance third(folder());
  EXPECT_EQ(third.role(), Role::First) << third.problem().toStdString();
  QSignalSpy thirdRaised(&third, &SingleInstance::raiseRequested);
  // fourth finds third holding the lock and so takes the Second role.
  SingleInstance fourth(folder());
  EXPECT_TRUE(fourth.askFirstToRaise());
  EXPECT_EQ(thirdRaised.count(), 1);
}

TEST_F(SingleInstanceTest, RequestsThatAreNotOursRaiseNothingAndServingGoesOn) {
  SingleInstance first(folder());
  ASSERT_EQ(first.role(), Role::First);
  QSignalSpy raised(&first, &SingleInstance::raiseRequested);
  // None of these is the raise request. They are an unknown command, 100 bytes with no newline,
  // and "raise" followed by extra words.
  for (const QByteArray &request :
       {QByteArray("close\n"), QByteArray(100, 'x'), QByteArray("raise now\n")}) {
    QLocalSocket socket;
    socket.connectToServer(folder() + QStringLiteral("/instance.socket"));
    ASSERT_TRUE(
        testing_support::waitUntil([&] { return socket.state() == QLocalSocket::ConnectedState; }));
    socket.write(request);
    // The first closes each such connection without answering. Serving still goes on, as the raise
    // at the end of the test shows.
    EXPECT_TRUE(testing_support::waitUntil([&] {
      return socket.state() == QLocalSocket::UnconnectedState;
    })) << request.toStdString()
        << ": the connection is closed";
    EXPECT_TRUE(socket.readAll().isEmpty());
  }
  EXPECT_EQ(raised.count(), 0);
  SingleInstance second(folder());
  EXPECT_TRUE(second.askFirstToRaise());
  EXPECT_EQ(raised.count(), 1);
}

TEST_F(SingleInstanceTest, IdleConnectionsOfOtherProgramsCannotKeepTheWindowFromBeingRaised) {
  // Time stands still unless the test advances it, so no idle connection reaches its deadline
  // here.
  runtime::ScopedManualClock clock;
  SingleInstance first(folder());
  ASSERT_EQ(first.role(), Role::First);
  QSignalSpy raised(&first, &SingleInstance::raiseRequested);
  // Three times the connection cap, e.g. 12 connections if kMaxConnections were 4.
  const int held = 3 * SingleInstance::kMaxConnections;
  std::vector<std::unique_ptr<QLocalSocket>> idle;
  for (int i = 0; i < held; ++i) {
    idle.push_back(std::make_unique<QLocalSocket>());
    ASSERT_NO_FATAL_FAILURE(connectToFirst(*idle.back()));
    // Every other connection sends a line with no newline, so both silent and half-written
    // connections have to give way.
    if (i % 2 == 0) {
      idle.back()->write("rai");
    }
    // Draining after each connect lets the first accept them one by one, so index order is also
    // age order.
    testing_support::drainEvents();
  }

  // No time passes: every idle connection is still within its deadline.
  SingleInstance second(folder());
  EXPECT_TRUE(second.askFirstToRaise()) << second.problem().toStdString();
  EXPECT_EQ(raised.count(), 1);
  // Only the newest kMaxConnections - 1 stay open. With kMaxConnections at 4 and held at 12,
  // closed is 12 - 3 = 9: idle[0] to idle[8] are closed and idle[9] to idle[11] remain.
  const int closed = held - (SingleInstance::kMaxConnections - 1);
  for (int i = 0; i < closed; ++i) {
    EXPECT_TRUE(isClosed(*idle[i])) << "the oldest ones make room: " << i;
  }
  for (int i = closed; i < held; ++i) {
    EXPECT_EQ(idle[i]->state(), QLocalSocket::ConnectedState)
        << "a newer one was closed before an older one: " << i;
  }
}

TEST_F(SingleInstanceTest, AConnectionWithoutAWholeLineIsClosedTwoSecondsAfterItOpened) {
  runtime::ScopedManualClock clock;
  SingleInstance first(folder());
  ASSERT_EQ(first.role(), Role::First);
  QSignalSpy raised(&first, &SingleInstance::raiseRequested);
  // Three kinds of unfinished request: no bytes at all, a partial word, and 64 bytes with no
  // newline.
  const QByteArray sent[] = {QByteArray(), QByteArray("rai"), QByteArray(64, 'x')};
  std::vector<std::unique_ptr<QLocalSocket>> connections;
  for (const QByteArray &bytes : sent) {
    connections.push_back(std::make_unique<QLocalSocket>());
    ASSERT_NO_FATAL_FAILURE(connectToFirst(*connections.back()));
    connections.back()->write(bytes);
  }
  testing_support::drainEvents();
  // 1999 ms is one millisecond short of the two-second deadline, so every connection must still be
  // open.
  clock->advance(1999ms);
  testing_support::drainEvents();
  for (std::size_t i = 0; i < connections.size(); ++i) {
    EXPECT_EQ(connections[i]->state(), QLocalSocket::ConnectedState)
        << sent[i].size() << " bytes: closed before the deadline";
  }
  // The last millisecond reaches exactly 2000 ms. No drain is needed because isClosed runs events
  // while it waits.
  clock->advance(1ms);
  for (std::size_t i = 0; i < connections.size(); ++i) {
    EXPECT_TRUE(isClosed(*connections[i])) << sent[i].size() << " bytes: left open";
    EXPECT_TRUE(connections[i]->readAll().isEmpty());
  }
  EXPECT_EQ(raised.count(), 0);
  SingleInstance second(folder());
  // Closing the timed-out connections leaves the first still serving.
  EXPECT_TRUE(second.askFirstToRaise()) << second.problem().toStdString();
}

TEST_F(SingleInstanceTest, WithoutAFreeFileDescriptorTheSocketStaysAndServesOnceOneIsFree) {
  SingleInstance first(folder());
  ASSERT_EQ(first.role(), Role::First);
  // Raw sockets are used because connecting them needs no new descriptor once they exist. The
  // zeroed address keeps sun_path terminated after the memcpy.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(socketPath());
  // The path must fit with at least one zero byte left over, or the address would be cut off.
  ASSERT_LT(path.size(), static_cast<qsizetype>(sizeof(address.sun_path)));
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  // Made before the descriptors run out; connecting takes none.
  std::vector<int> peers;
  for (int i = 0; i < 3; ++i) {
    peers.push_back(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_GE(peers.back(), 0);
  }
  rlimit original{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
  // Opening and closing /dev/null finds the lowest free descriptor number. If 0 to 9 are open,
  // lowestFree is 10, and a soft limit of 10 then allows no new descriptor at all.
  const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lowestFree, 0);
  ::close(lowestFree);
  rlimit exhausted = original;
  exhausted.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &exhausted), 0);
  // This probe must fail. It is only checked after the limit is restored, so a failed assertion
  // cannot leave the test process without descriptors.
  const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  // Connecting only counts when the limit really took effect, i.e. the probe failed.
  bool connected = probe < 0;
  for (const int peer : peers) {
    connected = connected &&
                ::connect(peer, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
  }
  // The server cannot keep what it takes now: each peer sees its end closed.
  const bool refused = connected && waitUntil([&] {
                         for (const int peer : peers) {
                           char byte = 0;
                           // EAGAIN means the peer's end is still open with nothing to read. Zero
                           // (closed) or any other error counts as refused, and the wait lasts
                           // until every peer sees that.
                           if (::recv(peer, &byte, 1, MSG_DONTWAIT) < 0 && errno == EAGAIN) {
                             return false;
                           }
                         }
                         return true;
                       });
  // Restored before any ASSERT that could end the test, and before the descriptors are closed.
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &original), 0);
  if (probe >= 0) {
    ::close(probe);
  }
  for (const int peer : peers) {
    ::close(peer);
  }
  ASSERT_LT(probe, 0) << "a descriptor was still free";
  ASSERT_TRUE(connected) << "the peers could not connect";
  EXPECT_TRUE(refused) << "the waiting connections were neither taken nor refused";

  // The socket file must outlive the failed accepts, and serve again once descriptors are free.
  EXPECT_TRUE(socketIsThere()) << "the socket went away";
  SingleInstance second(folder());
  EXPECT_TRUE(second.askFirstToRaise()) << second.problem().toStdString();
}

TEST_F(SingleInstanceTest, ASocketThatGoesAwayIsMadeAgain) {
  SingleInstance first(folder());
  ASSERT_EQ(first.role(), Role::First);
  QSignalSpy raised(&first, &SingleInstance::raiseRequested);
  // In both cases a socket must reappear. socketIsThere rejects the regular file, so the wait only
  // ends when the instance has made a socket again.
  const struct {
    const char *what;
    std::function<void()> replace;
  } cases[] = {
      {"removed", [&] { ASSERT_TRUE(QFile::remove(socketPath())); }},
      {"replaced by a file",
       [&] {
         ASSERT_TRUE(QFile::remove(socketPath()));
         QFile file(socketPath());
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(socketIsThere());
    c.replace();
    ASSERT_TRUE(waitUntil([&] { return socketIsThere(); })) << "not made again";
    SingleInstance second(folder());
    EXPECT_TRUE(second.askFirstToRaise()) << second.problem().toStdString();
  }
  // One raise per case: each remade socket is served by the same first instance.
  EXPECT_EQ(raised.count(), 2);
}

TEST_F(SingleInstanceTest, ALockThatIsNotAFileOfTheUsersStopsTheStart) {
  const QString elsewhere = root.path() + QStringLiteral("/elsewhere");
  const struct {
    const char *what;
    std::function<bool()> plant;
  } cases[] = {
      {"a link to a file",
       [&] {
         QFile target(elsewhere);
         return target.open(QIODevice::WriteOnly) && QFile::link(elsewhere, lockPath());
       }},
      {"a link to nothing", [&] { return QFile::link(elsewhere + ".missing", lockPath()); }},
      {"a folder", [&] { return QDir().mkdir(lockPath()); }},
      {"a named pipe",
       [&] { return ::mkfifo(QFile::encodeName(lockPath()).constData(), 0600) == 0; }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a freshly made folder, which the end of the loop removes again.
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_TRUE(c.plant());
    {
      SingleInstance instance(folder());
      // Anything at the lock path other than a regular file stops the start as Refused, and the
      // problem names that path.
      EXPECT_EQ(instance.role(), Role::Refused);
      EXPECT_TRUE(instance.problem().contains(lockPath())) << instance.problem().toStdString();
    }
    // Nothing may be created or written through a link: the dangling target stays absent and the
    // real target stays empty.
    EXPECT_FALSE(QFileInfo::exists(elsewhere + ".missing")) << "made through the link";
    EXPECT_EQ(QFileInfo(elsewhere).size(), 0);
    // A refused start makes no socket.
    EXPECT_FALSE(socketIsThere());
    ASSERT_TRUE(QDir(folder()).removeRecursively());
  }
}

TEST_F(SingleInstanceTest, AnUnsafeFolderIsReportedAndNotUsed) {
  const QString target = root.path() + QStringLiteral("/target");
  ASSERT_TRUE(QDir().mkdir(target));
  ASSERT_TRUE(QFile::link(target, root.path() + QStringLiteral("/link")));
  QFile file(root.path() + QStringLiteral("/file"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // These paths each fail as a folder: a symbolic link to a folder, a regular file, and a relative
  // path. A folder owned by uid 65534 joins them only when running as root, since only root can
  // chown it.
  QStringList unsafe = {root.path() + QStringLiteral("/link"),
                        root.path() + QStringLiteral("/file"), QStringLiteral("relative")};
  if (::geteuid() == 0) {
    const QString foreign = root.path() + QStringLiteral("/foreign");
    ASSERT_TRUE(QDir().mkdir(foreign));
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    unsafe << foreign;
  }
  for (const QString &path : unsafe) {
    SingleInstance instance(path);
    // An unusable folder gives Unchecked, not Refused, together with a message.
    EXPECT_EQ(instance.role(), Role::Unchecked) << path.toStdString();
    EXPECT_FALSE(instance.problem().isEmpty()) << path.toStdString();
  }
  // Nothing may be created in the link's target.
  EXPECT_TRUE(QDir(target).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty())
      << "nothing is made through the link";
}

TEST(SingleInstanceFolder, IsTheRuntimeFolderOrAFolderOfTheUserInTemp) {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", "/run/user/4242");
  // With XDG_RUNTIME_DIR set, the folder is Lorvo inside it.
  EXPECT_EQ(SingleInstance::defaultFolder(), QStringLiteral("/run/user/4242/Lorvo"));
  qunsetenv("XDG_RUNTIME_DIR");
  // Without it, the folder is Lorvo- followed by the effective uid, inside Qt's temp path.
  EXPECT_EQ(SingleInstance::defaultFolder(),
            QDir::tempPath() + QStringLiteral("/Lorvo-") + QString::number(::geteuid()));
  qputenv("XDG_RUNTIME_DIR", runtime);
}

TEST(MainWindowFront, BringToFrontShowsAHiddenOrMinimisedWindow) {
  MainWindow window;
  // bringToFront both shows a hidden window and restores a minimised one.
  window.bringToFront();
  EXPECT_TRUE(window.isVisible());
  window.showMinimized();
  window.bringToFront();
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.isMinimized());
}

TEST(PlatformNotice, OnlyAnUnchosenPlatformWithoutDisplaySaysSo) {
  struct Case {
    std::optional<std::string_view> lorvoPlatform;
    std::optional<std::string_view> display;
    bool notice;
  };
  // Only an unset LORVO_PLATFORM combined with an unset or empty DISPLAY gives a notice. Any
  // chosen platform, or a non-empty display, gives none.
  const Case cases[] = {
      {std::nullopt, std::nullopt, true}, {std::nullopt, "", true},
      {std::nullopt, ":0", false},        {"sim", std::nullopt, false},
      {"linux", std::nullopt, false},     {"linux", ":0", false},
  };
  for (const auto &c : cases) {
    const auto notice = simulatedPlatformNotice(c.lorvoPlatform, c.display);
    EXPECT_EQ(notice.has_value(), c.notice)
        << c.lorvoPlatform.value_or("(unset)") << " " << c.display.value_or("(unset)");
    if (notice) {
      EXPECT_NE(notice->find("simulated platform"), std::string::npos) << *notice;
      // The notice must be one line with no newline in it.
      EXPECT_EQ(notice->find('\n'), std::string::npos) << "one line";
    }
  }
}

// The executable: its own runtime folder, the simulated platform, no display.
class LorvoProcessTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(runtime.isValid()); }

  // A private XDG_RUNTIME_DIR puts the folder at runtime/Lorvo. The offscreen Qt platform with no
  // DISPLAY runs headless, and choosePlatform decides whether LORVO_PLATFORM=sim is set.
  std::unique_ptr<QProcess> start(QStringList arguments, bool choosePlatform = true) {
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.remove("DISPLAY");
    if (choosePlatform) {
      environment.insert("LORVO_PLATFORM", "sim");
    } else {
      environment.remove("LORVO_PLATFORM");
    }
    auto lorvo = std::make_unique<QProcess>();
    lorvo->setProcessEnvironment(environment);
    lorvo->start(qEnvironmentVariable("LORVO_EXECUTABLE"), arguments);
    EXPECT_TRUE(lorvo->waitForStarted(10000));
    return lorvo;
  }

  // Waits up to 60 s and returns standard error. Checking the exit code is left to the caller.
  static QString finish(QProcess &lorvo) {
    EXPECT_TRUE(lorvo.waitForFinished(60000));
    EXPECT_EQ(lorvo.exitStatus(), QProcess::NormalExit);
    return QString::fromLocal8Bit(lorvo.readAllStandardError());
  }

  QTemporaryDir runtime;
};

TEST_F(LorvoProcessTest, ASecondStartRaisesTheFirstAndEnds) {
  auto first = start({});
  const QString socket = runtime.path() + QStringLiteral("/Lorvo/instance.socket");
  // The socket file appearing shows the first holds the lock and is serving.
  ASSERT_TRUE(testing_support::waitUntil([&] { return QFileInfo::exists(socket); },
                                         std::chrono::seconds(30)));

  auto second = start({});
  const QString said = finish(*second);
  // A second start that raised the first ends with 0.
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_TRUE(said.contains(
      QStringLiteral("Lorvo is already running; its window was brought to the front.")))
      << said.toStdString();
  EXPECT_EQ(first->state(), QProcess::Running) << "the first goes on";

  // A second smoke test did not start, so it does not pass.
  auto smoke = start({"--smoke-test"});
  finish(*smoke);
  // A smoke test that only raised the first reports 1.
  EXPECT_EQ(smoke->exitCode(), 1);

  first->kill();
  ASSERT_TRUE(first->waitForFinished(30000));
  // The lock went with the killed process; the socket it left behind is no obstacle.
  auto next = start({"--smoke-test"});
  const QString nextSaid = finish(*next);
  EXPECT_EQ(next->exitCode(), 0) << nextSaid.toStdString();
  EXPECT_FALSE(nextSaid.contains(QStringLiteral("already running"))) << nextSaid.toStdString();
}

TEST_F(LorvoProcessTest, ALinkPlantedAtTheLockStopsASecondStartWithAMessage) {
  auto first = start({});
  const QString folder = runtime.path() + QStringLiteral("/Lorvo");
  ASSERT_TRUE(testing_support::waitUntil(
      [&] { return QFileInfo::exists(folder + QStringLiteral("/instance.socket")); }));
  const QString lock = folder + QStringLiteral("/instance.lock");
  const QString planted = folder + QStringLiteral("/planted");
  ASSERT_TRUE(QFile::link(runtime.path() + QStringLiteral("/elsewhere"), planted));
  // rename puts the link in place of the lock file in one step, while the first is still running.
  ASSERT_EQ(::rename(QFile::encodeName(planted).constData(), QFile::encodeName(lock).constData()),
            0);

  auto second = start({});
  const QString said = finish(*second);
  EXPECT_EQ(second->exitCode(), 1) << said.toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("Lorvo did not start")) &&
              said.contains(lock + QStringLiteral(" is a symbolic link")))
      << said.toStdString();
  // Exit 1 alone would not prove the start was stopped. This message would mean it went on without
  // the guard.
  EXPECT_FALSE(said.contains(QStringLiteral("cannot make sure"))) << "it ran unguarded";
  EXPECT_EQ(first->state(), QProcess::Running);
  first->kill();
  ASSERT_TRUE(first->waitForFinished(30000));
}

TEST_F(LorvoProcessTest, WithoutDisplayAndWithoutAChoiceOneLineSaysThePlatformIsSimulated) {
  struct Case {
    bool choosePlatform;
    int lines;
  };
  // Without a chosen platform, the notice appears exactly once; with LORVO_PLATFORM=sim it does
  // not appear.
  for (const Case c : {Case{false, 1}, Case{true, 0}}) {
    auto lorvo = start({"--smoke-test"}, c.choosePlatform);
    const QString said = finish(*lorvo);
    EXPECT_EQ(lorvo->exitCode(), 0) << said.toStdString();
    EXPECT_EQ(said.count(QStringLiteral("the simulated platform is used")), c.lines)
        << said.toStdString();
  }
}

} // namespace
