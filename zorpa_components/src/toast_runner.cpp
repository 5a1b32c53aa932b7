/*
 * Supplies two fixed German title strings, one for success and one for failure, each built once in
 * a function-local static and returned by reference.
 */
#include "zorpa_components/toast_runner.h"

namespace zorpa_components {

const QString &ToastRunner::successTitle() {
  static const QString title = QStringLiteral("Einstellungen erfolgreich aktualisiert");
  return title;
}

const QString &ToastRunner::failureTitle() {
  static const QString title = QStringLiteral("Fehler beim Aktualisieren der Einstellungen");
  return title;
}

} // namespace zorpa_components
