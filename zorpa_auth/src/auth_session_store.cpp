/*
 * Keeps one session under kKey in a key-value store: saving writes its encoded JSON, deleting
 * removes the item, and reading gives a session only when the item exists, decodes and has not
 * expired. An unreadable item is logged without its text and read as none.
 */
#include "zorpa_auth/auth_session_store.h"

#include "lorvo_server/json_fields.h"
#include "zorpa_auth/auth_logging.h"

namespace zorpa_auth {

AuthSessionStore::AuthSessionStore(std::shared_ptr<zorpa_utils::KeyValueStore> store)
    : store_(std::move(store)) {}

QCoro::Task<std::optional<AuthSession>> AuthSessionStore::readSession() const {
  // The local copy of store_ keeps the store alive across the await; nothing after it touches this
  // object.
  const auto store = store_;
  const std::optional<std::string> text = co_await store->getString(kKey);
  if (!text) {
    co_return std::nullopt;
  }
  std::optional<AuthSession> session;
  try {
    session = AuthSession::decode(*text);
  } catch (const lorvo_server::ModelFormatError &) {
    // The item's text may hold a token, so the line names neither the text nor the error.
    qCInfo(lcAuth).noquote() << "Saved session is unreadable; continuing signed out";
    co_return std::nullopt;
  }
  // An expired item reads as none but is left in the store.
  if (session->isExpired()) {
    co_return std::nullopt;
  }
  co_return session;
}

QCoro::Task<> AuthSessionStore::saveSession(AuthSession session) const {
  const auto store = store_;
  co_await store->setString(kKey, session.encode());
}

QCoro::Task<> AuthSessionStore::deleteSession() const {
  const auto store = store_;
  co_await store->removeValue(kKey);
}

} // namespace zorpa_auth
