#include "platform/secure_storage/keychain_secure_storage.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

#include <qt6keychain/keychain.h>

#include <QCoroSignal>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace platform {
namespace {

constexpr const char *kSecretServiceName = "org.freedesktop.secrets";

// Runs `job` (set up by the caller) to its end. The plaintext fallback of QtKeychain is switched
// off, so a missing keyring is an error rather than a secret written to a settings file.
QCoro::Task<> runJob(QKeychain::Job *job) {
  job->setAutoDelete(false);
  job->setInsecureFallback(false);
  bool finished = false;
  QObject::connect(job, &QKeychain::Job::finished, job, [&finished] { finished = true; });
  job->start();
  if (!finished) {
    co_await qCoro(job, &QKeychain::Job::finished);
  }
}

std::runtime_error keychainError(const char *operation, const QKeychain::Job &job) {
  // The error text names the operation only; it never carries the key's value.
  return std::runtime_error(std::string("Keychain ") + operation +
                            " failed: " + job.errorString().toStdString());
}

} // namespace

KeychainSecureStorage::KeychainSecureStorage(QString service) : service_(std::move(service)) {}

KeychainSecureStorage::~KeychainSecureStorage() = default;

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
  return keyringAvailable_.has_value() && !*keyringAvailable_;
}

bool KeychainSecureStorage::checkBackend() {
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
  if (auto it = refused_.find(key); it != refused_.end()) {
    co_return it->second;
  }
  auto job = std::make_unique<QKeychain::ReadPasswordJob>(service_);
  job->setKey(QString::fromStdString(key));
  co_await runJob(job.get());
  if (job->error() == QKeychain::EntryNotFound) {
    co_return std::nullopt;
  }
  if (job->error() != QKeychain::NoError) {
    throw keychainError("read", *job);
  }
  co_return job->textData().toStdString();
}

QCoro::Task<> KeychainSecureStorage::write(std::string key, std::string value) {
  if (!checkBackend()) {
    memory_[key] = std::move(value);
    co_return;
  }
  auto job = std::make_unique<QKeychain::WritePasswordJob>(service_);
  job->setKey(QString::fromStdString(key));
  job->setTextData(QString::fromStdString(value));
  co_await runJob(job.get());
  if (job->error() != QKeychain::NoError) {
    refused_[key] = std::move(value);
    throw keychainError("write", *job);
  }
  refused_.erase(key);
}

QCoro::Task<> KeychainSecureStorage::remove(std::string key) {
  if (!checkBackend()) {
    memory_.erase(key);
    co_return;
  }
  refused_.erase(key);
  auto job = std::make_unique<QKeychain::DeletePasswordJob>(service_);
  job->setKey(QString::fromStdString(key));
  co_await runJob(job.get());
  if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
    throw keychainError("delete", *job);
  }
}

} // namespace platform
