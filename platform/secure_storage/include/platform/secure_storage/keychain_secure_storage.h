#pragma once

#include "platform/secure_storage/secure_storage_platform.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// Secure storage in the desktop keyring through the Secret Service (QtKeychain, with its
// plaintext fallback switched off). Each key is one generic-password item of `service`.
//
// When no Secret Service answers on the session bus (checked once, at the first operation),
// values live in memory for the rest of the run and one line says so; nothing is written to disk.
//
// A write that the keyring refuses (its default collection does not exist, or it is locked and
// no unlock prompt answers) fails with the keyring's reason, and the value is kept in memory for
// the rest of the run instead, as without a Secret Service: reads of that key answer it, a remove
// forgets it, and a later write the keyring takes replaces it.
class KeychainSecureStorage : public SecureStoragePlatform {
public:
  static constexpr const char *kDefaultService = "Lorvo";

  explicit KeychainSecureStorage(QString service = kDefaultService);
  ~KeychainSecureStorage() override;

  QCoro::Task<std::optional<std::string>> read(std::string key) override;
  QCoro::Task<> write(std::string key, std::string value) override;
  QCoro::Task<> remove(std::string key) override;

  // Whether a Secret Service answers on the session bus right now.
  static bool secretServiceAvailable();
  // True once the store has fallen back to memory for this run.
  bool usingMemoryFallback() const;

private:
  bool checkBackend();

  QString service_;
  std::optional<bool> keyringAvailable_;
  std::map<std::string, std::string> memory_;
  // Values whose write the keyring refused, by key.
  std::map<std::string, std::string> refused_;
};

} // namespace platform
