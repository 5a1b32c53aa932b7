/*
 * Defines the lcAuth logging category, "lorvo.auth", for authentication log lines.
 */
#include "zorpa_auth/auth_logging.h"

namespace zorpa_auth {

Q_LOGGING_CATEGORY(lcAuth, "lorvo.auth")

} // namespace zorpa_auth
