#pragma once

#include "zorpa_components/colors.h"
#include "zorpa_components/themes.h"

#include <QColor>
#include <QString>
#include <QWidget>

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
// type. Without a tap action it is shown disabled, takes no focus and does nothing. Tab reaches
// an enabled button; Return, Enter and Space press it.
class Button : public QWidget {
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
  bool isInteractive() const { return static_cast<bool>(onTap_); }
  void setOnTap(std::function<void()> onTap);
  void setLabel(QString label);

  bool isHovered() const { return hovered_; }
  bool isFocused() const { return focused_; }

  // The colours shown now, and the icon colour of this button's type on its theme.
  ButtonColors currentColors() const;
  QColor iconColor() const;
  // Icons are black for secondary and outline buttons on a light theme, white otherwise.
  static QColor iconColorFor(ButtonType type, Brightness brightness);
  static ButtonColors colorsFor(ButtonType type, const DesignKitTheme &theme, bool hovered);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

signals:
  void tapped();

protected:
  void paintEvent(QPaintEvent *event) override;
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  void applyInteractivity();
  void activate();

  QString label_;
  std::optional<char32_t> icon_;
  std::function<void()> onTap_;
  ButtonType type_;
  bool hovered_ = false;
  bool focused_ = false;
  bool pressed_ = false;
};

} // namespace zorpa_components
