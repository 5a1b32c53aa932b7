#pragma once

#include "zorpa_components/rounded_box.h"

#include <QColor>
#include <QMargins>
#include <QWidget>

#include <optional>

namespace lorvo_app {

// The child on a rounded surface of one colour, with an optional border and `padding` inside.
class RoundedSurface : public QWidget {
  Q_OBJECT
public:
  RoundedSurface(QWidget *child, QColor fill, std::optional<zorpa_components::BorderSide> border,
                 double radius, QMargins padding, QWidget *parent = nullptr);

  QColor fill() const { return fill_; }
  const std::optional<zorpa_components::BorderSide> &border() const { return border_; }

  // A card of the theme's card colour with corner radius 8 around `child`; the colour follows the
  // brightness of the root the card is placed under.
  static RoundedSurface *card(QWidget *context, QWidget *child, QMargins padding = {},
                              std::optional<zorpa_components::BorderSide> border = std::nullopt);

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QColor fill_;
  std::optional<zorpa_components::BorderSide> border_;
  double radius_;
};

} // namespace lorvo_app
