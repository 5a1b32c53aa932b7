/*
 * Builds non-modal Qt dialogs that tell the user an update is available, that the installed build
 * is current, or that the check failed. Every show method starts with makeDialog, which creates a
 * self-deleting dialog under the window returned by the parent callback, gives it a vertical
 * layout and stores it in dialog_. Release notes go into a browser that loads no resources and
 * follows no links itself. Clicked note links and the download button both pass through openLink,
 * which hands only valid http or https addresses to the URL opener as a fire-and-forget task.
 */
#include "platform/updater/qt_update_notices.h"

#include "runtime/tasks.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace platform {

namespace {

// Release notes come from the network: they may show text and links, but load nothing, not
// even a local file named in an image.
class ReleaseNotesView : public QTextBrowser {
public:
  using QTextBrowser::QTextBrowser;
  // Returns an empty QVariant for every resource type, so images, stylesheets and documents named
  // in the notes are never fetched, local or remote; only text and anchors render.
  QVariant loadResource(int, const QUrl &) override { return {}; }
};

bool isWebLink(const QUrl &url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == "http" || scheme == "https");
}

// Takes the opener and URL by value, so the suspended coroutine keeps its own reference and copy
// independent of the dialog. The bool from openUrl is awaited and discarded.
QCoro::Task<> openInBrowser(std::shared_ptr<UrlOpenerPlatform> opener, QUrl url) {
  QCoro::Task<bool> opening = opener->openUrl(std::move(url));
  co_await std::move(opening);
}

} // namespace

// parent_ is a callback, so the parent window is looked up each time a dialog is made; an empty
// callback gives dialogs without a parent.
QtUpdateNotices::QtUpdateNotices(std::shared_ptr<UrlOpenerPlatform> urlOpener,
                                 std::function<QWidget *()> parent)
    : urlOpener_(std::move(urlOpener)), parent_(std::move(parent)) {}

QDialog *QtUpdateNotices::makeDialog(const QString &objectName, const QString &title) {
  auto *dialog = new QDialog(parent_ ? parent_() : nullptr);
  // With WA_DeleteOnClose the dialog deletes itself once it is accepted, rejected or closed, so
  // callers never delete it after a normal close.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setObjectName(objectName);
  dialog->setWindowTitle(title);
  dialog->setModal(false);
  // The layout installs itself on the dialog through its constructor argument; the show methods
  // reach it later via dialog->layout().
  new QVBoxLayout(dialog);
  // Only the latest dialog is kept here; showing another notice replaces the reference without
  // closing the earlier one.
  dialog_ = dialog;
  return dialog;
}

// A non-web link or a missing opener is silently ignored. The string names the operation for
// fireAndForget.
void QtUpdateNotices::openLink(const QUrl &url) const {
  if (isWebLink(url) && urlOpener_) {
    runtime::fireAndForget(openInBrowser(urlOpener_, url), "opening the download page");
  }
}

void QtUpdateNotices::showUpdateAvailable(const UpdateOffer &offer) {
  QDialog *dialog =
      makeDialog(QStringLiteral("updateAvailableDialog"), QStringLiteral("Update verfügbar"));
  // For example, displayVersion "1.5.0" and installedVersion "1.4.0 (14)" give "Lorvo 1.5.0 ist
  // verfügbar. Installiert ist 1.4.0 (14)."; plain text keeps markup in versions uninterpreted.
  auto *headline = new QLabel(QStringLiteral("Lorvo %1 ist verfügbar. Installiert ist %2.")
                                  .arg(offer.displayVersion, offer.installedVersion),
                              dialog);
  headline->setObjectName(QStringLiteral("updateHeadline"));
  headline->setTextFormat(Qt::PlainText);
  headline->setWordWrap(true);
  dialog->layout()->addWidget(headline);

  auto *notes = new ReleaseNotesView(dialog);
  notes->setObjectName(QStringLiteral("releaseNotes"));
  // With both flags off the browser neither navigates nor hands links to the desktop, so clicks
  // reach code only through anchorClicked, where openLink filters them.
  notes->setOpenLinks(false);
  notes->setOpenExternalLinks(false);
  // Preference order: inline notes HTML, then a single anchor to releaseNotesLink, then a plain
  // placeholder.
  if (!offer.releaseNotes.isEmpty()) {
    notes->setHtml(offer.releaseNotes);
  } else if (offer.releaseNotesLink.isValid()) {
    // Full encoding plus HTML escaping keep quotes or brackets in the URL from breaking out of the
    // href attribute.
    notes->setHtml(QStringLiteral("<a href=\"%1\">Versionshinweise</a>")
                       .arg(offer.releaseNotesLink.toString(QUrl::FullyEncoded).toHtmlEscaped()));
  } else {
    notes->setPlainText(QStringLiteral("Keine Versionshinweise."));
  }
  // The dialog is the connection's context object, so the connection ends when the dialog is
  // deleted.
  QObject::connect(notes, &QTextBrowser::anchorClicked, dialog,
                   [this](const QUrl &url) { openLink(url); });
  dialog->layout()->addWidget(notes);

  auto *buttons = new QDialogButtonBox(dialog);
  // RejectRole: the button closes, and so deletes, the dialog without opening anything.
  QPushButton *later = buttons->addButton(QStringLiteral("Später"), QDialogButtonBox::RejectRole);
  later->setObjectName(QStringLiteral("updateLaterButton"));
  // The download button exists only for http or https pages.
  if (isWebLink(offer.downloadPage)) {
    QPushButton *download =
        buttons->addButton(QStringLiteral("Zur Download-Seite"), QDialogButtonBox::AcceptRole);
    download->setObjectName(QStringLiteral("updateDownloadButton"));
    // The URL is copied into the lambda so it does not refer to the caller's offer after this
    // method returns.
    const QUrl page = offer.downloadPage;
    // Because the button has AcceptRole, the same click also emits accepted, which closes the
    // dialog.
    QObject::connect(download, &QPushButton::clicked, dialog, [this, page] { openLink(page); });
  }
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  dialog->layout()->addWidget(buttons);
  dialog->resize(420, 360);
  dialog->show();
}

void QtUpdateNotices::showUpToDate(const QString &installedVersion) {
  QDialog *dialog =
      makeDialog(QStringLiteral("updateUpToDateDialog"), QStringLiteral("Keine Updates"));
  auto *text = new QLabel(
      QStringLiteral("Lorvo ist auf dem neuesten Stand (Version %1).").arg(installedVersion),
      dialog);
  text->setTextFormat(Qt::PlainText);
  dialog->layout()->addWidget(text);
  // The only button is Ok, wired to accept.
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  dialog->layout()->addWidget(buttons);
  dialog->show();
}

void QtUpdateNotices::showCheckFailed(const QString &reason) {
  QDialog *dialog = makeDialog(QStringLiteral("updateFailedDialog"),
                               QStringLiteral("Update-Suche fehlgeschlagen"));
  auto *text = new QLabel(
      QStringLiteral("Die Suche nach Updates ist fehlgeschlagen: %1").arg(reason), dialog);
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  dialog->layout()->addWidget(text);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  dialog->layout()->addWidget(buttons);
  dialog->show();
}

} // namespace platform
