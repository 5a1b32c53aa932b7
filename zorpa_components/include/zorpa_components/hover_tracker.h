#pragma once

#include <QHash>
#include <QMultiHash>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <vector>

class QWidget;

namespace zorpa_components {

// A view that reacts to the pointer being over it (a hover pop-up, a tooltip, a tappable's
// highlight). The tracker tells it; it never judges that from enter and leave events itself.
class HoverClient {
public:
  virtual ~HoverClient() = default;
  // The pointer came onto one of the client's areas (true) or left all of them (false).
  virtual void pointerOverChanged(bool over) = 0;
  // The pointer is still over the client after something moved: the pointer itself
  // (`pointerMoved`), or the client or a widget around it.
  virtual void pointerStillOver(bool pointerMoved) { (void)pointerMoved; }
};

// The one owner of hover in the kit. Which clients the pointer is over is worked out from the
// real pointer position (`QCursor::pos()`) and the widget there, never from Qt's enter and leave
// events alone: Qt sends none when widgets move, show or hide under a still pointer (a list
// whose rows change, a modal barrier that opens and closes), and a fast pointer skips the
// widgets it jumps over. The tracker looks again, once per turn of the event loop, after any
// pointer move, any enter or leave of a window or widget, and any move, resize, show or hide of
// a widget. A client is over while the widget under the pointer is one of its areas or inside
// one; clients on one chain of parents are over together, so two sibling rows never are.
// Main thread only.
class HoverTracker : public QObject {
  Q_OBJECT
public:
  static HoverTracker &instance();

  // `area` counts for `client` until it is destroyed or unwatched. A client may have several
  // areas (a row and its pop-ups in the overlay).
  void watch(QWidget *area, HoverClient *client);
  void unwatch(QWidget *area, HoverClient *client);
  // Drops every area of `client`; a client calls this before it goes away.
  void forget(HoverClient *client);

  bool isOver(const HoverClient *client) const;
  // Looks at the pointer now instead of on the next turn of the loop.
  void evaluateNow();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  explicit HoverTracker(QObject *parent);
  void schedule();
  bool isWatched(const HoverClient *client) const;
  void dropIfUnwatched(const QWidget *area);

  QMultiHash<const QWidget *, HoverClient *> areas_;
  // The same pairs by client, so that a client that goes (a row scrolled away) is found fast.
  QMultiHash<const HoverClient *, const QWidget *> clients_;
  std::vector<HoverClient *> over_;
  QPoint lastPointer_;
  bool scheduled_ = false;
};

} // namespace zorpa_components
