/*
 * Reports the visible plain-text QLabels under a root whose text does not fit. checkLabel measures
 * text with QFontMetricsF against the contents rect minus the margin, taking wrapped and unwrapped
 * labels separately. It also flags a text that ends in an ellipsis and differs from the label's
 * tooltip or accessible name. It then checks that the label lies inside each ancestor up to the
 * root or the first scroll viewport. expectWholeTexts turns each finding into a gtest failure.
 */
#include "testing/clipped_text.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QFontMetricsF>
#include <QLabel>
#include <QRegularExpression>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace testing_support {
namespace {

// Whole pixels that a text of fractional width needs.
int needed(double width) {
  // Subtracting 0.01 keeps rounding noise from costing a pixel: 40.004 gives ceil(39.994) = 40,
  // while 40.2 gives 41.
  return static_cast<int>(std::ceil(width - 0.01));
}

std::string describe(const QLabel *label, const char *what) {
  // Builds a message such as name "text": what, using <label> when the label has no object name.
  return (label->objectName().isEmpty() ? std::string("<label>")
                                        : label->objectName().toStdString()) +
         " \"" + label->text().toStdString() + "\": " + what;
}

// Whether `ancestor` is the viewport of a scroll area.
bool isScrollViewport(const QWidget *ancestor) {
  const auto *area = qobject_cast<const QAbstractScrollArea *>(ancestor->parentWidget());
  // A widget without a parent gets null from qobject_cast, so it counts as not being a viewport.
  return area != nullptr && area->viewport() == ancestor;
}

void checkLabel(const QLabel *label, const QWidget *root, std::vector<std::string> &out) {
  const bool rich = label->textFormat() == Qt::RichText ||
                    (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
  // Rich text is not checked.
  if (rich) {
    return;
  }
  const QString text = label->text();
  const QFontMetricsF metrics(label->font());
  const QRect box = label->contentsRect().marginsRemoved(
      QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
  if (text.endsWith(QChar(0x2026)) || text.endsWith(QStringLiteral("..."))) {
    // A text of its own that ends with an ellipsis is whole; one shorter than its tooltip or
    // accessible name was cut.
    const QString full = label->toolTip().isEmpty() ? label->accessibleName() : label->toolTip();
    if (!full.isEmpty() && full != text) {
      out.push_back(describe(label, "cut with an ellipsis"));
    }
  }
  if (label->wordWrap()) {
    for (const QString &word :
         text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
      // With word wrap on, a single word wider than the box cannot fit on any line. One report is
      // enough, hence the break.
      if (needed(metrics.horizontalAdvance(word)) > box.width()) {
        out.push_back(describe(label, "a word is wider than the label"));
        break;
      }
    }
    // The wrapped height is measured at the box width, with a height large enough not to limit the
    // result.
    const QRectF lines = metrics.boundingRect(QRectF(0, 0, box.width(), 1e6),
                                              Qt::TextWordWrap | label->alignment(), text);
    if (needed(lines.height()) > box.height()) {
      out.push_back(describe(label, "its lines are higher than the label"));
    }
  } else {
    double widest = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
      widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    if (needed(widest) > box.width()) {
      out.push_back(describe(label, "wider than the label"));
    }
    // The height is line height times line count, with one pixel of slack.
    if (needed(metrics.height() * lines.size()) > box.height() + 1) {
      out.push_back(describe(label, "higher than the label"));
    }
  }
  // The label's rectangle must lie inside every parent up to the root.
  for (const QWidget *ancestor = label->parentWidget(); ancestor != nullptr;
       ancestor = ancestor->parentWidget()) {
    // This is the label's rectangle in the ancestor's coordinates.
    const QRect placed(label->mapTo(ancestor, QPoint(0, 0)), label->size());
    const QRect inside = ancestor->rect();
    const bool scrolls = isScrollViewport(ancestor);
    // Inside a scroll viewport, only horizontal overflow counts as cut.
    const bool cut = scrolls ? placed.left() < inside.left() || placed.right() > inside.right()
                             : !inside.contains(placed);
    if (cut) {
      out.push_back(describe(label, "sticks out of ") +
                    (ancestor->objectName().isEmpty() ? std::string("a parent")
                                                      : ancestor->objectName().toStdString()));
      break;
    }
    // The walk stops at a scroll viewport or at the root, and it stops after the first report.
    if (scrolls || ancestor == root) {
      break;
    }
  }
}

} // namespace

std::vector<std::string> clippedTexts(const QWidget *root) {
  std::vector<std::string> out;
  for (const QLabel *label : root->findChildren<QLabel *>()) {
    // Empty labels, labels hidden relative to root, and labels that show a pixmap are skipped.
    if (label->text().isEmpty() || !label->isVisibleTo(root) || !label->pixmap().isNull()) {
      continue;
    }
    checkLabel(label, root, out);
  }
  return out;
}

void expectWholeTexts(const QWidget *root, const std::string &where) {
  for (const std::string &clipped : clippedTexts(root)) {
    ADD_FAILURE() << where << ": " << clipped;
  }
}

} // namespace testing_support
