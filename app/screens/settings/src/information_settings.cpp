/*
 * Builds the "Weiteres" and "Updates" settings sections. Each entry is a plain tile that starts a
 * page-opening coroutine on tap, and most pages are a header strip over a page frame pushed with
 * Routing::openPage. The licences page combines a Markdown list of bundled libraries with the full
 * text of each shipped licence. The advanced settings page is pushed first and filled afterwards,
 * and the update check looks up the updater service only when tapped.
 */
#include "screens/settings/information_settings.h"

#include "screens/common/document_pages.h"
#include "screens/common/screen_parts.h"
#include "screens/common/settings_section.h"
#include "screens/common/welcome_lorvo_text.h"
#include "screens/settings/app_tiles.h"
#include "screens/settings/licences.h"

#include "engine/service_registry.h"
#include "frames/desktop_container.h"
#include "frames/desktop_header.h"
#include "platform/updater/updater_platform.h"
#include "runtime/tasks.h"
#include "zorpa_components/markdown_text.h"
#include "zorpa_components/page_container.h"
#include "zorpa_components/slivers.h"
#include "zorpa_components/tiles.h"
#include "zorpa_utils/errors.h"
#include "zorpa_utils/routing.h"

#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QVBoxLayout>

#include <QLabel>

#include <algorithm>
#include <functional>

namespace lorvo_app {

// Logging category used to record failed update checks.
Q_LOGGING_CATEGORY(lcInformation, "lorvo.screens.settings")

namespace {

// Suspends until the pushed page is closed; the page's bool result is dropped.
QCoro::Task<> push(QWidget *page, QWidget *context) {
  co_await zorpa_utils::Routing::openPage<bool>(page, context);
}

// The header strip (logo and name, no home action, no settings button) above a page frame
// titled `title` whose back control closes the page. The header takes the brightness of the root
// the page is placed under.
QWidget *headedPage(const QString &name, const QString &title, QWidget *body) {
  auto *page = new QWidget;
  page->setObjectName(name);
  auto *layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  // Zero spacing puts the header strip directly on top of the page frame.
  layout->setSpacing(0);
  auto *strip = new DesktopHeaderStrip;
  strip->setHeader(new DesktopHeader(DesktopHeaderOptions{}));
  layout->addWidget(strip);
  // Stretch factor 1 gives the page frame all the height left under the header strip.
  layout->addWidget(
      new zorpa_components::PageContainer(zorpa_components::PageContainerOptions{
          .title = title, .body = body, .backAction = zorpa_components::PageHeaderBackAction{}}),
      1);
  return page;
}

// The tap runs open detached, with the tile's object name as the task label; the QPointer skips
// taps that arrive after the tile is gone.
QWidget *plainTile(const QString &title, const QString &name,
                   std::function<QCoro::Task<>(QWidget *)> open) {
  zorpa_components::TileOptions tile;
  tile.title = zorpa_components::tileText(title);
  auto *row = new zorpa_components::Tile(tile);
  row->setObjectName(name);
  QPointer<QWidget> self(row);
  row->setOnTap([self, open, name] {
    if (self) {
      runtime::fireAndForget(open(self), name.toStdString());
    }
  });
  return row;
}

// The list of the program's libraries with their copyright and licence; the texts follow it.
QString licenceOverview() {
  QString text = QStringLiteral("# Lorvo\n\nLorvo und seine Bibliotheken. Die Texte der Lizenzen "
                                "stehen unter der Liste.\n\n");
  // Each library's licence title is looked up by id among the shipped licences; an id with no
  // match is printed as the raw id.
  for (const LicensedLibrary &library : licensedLibraries()) {
    const auto licence =
        std::find_if(shippedLicences().begin(), shippedLicences().end(),
                     [&](const Licence &l) { return qstrcmp(l.id, library.licenceId) == 0; });
    QString name = QString::fromUtf8(library.name);
    // Only Qt's entry gets a version appended, and it is the runtime version from qVersion().
    if (name == QLatin1String("Qt")) {
      name += QLatin1Char(' ') + QString::fromLatin1(qVersion());
    }
    text += QStringLiteral("## %1\n\n© %2\n\nLizenz: %3\n\n")
                .arg(name, QString::fromUtf8(library.copyright),
                     QString::fromUtf8(licence != shippedLicences().end() ? licence->title
                                                                          : library.licenceId));
  }
  return text;
}

// One licence: its title and its whole text, wrapping at the page's width.
QWidget *licenceSection(const Licence &licence) {
  zorpa_components::TextStyle heading;
  heading.pixelSize = 16;
  heading.weight = QFont::Bold;
  QLabel *title = screen_parts::label(QString::fromUtf8(licence.title), heading);
  QLabel *body = screen_parts::label(reflowedLicenceText(licence.text()));
  // Plain text format keeps characters such as < in a licence from being read as markup.
  body->setTextFormat(Qt::PlainText);
  body->setTextInteractionFlags(Qt::TextSelectableByMouse);
  body->setObjectName(QStringLiteral("licenceText_") + QString::fromLatin1(licence.id));
  return screen_parts::column({title, body}, 8);
}

} // namespace

LicensesPage::LicensesPage(QWidget *parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("licensesPage"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto *overview = new zorpa_components::MarkdownText(licenceOverview());
  overview->setObjectName(QStringLiteral("licensesText"));
  // The overview comes first, then one section per shipped licence in table order, spaced 24 px
  // apart.
  std::vector<QWidget *> parts{overview};
  for (const Licence &licence : shippedLicences()) {
    parts.push_back(licenceSection(licence));
  }
  auto *body = new zorpa_components::SliverScrollView(
      {new zorpa_components::SliverGap(16),
       new zorpa_components::LimitedSliverPadded(screen_parts::column(parts, 24)),
       new zorpa_components::SliverGap(16)});
  layout->addWidget(headedPage(
      QStringLiteral("licensesFrame"),
      QStringLiteral("Lizenzen – ") + QString::fromLatin1(kApplicationName), body));
}

QCoro::Task<> openInfoPage(QWidget *context) {
  auto *body = new zorpa_components::SliverScrollView(
      {new zorpa_components::SliverGap(16),
       new zorpa_components::LimitedSliverPadded(new WelcomeLorvoText),
       new zorpa_components::SliverGap(16)});
  co_await push(headedPage(QStringLiteral("infoPage"), QStringLiteral("Info"), body), context);
}

QCoro::Task<> openLicensesPage(QWidget *context) {
  co_await push(new LicensesPage, context);
}

QCoro::Task<> openAdvancedSettingsPage(QWidget *context) {
  // The switch is built inside the pushed page, which sits below the settings component.
  auto *body = new QWidget;
  auto *page = new DesktopContainer(
      DesktopContainerOptions{.title = QStringLiteral("Erweiterte Einstellungen"),
                              .backAction = zorpa_components::PageHeaderBackAction{},
                              .body = body});
  page->setObjectName(QStringLiteral("advancedSettingsPage"));
  // The body is filled only after openPage has been called; the QPointer check skips this if the
  // body has already been destroyed.
  QPointer<QWidget> bodyRef(body);
  auto opened = zorpa_utils::Routing::openPage<bool>(page, context);
  if (bodyRef) {
    auto *layout = new QVBoxLayout(bodyRef);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new zorpa_components::SliverScrollView(
        {new zorpa_components::SliverGap(16),
         new zorpa_components::LimitedSliverPadded(
             new TranscriptPostProcessingToggleTile(bodyRef))});
    layout->addWidget(scroll);
  }
  // Suspends until the advanced page is closed.
  co_await std::move(opened);
}

QWidget *buildInformationSection() {
  return new SettingsSection(
      QStringLiteral("Weiteres"),
      {plainTile(QStringLiteral("Info"), QStringLiteral("infoTile"), openInfoPage),
       plainTile(QStringLiteral("Nutzungsbedingungen"), QStringLiteral("tosTile"), openToSPage),
       plainTile(QStringLiteral("Datenschutzerklärung"), QStringLiteral("privacyPolicyTile"),
                 openPrivacyPolicyPage),
       plainTile(QStringLiteral("Impressum"), QStringLiteral("imprintTile"), openImprintPage),
       plainTile(QStringLiteral("Lizenzen"), QStringLiteral("licensesTile"), openLicensesPage),
       plainTile(QStringLiteral("Erweiterte Einstellungen"), QStringLiteral("advancedTile"),
                 openAdvancedSettingsPage),
       plainTile(QStringLiteral("Über uns"), QStringLiteral("aboutTile"), openAboutPage)});
}

QWidget *buildUpdatesSection() {
  // The updater is looked up on each tap; with none registered, the task ends with a StateError.
  auto check = [](QWidget *) -> QCoro::Task<> {
    auto updater = engine::ServiceRegistry::global().find<platform::UpdaterPlatform>();
    if (!updater) {
      throw zorpa_utils::StateError("no update service is installed");
    }
    try {
      co_await updater->checkForUpdates();
    } catch (const platform::UpdateCheckError &error) {
      // The service has shown the failure in its own window.
      qCInfo(lcInformation) << "Update check failed:" << error.what();
    }
  };
  return new SettingsSection(QStringLiteral("Updates"),
                             {plainTile(QStringLiteral("Nach Updates suchen"),
                                        QStringLiteral("checkForUpdatesTile"), check)});
}

} // namespace lorvo_app
