/*
 * Keeps one application-wide record of which widgets are watched as pointer areas for which hover
 * clients. It tells each client when the pointer enters, stays over or leaves any of that client's
 * areas. Two multimaps, areas_ and clients_, hold the same pairs from both sides and are kept in
 * step by watch, unwatch, forget and the destroyed handler. Relevant application events only
 * schedule one queued evaluation, so a burst of events collapses into a single pass. That pass
 * hit-tests the cursor, walks up through parent widgets and compares the result with the previous
 * pass.
 */
#include "zorpa_components/hover_tracker.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace zorpa_components {

namespace {
bool contains(const std::vector<HoverClient *> &clients, const HoverClient *client) {
  return std::find(clients.begin(), clients.end(), client) != clients.end();
}
} // namespace

// Created lazily as a child of the application. The QPointer lets a new tracker be made if the old
// one has been deleted.
HoverTracker &HoverTracker::instance() {
  static QPointer<HoverTracker> tracker;
  if (!tracker) {
    tracker = new HoverTracker(qApp);
  }
  return *tracker;
}

HoverTracker::HoverTracker(QObject *parent) : QObject(parent) {
  setObjectName(QStringLiteral("hoverTracker"));
  // Filters every event in the application, so the hover state follows moves, resizes and
  // visibility changes anywhere.
  qApp->installEventFilter(this);
}

// A duplicate pair is ignored. The destroyed connection is made only once per area, when its first
// client arrives.
void HoverTracker::watch(QWidget *area, HoverClient *client) {
  if (areas_.contains(area, client)) {
    return;
  }
  if (!areas_.contains(area)) {
    // A widget destroyed before its clients unwatch it leaves no stale key behind.
    connect(area, &QObject::destroyed, this, [this, area] {
      for (HoverClient *client : areas_.values(area)) {
        clients_.remove(client, area);
      }
      areas_.remove(area);
    });
  }
  areas_.insert(area, client);
  clients_.insert(client, area);
  schedule();
}

// Does nothing for a pair that was never watched. The area's destroyed connection is dropped when
// its last client leaves.
void HoverTracker::unwatch(QWidget *area, HoverClient *client) {
  if (areas_.remove(area, client) > 0) {
    clients_.remove(client, area);
    dropIfUnwatched(area);
    schedule();
  }
}

// Drops every pair that belongs to the client without calling the client back; HoverPopup2 calls
// this from its destructor.
void HoverTracker::forget(HoverClient *client) {
  const QList<const QWidget *> released = clients_.values(client);
  clients_.remove(client);
  for (const QWidget *area : released) {
    areas_.remove(area, client);
    dropIfUnwatched(area);
  }
  // Removing the client here makes isOver answer false for it at once.
  std::erase(over_, client);
}

void HoverTracker::dropIfUnwatched(const QWidget *area) {
  if (!areas_.contains(area)) {
    disconnect(area, &QObject::destroyed, this, nullptr);
  }
}

bool HoverTracker::isOver(const HoverClient *client) const {
  return contains(over_, client);
}

bool HoverTracker::isWatched(const HoverClient *client) const {
  return clients_.contains(client);
}

// The event is never consumed; the filter only notes that geometry or the pointer may have
// changed.
bool HoverTracker::eventFilter(QObject *watched, QEvent *event) {
  switch (event->type()) {
  case QEvent::MouseMove:
  case QEvent::Enter:
  case QEvent::Leave:
  case QEvent::Move:
  case QEvent::Resize:
  case QEvent::Show:
  case QEvent::Hide:
  case QEvent::Wheel:
  case QEvent::ZOrderChange:
  case QEvent::WindowActivate:
  case QEvent::WindowDeactivate:
    schedule();
    break;
  default:
    break;
  }
  return QObject::eventFilter(watched, event);
}

void HoverTracker::schedule() {
  // Skips scheduling when a pass is already queued, or when nothing is watched and no client is
  // still counted as over, because no one would need to be told anything.
  if (scheduled_ || (areas_.isEmpty() && over_.empty())) {
    return;
  }
  scheduled_ = true;
  // Queued, so the pass runs from the event loop after the current event has been handled.
  QMetaObject::invokeMethod(
      this, [this] { evaluateNow(); }, Qt::QueuedConnection);
}

void HoverTracker::evaluateNow() {
  scheduled_ = false;
  std::vector<HoverClient *> now;
  const QPoint pointer = QCursor::pos();
  // Compares the cursor position with the one from the previous pass. For example, a pass caused
  // only by a resize under a still pointer gives false.
  const bool pointerMoved = pointer != std::exchange(lastPointer_, pointer);
  // The hit test is skipped when no area is watched, so every former client is told that it has
  // left.
  const QWidget *under = areas_.isEmpty() ? nullptr : QApplication::widgetAt(pointer);
  // Walks from the topmost widget under the cursor up through its parents, so the pointer on any
  // descendant of an area counts. A client is listed only once, even when several of its areas
  // match.
  for (const QWidget *widget = under; widget != nullptr; widget = widget->parentWidget()) {
    for (auto found = areas_.constFind(widget); found != areas_.constEnd() && found.key() == widget;
         ++found) {
      if (!contains(now, found.value())) {
        now.push_back(found.value());
      }
    }
  }
  const std::vector<HoverClient *> before = std::exchange(over_, now);
  // A client's reaction may show, hide or destroy views (other clients among them): each one is
  // told only while it is still watched, the ones left first, so that at no time two rows count
  // as open.
  for (HoverClient *client : before) {
    if (!contains(now, client) && isWatched(client)) {
      client->pointerOverChanged(false);
    }
  }
  for (HoverClient *client : now) {
    // isOver checks over_ again because an earlier callback in this pass may have forgotten this
    // client.
    if (!isOver(client) || !isWatched(client)) {
      continue;
    }
    if (contains(before, client)) {
      // A client that stays over is called on every pass, with a flag saying whether the cursor
      // moved since the previous pass.
      client->pointerStillOver(pointerMoved);
    } else {
      client->pointerOverChanged(true);
    }
  }
}

} // namespace zorpa_components
