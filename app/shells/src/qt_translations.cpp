/*
 * Keeps at most one of Qt's own translators installed, for the language the interface speaks.
 * Asking again for the installed language does nothing. Any other language removes the old
 * translator first, so English or a failed load leaves Qt's texts English.
 */
#include "shells/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QTranslator>

#include <memory>

namespace lorvo_app {

Q_LOGGING_CATEGORY(lcQtTranslations, "lorvo.shells.translations")

bool useQtTranslations(const QString &languageCode) {
  static std::unique_ptr<QTranslator> installed;
  static QString installedLanguage;
  if (installed && installedLanguage == languageCode) {
    return true;
  }
  if (installed) {
    QCoreApplication::removeTranslator(installed.get());
    installed.reset();
    installedLanguage.clear();
  }
  if (languageCode == QLatin1String("en")) {
    return true; // Qt's own texts are English.
  }
  auto translator = std::make_unique<QTranslator>();
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // For example, "de" loads "qt_de" from Qt's translations folder; returning false means Qt's
  // texts stay English.
  if (!translator->load(QStringLiteral("qt_") + languageCode, folder)) {
    qCWarning(lcQtTranslations).noquote()
        << "Qt's own texts stay English: no translations for" << languageCode << "in" << folder;
    return false;
  }
  QCoreApplication::installTranslator(translator.get());
  installed = std::move(translator);
  installedLanguage = languageCode;
  return true;
}

} // namespace lorvo_app
