#pragma once

#include "zorpa_components/themes.h"

#include <QColor>
#include <QMargins>
#include <QWidget>

namespace zorpa_components {

struct GradientCardStyle {
  QColor gradientStart; // top-left
  QColor gradientEnd;   // bottom-right
  QColor border;
  double borderWidth = 1;
  bool operator==(const GradientCardStyle &) const = default;
};

struct GradientCardStrengths {
  double border = 0.1;
  double gradientStart = 0.3;
  double gradientEnd = 0.1;
};

// A card with a diagonal gradient of the theme's primary container colour and a thin primary
// border. Hovered multiplies the gradient strengths by 1.3 and the border strength by 2 (width
// 1.5); pressed by 1.5 and 3 (width 2); pressed wins. Nothing sets these flags by default, so
// the card shows its rest look.
class ZorpaGradientCard : public QWidget {
  Q_OBJECT
public:
  using Strengths = GradientCardStrengths;

  ZorpaGradientCard(QWidget *child, QMargins innerPadding = QMargins(8, 8, 8, 8),
                    double radius = 16, GradientCardStrengths strengths = GradientCardStrengths(),
                    QWidget *parent = nullptr);

  double radius() const { return radius_; }
  void setHovered(bool hovered);
  void setPressed(bool pressed);
  GradientCardStyle currentStyle() const;

  static GradientCardStyle styleFor(const ColorScheme &scheme, const Strengths &strengths,
                                    bool hovered, bool pressed);

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  double radius_;
  Strengths strengths_;
  bool hovered_ = false;
  bool pressed_ = false;
};

} // namespace zorpa_components
