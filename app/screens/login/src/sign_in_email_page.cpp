/*
 * Builds the e-mail sign-in form on the SignInEmailBloc found above the page. The email and
 * password fields are bound to the bloc's controllers, and the submit button follows the bloc's
 * loading flag. A forgot-password chip and the error area sit below them. Everything is placed in
 * a LoginDesktopContainer whose back action returns to the login overview. Submitting the password
 * field and tapping the button run the same guarded sign-in.
 */
#include "screens/login/sign_in_email_page.h"

#include "login_form_parts.h"

#include "screens/common/screen_parts.h"

#include "blocs/navigation/navigation_bloc.h"
#include "frames/login_desktop_container.h"
#include "lorvo_components/lorvo_icons.h"
#include "runtime/tasks.h"
#include "zorpa_auth_ui/forgot_password_modal.h"
#include "zorpa_auth_ui/sign_in_email_bloc.h"
#include "zorpa_components/slivers.h"
#include "zorpa_components/tappable_chip.h"

#include <QVBoxLayout>

namespace lorvo_app {

using lorvo_components::lorvo_icons::Glyph;
using lorvo_components::lorvo_icons::icon;
using zorpa_components::KeyboardType;

SignInEmailPage::SignInEmailPage(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("signInEmailPage"));
  auto &bloc = zorpa_auth_ui::SignInEmailBloc::of(this);
  auto &navigation = LoginNavigationBloc::of(this);

  // Shared by the button and the password field's submit. While a sign-in is loading, further
  // triggers are ignored, so pressing Enter and then clicking starts only one. The bloc is
  // captured by reference and must outlive the page.
  auto signIn = [&bloc] {
    if (!bloc.isLoading.value()) {
      runtime::fireAndForget(bloc.signIn(), "the e-mail sign-in");
    }
  };
  // The trailing true is autofocus, so the email field takes the first focus. The password
  // description leaves autofocus at false.
  auto *email =
      login_form::textField(bloc.emailController, {QStringLiteral("signInEmailField"),
                                                   QStringLiteral("Email"),
                                                   QStringLiteral("Gib deine E-Mail-Adresse ein"),
                                                   icon(Glyph::email),
                                                   KeyboardType::emailAddress,
                                                   {QStringLiteral("email")},
                                                   true});
  auto *password = login_form::passwordField(bloc.passwordController, bloc.isPasswordHidden,
                                             {QStringLiteral("signInPasswordField"),
                                              QStringLiteral("Passwort"),
                                              QStringLiteral("Gib dein Passwort ein"),
                                              icon(Glyph::key),
                                              KeyboardType::visiblePassword,
                                              {QStringLiteral("password")}},
                                             QStringLiteral("Passwort ausblenden"), signIn);
  auto *button = login_form::actionButton(QStringLiteral("Anmelden"),
                                          QStringLiteral("signInButton"), bloc.isLoading, signIn);

  // The chip guards the page pointer and opens the modal on the page only while the page exists.
  QPointer<QWidget> self(this);
  auto *forgot = new zorpa_components::TappableChip(
      icon(Glyph::lockReset), QStringLiteral("Password vergessen?"), [&bloc, self] {
        if (!self) {
          return;
        }
        runtime::fireAndForget(
            zorpa_auth_ui::ForgotPasswordModal(bloc.emailController.text(), bloc.loginController)
                .open(self),
            "the password reset");
      });
  forgot->setObjectName(QStringLiteral("forgotPasswordChip"));

  // The fields, button, chip and error area are spaced 16 px apart, with 16 px above and below the
  // column.
  auto *form = screen_parts::column({email, password, button, screen_parts::centred(forgot),
                                     login_form::errorArea(bloc.loginError)},
                                    16, QMargins(0, 16, 0, 16));
  auto *body =
      new zorpa_components::SliverScrollView({new zorpa_components::LimitedSliverPadded(form)});

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new LoginDesktopContainer(
      LoginDesktopContainerOptions{
          .title = QStringLiteral("Anmelden"),
          .backAction = [&navigation] { navigation.changeState(LoginState::overview); },
          .body = body},
      this));
}

} // namespace lorvo_app
