#include "x11_focus_ping.h"

#include "platform/clock/clock_platform.h"
#include "platform/run_loop/run_loop_platform.h"

#include <QCoreApplication>

// After the Qt headers: the X11 headers define macros such as KeyPress and Bool.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/x11_display/without_x11_errors.h"

#include <algorithm>

namespace platform {
namespace {

// Ping numbers wrap around; a number is newer than another within half their range.
bool isNewer(std::uint32_t number, std::uint32_t than) {
  return std::int32_t(number - than) > 0;
}

} // namespace

X11FocusPing::X11FocusPing(Display *display, std::shared_ptr<RunLoopPlatform> runLoop,
                           std::shared_ptr<const ClockPlatform> clock)
    : display_(display), runLoop_(std::move(runLoop)), clock_(std::move(clock)) {
  root_ = DefaultRootWindow(display_);
  wmProtocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
  netWmPing_ = XInternAtom(display_, "_NET_WM_PING", False);
  if (QCoreApplication::instance() != nullptr) {
    notifier_ =
        std::make_unique<QSocketNotifier>(ConnectionNumber(display_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { readEvents(); });
  }
}

X11FocusPing::~X11FocusPing() {
  watchRoot(false);
}

X11FocusPing::Ticket X11FocusPing::send() {
  Window focus = None;
  int revertTo = 0;
  XGetInputFocus(display_, &focus, &revertTo);
  if (focus == None || focus == PointerRoot) {
    return {};
  }
  if (focus != lastFocus_) {
    lastFocus_ = focus;
    lastPingWindow_ = pingWindowOf(focus);
  }
  if (lastPingWindow_ == None) {
    return {};
  }
  // The answers go to the root window: watched before the ping leaves.
  watchRoot(true);
  if (++lastNumber_ == 0) {
    ++lastNumber_;
  }
  const Ticket ticket{lastPingWindow_, lastNumber_};
  XEvent ping{};
  ping.xclient.type = ClientMessage;
  ping.xclient.window = ticket.window;
  ping.xclient.message_type = wmProtocols_;
  ping.xclient.format = 32;
  ping.xclient.data.l[0] = long(netWmPing_);
  ping.xclient.data.l[1] = long(ticket.number); // the program sends it back as it came
  ping.xclient.data.l[2] = long(ticket.window);
  // No event mask: the event goes to the program that made the window.
  if (!withoutX11Errors(display_,
                        [&] { XSendEvent(display_, ticket.window, False, NoEventMask, &ping); })) {
    lastFocus_ = None;
    return {};
  }
  Peer &peer = peers_[ticket.window];
  if (!peer.hasUnanswered()) {
    peer.heardFrom = clock_->now();
  }
  peer.lastSent = ticket.number;
  peer.lastSentAt = clock_->now();
  return ticket;
}

bool X11FocusPing::await(const Ticket &ticket) {
  if (ticket.number == 0) {
    return false;
  }
  for (;;) {
    readEvents();
    if (answered(ticket)) {
      return true;
    }
    const auto peer = peers_.find(ticket.window);
    if (peer == peers_.end() || peer->second.silent) {
      return false;
    }
    // The notifier ends the turn when the answer arrives; without one, the turn's bound does.
    runLoop_->runOnce(RunLoopPlatform::kSlice);
  }
}

void X11FocusPing::readEvents() {
  // XPending sends what is buffered and reads what the server has sent, without blocking.
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    const XClientMessageEvent &message = event.xclient;
    if (event.type == ClientMessage && message.window == root_ &&
        message.message_type == wmProtocols_ && message.format == 32 &&
        Atom(message.data.l[0]) == netWmPing_) {
      noteAnswer(Window(message.data.l[2]), std::uint32_t(message.data.l[1]));
    }
  }
  const auto now = clock_->now();
  bool listening = false;
  for (auto &[window, peer] : peers_) {
    if (peer.hasUnanswered()) {
      peer.silent = peer.silent || now - peer.heardFrom >= kPatience;
      // A silent program is listened to for a while after each ping, to hear it again once it
      // answers.
      listening = listening || !peer.silent || now - peer.lastSentAt < kPatience;
    }
  }
  if (!listening) {
    watchRoot(false);
  }
}

unsigned long X11FocusPing::pingWindowOf(unsigned long focus) {
  // The focus may sit on a child of the program's top-level window, which holds the protocols.
  Window window = focus;
  for (int depth = 0; window != None && window != root_ && depth < 64; ++depth) {
    bool offersPing = false;
    Window parent = None;
    const bool known = withoutX11Errors(display_, [&] {
      Atom *protocols = nullptr;
      int count = 0;
      if (XGetWMProtocols(display_, window, &protocols, &count) != 0) {
        offersPing = std::find(protocols, protocols + count, netWmPing_) != protocols + count;
        XFree(protocols);
      }
      Window rootOfTree = None;
      Window *children = nullptr;
      unsigned int childCount = 0;
      if (!offersPing &&
          XQueryTree(display_, window, &rootOfTree, &parent, &children, &childCount) != 0 &&
          children != nullptr) {
        XFree(children);
      }
    });
    if (!known) {
      return None;
    }
    if (offersPing) {
      return window;
    }
    window = parent;
  }
  return None;
}

bool X11FocusPing::Peer::hasUnanswered() const {
  return isNewer(lastSent, answeredUpTo);
}

bool X11FocusPing::answered(const Ticket &ticket) const {
  // A program handles its events in order: an answer covers the earlier pings to it as well.
  const auto it = peers_.find(ticket.window);
  return it != peers_.end() && !isNewer(ticket.number, it->second.answeredUpTo);
}

void X11FocusPing::noteAnswer(unsigned long window, std::uint32_t number) {
  const auto it = peers_.find(window);
  // Only the answer to a ping of ours that is still unanswered counts; the window manager pings
  // with the server's time, far beyond our numbers.
  if (it == peers_.end() || !isNewer(number, it->second.answeredUpTo) ||
      isNewer(number, it->second.lastSent)) {
    return;
  }
  it->second.answeredUpTo = number;
  it->second.heardFrom = clock_->now();
  it->second.silent = false;
}

void X11FocusPing::watchRoot(bool on) {
  if (watchingRoot_ == on) {
    return;
  }
  watchingRoot_ = on;
  // Programs send their answer with the one or the other mask; the root's other events that
  // these masks bring are read and dropped.
  XSelectInput(display_, root_, on ? StructureNotifyMask | SubstructureNotifyMask : NoEventMask);
  XFlush(display_);
}

} // namespace platform
