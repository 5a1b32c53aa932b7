#pragma once

// Helper processes of the X11 tests and benchmarks: the program in front (a text field) and a
// clipboard-history program, driven over their standard input and output.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <string>

namespace typefill_x11 {

// Puts the test display in place, for a process whose QApplication is yet to be made (which
// then runs on X11 instead of the offscreen platform). False when the session has no display.
bool useTestDisplay();

// Takes the keyboard focus away from every program: keystrokes go nowhere.
void focusNoProgram();

// The window that owns the clipboard now; 0 when none does.
unsigned long clipboardOwner();

// The key codes of the display's keyboard map that carry no symbol at all (the keys on which
// typing puts the characters the keyboard lacks); 0 when the display cannot be opened.
int spareKeyCodes();

std::string base64(const std::string &text);
std::string fromBase64(const std::string &encoded);

class HelperProcess {
public:
  HelperProcess() = default;
  HelperProcess(const HelperProcess &) = delete;
  HelperProcess &operator=(const HelperProcess &) = delete;
  // Closes its input and waits for it to end, running the event loop meanwhile, in case it
  // still asks for our clipboard.
  ~HelperProcess();

  // Starts the program of the environment variable `programVariable`; true once it printed a
  // line beginning with `readyPrefix` (the rest of the line is kept as `readyDetail`).
  bool start(const char *programVariable, const QStringList &arguments,
             const std::string &readyPrefix);
  void send(const std::string &line);
  // The next line of its output; runs the event loop while it waits. Empty on timeout.
  std::string readLine(std::chrono::milliseconds timeout = std::chrono::seconds(60));
  // Reads lines until one begins with `prefix`; answers the rest of that line.
  std::string readUntil(const std::string &prefix,
                        std::chrono::milliseconds timeout = std::chrono::seconds(60));

  const std::string &readyDetail() const { return readyDetail_; }
  qint64 processId() const { return process_.processId(); }

private:
  QProcess process_;
  std::string readyDetail_;
};

// The program in front, with the keyboard focus on its field.
class TargetField {
public:
  explicit TargetField(bool announce = false);
  bool ready() const { return ready_; }
  // Gives its field the keyboard focus again.
  void focus();

  struct Report {
    std::string text;
    std::string clipboard;
  };
  Report report();
  // Reports until the field holds `expected` (key events and our commands reach it on separate
  // ways) or `timeout` passes; answers the last report.
  Report reportOnceItHolds(const std::string &expected,
                           std::chrono::milliseconds timeout = std::chrono::seconds(60),
                           const std::optional<std::string> &expectedClipboard = std::nullopt);
  std::string image();
  void clear();
  // True once the helper owns the clipboard with the copy.
  bool copy(const std::string &text);
  bool copyImage(int width, int height, const std::string &argbHex);
  // Waits for a "length=" line that announces `length` characters in the field.
  bool awaitLength(std::size_t length, std::chrono::milliseconds timeout);
  qint64 processId() const { return process_.processId(); }

private:
  HelperProcess process_;
  unsigned long window_ = 0;
  bool ready_ = false;
};

} // namespace typefill_x11
