#pragma once

#include "zorpa_components/async_result.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <QCoroTask>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zorpa_components {

class Overlay;

// Where an overlay entry sits: from the size of the overlay's area and the content's size hint
// to the content's rectangle in the area. Asked again whenever the area changes size.
using OverlayPlacement = std::function<QRect(const QSize &area, const QSize &contentHint)>;

struct OverlayEntryOptions {
  // A barrier covers everything below the entry and takes its clicks (modals). Without one,
  // only the entry's own rectangle takes input (toasts, pop-ups, tooltips).
  bool barrier = false;
  // Colour of the barrier; none: the design-kit barrier colour of the overlay's theme.
  std::optional<QColor> barrierColor;
  // A click on the barrier, or Escape, closes the entry with an empty result.
  bool barrierDismissible = false;
  // The entry lets every mouse event through (tooltips).
  bool transparentForInput = false;
  // Default: the content at its size hint, centred.
  OverlayPlacement placement;
};

// One widget shown above the pages of an overlay's host. Created by Overlay::insert; deleted
// (with its content) when closed. Main thread only.
class OverlayEntry : public QObject {
  Q_OBJECT
public:
  ~OverlayEntry() override;

  QWidget *content() const { return content_; }
  QWidget *barrier() const { return barrier_; }
  const OverlayEntryOptions &options() const { return options_; }
  bool isOpen() const { return !result_->isCompleted(); }

  // Removes the entry and completes its result with `value`. Only the first call counts; the
  // widgets are deleted on a later turn of the event loop.
  void close(std::any value = {});
  // Places the content again (after its size hint changed).
  void relayout();
  void setPlacement(OverlayPlacement placement);

  // Completes with the value the entry is closed with (empty when closed without one, or when
  // its overlay goes away first).
  QCoro::Task<std::any> result() { return result_->wait(); }

signals:
  void closed();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  friend class Overlay;
  OverlayEntry(Overlay &overlay, QWidget *content, OverlayEntryOptions options);

  QPointer<Overlay> overlay_;
  QPointer<QWidget> content_;
  QPointer<QWidget> barrier_;
  OverlayEntryOptions options_;
  std::shared_ptr<AsyncResult> result_;
};

// The in-window layer of a host widget (a navigator or a toast root): entries are children of
// the host, stacked above its pages in insertion order and placed again when the host resizes.
class Overlay : public QObject {
  Q_OBJECT
public:
  explicit Overlay(QWidget *host);
  ~Overlay() override;

  QWidget *host() const { return host_; }

  // Shows `content` (ownership passes on) and returns its entry.
  OverlayEntry *insert(QWidget *content, OverlayEntryOptions options = {});
  // Shows `content` and completes when its entry is closed, with the value it was closed with.
  QCoro::Task<std::any> open(QWidget *content, OverlayEntryOptions options = {});

  // Open entries, lowest first.
  std::vector<OverlayEntry *> entries() const;
  // The topmost open entry that has a barrier, or nullptr.
  OverlayEntry *topBarrierEntry() const;

  // The overlay of the nearest host at or above `context`, or nullptr.
  static Overlay *of(const QWidget *context);

  // Placement helpers.
  static QRect centered(const QSize &area, const QSize &content);

signals:
  void entriesChanged();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  friend class OverlayEntry;
  void removeEntry(OverlayEntry *entry);
  void raiseEntries();

  QPointer<QWidget> host_;
  std::vector<QPointer<OverlayEntry>> entries_;
};

// A widget that owns an overlay layer (a navigator, a toast root).
class OverlayHost {
public:
  virtual ~OverlayHost() = default;
  virtual Overlay &overlay() = 0;
};

} // namespace zorpa_components
