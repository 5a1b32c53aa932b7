#pragma once

#include "zorpa_components/kit_locale.h"

#include <QString>

#include <memory>
#include <stdexcept>

class QWidget;

namespace zorpa_components {

// The texts that the kit's own views show, in German or English.
class ComponentsLocalizations {
public:
  virtual ~ComponentsLocalizations() = default;

  virtual QString close() const = 0;
  virtual QString confirmAction() const = 0;
  virtual QString deleteText() const = 0; // entry "delete"
  virtual QString ok() const = 0;
  virtual QString cancel() const = 0;
  virtual QString select() const = 0;
  virtual QString refresh() const = 0;
  virtual QString reset() const = 0;
  virtual QString done() const = 0;

  // The language these texts are in ("de" or "en").
  virtual QString localeName() const = 0;

  // The localizations registered for the view `context` (by the nearest kit root above it), or
  // nullptr when there is none.
  static const ComponentsLocalizations *of(const QWidget *context);

  class Delegate;
  // The delegate that a kit root lists first.
  static const Delegate &delegate();
};

class ComponentsLocalizationsDe final : public ComponentsLocalizations {
public:
  QString close() const override { return QStringLiteral("Schließen"); }
  QString confirmAction() const override { return QStringLiteral("Aktion bestätigen"); }
  QString deleteText() const override { return QStringLiteral("Löschen"); }
  QString ok() const override { return QStringLiteral("OK"); }
  QString cancel() const override { return QStringLiteral("Abbrechen"); }
  QString select() const override { return QStringLiteral("Auswählen"); }
  QString refresh() const override { return QStringLiteral("Aktualisieren"); }
  QString reset() const override { return QStringLiteral("Zurücksetzen"); }
  QString done() const override { return QStringLiteral("Fertig"); }
  QString localeName() const override { return QStringLiteral("de"); }
};

class ComponentsLocalizationsEn final : public ComponentsLocalizations {
public:
  QString close() const override { return QStringLiteral("Close"); }
  QString confirmAction() const override { return QStringLiteral("Confirm action"); }
  QString deleteText() const override { return QStringLiteral("Delete"); }
  QString ok() const override { return QStringLiteral("Ok"); }
  QString cancel() const override { return QStringLiteral("Cancel"); }
  QString select() const override { return QStringLiteral("Select"); }
  QString refresh() const override { return QStringLiteral("Refresh"); }
  QString reset() const override { return QStringLiteral("Reset"); }
  QString done() const override { return QStringLiteral("Done"); }
  QString localeName() const override { return QStringLiteral("en"); }
};

// Raised by a lookup for a language the kit has no texts for.
class UnsupportedLocaleError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The texts for `locale`: German for "de", English for "en" (after replacing a deprecated code);
// script and country play no part. Any other language throws UnsupportedLocaleError. The
// returned object is shared and lives for the whole run.
const ComponentsLocalizations &lookupComponentsLocalizations(const KitLocale &locale);

// Loads the kit texts for a kit root.
class ComponentsLocalizations::Delegate {
public:
  // Whether the locale's (canonical) language is "de" or "en".
  bool isSupported(const KitLocale &locale) const;
  // The texts of `lookupComponentsLocalizations`, available at once.
  const ComponentsLocalizations &load(const KitLocale &locale) const;
  // A new delegate never asks for a reload.
  bool shouldReload(const Delegate &) const { return false; }
};

} // namespace zorpa_components
