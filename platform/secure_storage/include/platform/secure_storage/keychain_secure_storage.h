#pragma once

#include "platform/secure_storage/secure_storage_platform.h"

#include <QString>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace platform {

namespace secure_store_detail {
class KeyringHelper;
}

// Secure storage in the desktop keyring through the Secret Service (QtKeychain, with its
// plaintext fallback switched off). Each key is one generic-password item of `service`.
// QtKeychain runs in the keyring helper's process (`lorvo_secure_store`), started for a burst of
// operations and ended once none has come for `helperLinger`, so that libsecret and GLib's
// libraries are never loaded here.
// Operations run one at a time, in the order they were called. A helper that cannot be started,
// ends early, replies nonsense or a reply to another request, or does not answer within
// `kAnswerDeadline`, fails the operations waiting for it with that reason and is killed; the next
// operation starts a new one. A helper that has not ended `kExitDeadline` after its input was
// closed is killed; it does not hold up the next operation meanwhile. Deadlines are measured on
// `runtime::Clock::current()`.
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
  // How long an idle helper waits for the next operation before it ends: a start reads twice,
  // some turns apart, and a helper's start costs tens of milliseconds.
  static constexpr std::chrono::milliseconds kHelperLinger{2000};
  // Longer than the session bus's default timeout (25 s), so that a keyring that does not answer
  // the helper fails with the keyring's own reason first.
  static constexpr std::chrono::milliseconds kAnswerDeadline{30000};
  // A helper ends within milliseconds once its input is closed.
  static constexpr std::chrono::milliseconds kExitDeadline{5000};

  explicit KeychainSecureStorage(QString service = kDefaultService,
                                 QString helperExecutable = defaultHelperExecutable(),
                                 std::chrono::milliseconds helperLinger = kHelperLinger);
  // Ends a running helper and waits for its end.
  ~KeychainSecureStorage() override;

  QCoro::Task<std::optional<std::string>> read(std::string key) override;
  QCoro::Task<> write(std::string key, std::string value) override;
  QCoro::Task<> remove(std::string key) override;

  // Whether a Secret Service answers on the session bus right now.
  static bool secretServiceAvailable();
  // True once the store has fallen back to memory for this run.
  bool usingMemoryFallback() const;
  // The keyring helper beside the running executable.
  static QString defaultHelperExecutable();

private:
  bool checkBackend();

  QString service_;
  std::optional<bool> keyringAvailable_;
  std::map<std::string, std::string> memory_;
  // Values whose write the keyring refused, by key. Shared with the writes in flight, which may
  // end after the store.
  std::shared_ptr<std::map<std::string, std::string>> refused_ =
      std::make_shared<std::map<std::string, std::string>>();
  std::unique_ptr<secure_store_detail::KeyringHelper> helper_;
};

} // namespace platform
