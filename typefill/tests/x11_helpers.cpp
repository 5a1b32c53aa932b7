/*
 * Supports tests on a real X display: choosing the display from an environment variable, asking
 * the server about focus, clipboard owner and unbound key codes, and driving helper programs over
 * their standard input and output one line at a time. Each Xlib helper opens its own connection
 * and closes it before returning. HelperProcess must be started and send its ready line before
 * send and read are of use; TargetField builds on it, asking a helper window for its text and
 * clipboard, sent back in base64 so that any bytes survive one line.
 */
#include "x11_helpers.h"
#include "platform/x11_display/open_x11_display.h"

#include "testing/event_loop.h"

#include <QByteArray>
#include <QProcessEnvironment>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>

namespace typefill_x11 {

// Applies only when the variable is set and non-empty; it then overwrites DISPLAY and makes Qt use
// its xcb platform for everything started afterwards.
bool useTestDisplay() {
  const char *display = std::getenv("LORVO_TEST_X11_DISPLAY");
  if (display == nullptr || display[0] == '\0') {
    return false;
  }
  setenv("DISPLAY", display, 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  return true;
}

void focusNoProgram() {
  Display *display = platform::openX11Display("");
  if (display == nullptr) {
    return;
  }
  // XSync waits until the server has applied the focus change before the connection closes.
  XSetInputFocus(display, None, RevertToNone, CurrentTime);
  XSync(display, False);
  XCloseDisplay(display);
}

// Without a display this answers 0, the same value as no owner.
unsigned long clipboardOwner() {
  Display *display = platform::openX11Display("");
  if (display == nullptr) {
    return 0;
  }
  const Window owner = XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False));
  XCloseDisplay(display);
  return owner;
}

// Counts key codes with no symbol bound at any level of the keyboard map; a map that cannot be
// read counts none.
int spareKeyCodes() {
  Display *display = platform::openX11Display("");
  if (display == nullptr) {
    return 0;
  }
  int minKeyCode = 0, maxKeyCode = 0, perKeyCode = 0;
  XDisplayKeycodes(display, &minKeyCode, &maxKeyCode);
  KeySym *map =
      XGetKeyboardMapping(display, KeyCode(minKeyCode), maxKeyCode - minKeyCode + 1, &perKeyCode);
  int spare = 0;
  for (int key = 0; map != nullptr && key <= maxKeyCode - minKeyCode; ++key) {
    const KeySym *symbols = map + key * perKeyCode;
    // The bool from all_of adds 1 for each such code.
    spare += std::all_of(symbols, symbols + perKeyCode, [](KeySym s) { return s == NoSymbol; });
  }
  if (map != nullptr) {
    XFree(map);
  }
  XCloseDisplay(display);
  return spare;
}

std::string base64(const std::string &text) {
  return QByteArray::fromStdString(text).toBase64().toStdString();
}

std::string fromBase64(const std::string &encoded) {
  return QByteArray::fromBase64(QByteArray::fromStdString(encoded)).toStdString();
}

// Closing the child's input lets it end by itself; only if it is still running after the wait is
// it killed, with at most 5 seconds to finish.
HelperProcess::~HelperProcess() {
  if (process_.state() == QProcess::NotRunning) {
    return;
  }
  process_.closeWriteChannel();
  testing_support::waitUntil([&] { return process_.state() == QProcess::NotRunning; });
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}

// The program path comes from the named environment variable; the child's error output goes
// straight to the test's. Start fails if the child does not start within 10 seconds or its first
// line does not begin with `readyPrefix`; the rest of that line is kept.
bool HelperProcess::start(const char *programVariable, const QStringList &arguments,
                          const std::string &readyPrefix) {
  const QString program = qEnvironmentVariable(programVariable);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "xcb");
  process_.setProcessEnvironment(environment);
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start(program, arguments);
  if (!process_.waitForStarted(10000)) {
    return false;
  }
  const std::string ready = readLine();
  if (ready.rfind(readyPrefix, 0) != 0) {
    return false;
  }
  readyDetail_ = ready.substr(readyPrefix.size());
  return true;
}

void HelperProcess::send(const std::string &line) {
  process_.write(QByteArray::fromStdString(line + "\n"));
}

// An empty result means either that no full line arrived within `timeout` or that the line was
// blank after trimming.
std::string HelperProcess::readLine(std::chrono::milliseconds timeout) {
  testing_support::waitUntil([&] { return process_.canReadLine(); }, timeout);
  if (!process_.canReadLine()) {
    return {};
  }
  return process_.readLine().trimmed().toStdString();
}

// Skips lines without `prefix` and answers the rest of the first that has it; empty on a timeout,
// and also when the matching line holds nothing after the prefix.
std::string HelperProcess::readUntil(const std::string &prefix, std::chrono::milliseconds timeout) {
  for (;;) {
    const std::string line = readLine(timeout);
    if (line.empty()) {
      return {};
    }
    if (line.rfind(prefix, 0) == 0) {
      return line.substr(prefix.size());
    }
  }
}

// The ready line carries the window id in decimal after "ready "; std::stoul throws if it is not a
// number.
TargetField::TargetField(bool announce) {
  ready_ = process_.start("TYPEFILL_TARGET_FIELD_HELPER",
                          announce ? QStringList{"--announce"} : QStringList{}, "ready ");
  if (!ready_) {
    return;
  }
  window_ = std::stoul(process_.readyDetail());
  focus();
}

// A missing display marks the field as not ready.
void TargetField::focus() {
  // The field asked for the focus; make sure the X server gives it the keyboard.
  Display *display = platform::openX11Display("");
  if (display == nullptr) {
    ready_ = false;
    return;
  }
  XSetInputFocus(display, Window(window_), RevertToParent, CurrentTime);
  XSync(display, False);
  XCloseDisplay(display);
}

// Both answers arrive in this order after "report"; each is base64 and decoded here.
TargetField::Report TargetField::report() {
  process_.send("report");
  Report report;
  report.text = fromBase64(process_.readUntil("text="));
  report.clipboard = fromBase64(process_.readUntil("clipboard="));
  return report;
}

// Asks again about every 20ms until the text (and the clipboard, when one is given) matches or the
// deadline passes, and returns the last report either way for the caller to compare.
TargetField::Report
TargetField::reportOnceItHolds(const std::string &expected, std::chrono::milliseconds timeout,
                               const std::optional<std::string> &expectedClipboard) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  Report last = report();
  while ((last.text != expected || (expectedClipboard && last.clipboard != *expectedClipboard)) &&
         std::chrono::steady_clock::now() < deadline) {
    // Lets the field take the events still on their way before the next look.
    testing_support::waitUntil([] { return false; }, std::chrono::milliseconds(20));
    last = report();
  }
  return last;
}

std::string TargetField::image() {
  process_.send("image");
  return process_.readUntil("image=");
}

void TargetField::clear() {
  process_.send("clear");
  process_.readUntil("cleared");
}

// True only when the answer line is "copied"; a timeout gives an empty rest and so false.
bool TargetField::copy(const std::string &text) {
  process_.send("copy " + base64(text));
  return process_.readUntil("cop") == "ied";
}

// Width, height and the hex pixels go out on one line.
bool TargetField::copyImage(int width, int height, const std::string &argbHex) {
  process_.send("copyimage " + std::to_string(width) + " " + std::to_string(height) + " " +
                argbHex);
  return process_.readUntil("cop") == "ied";
}

// Reads "length=" lines until one equals `length`; the timeout applies to each read, not to the
// whole wait, and std::stoull throws on a line that is no number.
bool TargetField::awaitLength(std::size_t length, std::chrono::milliseconds timeout) {
  for (;;) {
    const std::string line = process_.readUntil("length=", timeout);
    if (line.empty()) {
      return false;
    }
    if (std::stoull(line) == length) {
      return true;
    }
  }
}

} // namespace typefill_x11
