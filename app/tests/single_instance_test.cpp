// One Lorvo per user: the lock, the request to raise the first window, and what a start says.
#include "main_window.h"
#include "platform_notice.h"
#include "single_instance.h"

#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Role = SingleInstance::Role;

class SingleInstanceTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(root.isValid()); }
  QString folder() const { return root.path() + QStringLiteral("/runtime/Lorvo"); }
  QTemporaryDir root;
};

TEST_F(SingleInstanceTest, TheSecondStartAsksTheFirstToRaiseItsWindow) {
  auto first = std::make_unique<SingleInstance>(folder());
  ASSERT_EQ(first->role(), Role::First) << first->problem().toStdString();
  EXPECT_TRUE(first->problem().isEmpty());
  struct stat status {};
  ASSERT_EQ(::stat(QFile::encodeName(folder()).constData(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  QSignalSpy raised(first.get(), &SingleInstance::raiseRequested);

  SingleInstance second(folder());
  EXPECT_EQ(second.role(), Role::Second);
  EXPECT_TRUE(second.askFirstToRaise());
  EXPECT_EQ(raised.count(), 1);
  EXPECT_FALSE(first->askFirstToRaise()) << "the first has nobody to ask";

  // The lock goes with the first; the next start is first again, on the stale socket's place.
  first.reset();
  SingleInstance third(folder());
  EXPECT_EQ(third.role(), Role::First) << third.problem().toStdString();
  QSignalSpy thirdRaised(&third, &SingleInstance::raiseRequested);
  SingleInstance fourth(folder());
  EXPECT_TRUE(fourth.askFirstToRaise());
  EXPECT_EQ(thirdRaised.count(), 1);
}

TEST_F(SingleInstanceTest, RequestsThatAreNotOursRaiseNothingAndServingGoesOn) {
  SingleInstance first(folder());
  ASSERT_EQ(first.role(), Role::First);
  QSignalSpy raised(&first, &SingleInstance::raiseRequested);
  for (const QByteArray &request :
       {QByteArray("close\n"), QByteArray(100, 'x'), QByteArray("raise now\n")}) {
    QLocalSocket socket;
    socket.connectToServer(folder() + QStringLiteral("/instance.socket"));
    ASSERT_TRUE(
        testing_support::waitUntil([&] { return socket.state() == QLocalSocket::ConnectedState; }));
    socket.write(request);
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

TEST_F(SingleInstanceTest, AnUnsafeFolderIsReportedAndNotUsed) {
  const QString target = root.path() + QStringLiteral("/target");
  ASSERT_TRUE(QDir().mkdir(target));
  ASSERT_TRUE(QFile::link(target, root.path() + QStringLiteral("/link")));
  QFile file(root.path() + QStringLiteral("/file"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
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
    EXPECT_EQ(instance.role(), Role::Unchecked) << path.toStdString();
    EXPECT_FALSE(instance.problem().isEmpty()) << path.toStdString();
  }
  EXPECT_TRUE(QDir(target).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty())
      << "nothing is made through the link";
}

TEST(SingleInstanceFolder, IsTheRuntimeFolderOrAFolderOfTheUserInTemp) {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", "/run/user/4242");
  EXPECT_EQ(SingleInstance::defaultFolder(), QStringLiteral("/run/user/4242/Lorvo"));
  qunsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(SingleInstance::defaultFolder(),
            QDir::tempPath() + QStringLiteral("/Lorvo-") + QString::number(::geteuid()));
  qputenv("XDG_RUNTIME_DIR", runtime);
}

TEST(MainWindowFront, BringToFrontShowsAHiddenOrMinimisedWindow) {
  MainWindow window;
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
      EXPECT_EQ(notice->find('\n'), std::string::npos) << "one line";
    }
  }
}

// The executable: its own runtime folder, the simulated platform, no display.
class LorvoProcessTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(runtime.isValid()); }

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
  ASSERT_TRUE(testing_support::waitUntil([&] { return QFileInfo::exists(socket); },
                                         std::chrono::seconds(30)));

  auto second = start({});
  const QString said = finish(*second);
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_TRUE(said.contains(
      QStringLiteral("Lorvo is already running; its window was brought to the front.")))
      << said.toStdString();
  EXPECT_EQ(first->state(), QProcess::Running) << "the first goes on";

  // A second smoke test did not start, so it does not pass.
  auto smoke = start({"--smoke-test"});
  finish(*smoke);
  EXPECT_EQ(smoke->exitCode(), 1);

  first->kill();
  ASSERT_TRUE(first->waitForFinished(30000));
  // The lock went with the killed process; the socket it left behind is no obstacle.
  auto next = start({"--smoke-test"});
  const QString nextSaid = finish(*next);
  EXPECT_EQ(next->exitCode(), 0) << nextSaid.toStdString();
  EXPECT_FALSE(nextSaid.contains(QStringLiteral("already running"))) << nextSaid.toStdString();
}

TEST_F(LorvoProcessTest, WithoutDisplayAndWithoutAChoiceOneLineSaysThePlatformIsSimulated) {
  struct Case {
    bool choosePlatform;
    int lines;
  };
  for (const Case c : {Case{false, 1}, Case{true, 0}}) {
    auto lorvo = start({"--smoke-test"}, c.choosePlatform);
    const QString said = finish(*lorvo);
    EXPECT_EQ(lorvo->exitCode(), 0) << said.toStdString();
    EXPECT_EQ(said.count(QStringLiteral("the simulated platform is used")), c.lines)
        << said.toStdString();
  }
}

} // namespace
