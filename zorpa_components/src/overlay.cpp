/*
 * Places widgets as floating entries over a host widget, each optionally over a barrier that
 * covers the whole host, with later entries on top. Overlay is created on the host and tracks
 * entries through QPointers. It re-lays them out when the host resizes and raises them again when
 * the host gains a child. Each OverlayEntry moves its content into the host and sizes it through a
 * placement function, centred by default. It owns an AsyncResult, completed once by close or by
 * its destructor. close hides the content and barrier and schedules their deletion, removes the
 * entry from the overlay, emits closed and schedules the entry's own deletion. Overlay::open
 * inserts an entry and awaits that result.
 */
#include "zorpa_components/overlay.h"

#include "zorpa_components/kit_context.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

#include <algorithm>

namespace zorpa_components {

namespace {

// Covers the host below a modal entry; paints the barrier colour and swallows the pointer.
class OverlayBarrier : public QWidget {
public:
  OverlayBarrier(QWidget *host, std::optional<QColor> color, std::function<void()> onClick)
      : QWidget(host), color_(std::move(color)), onClick_(std::move(onClick)) {
    setObjectName(QStringLiteral("overlayBarrier"));
  }
  QColor color() const {
    // An empty colour falls back to the theme's barrier colour at each paint, so it follows theme
    // changes.
    return color_ ? *color_ : ComponentsContextExtension::designKitTheme(this).barrier;
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.fillRect(rect(), color());
  }
  // Accepting the press keeps it from reaching widgets below the barrier.
  void mousePressEvent(QMouseEvent *event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent *event) override {
    event->accept();
    // A release outside the barrier (a press dragged off it) does not dismiss.
    if (onClick_ && rect().contains(event->position().toPoint())) {
      onClick_();
    }
  }

private:
  std::optional<QColor> color_;
  std::function<void()> onClick_;
};

} // namespace

OverlayEntry::OverlayEntry(Overlay &overlay, QWidget *content, OverlayEntryOptions options)
    : QObject(&overlay), overlay_(&overlay), content_(content), options_(std::move(options)),
      result_(AsyncResult::create()) {
  QWidget *host = overlay.host();
  if (options_.barrier) {
    std::function<void()> onClick;
    if (options_.barrierDismissible) {
      // A click on a dismissible barrier closes the entry with an empty value.
      onClick = [this] { close(); };
    }
    barrier_ = new OverlayBarrier(host, options_.barrierColor, std::move(onClick));
    barrier_->setGeometry(host->rect());
    barrier_->show();
  }
  content->setParent(host);
  // transparentForInput makes the content ignore the mouse so events reach whatever is below.
  content->setAttribute(Qt::WA_TransparentForMouseEvents, options_.transparentForInput);
  // The filter catches LayoutRequest so the content is placed again when its size hint changes.
  content->installEventFilter(this);
  if (options_.barrierDismissible) {
    // Escape is bound on the content and works while focus is inside it, even for a dismissible
    // entry without a barrier.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), content);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { close(); });
  }
  relayout();
  content->show();
  if (options_.barrier) {
    // Only modal entries take focus, which is what lets their Escape shortcut fire at once.
    content->setFocus(Qt::PopupFocusReason);
  }
}

OverlayEntry::~OverlayEntry() {
  // An overlay that goes away closes what it still shows.
  result_->complete({});
  // QPointers read null for anything already destroyed, and deleting null does nothing.
  delete barrier_.data();
  delete content_.data();
}

void OverlayEntry::close(std::any value) {
  // When complete reports the result was already set, a repeated close does nothing.
  if (!result_->complete(std::move(value))) {
    return;
  }
  if (content_) {
    // The filter is removed first so that hiding the content does not trigger another relayout.
    content_->removeEventFilter(this);
    content_->hide();
    content_->deleteLater();
  }
  if (barrier_) {
    barrier_->hide();
    barrier_->deleteLater();
  }
  if (overlay_) {
    overlay_->removeEntry(this);
  }
  emit closed();
  deleteLater();
}

void OverlayEntry::setPlacement(OverlayPlacement placement) {
  options_.placement = std::move(placement);
  relayout();
}

void OverlayEntry::relayout() {
  if (!overlay_ || !content_ || overlay_->host() == nullptr) {
    return;
  }
  const QSize area = overlay_->host()->size();
  if (barrier_) {
    barrier_->setGeometry(QRect(QPoint(0, 0), area));
  }
  // The content gets at least its minimum size hint.
  const QSize hint = content_->sizeHint().expandedTo(content_->minimumSizeHint());
  const QRect geometry =
      options_.placement ? options_.placement(area, hint) : Overlay::centered(area, hint);
  content_->setGeometry(geometry);
}

bool OverlayEntry::eventFilter(QObject *watched, QEvent *event) {
  if (watched == content_ && event->type() == QEvent::LayoutRequest) {
    relayout();
  }
  return QObject::eventFilter(watched, event);
}

Overlay::Overlay(QWidget *host) : QObject(host), host_(host) {
  // The host is watched for resizes and for added children.
  host->installEventFilter(this);
}

Overlay::~Overlay() {
  // Entries are children of this object; they complete their results as they go.
  entries_.clear();
}

OverlayEntry *Overlay::insert(QWidget *content, OverlayEntryOptions options) {
  auto *entry = new OverlayEntry(*this, content, std::move(options));
  // Appended last, so raiseEntries puts it on top.
  entries_.emplace_back(entry);
  // Raising every open entry in order leaves the newest on top, with each barrier just below its
  // own content.
  raiseEntries();
  emit entriesChanged();
  return entry;
}

QCoro::Task<std::any> Overlay::open(QWidget *content, OverlayEntryOptions options) {
  OverlayEntry *entry = insert(content, std::move(options));
  // Resumes with the value given to close, or with an empty value if the entry is destroyed.
  auto awaited = co_await entry->result();
  co_return awaited;
}

std::vector<OverlayEntry *> Overlay::entries() const {
  std::vector<OverlayEntry *> open;
  for (const QPointer<OverlayEntry> &entry : entries_) {
    if (entry && entry->isOpen()) {
      open.push_back(entry.data());
    }
  }
  return open;
}

OverlayEntry *Overlay::topBarrierEntry() const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    // Searches from the newest entry, so the topmost open modal entry is returned.
    if (*it && (*it)->isOpen() && (*it)->options().barrier) {
      return it->data();
    }
  }
  return nullptr;
}

Overlay *Overlay::of(const QWidget *context) {
  for (const QWidget *widget = context; widget != nullptr; widget = widget->parentWidget()) {
    // The nearest OverlayHost wins, starting with context itself.
    if (auto *host = dynamic_cast<OverlayHost *>(const_cast<QWidget *>(widget))) {
      return &host->overlay();
    }
  }
  return nullptr;
}

QRect Overlay::centered(const QSize &area, const QSize &content) {
  // The content is shrunk to the area and centred: area 800×600 with content 300×1000 gives
  // 300×600 at (250, 0).
  const QSize size = content.boundedTo(area);
  return QRect(QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2),
               size);
}

void Overlay::removeEntry(OverlayEntry *entry) {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [entry](const QPointer<OverlayEntry> &e) {
                                  // Null pointers left by deleted entries are dropped along the
                                  // way.
                                  return e.isNull() || e.data() == entry;
                                }),
                 entries_.end());
  emit entriesChanged();
}

void Overlay::raiseEntries() {
  for (const QPointer<OverlayEntry> &entry : entries_) {
    if (!entry || !entry->isOpen()) {
      continue;
    }
    if (entry->barrier()) {
      entry->barrier()->raise();
    }
    if (entry->content()) {
      entry->content()->raise();
    }
  }
}

bool Overlay::eventFilter(QObject *watched, QEvent *event) {
  if (watched == host_ && event->type() == QEvent::Resize) {
    for (OverlayEntry *entry : entries()) {
      entry->relayout();
    }
  }
  if (watched == host_ && event->type() == QEvent::ChildAdded) {
    // A page added to the host later must not cover the entries.
    QMetaObject::invokeMethod(this, &Overlay::raiseEntries, Qt::QueuedConnection);
  }
  return QObject::eventFilter(watched, event);
}

} // namespace zorpa_components
