#pragma once

#include "zorpa_components/text_style.h"

#include <QColor>
#include <QLabel>
#include <QMargins>
#include <QString>
#include <QWidget>

#include <vector>

// Small building blocks that the settings, account, feedback and login pages share.
namespace lorvo_app::screen_parts {

// The blue of highlighted texts, icons and borders on these pages.
QColor accentBlue();
// A light blue fill behind highlighted controls, for the brightness of `context`.
QColor accentFill(const QWidget *context);
// The muted colour of secondary texts for the brightness of `context`.
QColor mutedText(const QWidget *context);

// A box painted with the theme's page background, for pages without a page container.
class PageBackground : public QWidget {
  Q_OBJECT
public:
  explicit PageBackground(QWidget *parent = nullptr);

protected:
  void paintEvent(QPaintEvent *event) override;
};

// A word-wrapping label with `style` applied (its colour through the palette).
QLabel *label(const QString &text, const zorpa_components::TextStyle &style = {},
              QWidget *parent = nullptr);
// A wrapping label in the muted colour of the brightness of the root it is placed under.
QLabel *mutedLabel(const QString &text, int pixelSize, QWidget *parent = nullptr);

// A short value shown at the end of a settings row: centred, wrapped at blanks into lines at most
// `maxWidth` wide (wider only for a word that is longer), and as high as its lines need, so the
// row grows with it instead of cutting it.
class BoundedTextLabel : public QLabel {
  Q_OBJECT
public:
  static constexpr int kTrailingValueWidth = 160;

  explicit BoundedTextLabel(const QString &text, int maxWidth = kTrailingValueWidth,
                            QWidget *parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

private:
  int maxWidth_;
};

// `children` one below the other (null entries skipped), `spacing` apart, within `margins`.
QWidget *column(const std::vector<QWidget *> &children, int spacing = 0, QMargins margins = {},
                QWidget *parent = nullptr);
// `children` side by side, `spacing` apart, vertically centred.
QWidget *row(const std::vector<QWidget *> &children, int spacing = 0, QWidget *parent = nullptr);
// `child` centred in a box as wide as the space given.
QWidget *centred(QWidget *child, QWidget *parent = nullptr);
// A centred progress indicator of `size`.
QWidget *centredProgress(int size = 24, QWidget *parent = nullptr);

} // namespace lorvo_app::screen_parts
