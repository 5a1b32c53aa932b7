#pragma once

#include <QWidget>

namespace lorvo_app {

// The e-mail sign-up form over the SignUpEmailBloc above it: name, e-mail and password, the
// consent text with its links to the terms and the privacy policy, "Registrieren" and the last
// error.
class SignUpEmailPage : public QWidget {
  Q_OBJECT
public:
  explicit SignUpEmailPage(QWidget *parent);
};

} // namespace lorvo_app
