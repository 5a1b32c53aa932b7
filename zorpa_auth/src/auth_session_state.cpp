/*
 * Gives an AuthSessionState's selected value and its text for log lines.
 */
#include "zorpa_auth/auth_session_state.h"

namespace zorpa_auth {

// Loading selects nothing; every other kind selects session_, empty or not, so that "not known
// yet" stays apart from "known".
std::optional<zorpa_utils::SelectedValue<AuthSession>> AuthSessionState::selectedValue() const {
  if (isLoading()) {
    return std::nullopt;
  }
  return zorpa_utils::SelectedValue<AuthSession>(session_);
}

std::string AuthSessionState::toString() const {
  const char *kind = "loading";
  switch (kind_) {
  case Kind::loading:
    break;
  case Kind::signedOut:
    kind = "signedOut";
    break;
  case Kind::signedIn:
    kind = "signedIn";
    break;
  case Kind::renewed:
    kind = "renewed";
    break;
  }
  // The session part comes from AuthSession::toString, which omits the token.
  return std::string("AuthSessionState(") + kind + ", " +
         (session_ ? session_->toString() : std::string("null")) + ")";
}

} // namespace zorpa_auth
