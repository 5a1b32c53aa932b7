/*
 * Each opener builds a titled Markdown page for one bundled asset and awaits its push through
 * Routing::openPage.
 */
#include "screens/common/document_pages.h"

#include "frames/markdown_asset_page.h"
#include "zorpa_utils/routing.h"

namespace lorvo_app {

namespace {

// The page's bool result is awaited and then dropped, so callers learn only that the page closed.
// Every document page shares the object name documentPage.
QCoro::Task<> openDocument(QWidget *context, const char *assetPath, const char *title) {
  auto *page = MarkdownAssetPage::withTitle(QString::fromUtf8(title), QString::fromUtf8(assetPath));
  page->setObjectName(QStringLiteral("documentPage"));
  co_await zorpa_utils::Routing::openPage<bool>(page, context);
}

} // namespace

QCoro::Task<> openToSPage(QWidget *context) {
  return openDocument(context, "assets/tos.md", "Nutzungsbedingungen");
}

QCoro::Task<> openPrivacyPolicyPage(QWidget *context) {
  return openDocument(context, "assets/privacy_policy.md", "Datenschutzerklärung");
}

QCoro::Task<> openImprintPage(QWidget *context) {
  return openDocument(context, "assets/imprint.md", "Impressum");
}

QCoro::Task<> openAboutPage(QWidget *context) {
  return openDocument(context, "assets/about.md", "Über uns");
}

} // namespace lorvo_app
