#pragma once

#include "zorpa_components/tappable.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace zorpa_components {

// A small clickable chip: icon and text on a tinted background, press scale, text underlined
// while hovered, with 4 of space around it.
class TappableChip : public QWidget {
  Q_OBJECT
public:
  static constexpr int kIconSize = 16;
  static constexpr int kTextSize = 14;

  TappableChip(char32_t icon, QString text, std::function<void()> onTap,
               std::optional<QColor> background = std::nullopt,
               std::optional<BorderSide> border = std::nullopt, QWidget *parent = nullptr);

  Tappable *tappable() const { return tappable_; }
  // Grey 0xFF9E9E9E at 0.5 on a dark theme, 0xFFBDBDBD at 0.5 on a light one.
  static QColor defaultBackground(Brightness brightness);
  QColor backgroundColor() const;

private:
  void refreshBackground();
  std::optional<QColor> background_;
  Tappable *tappable_;
};

} // namespace zorpa_components
