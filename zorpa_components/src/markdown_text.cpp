#include "zorpa_components/markdown_text.h"

#include "zorpa_utils/routing.h"
#include "zorpa_utils/tasks.h"

#include <QAbstractTextDocumentLayout>
#include <QResizeEvent>
#include <QTextDocument>

#include <cmath>

namespace zorpa_components {

MarkdownText::MarkdownText(const QString &markdown, QWidget *parent)
    : QTextBrowser(parent), markdown_(markdown) {
  setObjectName(QStringLiteral("markdownText"));
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);
  setAttribute(Qt::WA_TranslucentBackground);
  QFont scaled = font();
  scaled.setPixelSize(static_cast<int>(std::lround(QFontInfo(font()).pixelSize() * kTextScale)));
  setFont(scaled);
  document()->setDefaultFont(scaled);
  document()->setDocumentMargin(0);
  document()->setDefaultStyleSheet(QStringLiteral("a { color: #2196F3; }"));
  setMarkdown(markdown);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  connect(this, &QTextBrowser::anchorClicked, this,
          [this](const QUrl &url) { activateLink(url.toString()); });
}

bool MarkdownText::isOpenableTarget(const QString &target) {
  return !target.isEmpty() && zorpa_utils::Routing::isLaunchableUrl(target.toStdString());
}

bool MarkdownText::activateLink(const QString &target) {
  if (target.isEmpty()) {
    return false;
  }
  if (!isOpenableTarget(target)) {
    return false;
  }
  const QUrl url(target);
  emit linkOpened(url);
  zorpa_utils::fireAndForget(zorpa_utils::Routing::launchUrl(target.toStdString()),
                             "opening a document link");
  return true;
}

int MarkdownText::heightForWidth(int width) const {
  QTextDocument *doc = document()->clone();
  doc->setTextWidth(width);
  const int height = static_cast<int>(std::ceil(doc->size().height()));
  delete doc;
  return height;
}

QSize MarkdownText::sizeHint() const {
  const int width = this->width() > 0 ? this->width() : 400;
  return {width, heightForWidth(width)};
}

void MarkdownText::resizeEvent(QResizeEvent *event) {
  QTextBrowser::resizeEvent(event);
  const int wanted = heightForWidth(event->size().width());
  if (wanted != event->size().height()) {
    setMinimumHeight(wanted);
    updateGeometry();
  }
}

} // namespace zorpa_components
