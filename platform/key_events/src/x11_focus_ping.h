#pragma once

#include <QSocketNotifier>

#include <chrono>
#include <cstdint>
#include <memory>
#include <unordered_map>

struct _XDisplay;

namespace platform {

class ClockPlatform;
class RunLoopPlatform;

// The window manager's ping (_NET_WM_PING), sent to the program with the keyboard focus to learn
// when it has read its input. A program handles its events in the order the server sent them and
// answers a ping when it handles it, so its answer tells that it has handled every key press and
// every notice of a keyboard-map change that the server sent it before the ping.
//
// Works on a connection of its caller, on the main thread; the answers arrive on that connection
// (they are sent to the root window, which it watches while pings are unanswered). Every other
// event that reaches the connection is read and dropped.
class X11FocusPing {
public:
  // One ping: the window it went to and its number there. A default ticket stands for no ping.
  struct Ticket {
    unsigned long window = 0;
    std::uint32_t number = 0;
  };

  // How long a program with unanswered pings may stay silent before it counts as one that does
  // not answer; until it answers again, waiting for it gives up at once. A program that is far
  // behind but still handling its events answers the earlier pings meanwhile; on a machine whose
  // every core is busy such a program was seen silent for more than 10 s, and a key remapped
  // under it then types a wrong character.
  static constexpr std::chrono::seconds kPatience{30};

  // `display` stays its caller's and outlives this object.
  X11FocusPing(_XDisplay *display, std::shared_ptr<RunLoopPlatform> runLoop,
               std::shared_ptr<const ClockPlatform> clock);
  ~X11FocusPing();
  X11FocusPing(const X11FocusPing &) = delete;
  X11FocusPing &operator=(const X11FocusPing &) = delete;

  // Pings the focused window, or the nearest of its ancestors that lists the ping among its
  // protocols; the ticket of no ping when no window there does (no focus, the pointer's window
  // as focus, a program without the ping) or the window is gone.
  Ticket send();

  // True once the program has answered `ticket` (or a later ping to the same window); runs the
  // loop while it waits. False at once for the ticket of no ping or a program that counts as
  // not answering, and false once it has stayed silent for `kPatience` during the wait.
  bool await(const Ticket &ticket);

  // Reads what the server has sent to the connection and notes the answers among it.
  void readEvents();

private:
  // What is known of one pinged window.
  struct Peer {
    std::uint32_t lastSent = 0;
    std::uint32_t answeredUpTo = 0;
    // The time of its last answer, or of the first ping after it had answered all.
    std::chrono::nanoseconds heardFrom{0};
    std::chrono::nanoseconds lastSentAt{0};
    bool silent = false;
    bool hasUnanswered() const;
  };

  unsigned long pingWindowOf(unsigned long focus);
  bool answered(const Ticket &ticket) const;
  void noteAnswer(unsigned long window, std::uint32_t number);
  void watchRoot(bool on);

  _XDisplay *display_;
  std::shared_ptr<RunLoopPlatform> runLoop_;
  std::shared_ptr<const ClockPlatform> clock_;
  unsigned long root_ = 0;
  unsigned long wmProtocols_ = 0;
  unsigned long netWmPing_ = 0;
  // Wakes the loop when the server sends something, so an answer is noted as it arrives.
  std::unique_ptr<QSocketNotifier> notifier_;
  bool watchingRoot_ = false;
  std::uint32_t lastNumber_ = 0;
  // The focus seen by the last ping and the window that took it (0 when none offers the ping).
  unsigned long lastFocus_ = 0;
  unsigned long lastPingWindow_ = 0;
  std::unordered_map<unsigned long, Peer> peers_;
};

} // namespace platform
