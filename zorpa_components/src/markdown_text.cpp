/*
 * Shows Markdown in a read-only, frameless, transparent text browser whose height follows its
 * width, so a layout can give it the room its wrapped text needs. The constructor scales the font,
 * loads the Markdown, colours links for the current brightness, and recolours them whenever the
 * brightness changes. Link clicks never navigate inside the widget. They go through activateLink,
 * which checks the target, emits linkOpened and passes the target to the routing launcher.
 * heightForWidth lays out a copy of the document, and resizeEvent uses it to set the minimum
 * height the text needs.
 */
#include "zorpa_components/markdown_text.h"

#include "zorpa_utils/routing.h"
#include "runtime/tasks.h"

#include "zorpa_components/brightness_follower.h"
#include "zorpa_components/kit_context.h"

#include <QAbstractTextDocumentLayout>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>
#include <utility>
#include <vector>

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
  // QFontInfo reports the resolved pixel size even when the font was set in points, and rounding
  // keeps the scaled size an integer.
  scaled.setPixelSize(static_cast<int>(std::lround(QFontInfo(font()).pixelSize() * kTextScale)));
  setFont(scaled);
  // The document keeps its own default font, so it is set as well; otherwise the Markdown would
  // lay out at the unscaled size.
  document()->setDefaultFont(scaled);
  // With no document margin, the measured document height is exactly the height of the text.
  document()->setDocumentMargin(0);
  setMarkdown(markdown);
  // The Markdown reader colours links with the application palette's link colour, which is none
  // of the kit's: they take the kit's colour here, and again when the brightness changes.
  const Brightness shown = ComponentsContextExtension::brightness(this);
  colourLinks(shown);
  followBrightness(this, shown, [this](Brightness now) { colourLinks(now); });
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Height-for-width lets layouts ask heightForWidth for the height at a given width.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  connect(this, &QTextBrowser::anchorClicked, this,
          [this](const QUrl &url) { activateLink(url.toString()); });
}

// Light brightness gets a fixed darker blue; any other brightness gets the kit's blue500.
QColor MarkdownText::linkColorFor(Brightness brightness) {
  return brightness == Brightness::light ? colors::argb(0xFF1976D2) : colors::blue500;
}

void MarkdownText::colourLinks(Brightness brightness) {
  // The ranges first: changing a format merges and splits the fragments being walked.
  std::vector<std::pair<int, int>> links;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
      const QTextFragment part = fragment.fragment();
      if (part.isValid() && part.charFormat().isAnchor()) {
        // The end is exclusive: a fragment at position 10 with length 4 records (10, 14).
        links.emplace_back(part.position(), part.position() + part.length());
      }
    }
  }
  QTextCharFormat format;
  format.setForeground(linkColorFor(brightness));
  for (const auto &[from, to] : links) {
    QTextCursor cursor(document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    // Merging changes only the foreground, so the anchor's href and other formatting stay.
    cursor.mergeCharFormat(format);
  }
}

// An empty target is rejected before conversion; the routing layer decides everything else.
bool MarkdownText::isOpenableTarget(const QString &target) {
  return !target.isEmpty() && zorpa_utils::Routing::isLaunchableUrl(target.toStdString());
}

// Returns true only when the target was handed to the launcher; empty or unlaunchable targets
// return false without emitting anything.
bool MarkdownText::activateLink(const QString &target) {
  if (target.isEmpty()) {
    return false;
  }
  if (!isOpenableTarget(target)) {
    return false;
  }
  const QUrl url(target);
  emit linkOpened(url);
  // The launch task runs without being awaited; the string labels it.
  runtime::fireAndForget(zorpa_utils::Routing::launchUrl(target.toStdString()),
                             "opening a document link");
  return true;
}

int MarkdownText::heightForWidth(int width) const {
  // The copy is laid out at the requested width so the displayed document's own text width stays
  // untouched; the copy is deleted afterwards.
  QTextDocument *doc = document()->clone();
  doc->setTextWidth(width);
  // Rounding up means a height of 120.3 gives 121, so the last line is not cut off.
  const int height = static_cast<int>(std::ceil(doc->size().height()));
  delete doc;
  return height;
}

QSize MarkdownText::sizeHint() const {
  // Before the widget has a width, 400 is assumed.
  const int width = this->width() > 0 ? this->width() : 400;
  return {width, heightForWidth(width)};
}

void MarkdownText::resizeEvent(QResizeEvent *event) {
  QTextBrowser::resizeEvent(event);
  const int wanted = heightForWidth(event->size().width());
  // For example, if width 300 needs 180 but the widget got 150, the minimum height becomes 180 and
  // updateGeometry asks the layout to lay out again.
  if (wanted != event->size().height()) {
    setMinimumHeight(wanted);
    updateGeometry();
  }
}

} // namespace zorpa_components
