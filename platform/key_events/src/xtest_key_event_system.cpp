#include "platform/key_events/xtest_key_event_system.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

namespace platform {
namespace {

// Keys that the delivery code presses by key code.
KeySym keySymForKeyCode(std::uint16_t keyCode) {
  switch (keyCode) {
  case keycode::kA:
    return XK_a;
  case keycode::kV:
    return XK_v;
  case keycode::kReturn:
    return XK_Return;
  case keycode::kTab:
    return XK_Tab;
  default:
    return NoSymbol;
  }
}

std::vector<KeySym> modifierKeySyms(std::uint64_t flags) {
  std::vector<KeySym> keys;
  if (flags & eventflag::kShift) {
    keys.push_back(XK_Shift_L);
  }
  // Linux programs paste, copy and select with Control where macOS programs use Command.
  if (flags & (eventflag::kControl | eventflag::kCommand)) {
    keys.push_back(XK_Control_L);
  }
  if (flags & eventflag::kOption) {
    keys.push_back(XK_Alt_L);
  }
  return keys;
}

std::vector<char32_t> codePoints(const std::u16string &text) {
  std::vector<char32_t> result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      result.push_back(0x10000 + ((char32_t(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      result.push_back(unit);
    }
  }
  return result;
}

KeySym keySymForCodePoint(char32_t cp) {
  switch (cp) {
  case U'\t':
    return XK_Tab;
  case U'\n':
  case U'\r':
    return XK_Return;
  default:
    break;
  }
  // Latin-1 key symbols are the code points; every other character has its Unicode key symbol.
  if ((cp >= 0x20 && cp <= 0x7E) || (cp >= 0xA0 && cp <= 0xFF)) {
    return static_cast<KeySym>(cp);
  }
  return static_cast<KeySym>(0x01000000 | cp);
}

class NoSource : public KeyEventSource {
public:
  std::optional<KeyboardEvent> createKeyboardEvent(std::uint16_t keyCode, bool keyDown) override {
    // X11 applies the modifiers that are held on the keyboard itself; events start without.
    return KeyboardEvent{keyCode, keyDown, 0, {}};
  }
};

class XTestKeyEventSystem : public KeyEventSystem {
public:
  XTestKeyEventSystem() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) {
      return;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    xtest_ = XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor);
    findSpareKeyCodes();
  }

  ~XTestKeyEventSystem() override {
    if (display_ == nullptr) {
      return;
    }
    for (const auto &[keySym, keyCode] : remapped_) {
      KeySym none = NoSymbol;
      XChangeKeyboardMapping(display_, keyCode, 1, &none, 1);
    }
    XSync(display_, False);
    XCloseDisplay(display_);
  }

  XTestKeyEventSystem(const XTestKeyEventSystem &) = delete;
  XTestKeyEventSystem &operator=(const XTestKeyEventSystem &) = delete;

  std::shared_ptr<KeyEventSource> createSource() override {
    if (display_ == nullptr || !xtest_) {
      return nullptr;
    }
    return std::make_shared<NoSource>();
  }

  void post(const KeyboardEvent &event) override {
    if (display_ == nullptr || !xtest_) {
      return;
    }
    if (!event.unicodeText.empty()) {
      // The text is typed when its key goes down; its key-up has nothing left to do.
      if (event.keyDown) {
        typeText(event.unicodeText);
      }
    } else if (const KeySym keySym = keySymForKeyCode(event.keyCode); keySym != NoSymbol) {
      const KeyCode key = XKeysymToKeycode(display_, keySym);
      const std::vector<KeySym> modifiers = modifierKeySyms(event.flags);
      if (event.keyDown) {
        for (KeySym modifier : modifiers) {
          fakeKey(XKeysymToKeycode(display_, modifier), true);
        }
        fakeKey(key, true);
      } else {
        fakeKey(key, false);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
          fakeKey(XKeysymToKeycode(display_, *it), false);
        }
      }
    }
    XSync(display_, False);
  }

  std::optional<ScreenPoint> pointerLocation() override {
    if (display_ == nullptr) {
      return std::nullopt;
    }
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rootX, &rootY,
                       &windowX, &windowY, &mask)) {
      return std::nullopt;
    }
    return ScreenPoint{double(rootX), double(rootY)};
  }

private:
  void fakeKey(KeyCode key, bool down) {
    if (key != 0) {
      XTestFakeKeyEvent(display_, key, down ? True : False, CurrentTime);
    }
  }

  // Key codes to which the keyboard map gives no symbol: ours to map characters to.
  void findSpareKeyCodes() {
    int minKeyCode = 0, maxKeyCode = 0;
    XDisplayKeycodes(display_, &minKeyCode, &maxKeyCode);
    int perKeyCode = 0;
    const int count = maxKeyCode - minKeyCode + 1;
    KeySym *map = XGetKeyboardMapping(display_, KeyCode(minKeyCode), count, &perKeyCode);
    if (map == nullptr) {
      return;
    }
    // From the top: the highest key codes are the least likely to be used by a keyboard.
    for (int key = maxKeyCode; key >= minKeyCode && spare_.size() < 16; --key) {
      const KeySym *symbols = map + (key - minKeyCode) * perKeyCode;
      if (std::all_of(symbols, symbols + perKeyCode, [](KeySym s) { return s == NoSymbol; })) {
        spare_.push_back(KeyCode(key));
      }
    }
    XFree(map);
  }

  struct KeyStroke {
    KeyCode key;
    bool shift;
  };

  std::optional<KeyStroke> mappedStroke(KeySym keySym) {
    const KeyCode key = XKeysymToKeycode(display_, keySym);
    if (key == 0) {
      return std::nullopt;
    }
    if (XkbKeycodeToKeysym(display_, key, 0, 0) == keySym) {
      return KeyStroke{key, false};
    }
    if (XkbKeycodeToKeysym(display_, key, 0, 1) == keySym) {
      return KeyStroke{key, true};
    }
    return std::nullopt;
  }

  // Maps `keySym` to a spare key code, taking the least recently mapped one when all are used.
  std::optional<KeyStroke> remap(KeySym keySym) {
    if (spare_.empty()) {
      return std::nullopt;
    }
    const KeyCode key = spare_[nextSpare_];
    nextSpare_ = (nextSpare_ + 1) % spare_.size();
    for (auto it = remapped_.begin(); it != remapped_.end(); ++it) {
      if (it->second == key) {
        remapped_.erase(it);
        break;
      }
    }
    KeySym symbol = keySym;
    XChangeKeyboardMapping(display_, key, 1, &symbol, 1);
    XSync(display_, False);
    remapped_[keySym] = key;
    // Programs reload their keyboard map when told of the change; give them the moment to do so
    // before a key of the new map arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return KeyStroke{key, false};
  }

  void typeText(const std::u16string &text) {
    const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    for (char32_t cp : codePoints(text)) {
      const KeySym keySym = keySymForCodePoint(cp);
      std::optional<KeyStroke> stroke = mappedStroke(keySym);
      if (!stroke) {
        stroke = remap(keySym);
      }
      if (!stroke) {
        continue;
      }
      if (stroke->shift) {
        fakeKey(shift, true);
      }
      fakeKey(stroke->key, true);
      fakeKey(stroke->key, false);
      if (stroke->shift) {
        fakeKey(shift, false);
      }
      XSync(display_, False);
    }
  }

  Display *display_ = nullptr;
  bool xtest_ = false;
  std::vector<KeyCode> spare_;
  std::size_t nextSpare_ = 0;
  std::map<KeySym, KeyCode> remapped_;
};

} // namespace

std::shared_ptr<KeyEventSystem> makeXTestKeyEventSystem() {
  return std::make_shared<XTestKeyEventSystem>();
}

} // namespace platform
