/*
 * Decides once per run, at the first operation, whether a Secret Service is on the session bus;
 * without one, every value lives in `memory_`. With one, each operation sends its fields
 * (operation, service, key, and for a write the value) to the keyring helper through
 * `KeyringHelper::run`. The reply's kind then picks the result: a value, absent, done, or failed.
 * A value whose write failed is kept in the shared `refused_` map, and reads answer it until a
 * later write succeeds or a remove forgets it.
 */
#include "platform/secure_storage/keychain_secure_storage.h"

#include "secure_store_process/keyring_helper.h"
#include "secure_store_process/secure_store_protocol.h"

#include "platform/paths/beside_executable.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

#include <cstdio>
#include <stdexcept>

namespace platform {
namespace {

namespace protocol = secure_store_protocol;
using secure_store_detail::KeyringHelper;

// The Secret Service's well-known bus name.
constexpr const char *kSecretServiceName = "org.freedesktop.secrets";

// The keyring's refusal of an operation, from the helper's reply. The text names the operation
// only; it never carries the key's value.
std::runtime_error keychainError(const char *operation, const KeyringHelper::Reply &reply) {
  // Carries the operation's name and the reply's field as the keyring's reason.
  return std::runtime_error(std::string("Keychain ") + operation + " failed: " + reply.field);
}

std::runtime_error unexpectedReply(const KeyringHelper::Reply &reply) {
  // Quotes only the reply's kind.
  return std::runtime_error("The keyring helper sent a malformed reply: \"" + reply.kind + "\"");
}

} // namespace

// The helper object is created here, but no helper process starts before the first operation
// reaches `run`.
KeychainSecureStorage::KeychainSecureStorage(QString service, QString helperExecutable,
                                             std::chrono::milliseconds helperLinger)
    : service_(std::move(service)),
      helper_(std::make_unique<KeyringHelper>(
          std::move(helperExecutable),
          KeyringHelper::Timing{helperLinger, kAnswerDeadline, kExitDeadline})) {}

KeychainSecureStorage::~KeychainSecureStorage() = default;

QString KeychainSecureStorage::defaultHelperExecutable() {
  return QString::fromStdString(besideExecutable(protocol::kExecutableName));
}

// A service counts as present if it is registered now or if the bus can start it on demand. No
// connection, no bus interface, or an invalid list reply counts as absent.
bool KeychainSecureStorage::secretServiceAvailable() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || bus.interface() == nullptr) {
    return false;
  }
  if (bus.interface()->isServiceRegistered(kSecretServiceName).value()) {
    return true;
  }
  const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
  return activatable.isValid() && activatable.value().contains(kSecretServiceName);
}

bool KeychainSecureStorage::usingMemoryFallback() const {
  // False before the first operation has asked the bus.
  return keyringAvailable_.has_value() && !*keyringAvailable_;
}

bool KeychainSecureStorage::checkBackend() {
  // The bus is asked only once; its answer, and the single message, hold for the rest of the run.
  if (!keyringAvailable_) {
    keyringAvailable_ = secretServiceAvailable();
    if (!*keyringAvailable_) {
      std::fprintf(stderr, "No Secret Service answers on the session bus; secure values are kept "
                           "in memory for this run only\n");
    }
  }
  return *keyringAvailable_;
}

QCoro::Task<std::optional<std::string>> KeychainSecureStorage::read(std::string key) {
  if (!checkBackend()) {
    auto it = memory_.find(key);
    co_return it == memory_.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  // A value the keyring refused to store is answered from `refused_` without asking the helper.
  if (auto it = refused_->find(key); it != refused_->end()) {
    co_return it->second;
  }
  const KeyringHelper::Reply reply =
      co_await helper_->run({std::string(protocol::kRead), service_.toStdString(), key});
  // An absent key is no error.
  if (reply.kind == protocol::kAbsent) {
    co_return std::nullopt;
  }
  if (reply.kind == protocol::kFailed) {
    throw keychainError("read", reply);
  }
  if (reply.kind != protocol::kValue) {
    throw unexpectedReply(reply);
  }
  co_return reply.field;
}

QCoro::Task<> KeychainSecureStorage::write(std::string key, std::string value) {
  if (!checkBackend()) {
    memory_[key] = std::move(value);
    co_return;
  }
  // The map is taken by a copy of the shared pointer before the suspension, so it stays usable if
  // the store is destroyed while the write waits.
  const auto refused = refused_;
  std::optional<std::runtime_error> failure;
  // A refusal reply, an unknown reply kind, and an error thrown by the helper itself all end as
  // `failure`.
  try {
    const KeyringHelper::Reply reply =
        co_await helper_->run({std::string(protocol::kWrite), service_.toStdString(), key, value});
    if (reply.kind == protocol::kFailed) {
      failure = keychainError("write", reply);
    } else if (reply.kind != protocol::kDone) {
      failure = unexpectedReply(reply);
    }
  } catch (const std::runtime_error &error) {
    failure = error; // the helper's own failure
  }
  // The value is remembered before the error is rethrown: the caller sees the failure, and later
  // reads still see the value.
  if (failure) {
    (*refused)[key] = std::move(value);
    throw *failure;
  }
  // Once the keyring has taken the value, any remembered copy is dropped, so reads go to the
  // keyring.
  refused->erase(key);
}

QCoro::Task<> KeychainSecureStorage::remove(std::string key) {
  if (!checkBackend()) {
    memory_.erase(key);
    co_return;
  }
  // Forgotten before the helper is asked, so a refused value no longer answers reads even if the
  // remove fails.
  refused_->erase(key);
  const KeyringHelper::Reply reply =
      co_await helper_->run({std::string(protocol::kRemove), service_.toStdString(), key});
  if (reply.kind == protocol::kFailed) {
    throw keychainError("delete", reply);
  }
  if (reply.kind != protocol::kDone) {
    throw unexpectedReply(reply);
  }
}

} // namespace platform
