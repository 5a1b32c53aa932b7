#pragma once

#include <QLoggingCategory>

namespace zorpa_auth {

// The sign-in's lines: sessions, their renewal and the password reset ("lorvo.auth"). None
// carries a token or a password.
Q_DECLARE_LOGGING_CATEGORY(lcAuth)

} // namespace zorpa_auth
