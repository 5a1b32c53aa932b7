// A sign-in on a desktop whose Secret Service runs but refuses to keep the session: a GNOME
// keyring of its own on a session bus of its own, started without a login keyring (its default
// collection does not exist) and then given a locked one. The process runs on that bus (the bus of
// a process cannot be changed once it has been used), hence an executable of its own.
#include "zorpa_auth/zorpa_auth_bloc.h"

#include "dev_backend/dev_backend.h"
#include "platform/secure_storage/keychain_secure_storage.h"
#include "testing/event_loop.h"
#include "testing/test_session.h"
#include "zorpa_utils/secure_key_value_store.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zorpa_auth {
namespace {

using namespace std::chrono_literals;
using platform::KeychainSecureStorage;
using testing_support::runTask;
using testing_support::waitUntil;

constexpr const char *kEmail = "anna@example.test";
constexpr const char *kPassword = "correct horse battery";
constexpr const char *kSecretService = "org.freedesktop.secrets";

// A session bus and a GNOME keyring without a login keyring, both ended with the object. The
// process's session bus address points at the bus before anything in it has used one.
class PrivateKeyring {
public:
  // Empty when it runs; else why it does not.
  QString start() {
    for (const char *program : {"dbus-daemon", "gnome-keyring-daemon"}) {
      if (QStandardPaths::findExecutable(program).isEmpty()) {
        return QStringLiteral("%1 is not installed").arg(program);
      }
    }
    if (!folder_.isValid()) {
      return QStringLiteral("no temporary folder");
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No prompt can be shown: nobody answers one, as on a desktop whose prompter is missing.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"}) {
      environment.remove(name);
    }
    const QString root = folder_.path();
    for (const char *below : {"/home", "/data", "/runtime"}) {
      QDir().mkpath(root + below);
    }
    environment.insert("HOME", root + "/home");
    environment.insert("XDG_DATA_HOME", root + "/data");
    environment.insert("XDG_RUNTIME_DIR", root + "/runtime");
    const QString address = "unix:path=" + root + "/bus";
    environment.insert("DBUS_SESSION_BUS_ADDRESS", address);

    bus_.setProcessEnvironment(environment);
    bus_.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--address=" + address,
                               "--print-address=1"});
    if (!bus_.waitForStarted(10000) ||
        !waitUntil([&] { return bus_.canReadLine() || bus_.state() != QProcess::Running; }, 20s) ||
        !bus_.canReadLine()) {
      return QStringLiteral("the session bus did not start: ") + bus_.readAllStandardError();
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus_.readLine().trimmed());

    keyring_.setProcessEnvironment(environment);
    keyring_.start("gnome-keyring-daemon", {"--foreground", "--components=secrets"});
    if (!keyring_.waitForStarted(10000)) {
      return QStringLiteral("gnome-keyring-daemon did not start");
    }
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) {
      return QStringLiteral("cannot connect to the bus: ") + session.lastError().message();
    }
    if (!waitUntil([&] { return session.interface()->isServiceRegistered(kSecretService).value(); },
                   20s)) {
      return QStringLiteral("the keyring does not answer on the bus: ") +
             keyring_.readAllStandardError();
    }
    return {};
  }

  ~PrivateKeyring() {
    for (QProcess *process : {&keyring_, &bus_}) {
      process->terminate();
      process->waitForFinished(10000);
    }
  }

private:
  QTemporaryDir folder_;
  QProcess bus_;
  QProcess keyring_;
};

class RefusingKeyringTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    keyring_ = new PrivateKeyring;
    problem_ = keyring_->start();
  }
  static void TearDownTestSuite() {
    delete keyring_;
    keyring_ = nullptr;
  }

  void SetUp() override {
    if (!problem_.isEmpty()) {
      if (testing_support::underCi()) {
        FAIL() << problem_.toStdString();
      }
      GTEST_SKIP() << problem_.toStdString();
    }
    ASSERT_TRUE(backend.start());
    backend.addAccount(kEmail, kPassword, "Anna");
  }

  // An authentication component on the development backend and `storage`, its stored session
  // read.
  std::shared_ptr<ZorpaAuthBloc> authOn(std::shared_ptr<KeychainSecureStorage> storage) {
    auto auth = ZorpaAuthBloc::create(backend.authBaseUrl(),
                                      std::make_shared<zorpa_utils::SecureKeyValueStore>(
                                          "lorvo_app_credentials_v1", std::move(storage)));
    EXPECT_TRUE(waitUntil([&] { return !auth->apiController().session().value().isLoading(); }));
    return auth;
  }

  void expectTheRefusedValueKeptForTheRun(const std::string &reason);
  void expectASignInKeptForTheRun(const std::string &reason);

  // Gives the keyring a login collection as the default one, checks that it takes a write, and
  // locks it. Nobody can answer the prompt that unlocking it would need.
  static void lockedLoginCollection() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const auto call = [&](const char *interface, const char *method, QVariantList arguments) {
      QDBusMessage message = QDBusMessage::createMethodCall(
          kSecretService, "/org/freedesktop/secrets", interface, method);
      message.setArguments(arguments);
      QDBusMessage reply = bus.call(message);
      EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
          << method << ": " << reply.errorMessage().toStdString();
      return reply.arguments();
    };
    const QVariantList opened =
        call("org.freedesktop.Secret.Service", "OpenSession",
             {QString("plain"), QVariant::fromValue(QDBusVariant(QString()))});
    ASSERT_EQ(opened.size(), 2);
    // GNOME keyring's own interface makes a collection with a password, without a prompt.
    QDBusArgument password;
    password.beginStructure();
    password << qvariant_cast<QDBusObjectPath>(opened.at(1)) << QByteArray()
             << QByteArray("throwaway password") << QString("text/plain");
    password.endStructure();
    const QVariantList created = call(
        "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "CreateWithMasterPassword",
        {QVariantMap{{"org.freedesktop.Secret.Collection.Label", QString("login")}},
         QVariant::fromValue(password)});
    ASSERT_EQ(created.size(), 1);
    const auto collection = qvariant_cast<QDBusObjectPath>(created.at(0));
    ASSERT_EQ(collection.path(), "/org/freedesktop/secrets/collection/login");
    call("org.freedesktop.Secret.Service", "SetAlias",
         {QString("default"), QVariant::fromValue(collection)});
    KeychainSecureStorage unlocked("LorvoTest-" +
                                   QUuid::createUuid().toString(QUuid::WithoutBraces));
    runTask(unlocked.write("key", "taken while unlocked"));
    runTask(unlocked.remove("key"));
    call("org.freedesktop.Secret.Service", "Lock",
         {QVariant::fromValue(QList<QDBusObjectPath>{collection})});
  }

  // A service name of its own, so that no run sees another's items.
  const QString service = "LorvoTest-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
  dev_backend::DevBackend backend;

  static inline PrivateKeyring *keyring_ = nullptr;
  static inline QString problem_;
};

// The storage's side: the keyring's refusal is raised, and the value is kept for the run.
void RefusingKeyringTest::expectTheRefusedValueKeptForTheRun(const std::string &reason) {
  auto storage = std::make_shared<KeychainSecureStorage>(service);
  try {
    runTask(storage->write("key", "first value"));
    FAIL() << "the keyring took the write";
  } catch (const std::runtime_error &error) {
    EXPECT_EQ(std::string(error.what()), "Keychain write failed: " + reason);
  }
  EXPECT_FALSE(storage->usingMemoryFallback()) << "a Secret Service answers";
  EXPECT_EQ(runTask(storage->read("key")), "first value");
  EXPECT_THROW(runTask(storage->write("key", "second value")), std::runtime_error);
  EXPECT_EQ(runTask(storage->read("key")), "second value") << "the newest value is kept";
  EXPECT_EQ(runTask(storage->read("other")), std::nullopt);
  EXPECT_EQ(runTask(KeychainSecureStorage(service).read("key")), std::nullopt)
      << "kept in this instance's memory, not in the keyring";
  runTask(storage->remove("key"));
  EXPECT_EQ(runTask(storage->read("key")), std::nullopt);
}

// The user's side: signed in for this run, told why, and signed out by the sign-out.
void RefusingKeyringTest::expectASignInKeptForTheRun(const std::string &reason) {
  auto storage = std::make_shared<KeychainSecureStorage>(service);
  auto auth = authOn(storage);
  ASSERT_TRUE(auth->apiController().session().value().isSignedOut());
  std::vector<std::string> reasons;
  runtime::Lifetime notStored;
  auth->apiController().sessionNotStored().listen(
      notStored, [&](const std::string &told) { reasons.push_back(told); });

  EXPECT_EQ(runTask(auth->loginController().signInWithEmail(kEmail, kPassword)),
            LoginResult(SuccessfulLoginResult{}));
  const auto session = auth->apiController().currentSession();
  ASSERT_TRUE(session.has_value()) << "signed in for this run";
  ASSERT_TRUE(waitUntil([&] { return !reasons.empty(); }));
  EXPECT_EQ(reasons, std::vector<std::string>{"Keychain write failed: " + reason});

  // A new server core reads the session of this run again, as without a Secret Service.
  auto nextServer = authOn(storage);
  EXPECT_EQ(nextServer->apiController().currentSession(), session);

  runTask(nextServer->loginController().signOut());
  EXPECT_TRUE(nextServer->apiController().session().value().isSignedOut());
  EXPECT_TRUE(authOn(storage)->apiController().session().value().isSignedOut())
      << "the sign-out ends the session of this run";
}

// Both refusals of a running Secret Service, in this order on the one keyring: first without a
// login collection, then with one that is locked.
TEST_F(RefusingKeyringTest, AWriteTheKeyringRefusesKeepsTheSignInForTheRunAndSaysWhy) {
  struct Refusal {
    const char *what;
    std::function<void()> arrange;
    std::string reason;
  };
  const Refusal refusals[] = {
      {"no login collection", [] {},
       "Object does not exist at path “/org/freedesktop/secrets/collection/login”"},
      {"a locked login collection", [] { lockedLoginCollection(); },
       "Cannot create an item in a locked collection"},
  };
  for (const auto &refusal : refusals) {
    SCOPED_TRACE(refusal.what);
    refusal.arrange();
    if (HasFatalFailure()) {
      return;
    }
    expectTheRefusedValueKeptForTheRun(refusal.reason);
    expectASignInKeptForTheRun(refusal.reason);
  }
}

} // namespace
} // namespace zorpa_auth
