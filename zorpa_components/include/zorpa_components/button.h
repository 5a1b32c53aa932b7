#pragma once

#include "zorpa_components/colors.h"
#include "zorpa_components/tappable.h"
#include "zorpa_components/themes.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

namespace zorpa_components {

enum class ButtonType { primary, secondary, outline, destructive };

// The colours of a design-kit button in one state.
struct ButtonColors {
  QColor background;
  QColor foreground;
  std::optional<QColor> border;
  bool operator==(const ButtonColors &) const = default;
};

// The kit's push button: a label with an optional leading icon, painted in the style of its
// type. A tappable without press scale: without a tap action it is shown disabled, takes no focus
// and does nothing; Tab reaches an enabled button; Return, Enter and Space press it. Its label is
// its accessible name.
class Button : public Tappable {
  Q_OBJECT
public:
  static constexpr int kHeight = 36;
  static constexpr int kIconSize = 18;
  static constexpr int kIconGap = 8;
  static constexpr int kHorizontalPadding = 16;
  static constexpr double kRadius = 6;

  Button(QString label, std::optional<char32_t> leadingIcon, std::function<void()> onTap,
         ButtonType type = ButtonType::primary, QWidget *parent = nullptr);

  QString label() const { return label_; }
  ButtonType type() const { return type_; }
  std::optional<char32_t> leadingIcon() const { return icon_; }
  void setLabel(QString label);

  // The colours shown now, and the icon colour of this button's type on its theme.
  ButtonColors currentColors() const;
  QColor iconColor() const;
  // Icons are black for secondary and outline buttons on a light theme, white otherwise.
  static QColor iconColorFor(ButtonType type, Brightness brightness);
  static ButtonColors colorsFor(ButtonType type, const DesignKitTheme &theme, bool hovered);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QString label_;
  std::optional<char32_t> icon_;
  ButtonType type_;
};

} // namespace zorpa_components
