#pragma once

#include "zorpa_auth/auth_session.h"

#include "zorpa_utils/selected_value.h"

#include <optional>
#include <string>

namespace zorpa_auth {

// A value of the session holder: loading (the stored session has not been read yet), signed out,
// signed in, or renewed. Renewed is a signed-in state whose session has the same id as the one
// before it (a refreshed expiry or token): it is not a new sign-in, so whoever built something
// for the signed-in session keeps it and only reads the new token. Immutable.
class AuthSessionState {
public:
  enum class Kind { loading, signedOut, signedIn, renewed };

  static AuthSessionState loading() { return AuthSessionState(Kind::loading, std::nullopt); }
  static AuthSessionState signedOut() { return AuthSessionState(Kind::signedOut, std::nullopt); }
  static AuthSessionState signedIn(AuthSession session) {
    return AuthSessionState(Kind::signedIn, std::move(session));
  }
  static AuthSessionState renewed(AuthSession session) {
    return AuthSessionState(Kind::renewed, std::move(session));
  }

  Kind kind() const { return kind_; }
  bool isLoading() const { return kind_ == Kind::loading; }
  bool isSignedOut() const { return kind_ == Kind::signedOut; }
  // True for a renewal too.
  bool isSignedIn() const { return kind_ == Kind::signedIn || kind_ == Kind::renewed; }
  bool isRenewal() const { return kind_ == Kind::renewed; }
  // The session when signed in, else none.
  const std::optional<AuthSession> &session() const { return session_; }

  // The three-state form: none while loading, else a SelectedValue holding the session or none.
  std::optional<zorpa_utils::SelectedValue<AuthSession>> selectedValue() const;

  // "AuthSessionState(<kind>, <session text form or null>)"; never holds the token.
  std::string toString() const;
  bool operator==(const AuthSessionState &) const = default;

private:
  AuthSessionState(Kind kind, std::optional<AuthSession> session)
      : kind_(kind), session_(std::move(session)) {}

  Kind kind_;
  std::optional<AuthSession> session_;
};

} // namespace zorpa_auth
