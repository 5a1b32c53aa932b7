#pragma once

#include "zorpa_components/colors.h"

#include <QString>
#include <QTextBrowser>
#include <QUrl>

namespace zorpa_components {

// Markdown shown as a non-scrolling body (text scaled by 1.2). A link with a target opens with
// the system's URL opener, and only when it is an http, https or mailto address; a link with an
// empty target does nothing. Tab moves through the links, Return opens the focused one.
class MarkdownText : public QTextBrowser {
  Q_OBJECT
public:
  static constexpr double kTextScale = 1.2;
  // The colour of links: blue, dark enough on a light page to be read as body text.
  static QColor linkColorFor(Brightness brightness);

  explicit MarkdownText(const QString &markdown, QWidget *parent = nullptr);

  QString markdown() const { return markdown_; }
  // What a click on a link with `target` does. Returns whether the target was handed on.
  bool activateLink(const QString &target);
  // Whether a link target may be opened from a document.
  static bool isOpenableTarget(const QString &target);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

signals:
  void linkOpened(const QUrl &url);

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  void colourLinks(Brightness brightness);

  QString markdown_;
};

} // namespace zorpa_components
