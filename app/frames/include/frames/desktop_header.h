#pragma once

#include "zorpa_components/colors.h"
#include "zorpa_components/tappable.h"

#include <QLabel>
#include <QWidget>

#include <functional>

namespace lorvo_app {

class HeaderTappable;

struct DesktopHeaderOptions {
  zorpa_components::Brightness brightness = zorpa_components::Brightness::light;
  // Fills the free width between the home button and the settings button; may be null.
  QWidget *middle = nullptr;
  // Without it there is no settings button.
  std::function<void()> settingsAction;
  // Without it the home button has no tooltip and does nothing.
  std::function<void()> homeAction;
};

// The strip at the top of every page, in the window's title-bar area: a space for the window
// buttons, the home button (logo and product name), the middle row and the settings button.
class DesktopHeader : public QWidget {
  Q_OBJECT
public:
  static constexpr int kHeight = 36;
  // Space at the row's two ends.
  static constexpr int kPadding = 4;
  // Space above and below the row: what the 32-high header buttons leave of the strip, so that
  // they stand whole and on one line.
  static constexpr int kVerticalPadding = 2;
  // Kept free at the left for the window's own buttons.
  static constexpr int kWindowButtonsSpace = 48;
  static constexpr double kLogoRadius = 10;
  static constexpr int kNameSize = 14;

  explicit DesktopHeader(DesktopHeaderOptions options, QWidget *parent = nullptr);

  zorpa_components::Brightness brightness() const { return brightness_; }
  zorpa_components::Tappable *homeButton() const { return homeButton_; }
  QLabel *productName() const { return productName_; }
  QWidget *middle() const { return middle_; }
  // nullptr without a settings action.
  HeaderTappable *settingsButton() const { return settingsButton_; }

  // The colour of the strip a header stands on in the frames: the theme's bar background on a
  // dark theme, its page background on a light one.
  static QColor stripColor(zorpa_components::Brightness brightness);

private:
  zorpa_components::Brightness brightness_;
  zorpa_components::Tappable *homeButton_ = nullptr;
  QLabel *productName_ = nullptr;
  QWidget *middle_ = nullptr;
  HeaderTappable *settingsButton_ = nullptr;
};

} // namespace lorvo_app
