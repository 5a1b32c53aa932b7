#pragma once

#include "lorvo_server/date_time.h"

#include <QString>
#include <QWidget>

namespace lorvo_app {

// The signed-in user and the current session, a refresh of the user's data and the sign-out.
// Finds UserBloc and ZorpaAuthBloc above it. The token is never shown.
class AccountPage : public QWidget {
  Q_OBJECT
public:
  explicit AccountPage(QWidget *parent);

  // The expiry as shown: "2024-03-05 14:07:09.120" with microseconds when not zero and "Z" for
  // a UTC time, as stored (no conversion to local time).
  static QString expiryText(const lorvo_server::DateTime &expiresAt);
};

} // namespace lorvo_app
