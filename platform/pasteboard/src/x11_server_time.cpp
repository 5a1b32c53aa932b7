/*
 * Appends nothing to a property of the given window over Qt's own X connection. It then runs Qt's
 * event loop until a native event filter sees the property notice for that window pass through, or
 * until 200 ms have passed. The filter is installed before the change is sent and removed once the
 * wait ends.
 */
#include "x11_server_time.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

class PropertyNoticeWatch : public QAbstractNativeEventFilter {
public:
  explicit PropertyNoticeWatch(xcb_window_t window) : window_(window) {}
  // Returns false, so Qt still handles the event and takes its time from it.
  bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override {
    if (eventType == "xcb_generic_event_t") {
      const auto *event = static_cast<const xcb_generic_event_t *>(message);
      if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
          reinterpret_cast<const xcb_property_notify_event_t *>(event)->window == window_) {
        seen_ = true;
      }
    }
    return false;
  }
  bool seen() const { return seen_; }

private:
  xcb_window_t window_;
  bool seen_ = false;
};

} // namespace

void adoptServerTime(QWindow &window) {
  auto *x11 =
      qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr) {
    return;
  }
  xcb_connection_t *connection = x11->connection();
  // Makes sure the window has a native id before that id is used.
  window.create();
  const auto id = xcb_window_t(window.winId());
  const char name[] = "LORVO_SERVER_TIME";
  xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
  // Without the atom the function returns before installing the filter, and the window's time is
  // left as it was.
  if (atom == nullptr) {
    return;
  }
  PropertyNoticeWatch watch(id);
  // Installed before the change is sent, so the notice cannot arrive unseen.
  QCoreApplication::instance()->installNativeEventFilter(&watch);
  xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, atom->atom, XCB_ATOM_STRING, 8, 0,
                      nullptr);
  xcb_flush(connection);
  std::free(atom);
  QElapsedTimer bound;
  bound.start();
  // Waits at most 200 ms overall and at most 5 ms in each processEvents call, so the bound is
  // checked often.
  while (!watch.seen() && bound.elapsed() < 200) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
  QCoreApplication::instance()->removeNativeEventFilter(&watch);
}

} // namespace platform
