#pragma once

#include <QWidget>

namespace lorvo_app {

// The e-mail sign-in form over the SignInEmailBloc above it: e-mail and password, "Anmelden"
// (also Enter in the password field), "Password vergessen?" and the last error. A successful
// sign-in replaces the whole signed-out shell; the page never navigates itself.
class SignInEmailPage : public QWidget {
  Q_OBJECT
public:
  explicit SignInEmailPage(QWidget *parent);
};

} // namespace lorvo_app
