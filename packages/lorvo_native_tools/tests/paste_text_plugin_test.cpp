// The channel "lorvo_native_tools/autopaste", end to end through the engine on the simulated
// platform.
#include "sim_delivery.h"

#include "lorvo_native_tools_native/paste_text_plugin.h"
#include "typefill_native/delivery_log.h"
#include "typefill_native/typefill_plugin.h"

#include "testing/event_loop.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using namespace typefill_testing;
using engine::MethodReply;
using engine::Value;
using engine::ValueList;
using engine::ValueMap;
using platform::PasteboardItem;

// TearDown checks that this text never appears in the log.
const std::string kText = "Guten Morgen";
const char *const kChannel = "lorvo_native_tools/autopaste";
// The single stroke this file calls Command+V: key code 9 with the command flag and no text of its
// own.
const Stroke kCommandV{9, platform::eventflag::kCommand, u""};

class AutoPasteTest : public ::testing::Test {
protected:
  // Registers under the aggregate plugin's registrar key, as the aggregate does.
  void SetUp() override {
    lorvo_native_tools::PasteTextPlugin::registerWith(
        sim.engine.registrarForPlugin("LorvoNativeToolsPlugin"));
  }
  void TearDown() override { sim.expectLogFreeOf(kText); }

  // Calls autoPasteText on the autopaste channel and waits for the reply.
  MethodReply autoPaste(ValueMap arguments) {
    return sim.call(kChannel, "autoPasteText", std::move(arguments));
  }

  SimDelivery sim;
};

// `viaClipboard` empty means the key is left out. `clipboard` says whether the pasteboard path is
// expected rather than typing.
struct ViaClipboardCase {
  const char *name;
  std::optional<Value> viaClipboard;
  bool clipboard;
};

class ViaClipboardTable : public AutoPasteTest,
                          public ::testing::WithParamInterface<ViaClipboardCase> {};

// Only the Boolean true picks the pasteboard. "true" as a string, 1, a list, a map, null, false
// and a missing key all type the text.
TEST_P(ViaClipboardTable, OnlyTheBooleanTrueChoosesThePasteboard) {
  const ViaClipboardCase &c = GetParam();
  sim.takePastesAfter(1ms);
  // "alt" is the earlier content that both paths must leave in place.
  sim.pasteboard->simulateCopy({item({{"text/plain", "alt"}})});
  ValueMap arguments{{"text", kText}};
  if (c.viaClipboard) {
    arguments.set("via_clipboard", *c.viaClipboard);
  }
  std::optional<std::string> atCommandV;
  // Reads the pasteboard at key-down of key 9, which shows our text was published when the
  // keystroke went out.
  sim.keys->onPosted([&](const platform::KeyboardEvent &e) {
    if (e.keyCode == 9 && e.keyDown) {
      atCommandV = sim.pasteboard->string();
    }
  });
  const MethodReply reply = autoPaste(arguments);
  ASSERT_EQ(reply.kind, MethodReply::Kind::Success);
  EXPECT_EQ(reply.value, Value(true));
  if (c.clipboard) {
    EXPECT_EQ(sim.strokes(), std::vector<Stroke>{kCommandV});
    EXPECT_EQ(atCommandV, kText);
  } else {
    // The typing path posts one stroke with key code 0, the source flags and the whole text, and
    // never writes the pasteboard.
    EXPECT_EQ(sim.strokes(),
              (std::vector<Stroke>{{0, SimDelivery::kSourceFlags, u"Guten Morgen"}}));
    EXPECT_EQ(sim.pasteboard->writeCalls(), 0);
  }
  EXPECT_EQ(sim.pasteboard->string(), "alt");
}

INSTANTIATE_TEST_SUITE_P(Table, ViaClipboardTable,
                         ::testing::Values(ViaClipboardCase{"absent", std::nullopt, false},
                                           ViaClipboardCase{"false", Value(false), false},
                                           ViaClipboardCase{"true", Value(true), true},
                                           ViaClipboardCase{"string", Value("true"), false},
                                           ViaClipboardCase{"list", Value(ValueList{true}), false},
                                           ViaClipboardCase{"map", Value(ValueMap{{"a", true}}),
                                                            false},
                                           ViaClipboardCase{"numberOne", Value(1), false},
                                           ViaClipboardCase{"null", Value(), false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Four types are offered. "hello" (5 bytes) and "<b>hello</b>" (12 bytes) are saved, while the
// empty RTF and the address-bearing type are skipped. That makes TOTAL 2 data, 0 promised, 2
// skipped. Only the two saved types come back.
TEST_F(AutoPasteTest, LogsEverySavedAndRestoredTypeAndPausesInTheRunLoop) {
  sim.takePastesAfter(1ms);
  sim.pasteboard->simulateCopy({item({{"text/plain", "hello"},
                                      {"text/html", "<b>hello</b>"},
                                      {"text/rtf", ""},
                                      {"com.example.ref.0x7ffe", "addr"}})});
  const MethodReply reply = autoPaste(ValueMap{{"text", kText}, {"via_clipboard", true}});
  EXPECT_EQ(reply.value, Value(true));
  EXPECT_EQ(sim.logLines(),
            (std::vector<std::string>{
                "Saved item 0: available types = [\"text/plain\", \"text/html\", \"text/rtf\", "
                "\"com.example.ref.0x7ffe\"]",
                "Saved item 0: type 'text/plain' = 5 bytes",
                "Saved item 0: type 'text/html' = 12 bytes",
                "Saved item 0: SKIPPING empty type 'text/rtf' (0 bytes)",
                "Saved item 0: SKIPPING session-specific type 'com.example.ref.0x7ffe' (contains "
                "memory address or PID)",
                "Saved item 0: TOTAL 2 data types, 0 promised, 2 skipped",
                "=== RESTORING CLIPBOARD ===",
                "Restore item 0: restoring 2 types in original order",
                "Restore item 0: type 'text/plain' as string = true",
                "Restore item 0: type 'text/html' (12 bytes) = true",
                "Restore item 0: restored 2 types, skipped 0 promised types",
                "Restored 1 pasteboard items, writeObjects success = true",
                "=== CLIPBOARD RESTORED ===",
            }));
  EXPECT_EQ(
      sim.pasteboard->items(),
      std::vector<PasteboardItem>{item({{"text/plain", "hello"}, {"text/html", "<b>hello</b>"}})});
  // The fixed pauses before the keystroke, then the restore as soon as the paste was taken.
  EXPECT_EQ(sim.time->pauses(), (std::vector<std::chrono::microseconds>{100000us, 25000us}));
  EXPECT_EQ(sim.strokeTimes(), std::vector<std::chrono::nanoseconds>{125ms});
  EXPECT_EQ(sim.time->now(), 126ms);
  EXPECT_TRUE(sim.time->sleeps().empty()) << "the main loop must run during every pause";
}

// Item 0 loses its OLE source and PID types, and its promised PNG, which has no data, is counted
// but not restored. Item 0 therefore comes back empty. The one-byte text of item 1 is restored by
// bytes rather than as a string.
TEST_F(AutoPasteTest, LogsPromisedOleAndPidTypesAndRestoresSeveralItems) {
  sim.takePastesAfter(1ms);
  sim.pasteboard->simulateCopy({item({{"com.microsoft.ole.source.doc", "x"},
                                      {"image/png", std::nullopt},
                                      {"org.example.pid.12", "y"}}),
                                item({{"text/plain", "\xFF"}})});
  EXPECT_EQ(autoPaste(ValueMap{{"text", kText}, {"via_clipboard", true}}).value, Value(true));
  EXPECT_EQ(sim.logLines(),
            (std::vector<std::string>{
                "Saved item 0: available types = [\"com.microsoft.ole.source.doc\", "
                "\"image/png\", \"org.example.pid.12\"]",
                "Saved item 0: SKIPPING Microsoft OLE source type 'com.microsoft.ole.source.doc' "
                "(session-specific)",
                "Saved item 0: type 'image/png' is PROMISED (no immediate data)",
                "Saved item 0: SKIPPING session-specific type 'org.example.pid.12' (contains "
                "memory address or PID)",
                "Saved item 0: TOTAL 0 data types, 1 promised, 2 skipped",
                "Saved item 1: available types = [\"text/plain\"]",
                "Saved item 1: type 'text/plain' = 1 bytes",
                "Saved item 1: TOTAL 1 data types, 0 promised, 0 skipped",
                "=== RESTORING CLIPBOARD ===",
                "Restore item 0: restoring 0 types in original order",
                "Restore item 0: restored 0 types, skipped 0 promised types",
                "Restore item 1: restoring 1 types in original order",
                "Restore item 1: type 'text/plain' (1 bytes) = true",
                "Restore item 1: restored 1 types, skipped 0 promised types",
                "Restored 2 pasteboard items, writeObjects success = true",
                "=== CLIPBOARD RESTORED ===",
            }));
  // Both items are written back, including the now empty first one.
  EXPECT_EQ(sim.pasteboard->items(),
            (std::vector<PasteboardItem>{item({}), item({{"text/plain", "\xFF"}})}));
}

// With nothing to save, no lines are logged and the pasteboard ends empty, but the keystroke is
// still sent.
TEST_F(AutoPasteTest, EmptyPasteboardIsEmptiedAgainWithoutLines) {
  sim.takePastesAfter(1ms);
  EXPECT_EQ(autoPaste(ValueMap{{"text", kText}, {"via_clipboard", true}}).value, Value(true));
  EXPECT_TRUE(sim.logLines().empty());
  EXPECT_TRUE(sim.pasteboard->items().empty());
  EXPECT_EQ(sim.strokes(), std::vector<Stroke>{kCommandV});
}

// Empty text answers true on both paths without posting a key, writing the pasteboard, logging, or
// letting simulated time pass.
TEST_F(AutoPasteTest, EmptyTextDoesNothingWhicheverPath) {
  sim.pasteboard->simulateCopy({item({{"text/plain", "alt"}})});
  for (Value via : {Value(true), Value(false)}) {
    EXPECT_EQ(autoPaste(ValueMap{{"text", ""}, {"via_clipboard", via}}).value, Value(true));
  }
  EXPECT_TRUE(sim.keys->posted().empty());
  EXPECT_TRUE(sim.logLines().empty());
  EXPECT_EQ(sim.pasteboard->writeCalls(), 0);
  EXPECT_EQ(sim.time->now(), 0ns);
}

// `arrange` schedules the other programs' actions. `delivered` is the expected answer,
// `clipboardAfter` the pasteboard text afterwards, and `lastLines` the expected tail of the log.
struct WaitCase {
  const char *name;
  std::function<void(SimDelivery &)> arrange;
  bool delivered;
  std::string clipboardAfter;
  std::vector<std::string> lastLines;
};

class AutoPasteWait : public AutoPasteTest, public ::testing::WithParamInterface<WaitCase> {};

// The paste counts as taken only when the program in front asks for the text after Command+V;
// our text stays on the pasteboard until then, and the old contents come back only while the
// pasteboard is still ours. A paste that was not taken leaves the text there.
TEST_P(AutoPasteWait, AnswersWhetherTheProgramInFrontAskedForTheText) {
  const WaitCase &c = GetParam();
  sim.pasteboard->simulateCopy({item({{"text/plain", "alt"}})});
  c.arrange(sim);
  const MethodReply reply = autoPaste(ValueMap{{"text", kText}, {"via_clipboard", true}});
  ASSERT_EQ(reply.kind, MethodReply::Kind::Success);
  EXPECT_EQ(reply.value, Value(c.delivered));
  EXPECT_EQ(sim.pasteboard->string(), c.clipboardAfter);
  const auto &lines = sim.logLines();
  ASSERT_GE(lines.size(), c.lastLines.size());
  // Only the log's tail is compared, since the save lines before it depend on nothing in the case.
  EXPECT_EQ(std::vector<std::string>(lines.end() - std::ptrdiff_t(c.lastLines.size()), lines.end()),
            c.lastLines);
  EXPECT_TRUE(sim.time->sleeps().empty());
}

// Another program's actions, at `delay` after the Command+V key-up.
std::function<void(SimDelivery &)> afterCommandV(std::chrono::nanoseconds delay,
                                                 std::function<void(SimDelivery &)> action) {
  // The returned function installs a key observer on the given SimDelivery when a case's arrange
  // step runs.
  return [delay, action](SimDelivery &s) {
    s.keys->addObserver([&s, delay, action](const platform::KeyboardEvent &e) {
      // Key-up of key code 9 ends the Command+V, so `delay` is counted from there.
      if (e.keyCode == 9 && !e.keyDown) {
        // Runs as an external event, outside the plugin's own run-loop work.
        s.time->scheduleExternal(delay, [&s, action] { action(s); });
      }
    });
  };
}

// Another program copies "neu", so the pasteboard is no longer ours.
void copyNew(SimDelivery &s) {
  s.pasteboard->simulateCopy({item({{"text/plain", "neu"}})});
}

INSTANTIATE_TEST_SUITE_P(
    Table, AutoPasteWait,
    ::testing::Values(
        WaitCase{"takenAfter300ms",
                 afterCommandV(300ms, [](SimDelivery &s) { s.pasteboard->simulateDelivery(); }),
                 true,
                 "alt",
                 {"=== CLIPBOARD RESTORED ==="}},
        WaitCase{"neverTaken",
                 [](SimDelivery &) {},
                 false,
                 kText,
                 {typefill::logline::kPostPasteNotObserved}},
        // A clipboard-history program reads the new contents at once, before the keystroke.
        WaitCase{"onlyAHistoryReadBeforeTheKeystroke",
                 [](SimDelivery &s) {
                   // 110 ms is before the stroke at 125 ms, so this read happens while the plugin
                   // is still pausing and cannot be the paste.
                   s.time->scheduleOnMainLoop(110ms, [&s] { s.pasteboard->simulateDelivery(); });
                 },
                 false,
                 kText,
                 {typefill::logline::kPostPasteNotObserved}},
        // Its periodic read after the keystroke is not the paste either: it is not the program
        // in front.
        WaitCase{"onlyAHistoryReadAfterTheKeystroke",
                 [](SimDelivery &s) {
                   // Another window is in front, so its read after the keystroke does not come
                   // from the program the paste went to.
                   s.simulated.focusedWindow->focused =
                       platform::FocusedWindow{0x1400007, {"mousepad", "Mousepad"}};
                   afterCommandV(100ms, [](SimDelivery &t) {
                     t.pasteboard->simulateDelivery(false, false);
                   })(s);
                 },
                 false,
                 kText,
                 {typefill::logline::kPostPasteNotObserved}},
        // The paste can no longer get our text; the other program's copy is kept.
        WaitCase{"copyOfAnotherProgramBeforeTheRequest",
                 afterCommandV(10ms, copyNew),
                 false,
                 "neu",
                 {typefill::logline::kPostPasteNotObserved}},
        WaitCase{"copyOfAnotherProgramDuringThePauseBeforeTheKeystroke",
                 [](SimDelivery &s) { s.time->scheduleExternal(110ms, [&s] { copyNew(s); }); },
                 false,
                 "neu",
                 {typefill::logline::kPublishNotConfirmed, typefill::logline::kRestoreSkipped}}),
    [](const auto &info) { return std::string(info.param.name); });

// The strokes expected before the failure, and the log line that names it.
struct FailureCase {
  const char *name;
  std::function<void(SimDelivery &)> arrange;
  std::vector<Stroke> strokes;
  const char *line;
};

class AutoPasteFailure : public AutoPasteTest, public ::testing::WithParamInterface<FailureCase> {};

// Each failure answers false. Unless the restore itself is the failure, the earlier item is back
// and the restore's closing line ends the log.
TEST_P(AutoPasteFailure, LogsRestoresAndAnswersFalse) {
  const FailureCase &c = GetParam();
  const std::vector<PasteboardItem> before{item({{"text/plain", "alt"}})};
  sim.pasteboard->simulateCopy(before);
  sim.takePastesAfter(1ms);
  c.arrange(sim);
  const MethodReply reply = autoPaste(ValueMap{{"text", kText}, {"via_clipboard", true}});
  ASSERT_EQ(reply.kind, MethodReply::Kind::Success);
  EXPECT_EQ(reply.value, Value(false));
  EXPECT_EQ(sim.strokes(), c.strokes);
  const auto &lines = sim.logLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), std::string(c.line)), lines.end());
  // When writes are refused, neither the restored items nor the closing line can be expected.
  if (std::string(c.line) != typefill::logline::kRestoreRefused) {
    EXPECT_EQ(sim.pasteboard->items(), before);
    EXPECT_EQ(lines.back(), "=== CLIPBOARD RESTORED ===");
  }
}

// The first three cases fail before any stroke is sent. "restoreRefused" starts refusing writes at
// the first posted key event, so Command+V goes out and only the restore fails.
INSTANTIATE_TEST_SUITE_P(
    Table, AutoPasteFailure,
    ::testing::Values(FailureCase{"stringRefused",
                                  [](SimDelivery &s) { s.pasteboard->setRefusesStrings(true); },
                                  {},
                                  typefill::logline::kStringRefused},
                      FailureCase{"noEventSource",
                                  [](SimDelivery &s) { s.keys->setSourcesAvailable(false); },
                                  {},
                                  typefill::logline::kNoClipboardEventSource},
                      FailureCase{"noCommandV",
                                  [](SimDelivery &s) { s.keys->failEventsFor(9); },
                                  {},
                                  typefill::logline::kNoCommandV},
                      FailureCase{"restoreRefused",
                                  [](SimDelivery &s) {
                                    s.keys->onPosted([&s](const platform::KeyboardEvent &) {
                                      s.pasteboard->setRefusesWrites(true);
                                    });
                                  },
                                  {kCommandV},
                                  typefill::logline::kRestoreRefused}),
    [](const auto &info) { return std::string(info.param.name); });

// Without a clipboard flag the typing path runs, and it logs its own no-event-source line rather
// than the clipboard one.
TEST_F(AutoPasteTest, TypingFailsAsTheTypingPathDoes) {
  sim.keys->setSourcesAvailable(false);
  EXPECT_EQ(autoPaste(ValueMap{{"text", kText}}).value, Value(false));
  EXPECT_EQ(sim.logLines(), std::vector<std::string>{typefill::logline::kNoEventSource});
}

struct BadArguments {
  const char *name;
  Value arguments;
};

class AutoPasteBadArguments : public AutoPasteTest,
                              public ::testing::WithParamInterface<BadArguments> {};

// Every malformed call answers BAD_ARGS with the same message and null details, and posts no key.
TEST_P(AutoPasteBadArguments, AnswersBadArgs) {
  const MethodReply reply = sim.call(kChannel, "autoPasteText", GetParam().arguments);
  ASSERT_EQ(reply.kind, MethodReply::Kind::Error);
  EXPECT_EQ(reply.error.code, "BAD_ARGS");
  EXPECT_EQ(reply.error.message, "Missing 'text'");
  EXPECT_TRUE(reply.error.details.isNull());
  EXPECT_TRUE(sim.keys->posted().empty());
}

// A map counts as bad when 'text' is missing or is not a string, or when any key is not a string,
// even if 'text' itself is valid.
INSTANTIATE_TEST_SUITE_P(
    Table, AutoPasteBadArguments,
    ::testing::Values(
        BadArguments{"none", Value()}, BadArguments{"list", ValueList{"x"}},
        BadArguments{"onlyViaClipboard", ValueMap{{"via_clipboard", true}}},
        BadArguments{"numberAsText", ValueMap{{"text", 3.5}, {"via_clipboard", true}}},
        BadArguments{"listAsText", ValueMap{{"text", ValueList{"a"}}}},
        BadArguments{"furtherKeyNotAText", ValueMap{{"text", "a"}, {Value(true), "x"}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AutoPasteTest, OtherMethodsAreNotImplemented) {
  // Method names match exactly: a different case, a suffix, another name or the empty name are all
  // unknown.
  for (const char *method : {"autopastetext", "autoPasteText2", "pasteIntoCursor", ""}) {
    SCOPED_TRACE(method);
    EXPECT_EQ(sim.call(kChannel, method, ValueMap{{"text", kText}}).kind,
              MethodReply::Kind::NotImplemented);
  }
  EXPECT_TRUE(sim.keys->posted().empty());
}

// Both plug-ins share one queue: a paste of this channel that arrives while a typefill paste
// waits in the run loop runs after it.
TEST_F(AutoPasteTest, WaitsForATypefillPasteThatIsRunning) {
  // The typefill plugin gets its own registrar key next to this plugin's.
  typefill::TypefillPlugin::registerWith(sim.engine.registrarForPlugin("TypefillPlugin"));
  sim.pasteboard->simulateCopy({item({{"text/plain", "alt"}})});
  std::vector<std::optional<std::string>> atCommandV;
  // At each key-down of key 9 the test records the pasteboard text. Each key-up lets the paste be
  // taken 30 ms later.
  sim.keys->onPosted([&](const platform::KeyboardEvent &e) {
    if (e.keyCode != 9) {
      return;
    }
    if (e.keyDown) {
      atCommandV.push_back(sim.pasteboard->string());
    } else {
      sim.time->scheduleExternal(30ms, [&] { sim.pasteboard->simulateDelivery(); });
    }
  });
  // Held by shared pointer so `send` can fill the reply after this scheduled lambda has returned.
  auto second = std::make_shared<std::optional<MethodReply>>();
  // At 10 ms the typefill paste is still waiting for its paste to be taken, so this one must queue
  // behind it.
  sim.time->scheduleOnMainLoop(10ms, [&] {
    sim.send(kChannel, "autoPasteText", ValueMap{{"text", kText}, {"via_clipboard", true}}, second);
  });
  EXPECT_EQ(sim.call("typefill", "pasteIntoCursorViaClipboard", ValueMap{{"text", "erster"}}).value,
            Value(true));
  ASSERT_TRUE(testing_support::waitUntil([&] { return second->has_value(); }));
  EXPECT_EQ((*second)->value, Value(true));
  // Each keystroke saw its own text: first "erster", then ours.
  EXPECT_EQ(atCommandV, (std::vector<std::optional<std::string>>{"erster", kText}));
  // The second paste started after the first one's restore, at 30 ms.
  EXPECT_EQ(sim.strokeTimes(), (std::vector<std::chrono::nanoseconds>{0ms, 30ms + 125ms}));
  EXPECT_EQ(sim.pasteboard->string(), "alt");
}

} // namespace
