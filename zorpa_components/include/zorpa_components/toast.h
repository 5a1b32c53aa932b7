#pragma once

#include "zorpa_components/overlay.h"

#include "runtime/clock.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>
#include <vector>

namespace zorpa_components {

class Tappable;

// How serious a toast is; compared by position.
enum class ToastType { success, info, warning, error };

// The toast layer's own kind of a toast, which brings its colour and icon.
enum class ToastKind { success, info, warning, error };

struct ToastTypeStyle {
  QColor accent;
  ToastKind kind;
  QColor kindColor;
  char32_t icon;
};

// The accent colour, kind, kind colour and icon of each toast type.
ToastTypeStyle toastTypeStyle(ToastType type);

// What lies right behind a toast: a blur of the page (the glass look the accent's 0.8 tint was
// made for), or the page itself as it is.
enum class ToastBackdrop { blurred, none };

// This kit draws no blur behind a toast: over a page's own bars, timer and buttons the tint would
// let them show through the text, so the toast fills its box with an opaque deep shade of the
// accent instead, on which both lines read at 4.5:1 whatever the page shows beneath.
inline constexpr ToastBackdrop kToastBackdrop = ToastBackdrop::none;

// The glassy look for one accent colour.
struct GlassyToastStyle {
  QColor titleColor;
  int titleWeight = 600;
  QColor subtitleColor;
  QColor background;
  QColor border;
  double borderWidth = 1.2;
  double radius = 20;
  QColor progress;
  QColor progressTrack;
  int progressHeight = 4;

  // Over a blur: the accent at 0.8. Without one: the accent at 0.5 over black, opaque.
  static GlassyToastStyle forAccent(const QColor &accent,
                                    ToastBackdrop backdrop = ToastBackdrop::blurred);
};

inline constexpr std::chrono::milliseconds kDefaultToastDuration{3000};

// What a toast helper returns; it carries nothing.
struct ToastReference {};

// One toast: icon, title, optional subtitle, close button, and the progress of its remaining
// time when it closes by itself. A horizontal swipe dismisses it.
class GlassyToast : public QWidget {
  Q_OBJECT
public:
  static constexpr int kWidth = 320;
  static constexpr int kSwipeDistance = 80;

  GlassyToast(QString title, std::optional<QString> subtitle, ToastType type,
              std::optional<runtime::Clock::Duration> autoClose, QWidget *parent = nullptr);

  QString title() const { return title_; }
  std::optional<QString> subtitle() const { return subtitle_; }
  ToastType type() const { return type_; }
  std::optional<runtime::Clock::Duration> autoCloseDuration() const { return autoClose_; }
  const GlassyToastStyle &style() const { return style_; }
  Tappable *closeButton() const { return closeButton_; }
  // Share of the display time still left (1 at the start; 1 for a toast that stays).
  double remainingFraction() const;

  void dismiss();
  QSize sizeHint() const override;

signals:
  void dismissed();

protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  QString title_;
  std::optional<QString> subtitle_;
  ToastType type_;
  std::optional<runtime::Clock::Duration> autoClose_;
  GlassyToastStyle style_;
  Tappable *closeButton_ = nullptr;
  runtime::Clock::SteadyTime shownAt_;
  runtime::TimerHandle closeTimer_;
  runtime::TimerHandle frames_;
  std::optional<QPointF> dragStart_;
  double dragOffset_ = 0;
};

// The toast layer placed around a tree: its child fills it and toasts stack at its bottom-right
// corner, newest lowest. Widgets that must stay usable (an open modal) are kept uncovered: the
// stack moves up into the free space above them. Every toast helper needs one above the
// calling view.
class ToastRoot : public QWidget, public OverlayHost {
  Q_OBJECT
public:
  static constexpr int kMargin = 16;
  static constexpr int kSpacing = 8;

  explicit ToastRoot(QWidget *child = nullptr, QWidget *parent = nullptr);

  void setChild(QWidget *child);
  QWidget *child() const { return child_; }
  Overlay &overlay() override { return *overlay_; }

  // Shows `toast` (ownership passes on).
  void showToast(GlassyToast *toast);
  // The toasts shown now, oldest first.
  std::vector<GlassyToast *> toasts() const;

  // The nearest toast root at or above `context`, or nullptr.
  static ToastRoot *of(const QWidget *context);

  // Keeps `widget` (below this root) uncovered by toasts while it is shown, wherever it moves,
  // until it is destroyed.
  void keepUncovered(QWidget *widget);

  // Where toast `index` (0 oldest) goes, given the heights of all of them and the rectangles
  // that no toast may cover. The stack stays at the right edge as low as it can: at the bottom
  // when that is free, else just above or below a rectangle in its way. Where no place is free
  // (the window is too small), it stays at the bottom.
  static QRect toastGeometry(const QSize &area, const std::vector<int> &heights, int index,
                             const std::vector<QRect> &keepClear = {});

protected:
  void resizeEvent(QResizeEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void restack();
  // The shown rectangles of the widgets kept uncovered, in this root's coordinates.
  std::vector<QRect> uncoveredRects() const;

  QWidget *child_ = nullptr;
  std::vector<QPointer<QWidget>> uncovered_;
  Overlay *overlay_ = nullptr;
  std::vector<QPointer<OverlayEntry>> entries_;
};

struct AutoCloseToastOptions {
  std::optional<QString> subtitle;
  ToastType type = ToastType::info;
  std::chrono::milliseconds autoCloseDuration = kDefaultToastDuration;
};

// The kit's toasts. Each helper throws std::logic_error when no ToastRoot is above `context`.
class ToastBuilder {
public:
  // A toast of `type` (default info) that closes after the duration (default 3 s).
  static ToastReference showAutoCloseToast(QWidget *context, const QString &title,
                                           AutoCloseToastOptions options = {});
  // An error toast that stays until the user closes it.
  static ToastReference showSimpleToast(QWidget *context, const QString &title,
                                        std::optional<QString> subtitle = std::nullopt);
  // The builder behind both: without auto-close the duration is dropped and the toast stays.
  static ToastReference
  showGlassyToast(ToastRoot &root, const QString &title, std::optional<QString> subtitle,
                  ToastType type, bool autoClose,
                  std::chrono::milliseconds autoCloseDuration = kDefaultToastDuration);

  static ToastRoot &requireRoot(const QWidget *context);
};

} // namespace zorpa_components
