#pragma once

#include "zorpa_modals/modal.h"
#include "zorpa_modals/modal_route.h"

#include "zorpa_utils/bloc_definer.h"

#include <functional>
#include <vector>

namespace zorpa_modals {

// Windows at least this wide show the adaptive modal as a popup.
inline constexpr double kAdaptivePopupMinWidth = 700;

// Whether a window `windowWidth` wide shows the popup: 700 or more, or a width that is not a
// number; below 700 the sheet.
bool usesAdaptivePopup(double windowWidth);

// A modal in the Apple-style look: a centred popup of bounded size on a wide window, a sheet
// that slides up on a narrow one. Its content is built below a provider of the components
// handed over, so that it finds them whichever form is shown.
//
//   AdaptiveCupertinoModal modal{{zorpa_utils::BlocDefiner<HotkeyBloc>(hotkeyBloc)},
//                                [](QWidget *context, bool isPopup) {
//                                  return new HotkeySetupPage(context, isPopup);
//                                }};
//   co_await AdaptiveCupertinoModal::show<bool>(this, modal);
struct AdaptiveCupertinoModal {
  // Builds the content (context: a view below the providers; whether it is the popup).
  using ContentBuilder = std::function<QWidget *(QWidget *context, bool isPopup)>;

  std::vector<zorpa_utils::AnyBlocDefiner> blocDefiners;
  ContentBuilder builder;

  // Shows the modal on the root kit navigator above `context` and completes with the value its
  // route is closed with, or nothing. Throws std::logic_error without a kit navigator.
  static QCoro::Task<std::any> showRoute(QWidget *context, const AdaptiveCupertinoModal &modal);
  template <typename T>
  static QCoro::Task<std::optional<T>> show(QWidget *context, const AdaptiveCupertinoModal &modal) {
    return Modal::valueOf<T>(showRoute(context, modal));
  }
};

// The popup form: centred, 32 from every edge at least, at most 800 wide and 750 high, its
// content clipped to corners of radius 16.
class CupertinoPopupRoute : public ModalRouteView {
  Q_OBJECT
public:
  static constexpr int kPadding = 32;
  static constexpr int kMaxWidth = 800;
  static constexpr int kMaxHeight = 750;
  static constexpr double kRadius = 16;

  CupertinoPopupRoute(zorpa_components::Navigator &navigator, const AdaptiveCupertinoModal &modal);
  QWidget *content() const { return content_; }
  QCoro::Task<std::any> show() { return push(); }

  // The popup's rectangle in an area of `area` size.
  static QRect popupGeometry(const QSize &area);

protected:
  QRect placementFor(const QSize &area) override { return popupGeometry(area); }
  TransitionFunction transition() const override;
  runtime::Clock::Duration openDuration() const override {
    return std::chrono::milliseconds(300);
  }
  runtime::Clock::Duration closeDuration() const override {
    return std::chrono::milliseconds(250);
  }
  void resizeEvent(QResizeEvent *event) override;

private:
  QWidget *content_ = nullptr;
};

// The sheet form: the full width, from a little below the top to the bottom, sliding up; it
// can be dragged down to dismiss it.
class CupertinoSheetRoute : public ModalRouteView {
  Q_OBJECT
public:
  static constexpr double kTopGapFactor = 0.08;
  static constexpr double kRadius = 12;

  CupertinoSheetRoute(zorpa_components::Navigator &navigator, const AdaptiveCupertinoModal &modal);
  QWidget *content() const { return content_; }
  QCoro::Task<std::any> show() { return push(); }

  static QRect sheetGeometry(const QSize &area);

protected:
  QRect placementFor(const QSize &area) override { return sheetGeometry(area); }
  TransitionFunction transition() const override;
  runtime::Clock::Duration openDuration() const override {
    return std::chrono::milliseconds(350);
  }
  runtime::Clock::Duration closeDuration() const override {
    return std::chrono::milliseconds(250);
  }
  DragDismissDirection dragDirection() const override { return DragDismissDirection::down; }
  void resizeEvent(QResizeEvent *event) override;

private:
  QWidget *content_ = nullptr;
};

} // namespace zorpa_modals
