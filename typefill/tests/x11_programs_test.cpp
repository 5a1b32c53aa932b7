// The clipboard pastes into real programs on the test session's display, with a real
// clipboard-history program (parcellite) running beside them: terminals with a shell at its
// prompt, gvim in Insert mode, a GTK editor and a Qt field. Each program gets its own paste keys;
// the text arrives exactly and no line of it runs in a shell.
#include "x11_delivery_engine.h"
#include "x11_delivery_platform.h"
#include "x11_helpers.h"

#include "lorvo_native_tools_native/paste_text_plugin.h"
#include "typefill_native/delivery_log.h"
#include "typefill_native/typefill_plugin.h"

#include "engine/engine.h"
#include "engine/method_channel.h"
#include "platform/system_log/simulated_system_log_platform.h"
#include "platform/target_program/focused_window.h"
#include "platform/x11_display/open_x11_display.h"

#include "testing/event_loop.h"
#include "testing/test_session.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

// After the Qt and GoogleTest headers: the X11 headers define macros such as None and Bool.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using engine::Value;
using engine::ValueMap;
using namespace std::chrono_literals;

const bool kUsesTestDisplay = typefill_x11::useTestDisplay();

const std::string kOldClipboard = "der Inhalt davor";

using Path = typefill_x11::DeliveryPath;

const Path kClipboardPaths[] = {
    {"typefill", "typefill", "pasteIntoCursorViaClipboard", false},
    {"autopaste", "lorvo_native_tools/autopaste", "autoPasteText", true},
};

// Runs `program` with `arguments` to its end, running the event loop meanwhile (it may read the
// clipboard, which this process may own); its standard output.
std::string runToEnd(const QString &program, const QStringList &arguments) {
  QProcess process;
  process.start(program, arguments);
  testing_support::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 30s);
  return process.readAllStandardOutput().toStdString();
}

std::string clipboardText() {
  return runToEnd("xclip", {"-o", "-selection", "clipboard"});
}

void pressKeys(const QString &keys) {
  runToEnd("xdotool", {"key", "--clearmodifiers", keys});
}

std::string fileText(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// The session's X display, for finding and focusing the programs' windows.
class Display11 {
public:
  Display11() : display_(platform::openX11Display("")) {}
  ~Display11() {
    if (display_ != nullptr) {
      XCloseDisplay(display_);
    }
  }
  Display11(const Display11 &) = delete;
  Display11 &operator=(const Display11 &) = delete;

  bool usable() const { return display_ != nullptr; }

  // The viewable top-level windows (children of the root) whose class is `className`.
  std::set<unsigned long> windowsOfClass(const std::string &className) {
    std::set<unsigned long> found;
    Window rootOfTree = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(display_, DefaultRootWindow(display_), &rootOfTree, &parent, &children, &count);
    for (unsigned int i = 0; i < count; ++i) {
      XClassHint hint{};
      XWindowAttributes attributes{};
      if (XGetClassHint(display_, children[i], &hint) == 0) {
        continue;
      }
      const bool ofClass = hint.res_class != nullptr && className == hint.res_class;
      XFree(hint.res_name);
      XFree(hint.res_class);
      if (ofClass && XGetWindowAttributes(display_, children[i], &attributes) != 0 &&
          attributes.map_state == IsViewable) {
        found.insert(children[i]);
      }
    }
    if (children != nullptr) {
      XFree(children);
    }
    return found;
  }

  void focus(unsigned long window) {
    XRaiseWindow(display_, window);
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
  }

  // A window of this test with a class of its own: a program in front that never pastes.
  unsigned long deafWindow() {
    const Window window =
        XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 300, 200, 0, 0, 0);
    XClassHint hint{const_cast<char *>("lorvo-deaf"), const_cast<char *>("LorvoDeaf")};
    XSetClassHint(display_, window, &hint);
    XMapWindow(display_, window);
    XSync(display_, False);
    return window;
  }
  void destroy(unsigned long window) {
    XDestroyWindow(display_, window);
    XSync(display_, False);
  }

private:
  ::Display *display_;
};

// One set of backends, engine, display connection and clipboard-history program for the file.
struct Desktop : typefill_x11::X11DeliveryEngine {
  Desktop() {
    // No tray icon; it reads every new clipboard owner and keeps a history.
    history.start("parcellite", {"-n"});
    historyStarted = history.waitForStarted(10000);
  }
  ~Desktop() {
    history.kill();
    history.waitForFinished(5000);
  }

  QProcess history;
  bool historyStarted = false;
  Display11 display;
};

Desktop *desktop = nullptr;

// A program of the test, ended with the test.
class Program {
public:
  ~Program() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  // Starts it and waits for its new window of `className`, which then gets the keyboard focus.
  bool start(const QString &program, const QStringList &arguments, const std::string &className) {
    const std::set<unsigned long> before = desktop->display.windowsOfClass(className);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(program, arguments);
    if (!process_.waitForStarted(10000)) {
      return false;
    }
    const bool shown = testing_support::waitUntil([&] {
      for (unsigned long w : desktop->display.windowsOfClass(className)) {
        if (!before.count(w)) {
          window_ = w;
          return true;
        }
      }
      return false;
    });
    return shown && focus(className);
  }
  // Gives it the keyboard focus; true once the focus is on its window.
  bool focus(const std::string &className) {
    desktop->display.focus(window_);
    return testing_support::waitUntil([&] {
      const auto focused = desktop->platform->focusedWindow->focusedWindow();
      return focused && focused->windowClass.className == className;
    });
  }
  unsigned long window() const { return window_; }

private:
  QProcess process_;
  unsigned long window_ = 0;
};

// A shell at its prompt in a terminal. Ctrl+T writes the shell's input line to a file; every
// command that runs lands in the shell's history file.
class ShellInTerminal {
public:
  explicit ShellInTerminal(const QString &terminal) : terminal_(terminal) {
    const QString rc = folder_.filePath("rc");
    QFile file(rc);
    if (!file.open(QIODevice::WriteOnly)) {
      return;
    }
    file.write(QStringLiteral("PS1='$ '\n"
                              "HISTFILE='%1'\n"
                              "PROMPT_COMMAND='history -a'\n"
                              "_dump() { printf %s \"$READLINE_LINE\" > '%2'; }\n"
                              "bind -x '\"\\C-t\":_dump'\n"
                              ": > '%3'\n")
                   .arg(historyPath(), linePath(), readyPath())
                   .toUtf8());
  }

  bool start(const std::string &className) {
    const QStringList shell{"bash", "--noprofile", "--rcfile", folder_.filePath("rc"), "-i"};
    const QStringList arguments = terminal_ == "xterm"
                                      ? QStringList{"-e"} + shell
                                      : QStringList{"--disable-server", "-x"} + shell;
    return program_.start(terminal_, arguments, className) &&
           testing_support::waitUntil([&] { return QFile::exists(readyPath()); });
  }

  // The shell's input line, as Ctrl+T writes it.
  std::string line() {
    QFile::remove(linePath());
    pressKeys("ctrl+t");
    testing_support::waitUntil([&] { return QFile::exists(linePath()); });
    return fileText(linePath());
  }
  // What ran: the history file holds every command line that ran.
  std::string ran() const { return fileText(historyPath()); }
  QString marker() const { return folder_.filePath("lief"); }
  Program &program() { return program_; }

private:
  QString historyPath() const { return folder_.filePath("history"); }
  QString linePath() const { return folder_.filePath("line"); }
  QString readyPath() const { return folder_.filePath("ready"); }

  QString terminal_;
  QTemporaryDir folder_;
  Program program_;
};

class X11Programs : public ::testing::TestWithParam<Path> {
protected:
  void SetUp() override {
    LORVO_REQUIRE_X11_TEST_DISPLAY(kUsesTestDisplay);
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    for (const char *program :
         {"xterm", "xfce4-terminal", "gvim", "mousepad", "parcellite", "xclip", "xdotool"}) {
      ASSERT_FALSE(QStandardPaths::findExecutable(program).isEmpty())
          << program << " is not installed (tools/install_deps.sh)";
    }
    if (desktop == nullptr) {
      desktop = new Desktop;
    }
    ASSERT_TRUE(desktop->display.usable());
    ASSERT_TRUE(desktop->historyStarted) << "parcellite did not start";
    desktop->log->clear();
    // A program just started may take longer than the paste's bound to ask for the text on a
    // busy machine; the bound itself is the subject of the case that nobody takes.
    realClock_ = desktop->platform->clock;
    desktop->platform->clock = std::make_shared<typefill_x11::SlowedClock>(realClock_);
    // The user's clipboard before the paste, owned by another program.
    oldOwner_.start("xclip", {"-quiet", "-selection", "clipboard", "-i"});
    ASSERT_TRUE(oldOwner_.waitForStarted(10000));
    oldOwner_.write(QByteArray::fromStdString(kOldClipboard));
    oldOwner_.closeWriteChannel();
    ASSERT_TRUE(testing_support::waitUntil([] { return clipboardText() == kOldClipboard; }));
  }
  void TearDown() override {
    if (desktop != nullptr && realClock_) {
      desktop->platform->clock = realClock_;
    }
    if (desktop != nullptr) {
      for (const std::string &line : desktop->log->lines()) {
        EXPECT_EQ(line.find("Köln"), std::string::npos) << "a log line carries the text";
      }
    }
    oldOwner_.kill();
    oldOwner_.waitForFinished(5000);
  }

  Value paste(const std::string &text) {
    return testing_support::runTask(desktop->deliver(GetParam(), text));
  }
  // The user's clipboard is back after a paste that was taken.
  void expectOldClipboardBack() {
    EXPECT_TRUE(testing_support::waitUntil([] { return clipboardText() == kOldClipboard; }, 10s))
        << "the clipboard holds \"" << clipboardText() << "\"";
  }

  QProcess oldOwner_;
  std::shared_ptr<platform::ClockPlatform> realClock_;
};

// Umlauts, quotes, an emoji and a line break, whose second line is a command for a shell.
std::string textWithCommand(const QString &marker) {
  return "Grüße aus Köln – „Zitat“ \"doppelt\" 'einfach' \U0001F600\ntouch " + marker.toStdString();
}

// xterm pastes only PRIMARY (Shift+Insert); the shell receives the paste bracketed, so the line
// break does not run the line.
TEST_P(X11Programs, XtermShellGetsTheTextAndRunsNothing) {
  ShellInTerminal shell("xterm");
  ASSERT_TRUE(shell.start("XTerm"));
  const std::string text = textWithCommand(shell.marker());
  EXPECT_EQ(paste(text), Value(true));
  EXPECT_EQ(shell.line(), text);
  EXPECT_EQ(shell.ran(), "");
  EXPECT_FALSE(QFile::exists(shell.marker()));
  expectOldClipboardBack();
}

// xfce4-terminal pastes with Ctrl+Shift+V. A text with a line break it shows in a question
// first, and reads again when the user confirms: the text is still on the clipboard then.
TEST_P(X11Programs, Xfce4TerminalShellGetsTheTextAndRunsNothing) {
  {
    ShellInTerminal shell("xfce4-terminal");
    ASSERT_TRUE(shell.start("Xfce4-terminal"));
    const std::string line = "Grüße aus Köln – „Zitat“ \"doppelt\" \U0001F600";
    EXPECT_EQ(paste(line), Value(true));
    EXPECT_EQ(shell.line(), line);
    expectOldClipboardBack();
  }
  ShellInTerminal shell("xfce4-terminal");
  ASSERT_TRUE(shell.start("Xfce4-terminal"));
  const std::set<unsigned long> before = desktop->display.windowsOfClass("Xfce4-terminal");
  const std::string text = textWithCommand(shell.marker());
  EXPECT_EQ(paste(text), Value(true));
  // The question, in a window of its own; the user confirms it a while later.
  unsigned long question = 0;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    for (unsigned long w : desktop->display.windowsOfClass("Xfce4-terminal")) {
      if (!before.count(w)) {
        question = w;
      }
    }
    return question != 0;
  }));
  EXPECT_EQ(clipboardText(), text);
  desktop->display.focus(question);
  pressKeys("Return");
  ASSERT_TRUE(testing_support::waitUntil(
      [&] { return desktop->display.windowsOfClass("Xfce4-terminal").count(question) == 0; }));
  ASSERT_TRUE(shell.program().focus("Xfce4-terminal"));
  EXPECT_EQ(shell.line(), text);
  EXPECT_EQ(shell.ran(), "");
  EXPECT_FALSE(QFile::exists(shell.marker()));
}

// gvim in Insert mode: Ctrl+V would insert the next key literally; Shift+Insert pastes PRIMARY.
TEST_P(X11Programs, GvimInInsertModeGetsTheText) {
  const QString server = QStringLiteral("LORVO%1").arg(QCoreApplication::applicationPid());
  Program gvim;
  ASSERT_TRUE(gvim.start(
      "gvim", {"-f", "-n", "-i", "NONE", "--servername", server, "-c", "startinsert"}, "Gvim"));
  const auto buffer = [&] {
    return runToEnd("gvim", {"--servername", server, "--remote-expr",
                             "mode() . '|' . join(getline(1, '$'), \"\\n\")"});
  };
  ASSERT_TRUE(testing_support::waitUntil([&] { return buffer() == "i|\n"; }));
  const std::string text = "Grüße aus Köln – „Zitat“ \"doppelt\" \U0001F600\n  zweite Zeile";
  EXPECT_EQ(paste(text), Value(true));
  EXPECT_TRUE(testing_support::waitUntil([&] { return buffer() == "i|" + text + "\n"; }))
      << buffer();
  expectOldClipboardBack();
}

// A GTK editor (mousepad) pastes with Ctrl+V; Ctrl+S writes what it holds to its file.
TEST_P(X11Programs, GtkEditorGetsTheText) {
  QTemporaryDir folder;
  const QString path = folder.filePath("text.txt");
  QFile(path).open(QIODevice::WriteOnly);
  Program mousepad;
  ASSERT_TRUE(mousepad.start("mousepad", {"--disable-server", path}, "Mousepad"));
  const std::string text = "Grüße aus Köln – „Zitat“ \"doppelt\" \U0001F600\nzweite Zeile";
  EXPECT_EQ(paste(text), Value(true));
  pressKeys("ctrl+s");
  EXPECT_TRUE(testing_support::waitUntil([&] { return fileText(path) == text; })) << fileText(path);
  expectOldClipboardBack();
}

// A Qt field pastes with Ctrl+V.
TEST_P(X11Programs, QtFieldGetsTheText) {
  typefill_x11::TargetField field;
  ASSERT_TRUE(field.ready());
  const std::string text = "Grüße aus Köln – „Zitat“ \"doppelt\" \U0001F600\nzweite Zeile";
  EXPECT_EQ(paste(text), Value(true));
  EXPECT_EQ(field.reportOnceItHolds(text).text, text);
  expectOldClipboardBack();
}

// A program that asks for the text over a second connection of its own: its request is the
// paste (the same process made the focused window), parcellite's are not.
TEST_P(X11Programs, AProgramThatPastesOverASecondConnectionTakesThePaste) {
  typefill_x11::HelperProcess program;
  ASSERT_TRUE(program.start("TYPEFILL_TWO_CONNECTION_PASTER_HELPER", {}, "ready "));
  desktop->display.focus(std::stoul(program.readyDetail()));
  ASSERT_TRUE(testing_support::waitUntil([&] {
    const auto focused = desktop->platform->focusedWindow->focusedWindow();
    return focused && focused->windowClass.className == "TwoConnections";
  }));
  const std::string text = "Grüße aus Köln über die zweite Verbindung";
  EXPECT_EQ(paste(text), Value(true));
  EXPECT_EQ(typefill_x11::fromBase64(program.readUntil("pasted ")), text);
  expectOldClipboardBack();
}

// The program in front never asks for the text (parcellite reads it meanwhile): the paste answers
// false, and the text stays on the clipboard for the user instead of the old contents.
TEST_P(X11Programs, APasteNobodyTakesLeavesTheTextOnTheClipboard) {
  desktop->platform->clock = realClock_;
  const unsigned long deaf = desktop->display.deafWindow();
  desktop->display.focus(deaf);
  ASSERT_TRUE(testing_support::waitUntil([&] {
    const auto focused = desktop->platform->focusedWindow->focusedWindow();
    return focused && focused->windowClass.className == "LorvoDeaf";
  }));
  const std::string text = "Grüße aus Köln, von niemandem genommen";
  EXPECT_EQ(paste(text), Value(false));
  const auto &lines = desktop->log->lines();
  EXPECT_EQ(clipboardText(), text) << ::testing::PrintToString(lines);
  EXPECT_NE(std::find(lines.begin(), lines.end(), typefill::logline::kPostPasteNotObserved),
            lines.end());
  desktop->display.destroy(deaf);
}

INSTANTIATE_TEST_SUITE_P(Paths, X11Programs, ::testing::ValuesIn(kClipboardPaths),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
