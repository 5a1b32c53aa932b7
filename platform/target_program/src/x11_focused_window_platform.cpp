// The focused program's window on X11. The focus may sit on a child of the program's top-level
// window (xterm's text area, an embedded widget) or, under some window managers, on the frame
// that the window manager put around it; the program's own top-level window is the one that
// carries WM_CLASS: up from the focus, or down from the frame.
#include "platform/target_program/focused_window.h"

#include "platform/x11_display/open_x11_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <deque>
#include <vector>

namespace platform {
namespace {

int trappedErrors = 0;

int countError(Display *, XErrorEvent *) {
  ++trappedErrors;
  return 0;
}

// Runs `requests` and waits for the server to have handled them; false when one failed. The
// windows asked about belong to other programs and may be gone by the time the server reads the
// request, and Xlib's own handler would end the process on such an error.
template <class Requests> bool withoutErrors(Display *display, Requests &&requests) {
  trappedErrors = 0;
  const XErrorHandler previous = XSetErrorHandler(countError);
  requests();
  XSync(display, False);
  XSetErrorHandler(previous);
  return trappedErrors == 0;
}

constexpr int kMaxDepth = 64;

class X11FocusedWindowPlatform : public FocusedWindowPlatform {
public:
  explicit X11FocusedWindowPlatform(std::string displayName)
      : displayName_(std::move(displayName)) {}
  ~X11FocusedWindowPlatform() override {
    if (display_ != nullptr) {
      XCloseDisplay(display_);
    }
  }
  X11FocusedWindowPlatform(const X11FocusedWindowPlatform &) = delete;
  X11FocusedWindowPlatform &operator=(const X11FocusedWindowPlatform &) = delete;

  std::optional<FocusedWindow> focusedWindow() override {
    if (display_ == nullptr && !triedToOpen_) {
      triedToOpen_ = true;
      display_ = openX11Display(displayName_);
    }
    if (display_ == nullptr) {
      return std::nullopt;
    }
    Window focus = None;
    int revertTo = 0;
    XGetInputFocus(display_, &focus, &revertTo);
    const Window root = DefaultRootWindow(display_);
    if (focus == PointerRoot) {
      // The keys go to the window under the pointer.
      focus = topLevelUnderPointer(root);
    }
    if (focus == None || focus == root) {
      return std::nullopt;
    }
    Window topLevel = None;
    for (Window window = focus; window != None && window != root;) {
      if (auto found = withClass(window)) {
        return found;
      }
      topLevel = window;
      window = parentOf(window);
    }
    return descendantWithClass(topLevel);
  }

private:
  std::optional<FocusedWindow> withClass(Window window) {
    XClassHint hint{};
    bool has = false;
    FocusedWindow found;
    withoutErrors(display_, [&] { has = XGetClassHint(display_, window, &hint) != 0; });
    if (!has) {
      return std::nullopt;
    }
    found.window = static_cast<std::uint32_t>(window);
    found.windowClass.instanceName = hint.res_name != nullptr ? hint.res_name : "";
    found.windowClass.className = hint.res_class != nullptr ? hint.res_class : "";
    XFree(hint.res_name);
    XFree(hint.res_class);
    return found;
  }

  // None when the window is gone.
  Window parentOf(Window window) {
    Window rootOfTree = None;
    Window parent = None;
    Window *children = nullptr;
    unsigned int count = 0;
    const bool known = withoutErrors(display_, [&] {
      if (XQueryTree(display_, window, &rootOfTree, &parent, &children, &count) == 0) {
        parent = None;
      }
    });
    if (children != nullptr) {
      XFree(children);
    }
    return known ? parent : None;
  }

  std::vector<Window> childrenOf(Window window) {
    Window rootOfTree = None;
    Window parent = None;
    Window *children = nullptr;
    unsigned int count = 0;
    std::vector<Window> result;
    withoutErrors(display_, [&] {
      if (XQueryTree(display_, window, &rootOfTree, &parent, &children, &count) == 0) {
        count = 0;
      }
    });
    if (children != nullptr) {
      result.assign(children, children + count);
      XFree(children);
    }
    return result;
  }

  // The nearest window below `frame` (breadth first) that carries WM_CLASS.
  std::optional<FocusedWindow> descendantWithClass(Window frame) {
    if (frame == None) {
      return std::nullopt;
    }
    std::deque<std::pair<Window, int>> pending{{frame, 0}};
    while (!pending.empty()) {
      const auto [window, depth] = pending.front();
      pending.pop_front();
      if (auto found = withClass(window)) {
        return found;
      }
      if (depth < kMaxDepth) {
        for (Window child : childrenOf(window)) {
          pending.emplace_back(child, depth + 1);
        }
      }
    }
    return std::nullopt;
  }

  Window topLevelUnderPointer(Window root) {
    Window rootOfPointer = None;
    Window child = None;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    XQueryPointer(display_, root, &rootOfPointer, &child, &rootX, &rootY, &x, &y, &mask);
    return child;
  }

  std::string displayName_;
  Display *display_ = nullptr;
  bool triedToOpen_ = false;
};

} // namespace

std::shared_ptr<FocusedWindowPlatform>
makeX11FocusedWindowPlatform(const std::string &displayName) {
  return std::make_shared<X11FocusedWindowPlatform>(displayName);
}

} // namespace platform
