/*
 * Builds the widgets the login forms share: plain and password text fields described by a
 * FieldDescription, an action button that shows a spinner while loading, and an area showing the
 * last login error. The password toggle, button and error area are built by DataSubjectBuilder
 * from the current value of the subject passed in, so their look follows those subjects. Several
 * lambdas hold the subjects by reference, so the caller must keep the subjects and controllers
 * alive while the widgets exist.
 */
#include "login_form_parts.h"

#include "screens/common/screen_parts.h"

#include "lorvo_components/lorvo_icons.h"
#include "zorpa_components/alert.h"
#include "zorpa_components/button.h"
#include "zorpa_components/icons.h"
#include "zorpa_components/sections.h"
#include "zorpa_components/tappable.h"
#include "zorpa_modals/progress_indicator.h"
#include "zorpa_utils/data_subject_builder.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace lorvo_app::login_form {

using lorvo_components::lorvo_icons::Glyph;
using lorvo_components::lorvo_icons::icon;

namespace {

// Makes a new header and prefix icon on every call, so no two fields share these widgets.
zorpa_components::StyledTextfieldOptions optionsFor(const FieldDescription &described) {
  zorpa_components::StyledTextfieldOptions options;
  options.label = new zorpa_components::SectionHeader(described.header);
  options.hint = described.hint;
  options.prefix = new zorpa_components::Icon(described.icon, 18);
  options.keyboardType = described.keyboard;
  // Kept for the system's credential autofill, which Linux does not offer.
  options.autofillHints = described.autofillHints;
  options.autofocus = described.autofocus;
  return options;
}

} // namespace

QWidget *textField(zorpa_components::TextEditingController &controller, const FieldDescription &described) {
  auto *field = new zorpa_components::StyledTextfield(&controller, optionsFor(described));
  field->setObjectName(described.name);
  return field;
}

QWidget *passwordField(zorpa_components::TextEditingController &controller,
                       zorpa_utils::DataSubject<bool> &hidden, const FieldDescription &described,
                       const QString &hideTooltip, std::function<void()> onSubmitted) {
  auto options = optionsFor(described);
  // The field starts obscured, and the listener on hidden below then sets the echo mode.
  options.obscureText = true;
  if (onSubmitted) {
    // The wrapper discards the submitted text because the caller's callback takes none; with no
    // callback the option stays unset.
    options.onSubmitted = [onSubmitted](const QString &) { onSubmitted(); };
  }
  options.suffix = new zorpa_utils::DataSubjectBuilder<bool>(
      hidden, [&hidden, hideTooltip](QWidget *, const bool &isHidden) -> QWidget * {
        zorpa_components::TappableOptions toggle;
        toggle.tooltipText = isHidden ? QStringLiteral("Passwort anzeigen") : hideTooltip;
        toggle.padding = QMargins(2, 2, 2, 2);
        toggle.cornerRadius = zorpa_components::CornerRadii::all(6);
        // A tap publishes the inverse of the value this toggle was built with; the builder then
        // makes a new toggle, and the listener below switches the echo mode.
        toggle.onTap = [&hidden, isHidden] { hidden.add(!isHidden); };
        auto *eye = new zorpa_components::SimpleTappable(
            toggle, new zorpa_components::Icon(icon(isHidden ? Glyph::eye : Glyph::eyeOff), 18));
        eye->setObjectName(QStringLiteral("passwordVisibilityToggle"));
        // NoFocus keeps the toggle out of the focus chain, so clicking it does not take the focus
        // from the line edit.
        eye->setFocusPolicy(Qt::NoFocus);
        return eye;
      });
  auto *field = new zorpa_components::StyledTextfield(&controller, options);
  field->setObjectName(described.name);
  // Tied to field, so the echo mode follows every value that hidden publishes.
  hidden.listen(field, [field](bool isHidden) {
    field->lineEdit()->setEchoMode(isHidden ? QLineEdit::Password : QLineEdit::Normal);
  });
  return field;
}

QWidget *actionButton(const QString &label, const QString &name,
                      zorpa_utils::DataSubject<bool> &loading, std::function<void()> onTap) {
  return new zorpa_utils::DataSubjectBuilder<bool>(
      loading, [label, name, onTap](QWidget *, const bool &isLoading) -> QWidget * {
        // While loading the button gets no icon and no tap handler, so a second tap starts
        // nothing.
        auto *button = new zorpa_components::Button(
            label, isLoading ? std::nullopt : std::optional<char32_t>(icon(Glyph::arrowRight)),
            isLoading ? std::function<void()>() : onTap, zorpa_components::ButtonType::primary);
        button->setObjectName(name);
        if (isLoading) {
          // The 24-pixel spinner takes the icon's place: inset by the button's padding and centred
          // vertically at (kHeight - 24) / 2.
          auto *spinner = new zorpa_modals::ProgressIndicator(24, button);
          spinner->setObjectName(QStringLiteral("actionProgress"));
          spinner->move(zorpa_components::Button::kHorizontalPadding,
                        (zorpa_components::Button::kHeight - 24) / 2);
        }
        return button;
      });
}

QWidget *errorArea(zorpa_utils::DataSubject<std::optional<zorpa_auth::LoginError>> &error) {
  auto *area = new zorpa_utils::DataSubjectBuilder<std::optional<zorpa_auth::LoginError>>(
      error, [](QWidget *, const std::optional<zorpa_auth::LoginError> &shown) -> QWidget * {
        if (!shown) {
          // With no error the builder returns no widget, so the area stays empty.
          return nullptr;
        }
        auto *alert = new zorpa_components::Alert(
            QStringLiteral("Ein Fehler ist aufgetreten"),
            QString::fromStdString(zorpa_auth::loginErrorToString(*shown)),
            zorpa_components::AlertStyle::destructive);
        alert->setObjectName(QStringLiteral("loginErrorAlert"));
        return alert;
      });
  // The area keeps its name whether or not an alert is showing, so it can be found in either
  // state.
  area->setObjectName(QStringLiteral("loginErrorArea"));
  return area;
}

} // namespace lorvo_app::login_form
