#include "platform/key_events/xtest_key_events_platform.h"
#include "platform/x11_display/open_x11_display.h"
#include "x11_focus_ping.h"

#include "platform/clock/clock_platform.h"
#include "platform/run_loop/run_loop_platform.h"

// Before the X headers, whose macros clash with Qt's names.
#include <QChar>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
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
  case keycode::kInsert:
    return XK_Insert;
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

// The two levels a spare key code carries for a character: a letter with case gets its lower
// and upper form, so that X (which reads a lone letter as a lower/upper pair) types exactly the
// one asked for, with Shift for the upper; any other character sits on both levels.
struct KeyLevels {
  KeySym lower;
  KeySym upper;
  bool shift; // the character is the upper level
};

KeyLevels levelsFor(char32_t cp) {
  const char32_t lower = QChar::toLower(cp);
  const char32_t upper = QChar::toUpper(cp);
  if (lower != cp && QChar::toUpper(lower) == cp) {
    return {keySymForCodePoint(lower), keySymForCodePoint(cp), true};
  }
  if (upper != cp && QChar::toLower(upper) == cp) {
    return {keySymForCodePoint(cp), keySymForCodePoint(upper), false};
  }
  const KeySym keySym = keySymForCodePoint(cp);
  return {keySym, keySym, false};
}

class XTestKeyEventSystem : public KeyEventsPlatform {
public:
  XTestKeyEventSystem(std::shared_ptr<RunLoopPlatform> runLoop,
                      std::shared_ptr<const ClockPlatform> clock)
      : runLoop_(std::move(runLoop)), clock_(std::move(clock)) {}

  ~XTestKeyEventSystem() override {
    if (display_ == nullptr) {
      return;
    }
    for (const SpareKey &spare : spares_) {
      if (spare.character != 0) {
        KeySym none[2] = {NoSymbol, NoSymbol};
        XChangeKeyboardMapping(display_, spare.keyCode, 2, none, 1);
      }
    }
    XSync(display_, False);
    focusPing_.reset();
    XCloseDisplay(display_);
  }

  XTestKeyEventSystem(const XTestKeyEventSystem &) = delete;
  XTestKeyEventSystem &operator=(const XTestKeyEventSystem &) = delete;

  std::shared_ptr<KeyEventSource> createSource() override {
    if (!opened() || !xtest_) {
      return nullptr;
    }
    return std::make_shared<NoSource>();
  }

  void post(const KeyboardEvent &event) override {
    if (!opened() || !xtest_) {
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
    if (!opened()) {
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
  // A program reloads its keyboard map when it handles the notice of a change, and reads the
  // map as it is then, whatever presses it has still to handle: a key code gets a new character
  // only once the program in front has handled the key's last press. A program that answers
  // the ping sent after that press has; of one that does not, the press is taken as handled
  // when it is this old.
  static constexpr std::chrono::milliseconds kReuseAge{50};
  // Presses after which a ping goes out even when no spare key was used.
  static constexpr std::size_t kStrokesBetweenPings = 64;

  struct SpareKey {
    KeyCode keyCode = 0;
    char32_t character = 0; // 0: nothing mapped yet
    std::chrono::nanoseconds lastUse{0};
    X11FocusPing::Ticket pingAfterUse{}; // the ping sent right after its last press
    std::uint64_t useOrder = 0;
  };

  struct KeyStroke {
    KeyCode key;
    bool shift;
  };

  // The display connection, opened at the first use: a start pays for none, and the keyboard map
  // is read as it is when the first text is typed.
  bool opened() {
    if (!openTried_) {
      openTried_ = true;
      display_ = openX11Display("");
      if (display_ != nullptr) {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        xtest_ = XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor);
        findSpareKeyCodes();
        focusPing_ = std::make_unique<X11FocusPing>(display_, runLoop_, clock_);
      }
    }
    return display_ != nullptr;
  }

  void fakeKey(KeyCode key, bool down) {
    if (key != 0) {
      XTestFakeKeyEvent(display_, key, down ? True : False, CurrentTime);
    }
  }

  // Key codes to which the keyboard map gives no symbol: ours to map characters to. All of
  // them, so that a text with many distinct characters remaps as rarely as possible.
  void findSpareKeyCodes() {
    int minKeyCode = 0, maxKeyCode = 0;
    XDisplayKeycodes(display_, &minKeyCode, &maxKeyCode);
    int perKeyCode = 0;
    const int count = maxKeyCode - minKeyCode + 1;
    KeySym *map = XGetKeyboardMapping(display_, KeyCode(minKeyCode), count, &perKeyCode);
    if (map == nullptr) {
      return;
    }
    for (int key = maxKeyCode; key >= minKeyCode; --key) {
      const KeySym *symbols = map + (key - minKeyCode) * perKeyCode;
      if (std::all_of(symbols, symbols + perKeyCode, [](KeySym s) { return s == NoSymbol; })) {
        spares_.push_back(SpareKey{KeyCode(key)});
      }
    }
    XFree(map);
  }

  // The key of the keyboard's own map that types `keySym` at its first or second level. Our
  // spare keys are not the keyboard's: Xlib follows our own changes of the map, so it would find
  // them too, bypassing their bookkeeping.
  std::optional<KeyStroke> keyboardStroke(KeySym keySym) {
    const KeyCode key = XKeysymToKeycode(display_, keySym);
    if (key == 0 || std::any_of(spares_.begin(), spares_.end(),
                                [key](const SpareKey &spare) { return spare.keyCode == key; })) {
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

  // A spare key other than `except` that carries `cp`.
  SpareKey *spareCarrying(char32_t cp, KeyCode except) {
    const KeyLevels levels = levelsFor(cp);
    for (SpareKey &spare : spares_) {
      // A key mapped for one case of a letter carries the other as well.
      if (spare.character != 0 && spare.keyCode != except &&
          levelsFor(spare.character).lower == levels.lower &&
          levelsFor(spare.character).upper == levels.upper) {
        return &spare;
      }
    }
    return nullptr;
  }

  // The least recently used spare key that is neither `busy` nor `except`, once its last press
  // has been handled.
  SpareKey *reusableSpare(const std::vector<KeyCode> &busy, KeyCode except) {
    SpareKey *oldest = nullptr;
    for (SpareKey &spare : spares_) {
      if (spare.keyCode == except ||
          std::find(busy.begin(), busy.end(), spare.keyCode) != busy.end()) {
        continue;
      }
      if (oldest == nullptr || spare.useOrder < oldest->useOrder) {
        oldest = &spare;
      }
    }
    if (oldest != nullptr && oldest->character != 0 && !focusPing_->await(oldest->pingAfterUse)) {
      const auto age = clock_->now() - oldest->lastUse;
      if (age < kReuseAge) {
        XFlush(display_);
        runLoop_->runFor(kReuseAge - age);
      }
    }
    return oldest;
  }

  // One change of the server's XKB map for the whole batch, from the lowest key code to the
  // highest: every program reloads its keyboard map at each notice of a change, with several
  // round trips to the server, so one notice per batch instead of one per spare key spares the
  // program in front most of its work. The keys between them go back as the server described
  // them. False when the server has no XKB or refuses the change.
  bool mapAtOnce(const std::vector<std::pair<KeyCode, char32_t>> &sorted) {
    // With the keys' actions: changing a key's width looks at them (spare keys have none).
    XkbDescPtr xkb =
        XkbGetMap(display_, XkbKeyTypesMask | XkbKeySymsMask | XkbKeyActionsMask, XkbUseCoreKbd);
    if (xkb == nullptr) {
      return false;
    }
    bool changed = true;
    for (const auto &[key, cp] : sorted) {
      const KeyLevels levels = levelsFor(cp);
      const bool cased = levels.lower != levels.upper;
      int types[XkbNumKbdGroups] = {cased ? XkbAlphabeticIndex : XkbOneLevelIndex};
      KeySym *symbols = nullptr;
      if (XkbChangeTypesOfKey(xkb, key, 1, XkbGroup1Mask, types, nullptr) != Success ||
          (symbols = XkbResizeKeySyms(xkb, key, cased ? 2 : 1)) == nullptr) {
        changed = false;
        break;
      }
      symbols[0] = levels.lower;
      if (cased) {
        symbols[1] = levels.upper;
      }
    }
    if (changed) {
      XkbMapChangesRec changes{};
      changes.changed = XkbKeySymsMask;
      changes.first_key_sym = sorted.front().first;
      changes.num_key_syms = sorted.back().first - sorted.front().first + 1;
      changed = XkbChangeMap(display_, xkb, &changes) == True;
    }
    XkbFreeKeyboard(xkb, 0, True);
    return changed;
  }

  // Maps the characters of `pending` onto their spare keys, in one change of the map or else one
  // for each run of neighbouring key codes, then waits for the server to have applied it.
  void mapOntoSpares(std::vector<std::pair<KeyCode, char32_t>> &pending) {
    if (pending.empty()) {
      return;
    }
    std::sort(pending.begin(), pending.end());
    if (mapAtOnce(pending)) {
      XSync(display_, False);
      pending.clear();
      return;
    }
    for (std::size_t start = 0; start < pending.size();) {
      std::size_t end = start + 1;
      while (end < pending.size() && pending[end].first == pending[end - 1].first + 1) {
        ++end;
      }
      std::vector<KeySym> symbols;
      for (std::size_t i = start; i < end; ++i) {
        const KeyLevels levels = levelsFor(pending[i].second);
        symbols.push_back(levels.lower);
        symbols.push_back(levels.upper);
      }
      XChangeKeyboardMapping(display_, pending[start].first, 2, symbols.data(), int(end - start));
      start = end;
    }
    // The server has the new map before any key of it is pressed, so programs get the notice
    // of the change ahead of those presses; no pause is needed.
    XSync(display_, False);
    pending.clear();
  }

  // Shift stays down over a run of capitals: a release and a press of the same key at the same
  // server time read as key repeat (see typeText), and Shift would be one.
  void press(const std::vector<KeyStroke> &strokes, KeyCode shift) {
    bool shiftDown = false;
    for (const KeyStroke &stroke : strokes) {
      if (stroke.shift != shiftDown) {
        shiftDown = stroke.shift;
        fakeKey(shift, shiftDown);
      }
      fakeKey(stroke.key, true);
      fakeKey(stroke.key, false);
    }
    if (shiftDown) {
      fakeKey(shift, false);
    }
    XFlush(display_);
  }

  // Types the characters in batches: the keys a batch needs are mapped in one go, then pressed.
  // A batch ends when every spare key is taken by it.
  void typeText(const std::u16string &text) {
    // The notices of our own map changes (and answers to pings) reach this connection too.
    focusPing_->readEvents();
    const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    std::vector<KeyStroke> batch;
    std::vector<std::pair<KeyCode, char32_t>> pending;
    std::vector<KeyCode> busy;
    auto flush = [&] {
      if (batch.empty()) {
        return;
      }
      mapOntoSpares(pending);
      press(batch, shift);
      batch.clear();
      // Also after presses of the keyboard's own keys: the answers show that a program far
      // behind is still reading, so waiting for it does not give up.
      const X11FocusPing::Ticket ping = focusPing_->send();
      const auto now = clock_->now();
      for (SpareKey &spare : spares_) {
        if (std::find(busy.begin(), busy.end(), spare.keyCode) != busy.end()) {
          spare.lastUse = now;
          spare.pingAfterUse = ping;
        }
      }
      busy.clear();
    };
    for (char32_t cp : codePoints(text)) {
      // Programs take a key's release followed by a press of the same key at the same server
      // time (milliseconds: many presses share one) for key repeat: Xlib's detectable
      // auto-repeat, Qt, LibreOffice. Some drop such a press, so a character typed twice in a
      // row would arrive once. A key is never pressed twice in a row: the second goes to another
      // key that carries the same character.
      const std::optional<KeyStroke> own = keyboardStroke(keySymForCodePoint(cp));
      if (own && own->key != lastKey_) {
        lastKey_ = own->key;
        batch.push_back(*own);
        // A long run of the keyboard's own keys is pinged along the way: a program still
        // handling it answers the earlier pings meanwhile instead of staying silent until it has
        // handled the whole run, which on a busy machine outlasts the ping's patience.
        if (batch.size() >= kStrokesBetweenPings) {
          flush();
        }
        continue;
      }
      SpareKey *spare = spareCarrying(cp, lastKey_);
      if (spare == nullptr) {
        // A batch takes at most half the spare keys: the next one maps the other half while
        // the program still reads this one, and waits only for the batch before.
        if (busy.size() >= std::max<std::size_t>(1, spares_.size() / 2)) {
          flush();
        }
        spare = reusableSpare(busy, lastKey_);
        if (spare == nullptr && !busy.empty()) {
          flush(); // every other spare key is taken by this batch
          spare = reusableSpare(busy, lastKey_);
        }
        if (spare != nullptr) {
          spare->character = cp;
          pending.emplace_back(spare->keyCode, cp);
        }
      }
      if (spare == nullptr) {
        // No other key can carry it: the one just pressed goes down again.
        if (own) {
          batch.push_back(*own);
          continue;
        }
        spare = spareCarrying(cp, 0);
        if (spare == nullptr) {
          continue; // the server has no spare key at all
        }
      }
      if (std::find(busy.begin(), busy.end(), spare->keyCode) == busy.end()) {
        busy.push_back(spare->keyCode);
      }
      spare->useOrder = ++useCounter_;
      lastKey_ = spare->keyCode;
      batch.push_back(KeyStroke{spare->keyCode, levelsFor(cp).shift});
    }
    flush();
  }

  std::shared_ptr<RunLoopPlatform> runLoop_;
  std::shared_ptr<const ClockPlatform> clock_;
  bool openTried_ = false;
  Display *display_ = nullptr;
  bool xtest_ = false;
  std::vector<SpareKey> spares_;
  std::unique_ptr<X11FocusPing> focusPing_;
  std::uint64_t useCounter_ = 0;
  // The key of the last character typed, also across texts: the next may not press it again.
  KeyCode lastKey_ = 0;
};

} // namespace

std::shared_ptr<KeyEventsPlatform>
makeXTestKeyEventsPlatform(std::shared_ptr<RunLoopPlatform> runLoop,
                           std::shared_ptr<const ClockPlatform> clock) {
  return std::make_shared<XTestKeyEventSystem>(std::move(runLoop), std::move(clock));
}

} // namespace platform
