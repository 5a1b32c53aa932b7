#pragma once

#include "zorpa_auth/zorpa_auth_login_controller.h"

#include "zorpa_components/styled_textfield.h"

#include "zorpa_utils/data_subject.h"

#include <QCoroTask>
#include <QString>

#include <memory>

class QWidget;

namespace zorpa_auth_ui {

enum class ForgotPasswordModalState { enterEmail, loading, result };

// The password-reset modal "Forgot Password": an e-mail field (filled with the address the
// caller gives) and "Senden", then a progress indicator while the request runs, then "Fertig",
// which closes it. The result follows any reply and also a request that fails, so the modal
// never stays on its progress indicator. Copies share one modal. Main thread only.
//
//   co_await ForgotPasswordModal(emailText, bloc.loginController).open(this);
class ForgotPasswordModal {
public:
  ForgotPasswordModal(QString email, zorpa_auth::ZorpaAuthLoginController loginController);

  const zorpa_auth::ZorpaAuthLoginController &loginController() const;
  zorpa_components::TextEditingController &emailController() const;
  zorpa_utils::DataSubject<ForgotPasswordModalState> &state() const;

  // Shows the modal (a dialog on wide windows, a bottom sheet on narrow ones) and completes
  // when it is closed.
  QCoro::Task<> open(QWidget *context) const;

  // What "Senden" starts: publishes loading, sends the reset request with the field's text as
  // it is (also when empty), and publishes result whatever the reply, or the failure, was.
  QCoro::Task<> sendRequest() const;

  struct Shared;

private:
  std::shared_ptr<Shared> shared_;
};

} // namespace zorpa_auth_ui
