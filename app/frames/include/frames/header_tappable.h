#pragma once

#include "zorpa_components/colors.h"
#include "zorpa_components/tappable.h"

#include <QLabel>
#include <QString>

#include <functional>
#include <optional>

namespace lorvo_app {

// A button of the desktop header: 32 high (the given width, else its content's), corner radius
// 8, padding 2, the tooltip above it, on the kit's light grey (light theme) or dark grey (dark
// theme), at 70 % opacity with an action and opaque without one. Without an action it does not
// react.
class HeaderTappable : public zorpa_components::SimpleTappable {
  Q_OBJECT
public:
  static constexpr int kHeight = 32;
  static constexpr int kPadding = 2;
  static constexpr double kCornerRadius = 8;
  static constexpr double kActionOpacity = 0.7;

  HeaderTappable(zorpa_components::Brightness brightness, QString tooltip,
                 std::function<void()> onTap, std::optional<int> width, QWidget *child,
                 QWidget *parent = nullptr);

  zorpa_components::Brightness brightness() const { return brightness_; }

  // The background of a header button.
  static QColor backgroundFor(zorpa_components::Brightness brightness, bool hasAction);
  // Icons and texts inside a header button.
  static QColor foregroundFor(zorpa_components::Brightness brightness);
  // Gives a header text the foreground of `initial`, then of the context's brightness once it is
  // placed.
  static void colourText(QLabel *label, zorpa_components::Brightness initial);

private:
  zorpa_components::Brightness brightness_;
};

} // namespace lorvo_app
