// Text delivery on the real X11 backends of the test session's display: into the field of a
// second process, through the application ends of both channels, the engine and the host
// plug-ins, with a clipboard-history program running beside them.
#include "x11_delivery_engine.h"
#include "x11_delivery_platform.h"
#include "x11_helpers.h"

#include "lorvo_native_tools_native/paste_text_plugin.h"
#include "typefill_native/delivery_log.h"
#include "typefill_native/delivery_platform.h"
#include "typefill_native/typefill_plugin.h"

#include "engine/engine.h"
#include "engine/method_channel.h"
#include "platform/system_log/simulated_system_log_platform.h"

#include "testing/event_loop.h"

#include "testing/test_session.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace {

using engine::Value;
using engine::ValueMap;
using typefill_x11::HelperProcess;
using typefill_x11::TargetField;

// Before the shared main makes the application.
const bool kUsesTestDisplay = typefill_x11::useTestDisplay();

const std::string kOldClipboard = "alter Inhalt der Zwischenablage";

// Counted before the typing backend exists, while none of them carries a character of ours.
struct SpareKeys {
  const int spareKeys = typefill_x11::spareKeyCodes();
};

// One process-wide set of backends, engine and helpers for every test of this file.
struct Desktop : SpareKeys, typefill_x11::X11DeliveryEngine {
  Desktop() { historyReady = history.start("TYPEFILL_CLIPBOARD_HISTORY_HELPER", {}, "ready"); }

  HelperProcess history;
  bool historyReady = false;
  TargetField target;
};

Desktop *desktop = nullptr;

using Path = typefill_x11::DeliveryPath;

const Path kPaths[] = {
    {"typing", "typefill", "pasteIntoCursor", false},
    {"clipboard", "typefill", "pasteIntoCursorViaClipboard", false},
    {"autopasteTyping", "lorvo_native_tools/autopaste", "autoPasteText", false},
    {"autopasteClipboard", "lorvo_native_tools/autopaste", "autoPasteText", true},
};

QCoro::Task<Value> deliver(const Path &path, const std::string &text) {
  return desktop->deliver(path, text);
}

class X11Delivery : public ::testing::Test {
protected:
  void SetUp() override {
    LORVO_REQUIRE_X11_TEST_DISPLAY(kUsesTestDisplay);
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    if (desktop == nullptr) {
      desktop = new Desktop;
    }
    ASSERT_TRUE(desktop->historyReady) << "the clipboard-history helper did not start";
    ASSERT_TRUE(desktop->target.ready()) << "the target field helper did not become ready";
    desktop->target.clear();
    desktop->log->clear();
  }

  void TearDown() override {
    if (desktop == nullptr) {
      return;
    }
    for (const std::string &line : desktop->log->lines()) {
      for (const std::string &secret : secrets_) {
        EXPECT_EQ(line.find(secret), std::string::npos) << "a log line carries the text";
      }
    }
  }

  // Fails the test when a log line carries `text`.
  void keepOutOfTheLog(const std::string &text) {
    if (!text.empty()) {
      secrets_.push_back(text);
    }
  }

  std::vector<std::string> secrets_;
};

std::string repeatToLength(const std::string &piece, std::size_t characters) {
  const QString unit = QString::fromStdString(piece);
  QString text;
  while (text.toUcs4().size() < qsizetype(characters)) {
    text += unit;
  }
  const QList<uint> ucs4 = text.toUcs4().mid(0, qsizetype(characters));
  return QString::fromUcs4(reinterpret_cast<const char32_t *>(ucs4.constData()), ucs4.size())
      .toStdString();
}

// Equal texts, or a short account of where they part (the long texts would flood the output).
::testing::AssertionResult sameText(const std::string &actual, const std::string &expected) {
  if (actual == expected) {
    return ::testing::AssertionSuccess();
  }
  const QString a = QString::fromStdString(actual);
  const QString e = QString::fromStdString(expected);
  qsizetype at = 0;
  while (at < a.size() && at < e.size() && a[at] == e[at]) {
    ++at;
  }
  return ::testing::AssertionFailure()
         << "the texts part at UTF-16 unit " << at << " (lengths " << a.size() << " and "
         << e.size() << "): got \"" << a.mid(std::max<qsizetype>(0, at - 10), 30).toStdString()
         << "\", expected \"" << e.mid(std::max<qsizetype>(0, at - 10), 30).toStdString() << "\"";
}

struct TextCase {
  const char *name;
  std::string text;
};

const TextCase kTexts[] = {
    {"germanCapitals", "Äpfel, Öl und Übermaß: Grüße aus Köln! Élan, Ça va? ÄÖÜ äöü ß"},
    {"emoji", "Hallo \U0001F600 \U0001F44D\U0001F3FD \U0001F1E9\U0001F1EA Ende"},
    {"combiningMarks", "Cafe\u0301 man\u0303ana a\u0308rger"},
    {"cjk", "日本語のテキスト、中文文本和한국어"},
    {"tabsAndLineBreaks", "eins\tzwei\ndrei\n\tvier"},
    {"fiveThousandCharacters",
     repeatToLength("Grüße aus München, Ärger über Öl. 東京都の天気は晴れです。", 5000)},
    {"empty", ""},
};

class X11TextTable : public X11Delivery,
                     public ::testing::WithParamInterface<std::tuple<Path, TextCase>> {};

// Every text arrives exactly through every path, and the user's clipboard, owned by another
// program before the delivery, is back afterwards.
TEST_P(X11TextTable, ArrivesExactlyAndTheClipboardIsTheUsersAgain) {
  const auto &[path, text] = GetParam();
  keepOutOfTheLog(text.text);
  ASSERT_TRUE(desktop->target.copy(kOldClipboard));
  const Value answer = testing_support::runTask(deliver(path, text.text));
  EXPECT_EQ(answer, Value(true));
  // The field takes typed keys at its own pace; on a busy machine a long text can take minutes.
  const auto patience = std::chrono::seconds(60) + std::chrono::milliseconds(30) * text.text.size();
  const TargetField::Report report =
      desktop->target.reportOnceItHolds(text.text, patience, kOldClipboard);
  EXPECT_TRUE(sameText(report.text, text.text));
  EXPECT_EQ(report.clipboard, kOldClipboard);
}

INSTANTIATE_TEST_SUITE_P(Table, X11TextTable,
                         ::testing::Combine(::testing::ValuesIn(kPaths),
                                            ::testing::ValuesIn(kTexts)),
                         [](const auto &info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

// `length` characters that cycle through `different` consecutive ideographs from `first` on, so
// that every chunk of the typing holds as many different characters as it can.
std::string ideographCycle(char32_t first, int different, int length) {
  std::u32string text;
  for (int i = 0; i < length; ++i) {
    text += char32_t(first + char32_t(i % different));
  }
  return QString::fromStdU32String(text).toStdString();
}

// Texts with three times as many different characters as the server has spare key codes: the
// typing maps keys again and again, also keys whose press the field may not have read yet.
struct SpareKeyCase {
  const char *name;
  // Characters of the keyboard's own map typed first, which the field is still reading when
  // the keys are mapped again.
  std::size_t leadIn;
};

void PrintTo(const SpareKeyCase &spareKeyCase, std::ostream *out) {
  *out << spareKeyCase.name;
}

const SpareKeyCase kSpareKeyCases[] = {
    {"ideographsOnly", 0},
    {"afterALongTextTheFieldIsStillReading", 2000},
};

class X11MoreCharactersThanSpareKeys
    : public X11Delivery,
      public ::testing::WithParamInterface<std::tuple<Path, SpareKeyCase>> {};

// Every round brings characters no key carries yet; a key remapped too early shows only in some
// runs.
TEST_P(X11MoreCharactersThanSpareKeys, ArriveExactly) {
  const auto &[path, spareKeyCase] = GetParam();
  ASSERT_GT(desktop->spareKeys, 0) << "the display has no spare key code";
  const int different = 3 * desktop->spareKeys + 3;
  const std::string leadIn =
      repeatToLength("Der Anfang, nur mit Tasten der Tastatur getippt. ", spareKeyCase.leadIn);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const std::string text =
        leadIn + ideographCycle(U'\u4E00' + char32_t(round * different), different, 3 * different);
    keepOutOfTheLog(text);
    desktop->target.clear();
    EXPECT_EQ(testing_support::runTask(deliver(path, text)), Value(true));
    const auto patience = std::chrono::seconds(60) + std::chrono::milliseconds(30) * text.size();
    EXPECT_TRUE(sameText(desktop->target.reportOnceItHolds(text, patience).text, text));
  }
}

INSTANTIATE_TEST_SUITE_P(TypingPaths, X11MoreCharactersThanSpareKeys,
                         ::testing::Combine(::testing::Values(kPaths[0], kPaths[2]),
                                            ::testing::ValuesIn(kSpareKeyCases)),
                         [](const auto &info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

// A program in front that has stopped answers no ping: the typing waits for it once, then goes on
// without waiting for it again at every key that gets a new character.
TEST_F(X11Delivery, AStoppedProgramInFrontHoldsTheTypingUpOnlyOnce) {
  TargetField stopped; // takes the keyboard focus
  ASSERT_TRUE(stopped.ready());
  ::kill(pid_t(stopped.processId()), SIGSTOP);
  struct Resume {
    pid_t pid;
    ~Resume() {
      ::kill(pid, SIGCONT);
      desktop->target.focus();
    }
  } resume{pid_t(stopped.processId())};
  const int different = 3 * desktop->spareKeys + 3;
  const std::string text = ideographCycle(U'\u5000', different, 3 * different);
  keepOutOfTheLog(text);
  auto reply = std::make_shared<std::optional<engine::MethodReply>>();
  engine::MethodChannel channel("typefill", desktop->engine.appMessenger());
  channel.invokeMethod("pasteIntoCursor", ValueMap{{"text", text}},
                       [reply](const engine::MethodReply &r) { *reply = r; });
  // Waiting out the program (30 s) at every such key would take many minutes.
  ASSERT_TRUE(
      testing_support::waitUntil([&] { return reply->has_value(); }, std::chrono::seconds(180)));
  EXPECT_EQ((*reply)->value, Value(true));
}

// Emptying the clipboard keeps it owned, by us: a clipboard manager refills a clipboard that has
// no owner with its last entry, which could land after the paste's text and replace it.
TEST_F(X11Delivery, EmptyingTheClipboardKeepsItOwned) {
  ASSERT_TRUE(desktop->target.copy(kOldClipboard));
  const unsigned long before = typefill_x11::clipboardOwner();
  ASSERT_NE(before, 0ul);
  platform::PasteboardPlatform &pasteboard = *desktop->platform->pasteboard;
  const std::int64_t count = pasteboard.clearContents();
  const unsigned long owner = typefill_x11::clipboardOwner();
  EXPECT_NE(owner, 0ul) << "the clipboard was left without an owner";
  EXPECT_NE(owner, before);
  EXPECT_EQ(pasteboard.string(), std::nullopt);
  EXPECT_EQ(pasteboard.changeCount(), count);
}

// The user's clipboard holds an image: the clipboard pastes put it back whole.
TEST_F(X11Delivery, AnImageOnTheClipboardIsBackAfterAClipboardPaste) {
  for (const Path &path : {kPaths[3], kPaths[1]}) {
    SCOPED_TRACE(path.name);
    desktop->target.clear();
    ASSERT_TRUE(desktop->target.copyImage(48, 32, "ff3366cc"));
    desktop->log->clear();
    EXPECT_EQ(testing_support::runTask(deliver(path, "Bild bleibt")), Value(true));
    EXPECT_EQ(desktop->target.reportOnceItHolds("Bild bleibt").text, "Bild bleibt");
    EXPECT_EQ(desktop->target.image(), "48x32 ff3366cc");
  }
}

// Posts through `keys`, and calls `afterKeyUp` once a released key has been posted: a test acts
// right after a paste's keystroke, while the paste waits for its text to be taken.
class KeyEventsWithAfterKeyUp : public platform::KeyEventsPlatform {
public:
  KeyEventsWithAfterKeyUp(std::shared_ptr<platform::KeyEventsPlatform> keys,
                          std::function<void()> afterKeyUp)
      : keys_(std::move(keys)), afterKeyUp_(std::move(afterKeyUp)) {}
  std::shared_ptr<platform::KeyEventSource> createSource() override {
    return keys_->createSource();
  }
  void post(const platform::KeyboardEvent &event) override {
    keys_->post(event);
    if (!event.keyDown) {
      afterKeyUp_();
    }
  }
  std::optional<platform::ScreenPoint> pointerLocation() override {
    return keys_->pointerLocation();
  }

private:
  std::shared_ptr<platform::KeyEventsPlatform> keys_;
  std::function<void()> afterKeyUp_;
};

// Another program copies while the paste waits: its copy stays on the clipboard, and the paste,
// which nobody took (the keyboard focus is on no program), answers false.
TEST_F(X11Delivery, ACopyOfAnotherProgramDuringTheWaitIsKept) {
  // The copy must come within the paste's wait; on a loaded machine the helper may take longer
  // than the real bound to react.
  const auto realClock = desktop->platform->clock;
  const auto realKeys = desktop->platform->keyEvents;
  desktop->platform->clock = std::make_shared<typefill_x11::SlowedClock>(realClock);
  struct Restore {
    std::shared_ptr<platform::ClockPlatform> clock;
    std::shared_ptr<platform::KeyEventsPlatform> keys;
    ~Restore() {
      desktop->platform->clock = clock;
      desktop->platform->keyEvents = keys;
    }
  } restore{realClock, realKeys};
  for (const Path &path : {kPaths[1], kPaths[3]}) {
    SCOPED_TRACE(path.name);
    desktop->log->clear();
    desktop->target.clear();
    ASSERT_TRUE(desktop->target.copy(kOldClipboard));
    HelperProcess copier;
    ASSERT_TRUE(copier.start(
        "TYPEFILL_CLIPBOARD_HISTORY_HELPER",
        {"--copy-over", QString::fromStdString(typefill_x11::base64("neu kopiert"))}, "ready"));
    // The copy comes after the keystroke, so during the wait and never before it: a copy made
    // before the keystroke is a different case (the paste then gives up before it).
    desktop->platform->keyEvents =
        std::make_shared<KeyEventsWithAfterKeyUp>(realKeys, [&copier] { copier.send("copy"); });
    typefill_x11::focusNoProgram();
    const Value answer = testing_support::runTask(deliver(path, "Diktat"));
    desktop->platform->keyEvents = realKeys;
    desktop->target.focus();
    EXPECT_EQ(copier.readUntil("cop"), "ied");
    EXPECT_EQ(answer, Value(false));
    const auto &lines = desktop->log->lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), typefill::logline::kPostPasteNotObserved),
              lines.end())
        << ::testing::PrintToString(lines);
    // The field reads the clipboard from its owner, the copier, which a busy machine may keep
    // from answering the first look.
    const TargetField::Report report =
        desktop->target.reportOnceItHolds("", std::chrono::seconds(60), "neu kopiert");
    EXPECT_EQ(report.clipboard, "neu kopiert");
    EXPECT_EQ(report.text, "") << "the paste that nobody took reached the field";
  }
}

// Two deliveries at once arrive whole and in order.
TEST_F(X11Delivery, TwoDeliveriesAtOnceArriveWholeAndInOrder) {
  ASSERT_TRUE(desktop->target.copy(kOldClipboard));
  auto first = std::make_shared<std::optional<engine::MethodReply>>();
  auto second = std::make_shared<std::optional<engine::MethodReply>>();
  engine::MethodChannel typefillChannel("typefill", desktop->engine.appMessenger());
  engine::MethodChannel autopaste("lorvo_native_tools/autopaste", desktop->engine.appMessenger());
  typefillChannel.invokeMethod("pasteIntoCursorViaClipboard",
                               ValueMap{{"text", "Erster Teil über X11, "}},
                               [first](const engine::MethodReply &r) { *first = r; });
  autopaste.invokeMethod("autoPasteText", ValueMap{{"text", "zweiter Teil: Grüße!"}},
                         [second](const engine::MethodReply &r) { *second = r; });
  ASSERT_TRUE(testing_support::waitUntil([&] { return first->has_value() && second->has_value(); },
                                         std::chrono::seconds(20)));
  EXPECT_EQ((*first)->value, Value(true));
  EXPECT_EQ((*second)->value, Value(true));
  const std::string whole = "Erster Teil über X11, zweiter Teil: Grüße!";
  const TargetField::Report report = desktop->target.reportOnceItHolds(whole);
  EXPECT_EQ(report.text, whole);
  EXPECT_EQ(report.clipboard, kOldClipboard);
}

// An owner of the clipboard that does not answer costs the paste the save's bound and no more:
// its types are skipped with one line, and the paste goes on.
TEST_F(X11Delivery, AFrozenClipboardOwnerIsSkippedWithinTheBound) {
  TargetField owner;
  ASSERT_TRUE(owner.ready());
  ASSERT_TRUE(owner.copy(kOldClipboard));
  desktop->target.focus();
  ::kill(pid_t(owner.processId()), SIGSTOP);
  struct Resume {
    pid_t pid;
    ~Resume() { ::kill(pid, SIGCONT); }
  } resume{pid_t(owner.processId())};
  const std::string text = "trotz eingefrorenem Besitzer";
  keepOutOfTheLog(text);
  EXPECT_EQ(testing_support::runTask(deliver(kPaths[1], text)), Value(true));
  const auto &lines = desktop->log->lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], std::string(typefill::logline::kLateTypesSkipped) + "TARGETS");
  EXPECT_EQ(desktop->target.reportOnceItHolds(text).text, text);
}

} // namespace
