#include "x11_raw_key_reader.h"

#include "platform/desktop_session/x11_capabilities.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QtGlobal>

// After the Qt headers: the X11 headers define macros such as KeyPress and Bool.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace platform {

Q_LOGGING_CATEGORY(lcKeyMonitors, "lorvo.platform.key_monitors")

struct X11RawKeyReader::Impl {
  Handlers handlers;
  Display *display = nullptr;
  int xiOpcode = 0;
  // The first event number of XKB; -1 when the server has no XKB (the lock is then not followed).
  int xkbEventBase = -1;
  std::unique_ptr<QSocketNotifier> notifier;
  // Set while events are dispatched; the destructor marks it so the loop stops at once.
  bool *destroyed = nullptr;
  bool listening = false;

  bool open(const std::string &displayName);
  void readEvents();
};

bool X11RawKeyReader::Impl::open(const std::string &displayName) {
  display = openX11Display(displayName);
  if (display == nullptr) {
    qCWarning(lcKeyMonitors, "Global key monitor: the X display cannot be opened");
    return false;
  }
  // The same version rule as the input-monitoring check, so that the two never disagree.
  const std::optional<int> opcode = announceXInputForRawKeys(display);
  if (!opcode) {
    qCWarning(lcKeyMonitors, "Global key monitor: the X server has no XInput 2.2");
    XCloseDisplay(display);
    display = nullptr;
    return false;
  }
  xiOpcode = *opcode;
  int xkbOpcode = 0;
  int firstXkbEvent = 0;
  int xkbErrorBase = 0;
  int xkbMajor = XkbMajorVersion;
  int xkbMinor = XkbMinorVersion;
  if (XkbQueryExtension(display, &xkbOpcode, &firstXkbEvent, &xkbErrorBase, &xkbMajor, &xkbMinor)) {
    xkbEventBase = firstXkbEvent;
  }
  notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(display), QSocketNotifier::Read);
  QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                   [this] { readEvents(); });
  return true;
}

void X11RawKeyReader::setListening(bool on) {
  Impl &d = *impl_;
  if (d.display == nullptr || d.listening == on) {
    return;
  }
  d.listening = on;
  unsigned char maskBits[XIMaskLen(XI_LASTEVENT)] = {};
  if (on) {
    XISetMask(maskBits, XI_RawKeyPress);
    XISetMask(maskBits, XI_RawKeyRelease);
  }
  XIEventMask mask;
  mask.deviceid = XIAllMasterDevices;
  mask.mask_len = sizeof(maskBits);
  mask.mask = maskBits;
  XISelectEvents(d.display, DefaultRootWindow(d.display), &mask, 1);
  if (d.xkbEventBase >= 0) {
    const unsigned long lockChanges = on ? XkbModifierLockMask : 0;
    XkbSelectEventDetails(d.display, XkbUseCoreKbd, XkbStateNotify, XkbModifierLockMask,
                          lockChanges);
  }
  // Once this returns the selection is in force: no key after it is missed, none is read later.
  XSync(d.display, on ? False : True);
}

void X11RawKeyReader::Impl::readEvents() {
  bool wasDestroyed = false;
  destroyed = &wasDestroyed;
  // XPending also takes the events that earlier round trips have already queued.
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (xkbEventBase >= 0 && event.type == xkbEventBase) {
      const auto *xkb = reinterpret_cast<const XkbEvent *>(&event);
      if (xkb->any.xkb_type == XkbStateNotify && (xkb->state.changed & XkbModifierLockMask) &&
          listening) {
        handlers.capsLock((xkb->state.locked_mods & LockMask) != 0);
        if (wasDestroyed) {
          return;
        }
      }
      continue;
    }
    XGenericEventCookie *cookie = &event.xcookie;
    if (cookie->type != GenericEvent || cookie->extension != xiOpcode ||
        !XGetEventData(display, cookie)) {
      continue;
    }
    const bool isKey = cookie->evtype == XI_RawKeyPress || cookie->evtype == XI_RawKeyRelease;
    const bool pressed = cookie->evtype == XI_RawKeyPress;
    const auto *raw = static_cast<const XIRawEvent *>(cookie->data);
    const unsigned keycode = static_cast<unsigned>(raw->detail);
    const bool isRepeat = (raw->flags & XIKeyRepeat) != 0;
    XFreeEventData(display, cookie);
    if (isKey && listening) {
      handlers.key(keycode, pressed, isRepeat);
      if (wasDestroyed) {
        return;
      }
    }
  }
  destroyed = nullptr;
}

X11RawKeyReader::X11RawKeyReader(const std::string &displayName, Handlers handlers)
    : impl_(std::make_unique<Impl>()) {
  impl_->handlers = std::move(handlers);
  impl_->open(displayName);
}

X11RawKeyReader::~X11RawKeyReader() {
  if (impl_->destroyed != nullptr) {
    *impl_->destroyed = true;
  }
  impl_->notifier.reset();
  if (impl_->display != nullptr) {
    XCloseDisplay(impl_->display);
  }
}

bool X11RawKeyReader::isOpen() const {
  return impl_->display != nullptr;
}

bool X11RawKeyReader::reportsCapsLock() const {
  return impl_->display != nullptr && impl_->xkbEventBase >= 0;
}

std::optional<bool> X11RawKeyReader::capsLockLocked() const {
  if (impl_->display == nullptr) {
    return std::nullopt;
  }
  return x11CapsLockLocked(impl_->display);
}

void X11RawKeyReader::readQueuedEventsSoon() {
  if (impl_->notifier == nullptr) {
    return;
  }
  // The notifier goes with the reader, and the call with it.
  QMetaObject::invokeMethod(
      impl_->notifier.get(), [impl = impl_.get()] { impl->readEvents(); }, Qt::QueuedConnection);
}

std::vector<unsigned> X11RawKeyReader::heldKeycodes() const {
  std::vector<unsigned> held;
  if (impl_->display == nullptr) {
    return held;
  }
  char keys[32] = {};
  XQueryKeymap(impl_->display, keys);
  for (unsigned keycode = 0; keycode < 256; ++keycode) {
    if ((static_cast<unsigned char>(keys[keycode / 8]) >> (keycode % 8)) & 1U) {
      held.push_back(keycode);
    }
  }
  return held;
}

std::optional<bool> x11CapsLockLocked(_XDisplay *display) {
  if (display == nullptr) {
    return std::nullopt;
  }
  XkbStateRec state;
  if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) {
    return std::nullopt;
  }
  return (state.locked_mods & LockMask) != 0;
}

} // namespace platform
