#pragma once

// Qt takes the clipboard with the time of the last X event it handled, and the X server ignores
// a take with a time older than the clipboard's last change: a helper that sat idle would copy
// in vain. Changing a property of one of its windows brings back an event with the server's
// time now, which Qt adopts.
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace helpers {

inline void adoptServerTime(QWidget &window) {
  struct Watch : QAbstractNativeEventFilter {
    xcb_window_t window = 0;
    bool seen = false;
    bool nativeEventFilter(const QByteArray &, void *message, qintptr *) override {
      const auto *event = static_cast<const xcb_generic_event_t *>(message);
      if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
          reinterpret_cast<const xcb_property_notify_event_t *>(event)->window == window) {
        seen = true;
      }
      return false;
    }
  } watch;
  watch.window = xcb_window_t(window.winId());
  xcb_connection_t *connection =
      qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  const char name[] = "LORVO_HELPER_TIME";
  xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
  if (atom == nullptr) {
    return;
  }
  QCoreApplication::instance()->installNativeEventFilter(&watch);
  xcb_change_property(connection, XCB_PROP_MODE_APPEND, watch.window, atom->atom, XCB_ATOM_STRING,
                      8, 0, nullptr);
  xcb_flush(connection);
  std::free(atom);
  while (!watch.seen) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  QCoreApplication::instance()->removeNativeEventFilter(&watch);
}

} // namespace helpers
