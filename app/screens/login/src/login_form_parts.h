#pragma once

#include "zorpa_auth/login_result.h"
#include "zorpa_components/styled_textfield.h"
#include "zorpa_utils/data_subject.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace lorvo_app::login_form {

struct FieldDescription {
  QString name;
  QString header;
  QString hint;
  char32_t icon;
  zorpa_components::KeyboardType keyboard;
  QStringList autofillHints;
  bool autofocus = false;
};

// A one-line field with its section header and leading icon.
QWidget *textField(zorpa_components::TextEditingController &controller, const FieldDescription &described);

// The password field: obscured while `hidden` is true, with an eye toggle at its end whose
// tooltip is "Passwort anzeigen" or `hideTooltip`. The field is kept (and keeps its focus and
// text) when the flag changes.
QWidget *passwordField(zorpa_components::TextEditingController &controller,
                       zorpa_utils::DataSubject<bool> &hidden, const FieldDescription &described,
                       const QString &hideTooltip, std::function<void()> onSubmitted);

// The primary action button, rebuilt with the loading flag: disabled with a progress indicator
// while loading, else with a right arrow and `onTap`.
QWidget *actionButton(const QString &label, const QString &name,
                      zorpa_utils::DataSubject<bool> &loading, std::function<void()> onTap);

// Nothing while there is no error, else the destructive alert with the error's text.
QWidget *errorArea(zorpa_utils::DataSubject<std::optional<zorpa_auth::LoginError>> &error);

} // namespace lorvo_app::login_form
