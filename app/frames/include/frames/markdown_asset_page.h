#pragma once

#include "frames/desktop_header.h"

#include "zorpa_components/markdown_text.h"
#include "zorpa_components/page_container.h"

#include <QString>
#include <QWidget>

#include <vector>

class QScrollArea;

namespace lorvo_app {

// A document of the asset bundle and the title of its page.
struct MarkdownDocument {
  QString assetPath;
  QString title;
};

// The four documents the information tiles open: about, imprint, privacy policy, terms of use.
const std::vector<MarkdownDocument> &markdownDocuments();

// A page that shows one Markdown document of the asset bundle ("assets/x.md" is the resource
// ":/assets/x.md") under the header strip (no actions), in a page container whose back button
// closes the page's route. The document is read once, on the event-loop turn after the page is
// built; until then (and for good when it cannot be read) a progress indicator fills the body.
class MarkdownAssetPage : public QWidget {
  Q_OBJECT
public:
  MarkdownAssetPage(zorpa_components::TitleBuilder titleBuilder, QString assetPath,
                    QWidget *parent = nullptr);
  // A page titled with a fixed text.
  static MarkdownAssetPage *withTitle(const QString &title, const QString &assetPath,
                                      QWidget *parent = nullptr);

  QString assetPath() const { return assetPath_; }
  DesktopHeader *header() const { return header_; }
  zorpa_components::PageContainer *page() const { return page_; }
  // nullptr until the document has loaded.
  zorpa_components::MarkdownText *document() const { return document_; }
  // Shown while the document has not loaded.
  QWidget *progressIndicator() const { return progress_; }

  // The text of the asset at `assetPath`, or none when the bundle has no readable such asset.
  static std::optional<QString> readAsset(const QString &assetPath);

signals:
  void documentLoaded();

private:
  void load();

  QString assetPath_;
  DesktopHeader *header_ = nullptr;
  zorpa_components::PageContainer *page_ = nullptr;
  QScrollArea *scroll_ = nullptr;
  QWidget *content_ = nullptr;
  QWidget *progress_ = nullptr;
  zorpa_components::MarkdownText *document_ = nullptr;
};

} // namespace lorvo_app
