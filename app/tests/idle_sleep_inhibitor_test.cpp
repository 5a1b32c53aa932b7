// Idle-sleep inhibition against the test session's private D-Bus: a small ScreenSaver service
// registered on its own connection, and the line said when no service answers.
#include "app_delegate.h"
#include "idle_sleep_inhibitor.h"
#include "main_window.h"

#include "testing/event_loop.h"

#include "testing/test_session.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>

#include <cstdlib>
#include <string>
#include <vector>

// The desktop's screen saver as far as Lorvo uses it.
class FakeScreenSaver : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
  // One record per Inhibit call that reached the fake over the bus, holding both arguments exactly
  // as they were sent.
  struct Request {
    QString application;
    QString reason;
  };
  // Grows by one on each call and is never trimmed by the fake itself. Tests count it to see how
  // often the inhibitor asked, and clear it between rounds.
  std::vector<Request> requests;

public slots:
  // Exported as a D-Bus method because serveFake registers the object with ExportAllSlots. It
  // always hands back the same cookie, 4242, which the first test expects to find again in
  // inhibitor.cookie().
  uint Inhibit(const QString &application, const QString &reason) {
    requests.push_back({application, reason});
    return 4242;
  }
};

namespace {

// Each test gets a fresh fake with no requests. Tests that never call serveFake leave serviceBus
// null, so TearDown has nothing to undo for them.
class IdleSleepInhibitorTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!QDBusConnection::sessionBus().isConnected()) {
      // Under CI a missing bus is a failure, not a skip, so the suite cannot pass there without
      // running these tests.
      if (testing_support::underCi()) {
        FAIL() << "no session bus; run inside tools/with_test_session.sh";
      }
      GTEST_SKIP() << "no session bus";
    }
  }

  // Unregisters the object and the name, then drops the named connection. Without this, the next
  // test's serveFake could not connect under the same name or own the service again.
  void TearDown() override {
    if (serviceBus) {
      serviceBus->unregisterObject(IdleSleepInhibitor::kPath);
      serviceBus->unregisterService(IdleSleepInhibitor::kService);
      QDBusConnection::disconnectFromBus("fakeScreenSaver");
    }
  }

  // Serves the fake on a connection of its own, as another program on the bus would.
  void serveFake() {
    // The separate named connection makes the fake a different bus client from
    // QDBusConnection::sessionBus(), so the inhibitor's call really goes through the bus.
    serviceBus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fakeScreenSaver"));
    ASSERT_TRUE(serviceBus->isConnected());
    ASSERT_TRUE(serviceBus->registerObject(IdleSleepInhibitor::kPath, &fake,
                                           QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serviceBus->registerService(IdleSleepInhibitor::kService));
  }

  FakeScreenSaver fake;
  std::unique_ptr<QDBusConnection> serviceBus;
  // Every line the inhibitor or delegate reports through its callback lands here; an empty log
  // means nothing was said.
  QStringList log;
};

TEST_F(IdleSleepInhibitorTest, AsksTheScreenSaverWithTheReasonAndKeepsTheCookie) {
  serveFake();
  IdleSleepInhibitor inhibitor(QDBusConnection::sessionBus(),
                               [this](const QString &line) { log.append(line); });
  QSignalSpy finished(&inhibitor, &IdleSleepInhibitor::finished);
  inhibitor.start();
  // start() does not answer at once; finished fires once, with a bool argument telling whether
  // inhibition succeeded.
  ASSERT_TRUE(testing_support::waitUntil([&] { return finished.count() == 1; }));
  EXPECT_TRUE(finished.at(0).at(0).toBool());
  EXPECT_EQ(inhibitor.cookie(), 4242u);
  ASSERT_EQ(fake.requests.size(), 1u);
  EXPECT_EQ(fake.requests[0].application, "Lorvo");
  EXPECT_EQ(fake.requests[0].reason, "Recording audio in background");
  EXPECT_TRUE(log.isEmpty());
  // Once for the run.
  inhibitor.start();
  // Runs pending events so a second Inhibit call, had one been sent, would already be counted
  // below.
  testing_support::drainEvents();
  EXPECT_EQ(fake.requests.size(), 1u);
}

TEST_F(IdleSleepInhibitorTest, SaysOneLineWhenNoServiceAnswers) {
  // Precondition: no earlier test left the fake's name on the bus. TearDown's unregisterService is
  // what keeps this true.
  ASSERT_FALSE(
      QDBusConnection::sessionBus().interface()->isServiceRegistered(IdleSleepInhibitor::kService));
  IdleSleepInhibitor inhibitor(QDBusConnection::sessionBus(),
                               [this](const QString &line) { log.append(line); });
  QSignalSpy finished(&inhibitor, &IdleSleepInhibitor::finished);
  inhibitor.start();
  ASSERT_TRUE(testing_support::waitUntil([&] { return finished.count() == 1; }));
  EXPECT_FALSE(finished.at(0).at(0).toBool());
  // With no answer, no cookie is held, and it tests as false.
  EXPECT_FALSE(inhibitor.cookie());
  ASSERT_EQ(log.size(), 1);
  // Only the text up to the opening parenthesis is fixed; what follows it varies, so only this
  // prefix is compared.
  EXPECT_TRUE(log[0].startsWith("Idle sleep is not inhibited: no org.freedesktop.ScreenSaver "
                                "service answers on the session bus ("))
      << log[0].toStdString();
}

TEST_F(IdleSleepInhibitorTest, TheDelegateInhibitsAtLaunchWithAWindowOrWithout) {
  serveFake();
  // The fake is served once for both rounds, and its requests are cleared at the start of each.
  // Launch with a window and launch with nullptr must each lead to exactly one Inhibit call.
  for (bool withWindow : {true, false}) {
    SCOPED_TRACE(withWindow);
    fake.requests.clear();
    MainWindow window;
    AppDelegate::Options options;
    options.log = [this](const QString &line) { log.append(line); };
    AppDelegate delegate(options);
    delegate.applicationDidFinishLaunching(withWindow ? &window : nullptr);
    ASSERT_NE(delegate.idleSleepInhibitor(), nullptr);
    // The delegate's request is asynchronous, so the test waits for the fake to receive it.
    ASSERT_TRUE(testing_support::waitUntil([&] { return fake.requests.size() == 1; }));
    EXPECT_EQ(fake.requests[0].reason, "Recording audio in background");
  }
  EXPECT_TRUE(log.isEmpty());
}

} // namespace

#include "idle_sleep_inhibitor_test.moc"
