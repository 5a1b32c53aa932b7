#pragma once

#include "zorpa_auth/auth_session.h"

#include "zorpa_utils/key_value_store.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace zorpa_auth {

// Keeps the session in the secure store (the keychain store with the prefix
// "lorvo_app_credentials_v1") under the key "lorvo_auth_session".
class AuthSessionStore {
public:
  static constexpr const char *kKey = "lorvo_auth_session";

  explicit AuthSessionStore(std::shared_ptr<zorpa_utils::KeyValueStore> store);

  // The stored session, or none when there is no item, when the item cannot be read as a
  // session (it is left in place), or when the session has expired (also left in place). A
  // failure of the store itself reaches the caller.
  QCoro::Task<std::optional<AuthSession>> readSession() const;
  // Writes the session, replacing the item.
  QCoro::Task<> saveSession(AuthSession session) const;
  QCoro::Task<> deleteSession() const;

  const std::shared_ptr<zorpa_utils::KeyValueStore> &store() const { return store_; }

private:
  std::shared_ptr<zorpa_utils::KeyValueStore> store_;
};

} // namespace zorpa_auth
