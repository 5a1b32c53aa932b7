/*
 * Builds the password-reset modal around one Shared block that every copy of ForgotPasswordModal
 * points to: the login controller, the e-mail text holder and a state subject. open() gives
 * InfoModal a builder whose DataSubjectBuilder rebuilds the body on each published state, choosing
 * the entry form, the progress indicator or the done button. The "Senden" button and sendRequest()
 * both run sendResetRequest, which publishes loading before the request and result after it, so
 * the view follows the request with no further wiring. The shown body keeps Shared alive, and the
 * button callbacks hold only weak or guarded references.
 */
#include "zorpa_auth_ui/forgot_password_modal.h"

#include "zorpa_modals/info_modal.h"
#include "zorpa_modals/modal_route.h"
#include "zorpa_modals/progress_indicator.h"
#include "zorpa_modals/view_builder.h"

#include "zorpa_components/button.h"
#include "zorpa_components/layout.h"

#include "runtime/tasks.h"
#include "zorpa_auth/auth_logging.h"
#include "zorpa_utils/data_subject_builder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zorpa_auth_ui {

using zorpa_components::Button;
using zorpa_components::ButtonType;

// The holders live here rather than in ForgotPasswordModal, so copies of the modal, the builders
// and running requests all act on the same text and state.
struct ForgotPasswordModal::Shared {
  Shared(QString email, zorpa_auth::ZorpaAuthLoginController controller)
      : loginController(std::move(controller)), emailController(std::move(email)) {}

  zorpa_auth::ZorpaAuthLoginController loginController;
  zorpa_components::TextEditingController emailController;
  // Starts on the entry form; each add swaps the body shown by the builder in open().
  zorpa_utils::DataSubject<ForgotPasswordModalState> state{ForgotPasswordModalState::enterEmail};
};

namespace {

using Shared = ForgotPasswordModal::Shared;

// The shared_ptr is taken by value, so the coroutine keeps Shared alive until the request ends,
// even if the modal and its view are gone by then.
QCoro::Task<> sendResetRequest(std::shared_ptr<Shared> shared) {
  shared->state.add(ForgotPasswordModalState::loading);
  // The text is read once, at the call, unchanged and possibly empty.
  auto request =
      shared->loginController.requestPasswordReset(shared->emailController.text().toStdString());
  try {
    // Any failure is caught here, so the result state below is reached after every request.
    co_await std::move(request);
  } catch (...) {
    // The address is not printed; the modal shows its result all the same.
    qCInfo(zorpa_auth::lcAuth).noquote() << QString::fromStdString(
        "Password reset request failed: " + runtime::describeError(std::current_exception()));
  }
  // Published after a reply and after a failure alike; the view does not tell them apart.
  shared->state.add(ForgotPasswordModalState::result);
}

QWidget *enterEmailBody(const std::shared_ptr<Shared> &shared) {
  auto *column = new QWidget;
  auto *layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  zorpa_components::StyledTextfieldOptions options;
  options.label = new QLabel(QStringLiteral("Email-Adresse"));
  options.maxLines = 1;
  options.keyboardType = zorpa_components::KeyboardType::emailAddress;
  options.autofillHints = {QStringLiteral("email")};
  // The field edits the shared holder, so the text typed here is what sendResetRequest later
  // reads.
  auto *field = new zorpa_components::StyledTextfield(&shared->emailController, options);
  field->setObjectName(QStringLiteral("forgotPasswordEmailField"));
  layout->addWidget(field);
  layout->addWidget(new zorpa_components::Gap(16), 0, Qt::AlignLeft);
  // The button keeps only a weak reference; if Shared is gone when it is tapped, the tap does
  // nothing.
  std::weak_ptr<Shared> weak = shared;
  auto *send = new Button(
      QStringLiteral("Senden"), std::nullopt,
      [weak] {
        if (auto modal = weak.lock()) {
          // A tap handler cannot await, so the task runs detached; its own catch makes sure it
          // still ends on the result state.
          runtime::fireAndForget(sendResetRequest(modal), "a password reset request");
        }
      },
      ButtonType::primary);
  send->setObjectName(QStringLiteral("forgotPasswordSendButton"));
  layout->addWidget(send, 0, Qt::AlignLeft);
  return column;
}

QWidget *loadingBody() {
  auto *box = new QWidget;
  auto *layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  auto *indicator = new zorpa_modals::ProgressIndicator;
  indicator->setObjectName(QStringLiteral("forgotPasswordProgress"));
  layout->addWidget(indicator, 0, Qt::AlignCenter);
  return box;
}

QWidget *resultBody() {
  auto *box = new QWidget;
  auto *layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  // The tap handler is set after construction because it needs the button's own pointer to find
  // the route to close.
  auto *done = new Button(QStringLiteral("Fertig"), std::nullopt, {}, ButtonType::primary);
  // QPointer becomes null once the button is destroyed, so a late tap pops nothing.
  QPointer<Button> doneRef(done);
  done->setOnTap([doneRef] {
    if (doneRef) {
      zorpa_modals::ModalRouteView::popRoute(doneRef);
    }
  });
  done->setObjectName(QStringLiteral("forgotPasswordDoneButton"));
  layout->addWidget(done, 0, Qt::AlignLeft);
  return box;
}

} // namespace

// The only place a Shared is made; copying the modal copies the pointer, not the data.
ForgotPasswordModal::ForgotPasswordModal(QString email,
                                         zorpa_auth::ZorpaAuthLoginController loginController)
    : shared_(std::make_shared<Shared>(std::move(email), std::move(loginController))) {}

const zorpa_auth::ZorpaAuthLoginController &ForgotPasswordModal::loginController() const {
  return shared_->loginController;
}

// A const method can still hand out a mutable holder, since the data lives behind the pointer.
zorpa_components::TextEditingController &ForgotPasswordModal::emailController() const {
  return shared_->emailController;
}

zorpa_utils::DataSubject<ForgotPasswordModalState> &ForgotPasswordModal::state() const {
  return shared_->state;
}

QCoro::Task<> ForgotPasswordModal::open(QWidget *context) const {
  // A local copy, so the coroutine frame and the builder lambdas hold Shared independently of this
  // object, which may be a temporary as in the usage example.
  const std::shared_ptr<Shared> shared = shared_;
  zorpa_modals::InfoModal modal{
      QStringLiteral("Forgot Password"),
      [shared](QWidget *) -> QWidget * {
        // The builder calls the lambda with each state value and shows the widget it returns.
        auto *body = new zorpa_utils::DataSubjectBuilder<ForgotPasswordModalState>(
            shared->state, [shared](QWidget *, const ForgotPasswordModalState &state) {
              switch (state) {
              case ForgotPasswordModalState::enterEmail:
                return enterEmailBody(shared);
              case ForgotPasswordModalState::loading:
                return loadingBody();
              case ForgotPasswordModalState::result:
                return resultBody();
              }
              // Reached only for a value outside the three enumerators.
              return static_cast<QWidget *>(nullptr);
            });
        body->setObjectName(QStringLiteral("forgotPasswordBody"));
        // The field shows the modal's text holder, so the modal lives as long as the view.
        zorpa_modals::keepAliveWith(body, shared);
        return body;
      },
      zorpa_modals::ModalType::mobileBottomSheetAndDesktopDialog};
  // The bool result is not used; the await just lasts until the modal is closed.
  auto shown = modal.open<bool>(context);
  co_await std::move(shown);
}

QCoro::Task<> ForgotPasswordModal::sendRequest() const {
  // Returns the same task the button starts, so a caller can await it and see result published.
  return sendResetRequest(shared_);
}

} // namespace zorpa_auth_ui
