#include "platform/accessibility/x11_accessibility_platform.h"
#include "platform/desktop_session/x11_capabilities.h"
#include "platform/x11_display/open_x11_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform {
namespace {

class X11AccessibilityPlatform : public AccessibilityPlatform {
public:
  X11AccessibilityPlatform(std::string displayName, DesktopSession session)
      : displayName_(std::move(displayName)), session_(std::move(session)) {}
  ~X11AccessibilityPlatform() override {
    if (display_ != nullptr) {
      XCloseDisplay(display_);
    }
  }
  X11AccessibilityPlatform(const X11AccessibilityPlatform &) = delete;
  X11AccessibilityPlatform &operator=(const X11AccessibilityPlatform &) = delete;

  // X11 has no grant of its own: the program may act on other programs while the keys it sends
  // reach them. Asked anew each time, on the connection of this service.
  bool isProcessTrusted() override { return checkKeyInjection(opened(), session_).available; }

  std::optional<AccessibilityElement> elementAtPosition(float x, float y) override {
    if (opened() == nullptr) {
      return std::nullopt;
    }
    const Window root = DefaultRootWindow(display_);
    Window current = root;
    std::optional<std::int64_t> pid;
    // Walk down the windows under the point; the client window that carries the process id may
    // sit inside a window manager's frame.
    for (int depth = 0; depth < 32; ++depth) {
      int localX = 0, localY = 0;
      Window child = 0;
      if (!XTranslateCoordinates(display_, root, current, int(x), int(y), &localX, &localY,
                                 &child) ||
          child == 0) {
        break;
      }
      current = child;
      if (auto found = processOf(current)) {
        pid = found;
      }
    }
    if (current == root) {
      return std::nullopt;
    }
    return AccessibilityElement{pid};
  }

private:
  // The display connection, opened at the first question: a start pays for none.
  Display *opened() {
    if (!openTried_) {
      openTried_ = true;
      display_ = openX11Display(displayName_);
      if (display_ != nullptr) {
        pidAtom_ = XInternAtom(display_, "_NET_WM_PID", False);
      }
    }
    return display_;
  }

  std::optional<std::int64_t> processOf(Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::optional<std::int64_t> pid;
    if (XGetWindowProperty(display_, window, pidAtom_, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && format == 32 && count == 1) {
      pid = static_cast<std::int64_t>(*reinterpret_cast<unsigned long *>(data));
    }
    if (data != nullptr) {
      XFree(data);
    }
    return pid;
  }

  std::string displayName_;
  bool openTried_ = false;
  Display *display_ = nullptr;
  DesktopSession session_;
  Atom pidAtom_ = 0;
};

} // namespace

std::shared_ptr<AccessibilityPlatform> makeX11AccessibilityPlatform(const std::string &displayName,
                                                                    DesktopSession session) {
  return std::make_shared<X11AccessibilityPlatform>(displayName, std::move(session));
}

} // namespace platform
