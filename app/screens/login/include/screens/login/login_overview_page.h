#pragma once

#include "lorvo_server/server_config.h"
#include "lorvo_server/server_config_settings.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

namespace zorpa_auth {
class ZorpaAuthBloc;
}

namespace lorvo_app {

class ServerConfigBloc;

// The start page of the signed-out shell: the terms page until they are accepted, then the
// backend instance (with its choice), single sign-on when the instance offers it, sign-in with
// e-mail and sign-up. Rebuilt on every settings value.
class LoginOverviewPage : public QWidget {
  Q_OBJECT
public:
  explicit LoginOverviewPage(QWidget *parent);

  // "Instanz: <name>", or "Instanz: Benutzerdefiniert (custom)" for a custom instance.
  static QString instanceTitle(const lorvo_server::ServerConfig &config);
};

// The welcome text and "Akzeptieren", which records that the terms are accepted.
class AcceptTermsPage : public QWidget {
  Q_OBJECT
public:
  explicit AcceptTermsPage(QWidget *parent);
};

// The choice of backend instance: one tile per built-in instance and "Benutzerdefinierter
// Server", which asks for an API address. The address must be absolute https (http only for a
// loopback host): any other keeps the choice open and says why. A choice is stored and
// published through the server-choice component; a close without one changes nothing.
class ChangeServerConfigModal {
public:
  explicit ChangeServerConfigModal(ServerConfigBloc &serverConfigBloc)
      : serverConfigBloc_(serverConfigBloc) {}

  QCoro::Task<> open(QWidget *context) const;

  // The choice the modal completes with, or none when it was closed without one.
  static QCoro::Task<std::optional<lorvo_server::ServerConfigSettings>> choose(QWidget *context);

private:
  ServerConfigBloc &serverConfigBloc_;
};

// Starts a single sign-on in the system browser and returns at once: a loopback listener of
// its own, the provider's sign-in address opened through the URL opener, and the session it
// receives signed in through the login controller (the listener is then stopped). A listener
// that cannot start opens no browser; a failed or abandoned sign-on changes nothing (the
// listener gives up after its time-out). Failures are logged, never shown.
void signInWithSSO(const zorpa_auth::ZorpaAuthBloc &authBloc,
                   const lorvo_server::ServerConfig &serverConfig);

} // namespace lorvo_app
