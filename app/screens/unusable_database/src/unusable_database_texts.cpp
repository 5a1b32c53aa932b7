/*
 * Gives the texts of the unusable-database page in German and English. Two final classes in an
 * anonymous namespace implement UnusableDatabaseTexts with fixed strings, and the placeholders are
 * filled with QString::arg. forLanguage returns one of two function-local instances, so each
 * returned reference stays valid for the rest of the program. of() reads the locale name from the
 * kit's localizations above a widget and passes it on to forLanguage.
 */
#include "screens/unusable_database/unusable_database_texts.h"

#include "zorpa_components/components_localizations.h"

namespace lorvo_app {

namespace {

using lorvo_db::UnusableDatabaseReason;

class UnusableDatabaseTextsDe final : public UnusableDatabaseTexts {
public:
  QString pageTitle() const override { return QStringLiteral("Verlauf nicht verfügbar"); }
  QString fileCannotBeUsed() const override {
    return QStringLiteral("Lorvo kann die Verlaufsdatei nicht verwenden");
  }
  // Each enumerator of UnusableDatabaseReason has its own sentence.
  QString reason(UnusableDatabaseReason reason) const override {
    switch (reason) {
    case UnusableDatabaseReason::newerVersion:
      return QStringLiteral("Die Datei wurde von einer neueren Lorvo-Version geschrieben, die "
                            "diese Version nicht lesen kann. Die neuere Version kann sie "
                            "weiterhin öffnen.");
    case UnusableDatabaseReason::notADatabase:
      return QStringLiteral("Die Datei ist keine Datenbank.");
    }
    // Reached only for a value outside the enumerators, which yields an empty string.
    return {};
  }
  QString wayOn(const QString &asideName) const override {
    // %1 becomes the name the file is renamed to, inside German quotation marks.
    return QStringLiteral("Weiter geht es mit einem neuen Verlauf: Lorvo benennt die Datei in "
                          "„%1“ um und legt eine neue an. Die alte Datei bleibt im selben "
                          "Ordner; gelöscht wird nichts.")
        .arg(asideName);
  }
  QString startNewHistory() const override { return QStringLiteral("Mit neuem Verlauf starten"); }
  QString signOut() const override { return QStringLiteral("Abmelden"); }
  QString setAsideFailedTitle() const override {
    return QStringLiteral("Datei konnte nicht verschoben werden");
  }
  QString setAsideFailedText(const QString &why) const override {
    // The system's reason comes first, followed by the assurance that the file is unchanged.
    return QStringLiteral("%1. Die Datei ist unverändert.").arg(why);
  }
  QString newHistoryTitle() const override { return QStringLiteral("Neuer Verlauf begonnen"); }
  QString newHistoryText(const QString &asidePath) const override {
    return QStringLiteral("Die alte Datei liegt jetzt unter %1.").arg(asidePath);
  }
};

class UnusableDatabaseTextsEn final : public UnusableDatabaseTexts {
public:
  QString pageTitle() const override { return QStringLiteral("History unavailable"); }
  QString fileCannotBeUsed() const override {
    return QStringLiteral("Lorvo cannot use the history file");
  }
  QString reason(UnusableDatabaseReason reason) const override {
    switch (reason) {
    case UnusableDatabaseReason::newerVersion:
      return QStringLiteral("The file was written by a newer version of Lorvo, which this "
                            "version cannot read. The newer version can still open it.");
    case UnusableDatabaseReason::notADatabase:
      return QStringLiteral("The file is not a database.");
    }
    return {};
  }
  QString wayOn(const QString &asideName) const override {
    return QStringLiteral("To go on, start with a new history: Lorvo renames the file to “%1” "
                          "and creates a new one. The old file stays in the same folder; "
                          "nothing is deleted.")
        .arg(asideName);
  }
  QString startNewHistory() const override { return QStringLiteral("Start with a new history"); }
  QString signOut() const override { return QStringLiteral("Sign out"); }
  QString setAsideFailedTitle() const override {
    return QStringLiteral("The file could not be moved");
  }
  QString setAsideFailedText(const QString &why) const override {
    return QStringLiteral("%1. The file was left unchanged.").arg(why);
  }
  QString newHistoryTitle() const override { return QStringLiteral("New history started"); }
  QString newHistoryText(const QString &asidePath) const override {
    return QStringLiteral("The old file is now at %1.").arg(asidePath);
  }
};

} // namespace

const UnusableDatabaseTexts &UnusableDatabaseTexts::forLanguage(const QString &languageCode) {
  // Both instances are built on the first call, and that initialization is thread-safe under
  // C++11.
  static const UnusableDatabaseTextsDe german;
  static const UnusableDatabaseTextsEn english;
  // This is an exact comparison. "en" gives English, while "en_US", "de" or an empty string give
  // German.
  if (languageCode == QLatin1String("en")) {
    return english;
  }
  return german;
}

const UnusableDatabaseTexts &UnusableDatabaseTexts::of(const QWidget *context) {
  const auto *kit = zorpa_components::ComponentsLocalizations::of(context);
  // Without a kit root, the empty name falls through to German.
  return forLanguage(kit != nullptr ? kit->localeName() : QString());
}

} // namespace lorvo_app
