// A program in front that pastes over a second X connection of its own, as some programs do
// (LibreOffice's own X11 backend keeps one for the clipboard): its window is made on one
// connection, and at Ctrl+V it asks for the clipboard's text from a window of another one, with
// the key event's time. Prints "ready <window>" once its window is viewable, "pasted <base64>"
// after each paste. The end of its input ends it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

std::string base64(const std::string &bytes) {
  static const char *digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned value = 0;
  int bits = -6;
  for (unsigned char c : bytes) {
    value = (value << 8) + c;
    bits += 8;
    while (bits >= 0) {
      out.push_back(digits[(value >> bits) & 0x3F]);
      bits -= 6;
    }
  }
  if (bits > -6) {
    out.push_back(digits[((value << 8) >> (bits + 8)) & 0x3F]);
  }
  while (out.size() % 4 != 0) {
    out.push_back('=');
  }
  return out;
}

} // namespace

int main() {
  Display *front = XOpenDisplay(nullptr);
  Display *paster = XOpenDisplay(nullptr);
  if (front == nullptr || paster == nullptr) {
    return 1;
  }
  const Window window =
      XCreateSimpleWindow(front, DefaultRootWindow(front), 0, 0, 300, 200, 0, 0, 0);
  XClassHint hint{const_cast<char *>("two-connections"), const_cast<char *>("TwoConnections")};
  XSetClassHint(front, window, &hint);
  XSelectInput(front, window, KeyPressMask | StructureNotifyMask);
  XMapWindow(front, window);
  const Window requestor =
      XCreateSimpleWindow(paster, DefaultRootWindow(paster), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(paster, "CLIPBOARD", False);
  const Atom utf8 = XInternAtom(paster, "UTF8_STRING", False);
  const Atom property = XInternAtom(paster, "TWO_CONNECTIONS_PASTE", False);
  XFlush(paster);
  pollfd fds[3] = {{ConnectionNumber(front), POLLIN, 0},
                   {ConnectionNumber(paster), POLLIN, 0},
                   {STDIN_FILENO, POLLIN, 0}};
  for (;;) {
    while (XPending(front) > 0) {
      XEvent event;
      XNextEvent(front, &event);
      if (event.type == MapNotify) {
        std::printf("ready %lu\n", window);
        std::fflush(stdout);
      } else if (event.type == KeyPress && XLookupKeysym(&event.xkey, 0) == XK_v &&
                 (event.xkey.state & ControlMask) != 0) {
        XConvertSelection(paster, clipboard, utf8, property, requestor, event.xkey.time);
        XFlush(paster);
      }
    }
    while (XPending(paster) > 0) {
      XEvent event;
      XNextEvent(paster, &event);
      if (event.type != SelectionNotify || event.xselection.property == None) {
        continue;
      }
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char *data = nullptr;
      XGetWindowProperty(paster, requestor, property, 0, 1 << 24, True, AnyPropertyType, &type,
                         &format, &count, &after, &data);
      std::printf("pasted %s\n",
                  base64(std::string(reinterpret_cast<char *>(data), count)).c_str());
      std::fflush(stdout);
      XFree(data);
    }
    if (poll(fds, 3, -1) < 0) {
      return 1;
    }
    if ((fds[2].revents & (POLLIN | POLLHUP)) != 0) {
      char buffer[64];
      if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
        return 0;
      }
    }
  }
}
