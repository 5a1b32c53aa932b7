/*
 * Shows a modal either as a centred popup or as a sheet that fills the area below a top gap,
 * choosing by the window width of the view that opens it. showRoute finds the outermost kit
 * navigator, builds the matching route and returns that route's show() task. Both routes put their
 * content below a MultiBlocProvider of the modal's blocDefiners through provideContent, and they
 * tell the builder whether it is in the popup. Each route clips itself again to rounded corners on
 * every resize. The popup fades in and grows slightly, while the sheet slides up from below.
 */
#include "zorpa_modals/adaptive_cupertino_modal.h"

#include "zorpa_components/layout.h"

#include "zorpa_utils/multi_bloc_provider.h"

#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

namespace zorpa_modals {

namespace {

// Builds the content below a provider of the modal's components and puts it into `route`.
QWidget *provideContent(QWidget *route, const AdaptiveCupertinoModal &modal, bool isPopup) {
  // The scope is both the provider's child and the builder's context, so views built in it can see
  // the provided components.
  auto *scope = new QWidget;
  scope->setObjectName(QStringLiteral("adaptiveModalScope"));
  auto *scopeLayout = new QVBoxLayout(scope);
  scopeLayout->setContentsMargins(0, 0, 0, 0);
  auto *provider = new zorpa_utils::MultiBlocProvider(modal.blocDefiners, scope);
  auto *routeLayout = new QVBoxLayout(route);
  routeLayout->setContentsMargins(0, 0, 0, 0);
  routeLayout->addWidget(provider);
  // Built once the scope sits below the providers, so that the builder's context finds them.
  QWidget *content = modal.builder ? modal.builder(scope, isPopup) : nullptr;
  // A missing builder, or one that returns null, leaves an empty widget, so content_ is never
  // null.
  if (content == nullptr) {
    content = new QWidget;
  }
  scopeLayout->addWidget(content);
  return content;
}

// Clips `widget` to a rounded rectangle (all corners, or only the top ones).
void clipToRoundedRect(QWidget *widget, double radius, bool topOnly) {
  QPainterPath path;
  const QRectF box(widget->rect());
  path.addRoundedRect(box, radius, radius);
  if (topOnly) {
    // The extra rectangle runs from `radius` below the top to the bottom, and winding fill unites
    // it with the rounded shape, so only the bottom corners come out square: with radius 10 on
    // 300x200, the rectangle covers y 10..200.
    path.addRect(box.adjusted(0, radius, 0, 0));
    path.setFillRule(Qt::WindingFill);
  }
  // The mask is an integer polygon built from the current rect, which is why each resize has to
  // rebuild it.
  widget->setMask(QRegion(path.simplified().toFillPolygon().toPolygon()));
}

} // namespace

// Widths at or above kAdaptivePopupMinWidth get the popup, and narrower windows get the sheet.
bool usesAdaptivePopup(double windowWidth) {
  // NaN compares false, so a width that is not a number shows the popup.
  return !(windowWidth < kAdaptivePopupMinWidth);
}

QCoro::Task<std::any> AdaptiveCupertinoModal::showRoute(QWidget *context,
                                                        const AdaptiveCupertinoModal &modal) {
  // The outermost navigator is used, so the modal covers the whole window rather than a nested
  // page.
  zorpa_components::Navigator *navigator = ModalRouteView::rootNavigatorOf(context);
  if (navigator == nullptr) {
    throw std::logic_error("No kit navigator above the view that opens a modal");
  }
  if (usesAdaptivePopup(windowWidthOf(context))) {
    // ModalRouteView's constructor parents the new route to the navigator, so the route does not
    // outlive it.
    return (new CupertinoPopupRoute(*navigator, modal))->show();
  }
  return (new CupertinoSheetRoute(*navigator, modal))->show();
}

CupertinoPopupRoute::CupertinoPopupRoute(zorpa_components::Navigator &navigator,
                                         const AdaptiveCupertinoModal &modal)
    : ModalRouteView(navigator) {
  setObjectName(QStringLiteral("adaptiveModalPopup"));
  content_ = provideContent(this, modal, true);
}

QRect CupertinoPopupRoute::popupGeometry(const QSize &area) {
  return zorpa_components::LimitedContainerPadded::childGeometry(
      area, QSize(), kMaxWidth, kMaxHeight, Qt::AlignCenter,
      QMargins(kPadding, kPadding, kPadding, kPadding), true);
}

TransitionFunction CupertinoPopupRoute::transition() const {
  return [](double t, bool, const QSizeF &) {
    TransitionFrame frame;
    // Opacity reaches 1 halfway through, so at t = 0.25 it is 0.5, and the scale keeps growing
    // from 0.95 until t = 1.
    frame.opacity = interval(t, 0.0, 0.5);
    frame.scale = 0.95 + 0.05 * easeInOutCubic(t);
    return frame;
  };
}

void CupertinoPopupRoute::resizeEvent(QResizeEvent *event) {
  ModalRouteView::resizeEvent(event);
  clipToRoundedRect(this, kRadius, false);
}

CupertinoSheetRoute::CupertinoSheetRoute(zorpa_components::Navigator &navigator,
                                         const AdaptiveCupertinoModal &modal)
    : ModalRouteView(navigator) {
  setObjectName(QStringLiteral("adaptiveModalSheet"));
  content_ = provideContent(this, modal, false);
}

QRect CupertinoSheetRoute::sheetGeometry(const QSize &area) {
  // The top gap is a share of the area height, rounded; the height is clamped at 0, so a tiny or
  // empty area gives an empty sheet instead of a negative size.
  const int top = static_cast<int>(std::round(area.height() * kTopGapFactor));
  return {0, top, area.width(), std::max(0, area.height() - top)};
}

TransitionFunction CupertinoSheetRoute::transition() const {
  return [](double t, bool, const QSizeF &size) {
    TransitionFrame frame;
    // The sheet is pushed down by its own height times one minus the curve, which keeps it fully
    // below its resting place at the curve's start.
    frame.offset = QPointF(0, size.height() * (1.0 - easeInOutCubic(t)));
    return frame;
  };
}

void CupertinoSheetRoute::resizeEvent(QResizeEvent *event) {
  ModalRouteView::resizeEvent(event);
  clipToRoundedRect(this, kRadius, true);
}

} // namespace zorpa_modals
