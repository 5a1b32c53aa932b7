/*
 * Builds the registration form on the SignUpEmailBloc found above the page. It holds name, email
 * and password fields, a consent paragraph linking the terms of use and the privacy policy, the
 * register button and the error area. Everything is placed in a LoginDesktopContainer whose back
 * action returns to the login overview. The consent paragraph is the only part that follows the
 * theme: legalRegisterText puts a paragraph coloured for the current brightness into a holder.
 * Whenever followBrightness reports a new brightness, it replaces that paragraph with a freshly
 * coloured one.
 */
#include "screens/login/sign_up_email_page.h"

#include "login_form_parts.h"

#include "screens/common/document_pages.h"
#include "screens/common/screen_parts.h"

#include "blocs/navigation/navigation_bloc.h"
#include "frames/login_desktop_container.h"
#include "lorvo_components/lorvo_colors.h"
#include "lorvo_components/lorvo_icons.h"
#include "runtime/tasks.h"
#include "zorpa_auth_ui/sign_up_email_bloc.h"
#include "zorpa_components/brightness_follower.h"
#include "zorpa_components/colors.h"
#include "zorpa_components/kit_context.h"
#include "zorpa_components/slivers.h"
#include "zorpa_components/tappable_text_span.h"

#include <QPointer>
#include <QVBoxLayout>

namespace lorvo_app {

using lorvo_components::lorvo_icons::Glyph;
using lorvo_components::lorvo_icons::icon;
using zorpa_components::KeyboardType;
using zorpa_components::TextStyle;

namespace {

// "Mit der Registrierung stimmst du unseren Nutzungsbedingungen und unserer
// Datenschutzerklärung zu." with the two documents as links, in the grey and blue of the shown
// brightness.
QWidget *legalRegisterParagraph(QWidget *page, zorpa_components::Brightness brightness) {
  // Both links guard the page pointer, so a tap after the page is destroyed opens nothing.
  QPointer<QWidget> self(page);
  const TextStyle grey{.pixelSize = 12,
                       .color = lorvo_components::text_colors::secondary(brightness)};
  const TextStyle link{.pixelSize = 12, .color = lorvo_components::text_colors::accent(brightness)};
  // Makes a link's tap handler from a page-opening coroutine function and a task label. The label
  // is a string literal, so the stored pointer stays valid for as long as the handler exists.
  auto open = [self](QCoro::Task<> (*opener)(QWidget *), const char *what) {
    return [self, opener, what] {
      if (self) {
        runtime::fireAndForget(opener(self), what);
      }
    };
  };
  auto *text = new zorpa_components::TextParagraph({
      zorpa_components::PlainTextSpan{QStringLiteral("Mit der Registrierung stimmst du unseren "),
                                      grey},
      zorpa_components::TappableTextSpan{QStringLiteral("Nutzungsbedingungen"), link,
                                         open(&openToSPage, "the terms of use")},
      zorpa_components::PlainTextSpan{QStringLiteral(" und unserer "), grey},
      zorpa_components::TappableTextSpan{QStringLiteral("Datenschutzerklärung"), link,
                                         open(&openPrivacyPolicyPage, "the privacy policy")},
      zorpa_components::PlainTextSpan{QStringLiteral(" zu."), grey},
  });
  text->setAlignment(Qt::AlignCenter);
  text->setObjectName(QStringLiteral("legalRegisterText"));
  return text;
}

// The consent paragraph, made again when the brightness changes.
QWidget *legalRegisterText(QWidget *page) {
  // The holder is created without a parent; it is reparented when the form column takes it in.
  auto *holder = new QWidget;
  auto *layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  const auto brightness = zorpa_components::ComponentsContextExtension::brightness(page);
  // A guarded pointer, so the brightness callback can tell whether the shown paragraph still
  // exists.
  QPointer<QWidget> shown = legalRegisterParagraph(page, brightness);
  layout->addWidget(shown);
  QPointer<QWidget> self(page);
  zorpa_components::followBrightness(
      holder, brightness, [self, layout, shown](zorpa_components::Brightness now) mutable {
        if (!self) {
          return;
        }
        QWidget *fresh = legalRegisterParagraph(self, now);
        if (shown) {
          // replaceWidget returns the layout item that held the old paragraph, and the caller owns
          // that item. The old widget is not deleted by the layout, so both are deleted here.
          delete layout->replaceWidget(shown, fresh);
          delete shown;
        } else {
          // If the old paragraph is already gone, the new one is appended rather than swapped in.
          layout->addWidget(fresh);
        }
        shown = fresh;
      });
  return holder;
}

} // namespace

SignUpEmailPage::SignUpEmailPage(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("signUpEmailPage"));
  auto &bloc = zorpa_auth_ui::SignUpEmailBloc::of(this);
  auto &navigation = LoginNavigationBloc::of(this);

  // Only the name field autofocuses; the email and password descriptions keep the default of
  // false.
  auto *name = login_form::textField(bloc.nameController, {QStringLiteral("signUpNameField"),
                                                           QStringLiteral("Dein Name"),
                                                           QStringLiteral("Gib deinen Namen ein"),
                                                           icon(Glyph::personOutline),
                                                           KeyboardType::text,
                                                           {QStringLiteral("name")},
                                                           true});
  auto *email =
      login_form::textField(bloc.emailController, {QStringLiteral("signUpEmailField"),
                                                   QStringLiteral("Email"),
                                                   QStringLiteral("Gib deine E-Mail-Adresse ein"),
                                                   icon(Glyph::email),
                                                   KeyboardType::emailAddress,
                                                   {QStringLiteral("email")}});
  // The password field offers two autofill hints, newPassword and password. It is given no submit
  // action, so only the button starts a sign-up.
  auto *password =
      login_form::passwordField(bloc.passwordController, bloc.isPasswordHidden,
                                {QStringLiteral("signUpPasswordField"),
                                 QStringLiteral("Passwort"),
                                 QStringLiteral("Gib dein Passwort ein"),
                                 icon(Glyph::key),
                                 KeyboardType::visiblePassword,
                                 {QStringLiteral("newPassword"), QStringLiteral("password")}},
                                QStringLiteral("Passwort verbergen"), nullptr);
  auto *button = login_form::actionButton(
      QStringLiteral("Registrieren"), QStringLiteral("signUpButton"), bloc.isLoading, [&bloc] {
        // Ignores taps while a sign-up is already loading, so a second tap does not start a second
        // request.
        if (!bloc.isLoading.value()) {
          runtime::fireAndForget(bloc.signUp(), "the e-mail sign-up");
        }
      });

  // The consent paragraph sits between the password field and the register button. Items are
  // spaced 16 px apart, with 16 px above and below the column.
  auto *form = screen_parts::column({name, email, password, legalRegisterText(this), button,
                                     login_form::errorArea(bloc.loginError)},
                                    16, QMargins(0, 16, 0, 16));
  auto *body =
      new zorpa_components::SliverScrollView({new zorpa_components::LimitedSliverPadded(form)});

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new LoginDesktopContainer(
      LoginDesktopContainerOptions{
          .title = QStringLiteral("Neues Konto erstellen"),
          .backAction = [&navigation] { navigation.changeState(LoginState::overview); },
          .body = body},
      this));
}

} // namespace lorvo_app
