// Typing ("pasteIntoCursor") into real programs on the test display, with a clipboard-history
// program (parcellite) running: terminals with a shell at its prompt, where no typed line break
// may run a command, gvim in Insert mode, a GTK editor (mousepad) and a Qt field. Each text holds
// repeated characters, which programs read as key repeat when one key goes up and down again at
// the same server time.
#include "x11_delivery_platform.h"
#include "x11_helpers.h"

#include "typefill_native/typefill_plugin.h"

#include "engine/engine.h"
#include "engine/method_channel.h"
#include "platform/x11_display/open_x11_display.h"

#include "testing/event_loop.h"
#include "testing/test_session.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Before the shared main makes the application.
const bool kUsesTestDisplay = typefill_x11::useTestDisplay();

// Doubled letters and digits, a run of one letter, capitals in a row, a doubled space, umlauts,
// doubled emoji and ideographs, and line breaks.
const std::string kText = "Zeile eins: dass [11] aaa Schifffahrt AAB  Grüße, Ärger, Öl!!\n"
                          "zwei 😀😀 東東京 ...\n"
                          "drei Ende";

std::string lineBreaksAsSpaces(std::string text) {
  for (char &c : text) {
    if (c == '\n') {
      c = ' ';
    }
  }
  return text;
}

// One connection of the test's own to the display: finds windows, gives the focus and presses
// the keys a user would press after the dictation.
class Display {
public:
  Display() : display_(platform::openX11Display("")) {}
  ~Display() {
    if (display_ != nullptr) {
      XCloseDisplay(display_);
    }
  }
  bool open() const { return display_ != nullptr; }

  // A viewable top-level window whose WM_CLASS class is `className`; 0 when there is none.
  Window viewableWindowOfClass(const std::string &className) {
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) {
      return 0;
    }
    for (unsigned int i = 0; i < count && found == 0; ++i) {
      XWindowAttributes attributes;
      XClassHint hint{};
      if (XGetWindowAttributes(display_, children[i], &attributes) != 0 &&
          attributes.map_state == IsViewable && XGetClassHint(display_, children[i], &hint) != 0) {
        if (hint.res_class != nullptr && className == hint.res_class) {
          found = children[i];
        }
        XFree(hint.res_name);
        XFree(hint.res_class);
      }
    }
    if (children != nullptr) {
      XFree(children);
    }
    return found;
  }

  // No window manager runs on the test display: the test gives the window the keyboard, with the
  // pointer inside it as a user's would be.
  void focus(Window window) {
    XWarpPointer(display_, None, window, 0, 0, 0, 0, 20, 20);
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
  }

  void press(KeySym key, std::optional<KeySym> modifier = std::nullopt) {
    const auto fake = [&](KeySym keySym, bool down) {
      XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keySym), down ? True : False,
                        CurrentTime);
    };
    if (modifier) {
      fake(*modifier, true);
    }
    fake(key, true);
    fake(key, false);
    if (modifier) {
      fake(*modifier, false);
    }
    XSync(display_, False);
  }

private:
  _XDisplay *display_;
};

class X11Programs : public ::testing::Test {
protected:
  void SetUp() override {
    LORVO_REQUIRE_X11_TEST_DISPLAY(kUsesTestDisplay);
    ASSERT_TRUE(display.open());
    for (const char *program : {"parcellite", "xterm", "xfce4-terminal", "gvim", "mousepad"}) {
      if (QStandardPaths::findExecutable(program).isEmpty()) {
        FAIL() << program << " is not installed (tools/install_deps.sh installs it)";
      }
    }
    platform = typefill_x11::x11DeliveryPlatform();
    typefill::TypefillPlugin::registerWith(engine.registrarForPlugin("TypefillPlugin"), platform);
    // The clipboard-history program every desktop has.
    history.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    history.start("parcellite", {"-n"}, QIODevice::ReadOnly);
    ASSERT_TRUE(history.waitForStarted(10000));
    ASSERT_TRUE(home.isValid());
  }

  void TearDown() override {
    for (QProcess *process : {&program, &history}) {
      if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(10000);
      }
    }
  }

  QString path(const QString &name) const { return QDir(home.path()).filePath(name); }

  static std::string contents(const QString &file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
  }

  // Starts the program and gives the keyboard to its window once it shows.
  void startAndFocus(const QString &executable, const QStringList &arguments,
                     const std::string &className) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LANG", "C.UTF-8");
    environment.insert("LC_ALL", "C.UTF-8");
    environment.insert("HOME", home.path());
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(executable, arguments);
    ASSERT_TRUE(program.waitForStarted(10000)) << executable.toStdString();
    Window window = 0;
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return (window = display.viewableWindowOfClass(className)) != 0; }, 60s))
        << "no window of " << className;
    display.focus(window);
  }

  // Types through the channel, as the dictation does, and waits for the answer.
  void type(const std::string &text) {
    engine::MethodChannel channel("typefill", engine.appMessenger());
    auto reply = std::make_shared<std::optional<engine::MethodReply>>();
    channel.invokeMethod("pasteIntoCursor", engine::ValueMap{{"text", text}},
                         [reply](const engine::MethodReply &r) { *reply = r; });
    ASSERT_TRUE(testing_support::waitUntil([&] { return reply->has_value(); }, 120s));
    EXPECT_EQ((*reply)->value, engine::Value(true));
  }

  // A shell at its prompt in the terminal: it appends each command line to its history file
  // before each prompt and marks each prompt in a file of its own.
  void startShellIn(const QString &terminal, QStringList arguments, const std::string &className) {
    QFile rc(path("bashrc"));
    ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
    rc.write(QStringLiteral("PS1='$ '\nHISTFILE=%1\nPROMPT_COMMAND='history -a; echo >> %2'\n")
                 .arg(path("history"), path("prompts"))
                 .toUtf8());
    rc.close();
    arguments << "bash"
              << "--noprofile"
              << "--rcfile" << path("bashrc") << "-i";
    startAndFocus(terminal, arguments, className);
    ASSERT_TRUE(testing_support::waitUntil([&] { return !contents(path("prompts")).empty(); }, 60s))
        << "the shell came to no prompt";
  }

  // Types the dictation with a command line in it, then presses Return as the user would: only
  // that Return runs anything, and the shell's history holds the whole text as one line.
  void expectNoCommandRan() {
    const std::string marker = path("ran").toStdString();
    const std::string text = "# " + kText + "\ntouch " + marker + "\nletzte Zeile";
    type(text);
    EXPECT_EQ(contents(path("history")), "") << "a typed line break ran a command";
    display.press(XK_Return);
    ASSERT_TRUE(
        testing_support::waitUntil([&] { return !contents(path("history")).empty(); }, 60s));
    EXPECT_EQ(contents(path("history")), lineBreaksAsSpaces(text) + "\n");
    EXPECT_FALSE(QFile::exists(path("ran")));
  }

  QTemporaryDir home;
  Display display;
  QProcess history;
  QProcess program;
  std::shared_ptr<typefill::DeliveryPlatform> platform;
  engine::ServiceRegistry services;
  engine::Engine engine{services};
};

TEST_F(X11Programs, XtermRunsNoTypedLineAndGetsEveryCharacter) {
  startShellIn("xterm", {"-u8", "-e"}, "XTerm");
  expectNoCommandRan();
}

TEST_F(X11Programs, Xfce4TerminalRunsNoTypedLineAndGetsEveryCharacter) {
  startShellIn("xfce4-terminal", {"--disable-server", "-x"}, "Xfce4-terminal");
  expectNoCommandRan();
}

// Insert mode takes Shift+Return as a line break; Vim writes the file when the test asks it to.
TEST_F(X11Programs, GvimInInsertModeGetsTheExactText) {
  const QString file = path("vim.txt");
  startAndFocus("gvim",
                {"-f", "-n", "-u", "NONE", "-U", "NONE", "-N", "-i", "NONE", "--servername",
                 "LORVOTEST", "--cmd", "set encoding=utf-8", "-c", "startinsert", file},
                "Gvim");
  type(kText);
  QProcess::execute("gvim", {"--servername", "LORVOTEST", "--remote-send", "<C-\\><C-N>:wq<CR>"});
  ASSERT_TRUE(program.waitForFinished(60000));
  EXPECT_EQ(contents(file), kText + "\n");
}

// A GTK text view; Ctrl+S writes the file.
TEST_F(X11Programs, MousepadGetsTheExactText) {
  const QString file = path("mousepad.txt");
  QFile empty(file);
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  empty.close();
  startAndFocus("mousepad", {"--disable-server", file}, "Mousepad");
  type(kText);
  display.press(XK_s, XK_Control_L);
  ASSERT_TRUE(testing_support::waitUntil([&] { return !contents(file).empty(); }, 60s));
  EXPECT_EQ(contents(file), kText);
}

// A Qt plain-text field.
TEST_F(X11Programs, QtFieldGetsTheExactText) {
  typefill_x11::TargetField field;
  ASSERT_TRUE(field.ready());
  field.focus();
  type(kText);
  EXPECT_EQ(field.reportOnceItHolds(kText).text, kText);
}

// Xlib's detectable auto-repeat, Qt and LibreOffice take a key's release followed by a press of
// the same key at the same server time for key repeat, and some programs drop such a press. A
// plain X window of the test's own records the key events that typing sends it.
TEST_F(X11Programs, NoKeyGoesUpAndDownAgainAtTheSameServerTime) {
  const std::string text = "dass [11] aaa AAB Öl!! 😀😀 東東京";
  _XDisplay *own = platform::openX11Display("");
  ASSERT_NE(own, nullptr);
  const Window window = XCreateSimpleWindow(own, DefaultRootWindow(own), 0, 0, 200, 100, 0, 0, 0);
  XSelectInput(own, window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
  XMapWindow(own, window);
  XSync(own, False);
  std::vector<XKeyEvent> keys;
  bool mapped = false;
  const auto read = [&] {
    while (XPending(own) > 0) {
      XEvent event;
      XNextEvent(own, &event);
      mapped = mapped || event.type == MapNotify;
      if (event.type == KeyPress || event.type == KeyRelease) {
        keys.push_back(event.xkey);
      }
    }
  };
  ASSERT_TRUE(testing_support::waitUntil([&] { return read(), mapped; }, 10s));
  display.focus(window);

  type(text);
  const KeyCode shift = XKeysymToKeycode(own, XK_Shift_L);
  const auto characterPresses = [&] {
    return std::count_if(keys.begin(), keys.end(), [&](const XKeyEvent &key) {
      return key.type == KeyPress && key.keycode != shift;
    });
  };
  const qsizetype characters = QString::fromStdString(text).toUcs4().size();
  EXPECT_TRUE(
      testing_support::waitUntil([&] { return read(), characterPresses() >= characters; }, 30s));
  EXPECT_EQ(characterPresses(), characters);
  for (std::size_t i = 1; i < keys.size(); ++i) {
    EXPECT_FALSE(keys[i - 1].type == KeyRelease && keys[i].type == KeyPress &&
                 keys[i - 1].keycode == keys[i].keycode && keys[i - 1].time == keys[i].time)
        << "key " << keys[i].keycode << " went up and down again at " << keys[i].time;
  }
  XDestroyWindow(own, window);
  XCloseDisplay(own);
}

} // namespace
