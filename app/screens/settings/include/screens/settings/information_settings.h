#pragma once

#include <QCoroTask>
#include <QWidget>

namespace lorvo_app {

// The pages of the sections "Weiteres" and "Updates" (the documents' pages are in
// screens/common/document_pages.h). Each opener pushes its page on the root navigator above
// `context` and completes when the page is closed by its back control.
QCoro::Task<> openInfoPage(QWidget *context);
QCoro::Task<> openLicensesPage(QWidget *context);
QCoro::Task<> openAdvancedSettingsPage(QWidget *context);

// The section "Weiteres": Info, Nutzungsbedingungen, Datenschutzerklärung, Impressum, Lizenzen,
// Erweiterte Einstellungen, Über uns; each a plain tile that opens its page.
QWidget *buildInformationSection();
// The section "Updates": "Nach Updates suchen", a foreground check of the update service in the
// engine's service registry, not waited for and not reported by the page.
QWidget *buildUpdatesSection();

// The licence page: the header strip above the libraries the program "Lorvo" is built on, each
// with its copyright and licence, and the whole text of each of those licences. Its colours
// follow the brightness of the root it is placed under.
class LicensesPage : public QWidget {
  Q_OBJECT
public:
  static constexpr const char *kApplicationName = "Lorvo";
  explicit LicensesPage(QWidget *parent = nullptr);
};

} // namespace lorvo_app
