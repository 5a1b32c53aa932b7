/*
 * Shows a Markdown document from Qt's resource bundle in a page with the plain header strip and a
 * scroll area that first holds a progress indicator. The constructor schedules load() for the next
 * event-loop turn. load() reads the asset with readAsset, puts the document where the indicator
 * was, deletes the indicator and emits documentLoaded. readAsset rejects empty, absolute and ".."
 * paths and files over 1 MiB. markdownDocuments is a fixed table of bundle paths and titles.
 */
#include "frames/markdown_asset_page.h"

#include "frames/adaptive_progress_indicator.h"
#include "frames/desktop_container.h"

#include "zorpa_components/layout.h"

#include <QFile>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace lorvo_app {

Q_LOGGING_CATEGORY(lcFrames, "lorvo.frames")

const std::vector<MarkdownDocument> &markdownDocuments() {
  // The function-local static is built on the first call, and every call returns a reference to
  // that same table.
  static const std::vector<MarkdownDocument> documents{
      {QStringLiteral("assets/about.md"), QStringLiteral("Über uns")},
      {QStringLiteral("assets/imprint.md"), QStringLiteral("Impressum")},
      {QStringLiteral("assets/privacy_policy.md"), QStringLiteral("Datenschutzerklärung")},
      {QStringLiteral("assets/tos.md"), QStringLiteral("Nutzungsbedingungen")},
  };
  return documents;
}

namespace {
// Documents of the bundle are small; anything larger is not one of them.
constexpr qint64 kMaxDocumentBytes = 1 << 20;
} // namespace

std::optional<QString> MarkdownAssetPage::readAsset(const QString &assetPath) {
  // For example "/x.md", "assets/../x.md" and even "a..b.md" are rejected, since any ".." in the
  // path fails the check.
  if (assetPath.isEmpty() || assetPath.startsWith(QLatin1Char('/')) ||
      assetPath.contains(QStringLiteral(".."))) {
    return std::nullopt;
  }
  // For example "assets/tos.md" is opened as the resource ":/assets/tos.md".
  QFile file(QStringLiteral(":/") + assetPath);
  // The limit is 1 << 20 = 1048576 bytes; a file of exactly that size still passes.
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxDocumentBytes) {
    return std::nullopt;
  }
  // The bytes are decoded as UTF-8.
  return QString::fromUtf8(file.readAll());
}

MarkdownAssetPage *MarkdownAssetPage::withTitle(const QString &title, const QString &assetPath,
                                                QWidget *parent) {
  return new MarkdownAssetPage(
      [title](QWidget *) {
        auto *label = new QLabel(title);
        label->setObjectName(QStringLiteral("markdownPageTitle"));
        QFont font = label->font();
        font.setPixelSize(17);
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
        label->setAlignment(Qt::AlignCenter);
        return label;
      },
      assetPath, parent);
}

MarkdownAssetPage::MarkdownAssetPage(zorpa_components::TitleBuilder titleBuilder, QString assetPath,
                                     QWidget *parent)
    : QWidget(parent), assetPath_(std::move(assetPath)) {
  setObjectName(QStringLiteral("markdownAssetPage"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // No actions: no tooltip on the logo and no settings button. The header takes the brightness
  // of the root the page is placed under.
  auto *strip = new DesktopHeaderStrip(this);
  header_ = new DesktopHeader(DesktopHeaderOptions{}, strip);
  strip->setHeader(header_);
  column->addWidget(strip);

  // The body scrolls even when the document fits.
  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("markdownPageScroll"));
  // Resizable content follows the viewport's width, and with the horizontal bar off, long lines do
  // not scroll sideways.
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll_->viewport()->setAutoFillBackground(false);
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("markdownPageContent"));
  content_->setAutoFillBackground(false);
  auto *contentColumn = new QVBoxLayout(content_);
  contentColumn->setContentsMargins(0, 0, 0, 0);
  contentColumn->setSpacing(0);
  contentColumn->addWidget(new zorpa_components::Gap(16));
  progress_ = centeredProgressIndicator();
  // Stretch 1 lets the indicator fill the height between the two 16-pixel gaps.
  contentColumn->addWidget(progress_, 1);
  contentColumn->addWidget(new zorpa_components::Gap(16));
  scroll_->setWidget(content_);

  zorpa_components::PageContainerOptions page;
  page.titleBuilder = std::move(titleBuilder);
  page.body = scroll_;
  // Without a callback the back button closes the page's route.
  page.backAction = zorpa_components::PageHeaderBackAction{};
  page_ = new zorpa_components::PageContainer(std::move(page), this);
  column->addWidget(page_, 1);

  // With this as the context object, the call is dropped if the page is destroyed first; deferring
  // it leaves the caller time to connect to documentLoaded after construction.
  QTimer::singleShot(0, this, [this] { load(); });
}

void MarkdownAssetPage::load() {
  const std::optional<QString> text = readAsset(assetPath_);
  if (!text) {
    // The indicator stays; the back button still closes the page.
    qCWarning(lcFrames).noquote() << "Document not found in the asset bundle:" << assetPath_;
    return;
  }
  document_ = new zorpa_components::MarkdownText(*text);
  document_->setObjectName(QStringLiteral("markdownDocument"));
  auto *limited = new zorpa_components::LimitedContainerPadded(
      document_, zorpa_components::kMaxContentWidth, std::nullopt, Qt::AlignTop | Qt::AlignHCenter,
      QMargins(zorpa_components::kContentSidePadding, 0, zorpa_components::kContentSidePadding, 0));
  // The cast relies on content_'s layout being the QVBoxLayout made in the constructor.
  auto *contentColumn = static_cast<QVBoxLayout *>(content_->layout());
  const int index = contentColumn->indexOf(progress_);
  // The column is gap, indicator, gap, so the index is 1: the document goes in at 1 and pushes the
  // indicator to 2, between the gaps.
  contentColumn->insertWidget(index, limited, 1);
  // Deleting the indicator takes it out of the layout; progressIndicator() then returns nullptr.
  delete progress_;
  progress_ = nullptr;
  // The signal is emitted only when the document has loaded, never on a failed read.
  emit documentLoaded();
}

} // namespace lorvo_app
