/*
 * Shows transient notifications over a window. GlassyToast paints a title, an optional subtitle, a
 * type icon and, for auto-closing toasts, a shrinking progress bar; it emits dismissed on a close
 * tap, a horizontal swipe or its timer. ToastRoot holds the window content as a lowered child,
 * with an Overlay above it. showToast inserts each toast as an overlay entry, and the toast's
 * dismissed signal closes that entry. Every entry or size change runs restack, which places the
 * open toasts as a bottom-right stack kept clear of widgets registered with keepUncovered.
 * ToastBuilder finds the nearest ToastRoot up the parent chain and throws when there is none.
 */
#include "zorpa_components/toast.h"

#include "zorpa_components/icons.h"
#include "zorpa_components/tappable.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace zorpa_components {

namespace {
constexpr int kPadding = 14;
constexpr int kIconBox = 28;
constexpr int kCloseSize = 24;
constexpr int kTextGap = 10;

QFont titleFont(QFont base) {
  base.setPixelSize(15);
  base.setWeight(QFont::DemiBold);
  return base;
}
QFont subtitleFont(QFont base) {
  base.setPixelSize(13);
  return base;
}
// Returns the height the text takes when word-wrapped to width. sizeHint and paintEvent both use
// it to lay out the title and subtitle.
int wrappedHeight(const QString &text, const QFont &font, int width) {
  const QFontMetrics metrics(font);
  return metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, text).height();
}
} // namespace

ToastTypeStyle toastTypeStyle(ToastType type) {
  switch (type) {
  case ToastType::success:
    return {colors::green500, ToastKind::success, colors::argb(0xFF32BC32), icons::success};
  case ToastType::info:
    return {colors::blue500, ToastKind::info, colors::argb(0xFF47AFFF), icons::info};
  case ToastType::warning:
    return {colors::argb(0xFFFE6100), ToastKind::warning, colors::argb(0xFFFFB600), icons::warning};
  case ToastType::error:
    return {colors::red500, ToastKind::error, colors::argb(0xFFFF3A30), icons::error};
  }
  // A value outside the four enumerators falls back to the info style.
  return toastTypeStyle(ToastType::info);
}

GlassyToastStyle GlassyToastStyle::forAccent(const QColor &accent, ToastBackdrop backdrop) {
  GlassyToastStyle style;
  style.titleColor = colors::white;
  style.titleWeight = 600;
  style.subtitleColor = colors::withOpacity(colors::white, 0.7);
  // A blurred backdrop uses the accent at 80 % opacity. Otherwise each channel is halved and the
  // result is opaque, so (200, 100, 50) becomes (100, 50, 25).
  if (backdrop == ToastBackdrop::blurred) {
    style.background = colors::withOpacity(accent, 0.8);
  } else {
    style.background = QColor(accent.red() / 2, accent.green() / 2, accent.blue() / 2);
  }
  style.border = colors::withOpacity(accent, 0.9);
  style.borderWidth = 1.2;
  style.radius = 20;
  style.progress = colors::withOpacity(accent, 0.9);
  style.progressTrack = colors::withOpacity(accent, 0.2);
  style.progressHeight = 4;
  return style;
}

// shownAt_ is read at construction, so the progress bar counts from creation, not from the first
// show.
GlassyToast::GlassyToast(QString title, std::optional<QString> subtitle, ToastType type,
                         std::optional<runtime::Clock::Duration> autoClose, QWidget *parent)
    : QWidget(parent), title_(std::move(title)), subtitle_(std::move(subtitle)), type_(type),
      autoClose_(autoClose),
      style_(GlassyToastStyle::forAccent(toastTypeStyle(type).accent, kToastBackdrop)),
      shownAt_(runtime::Clock::current().steadyNow()) {
  setObjectName(QStringLiteral("glassyToast"));
  setAttribute(Qt::WA_TranslucentBackground);
  TappableOptions options;
  options.cornerRadius = CornerRadii::all(kCloseSize / 2.0);
  options.padding = QMargins(2, 2, 2, 2);
  // A tap on the close button dismisses the toast, just as a swipe does.
  options.onTap = [this] { dismiss(); };
  closeButton_ = new SimpleTappable(std::move(options),
                                    new Icon(icons::close, kCloseSize - 4, colors::white), this);
  closeButton_->setObjectName(QStringLiteral("toastClose"));
  if (autoClose_) {
    // Without autoClose there are no timers, no progress bar and no extra height. The 50 ms
    // repeating timer only repaints, so the bar visibly shrinks.
    closeTimer_ = runtime::Clock::current().singleShot(*autoClose_, this, [this] { dismiss(); });
    frames_ = runtime::Clock::current().repeating(std::chrono::milliseconds(50), this,
                                                  [this] { update(); });
  }
}

// Returns the share of the auto-close time left, reading count() as milliseconds. A count of 4000
// after 1000 ms elapsed gives 0.75. It is 1 when there is no timeout or a non-positive one, and it
// is clamped to [0, 1] after the time has passed.
double GlassyToast::remainingFraction() const {
  if (!autoClose_ || autoClose_->count() <= 0) {
    return 1.0;
  }
  const auto elapsed = runtime::Clock::current().steadyNow() - shownAt_;
  const double share = std::chrono::duration<double, std::milli>(elapsed).count() /
                       static_cast<double>(autoClose_->count());
  return std::clamp(1.0 - share, 0.0, 1.0);
}

// Stops both timers so neither dismisses again nor repaints afterwards. ToastRoot uses the signal
// to close this toast's overlay entry.
void GlassyToast::dismiss() {
  closeTimer_.cancel();
  frames_.cancel();
  emit dismissed();
}

QSize GlassyToast::sizeHint() const {
  // The text column is the fixed width minus the padding, the icon, the close button and two gaps,
  // that is kWidth - 100.
  const int textWidth = kWidth - 2 * kPadding - kIconBox - kTextGap - kCloseSize - kTextGap;
  int height = wrappedHeight(title_, titleFont(font()), textWidth);
  if (subtitle_) {
    height += 2 + wrappedHeight(*subtitle_, subtitleFont(font()), textWidth);
  }
  // A short text still leaves room for the 28 px icon circle.
  height = std::max(height, kIconBox);
  height += 2 * kPadding;
  if (autoClose_) {
    // Adds room for the progress bar plus 6 px below the text.
    height += style_.progressHeight + 6;
  }
  return {kWidth, height};
}

void GlassyToast::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The whole toast is drawn shifted by the drag offset so it follows a swipe. The close button is
  // a child widget, so it is moved separately below.
  painter.translate(dragOffset_, 0);
  // The rect is inset by 1 px so the border is not cut off at the widget edge.
  const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
  paintRoundedBox(painter, area, CornerRadii::all(style_.radius), style_.background,
                  BorderSide{style_.border, style_.borderWidth});

  const ToastTypeStyle typeStyle = toastTypeStyle(type_);
  const QRectF iconBox(kPadding, kPadding, kIconBox, kIconBox);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colors::white);
  painter.drawEllipse(iconBox);
  // The icon is drawn inset 3 px on a white disc, in the type's own icon color.
  icons::paint(painter, iconBox.adjusted(3, 3, -3, -3), typeStyle.icon, typeStyle.kindColor);

  const int textLeft = kPadding + kIconBox + kTextGap;
  // This uses the current width rather than kWidth, so text wraps within the toast's actual size
  // when toastGeometry makes it narrower.
  const int textWidth = width() - textLeft - kTextGap - kCloseSize - kPadding;
  const QFont title = titleFont(font());
  const int titleHeight = wrappedHeight(title_, title, textWidth);
  painter.setFont(title);
  painter.setPen(style_.titleColor);
  painter.drawText(QRect(textLeft, kPadding, textWidth, titleHeight), Qt::TextWordWrap, title_);
  if (subtitle_) {
    const QFont subtitle = subtitleFont(font());
    painter.setFont(subtitle);
    painter.setPen(style_.subtitleColor);
    painter.drawText(QRect(textLeft, kPadding + titleHeight + 2, textWidth,
                           wrappedHeight(*subtitle_, subtitle, textWidth)),
                     Qt::TextWordWrap, *subtitle_);
  }
  if (autoClose_) {
    // The track spans the width inside the padding and sits kPadding above the bottom edge. Its
    // filled part starts at the left and shortens toward the left as time runs out.
    const QRectF track(kPadding, height() - kPadding - style_.progressHeight,
                       width() - 2 * kPadding, style_.progressHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style_.progressTrack);
    painter.drawRoundedRect(track, 2, 2);
    painter.setBrush(style_.progress);
    painter.drawRoundedRect(
        QRectF(track.topLeft(), QSizeF(track.width() * remainingFraction(), track.height())), 2, 2);
  }
  // The button is moved on every paint so it follows the drag offset and the current width.
  closeButton_->move(width() - kPadding - kCloseSize + static_cast<int>(dragOffset_), kPadding);
}

void GlassyToast::mousePressEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton) {
    // Only a left press starts a drag. Other buttons leave dragStart_ unset, so moves do nothing.
    dragStart_ = event->position();
  }
  // Events are accepted so they do not pass to the widgets below the toast.
  event->accept();
}

void GlassyToast::mouseMoveEvent(QMouseEvent *event) {
  if (dragStart_) {
    dragOffset_ = event->position().x() - dragStart_->x();
    update();
  }
  event->accept();
}

void GlassyToast::mouseReleaseEvent(QMouseEvent *event) {
  event->accept();
  // A swipe counts in either direction once the horizontal distance from the press reaches
  // kSwipeDistance. Shorter drags snap back.
  const bool swiped =
      dragStart_ && std::abs(event->position().x() - dragStart_->x()) >= kSwipeDistance;
  // The drag state is reset before dismiss, so the toast repaints unshifted either way.
  dragStart_.reset();
  dragOffset_ = 0;
  update();
  if (swiped) {
    dismiss();
  }
}

ToastRoot::ToastRoot(QWidget *child, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("toastRoot"));
  overlay_ = new Overlay(this);
  connect(overlay_, &Overlay::entriesChanged, this, &ToastRoot::restack);
  if (child != nullptr) {
    setChild(child);
  }
}

// child must be non-null. The previous child is deleted through deleteLater, which defers deletion
// to the event loop. The new child fills the root and is lowered beneath the overlay.
void ToastRoot::setChild(QWidget *child) {
  if (child_ != nullptr) {
    child_->deleteLater();
  }
  child_ = child;
  child_->setParent(this);
  child_->setGeometry(rect());
  child_->lower();
  child_->show();
}

void ToastRoot::resizeEvent(QResizeEvent *event) {
  if (child_ != nullptr) {
    // The child fills the root. restack then recomputes every placement, because toast positions
    // depend on the area size.
    child_->setGeometry(QRect(QPoint(0, 0), event->size()));
  }
  QWidget::resizeEvent(event);
  restack();
}

void ToastRoot::showToast(GlassyToast *toast) {
  // entries_ holds a QPointer, so an entry deleted elsewhere reads as null and is pruned by
  // restack.
  OverlayEntry *entry = overlay_->insert(toast);
  entries_.emplace_back(entry);
  QPointer<OverlayEntry> weak(entry);
  // The weak pointer makes a dismiss that arrives after the entry is gone a no-op.
  connect(toast, &GlassyToast::dismissed, this, [weak] {
    if (weak) {
      weak->close();
    }
  });
  restack();
}

// Returns only open entries whose content is a GlassyToast, oldest first.
std::vector<GlassyToast *> ToastRoot::toasts() const {
  std::vector<GlassyToast *> shown;
  for (const QPointer<OverlayEntry> &entry : entries_) {
    if (entry && entry->isOpen()) {
      if (auto *toast = qobject_cast<GlassyToast *>(entry->content())) {
        shown.push_back(toast);
      }
    }
  }
  return shown;
}

void ToastRoot::keepUncovered(QWidget *widget) {
  // Null and already registered widgets are ignored, so the filter and connection are installed
  // once per widget.
  if (widget == nullptr ||
      std::find(uncovered_.begin(), uncovered_.end(), widget) != uncovered_.end()) {
    return;
  }
  uncovered_.emplace_back(widget);
  widget->installEventFilter(this);
  // The connection is queued so restack runs after destruction has finished. By then the QPointer
  // in uncovered_ reads as null and can be pruned.
  connect(widget, &QObject::destroyed, this, &ToastRoot::restack, Qt::QueuedConnection);
  restack();
}

bool ToastRoot::eventFilter(QObject *watched, QEvent *event) {
  switch (event->type()) {
  case QEvent::Move:
  case QEvent::Resize:
  case QEvent::Show:
  case QEvent::Hide:
    // Geometry and visibility changes of a registered widget move the free space, so the toasts
    // are placed again. The event is never consumed.
    if (std::find(uncovered_.begin(), uncovered_.end(), watched) != uncovered_.end()) {
      restack();
    }
    break;
  default:
    break;
  }
  return QWidget::eventFilter(watched, event);
}

std::vector<QRect> ToastRoot::uncoveredRects() const {
  std::vector<QRect> rects;
  for (const QPointer<QWidget> &widget : uncovered_) {
    // Only widgets inside this root that are visible relative to it count, and they are mapped
    // into the root's coordinates.
    if (widget && widget->isVisibleTo(this) && isAncestorOf(widget)) {
      rects.emplace_back(widget->mapTo(this, QPoint(0, 0)), widget->size());
    }
  }
  return rects;
}

// Places toast index of a stack whose heights are listed oldest first, right-aligned, with the
// width clamped between 0 and kWidth. The stack bottom is the lowest candidate that keeps the
// whole stack inside the margins and off every keepClear rect. When none fits, it falls back to
// the window bottom even if that overlaps. With heights {60, 80}, index 1 sits on the stack
// bottom, and index 0 ends 80 + kSpacing above it and is 60 high.
QRect ToastRoot::toastGeometry(const QSize &area, const std::vector<int> &heights, int index,
                               const std::vector<QRect> &keepClear) {
  const int width = std::min(GlassyToast::kWidth, std::max(0, area.width() - 2 * kMargin));
  const int left = area.width() - kMargin - width;
  int stackHeight = 0;
  for (const int height : heights) {
    stackHeight += height;
  }
  // Spacing goes only between toasts, not after the last one.
  stackHeight += kSpacing * std::max(0, static_cast<int>(heights.size()) - 1);
  // The lowest bottom edge of the whole stack at which it covers none of `keepClear`: the
  // window's bottom or just above one of them (below one is never lower than the bottom).
  const int lowest = area.height() - kMargin;
  std::vector<int> bottoms{lowest};
  for (const QRect &rect : keepClear) {
    bottoms.push_back(rect.top() - kMargin);
  }
  const auto isFree = [&](int bottom) {
    if (bottom > lowest || bottom - stackHeight < kMargin) {
      return false;
    }
    const QRect stack(left, bottom - stackHeight, width, stackHeight);
    return std::none_of(keepClear.begin(), keepClear.end(),
                        [&stack](const QRect &rect) { return rect.intersects(stack); });
  };
  int stackBottom = lowest;
  int best = std::numeric_limits<int>::min();
  for (const int bottom : bottoms) {
    // Picks the lowest free candidate, meaning the largest y. The candidates need not be sorted.
    if (bottom > best && isFree(bottom)) {
      best = bottom;
    }
  }
  if (best != std::numeric_limits<int>::min()) {
    stackBottom = best;
  }
  // Newer toasts sit below older ones.
  int bottom = stackBottom;
  for (int i = static_cast<int>(heights.size()) - 1; i > index; --i) {
    bottom -= heights[static_cast<std::size_t>(i)] + kSpacing;
  }
  const int height = heights[static_cast<std::size_t>(index)];
  return {left, bottom - height, width, height};
}

void ToastRoot::restack() {
  // Closed or deleted entries and destroyed widgets are dropped first, so the heights and indices
  // below count only what is shown.
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [](const QPointer<OverlayEntry> &e) { return !e || !e->isOpen(); }),
                 entries_.end());
  uncovered_.erase(std::remove_if(uncovered_.begin(), uncovered_.end(),
                                  [](const QPointer<QWidget> &widget) { return !widget; }),
                   uncovered_.end());
  std::vector<int> heights;
  for (const QPointer<OverlayEntry> &entry : entries_) {
    // Each toast's height comes from its sizeHint, while toastGeometry sets its width.
    heights.push_back(entry->content()->sizeHint().height());
  }
  const std::vector<QRect> keepClear = uncoveredRects();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const QRect geometry = toastGeometry(size(), heights, static_cast<int>(i), keepClear);
    // The placement ignores the sizes it is given and returns the geometry computed here, so it
    // changes only on the next restack.
    entries_[i]->setPlacement([geometry](const QSize &, const QSize &) { return geometry; });
  }
}

ToastRoot *ToastRoot::of(const QWidget *context) {
  // The walk starts at context itself, so a ToastRoot passed in is returned. qobject_cast needs a
  // non-const pointer, hence the const_cast.
  for (const QWidget *widget = context; widget != nullptr; widget = widget->parentWidget()) {
    if (auto *root = qobject_cast<ToastRoot *>(const_cast<QWidget *>(widget))) {
      return root;
    }
  }
  return nullptr;
}

ToastRoot &ToastBuilder::requireRoot(const QWidget *context) {
  ToastRoot *root = ToastRoot::of(context);
  if (root == nullptr) {
    // Throws std::logic_error when no ToastRoot encloses context.
    throw std::logic_error("No toast root above this view: toasts need a ToastRoot around it");
  }
  return *root;
}

ToastReference ToastBuilder::showGlassyToast(ToastRoot &root, const QString &title,
                                             std::optional<QString> subtitle, ToastType type,
                                             bool autoClose,
                                             std::chrono::milliseconds autoCloseDuration) {
  std::optional<runtime::Clock::Duration> duration;
  // Without autoClose the duration stays empty, so the toast has no timer or progress bar and
  // closes only by a tap or a swipe.
  if (autoClose) {
    duration = autoCloseDuration;
  }
  root.showToast(new GlassyToast(title, std::move(subtitle), type, duration));
  // The returned ToastReference is default-constructed.
  return {};
}

ToastReference ToastBuilder::showAutoCloseToast(QWidget *context, const QString &title,
                                                AutoCloseToastOptions options) {
  return showGlassyToast(requireRoot(context), title, std::move(options.subtitle), options.type,
                         true, options.autoCloseDuration);
}

ToastReference ToastBuilder::showSimpleToast(QWidget *context, const QString &title,
                                             std::optional<QString> subtitle) {
  // Simple toasts use the error type and never close on their own.
  return showGlassyToast(requireRoot(context), title, std::move(subtitle), ToastType::error, false);
}

} // namespace zorpa_components
