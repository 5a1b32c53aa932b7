// Typing at the cursor ("pasteIntoCursor" of the channel "typefill"), end to end through the
// engine on the simulated platform.
#include "sim_delivery.h"

#include "typefill_native/delivery_log.h"
#include "typefill_native/typefill_plugin.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

using namespace std::chrono_literals;
using namespace typefill_testing;
using platform::eventflag::kShift;

// The flags every typed text stroke carries in the expectations.
constexpr std::uint64_t kSource = SimDelivery::kSourceFlags;

// Joins `times` copies of `unit`; zero or a negative count gives an empty string.
std::u16string repeat(const std::u16string &unit, int times) {
  std::u16string result;
  for (int i = 0; i < times; ++i) {
    result += unit;
  }
  return result;
}

// The channel takes UTF-8, while the tables are written in UTF-16 so that their unit counts can be
// read off.
std::string utf8Of(const std::u16string &text) {
  return utf8(text);
}

// A typed stroke: key code 0 with the source flags, carrying `units` as its string.
Stroke text(const std::u16string &units) {
  return {0, kSource, units};
}
// Tab is key 48 with the source flags; a line break is key 36 with the shift flag alone.
const Stroke kTabStroke{48, kSource, u""};
const Stroke kShiftReturn{36, kShift, u""};

class TypingTest : public ::testing::Test {
protected:
  void SetUp() override {
    typefill::TypefillPlugin::registerWith(sim.engine.registrarForPlugin("TypefillPlugin"));
  }

  // Sends `value` as "text" to pasteIntoCursor, the typing method.
  engine::MethodReply type(const std::string &value) {
    return sim.call("typefill", "pasteIntoCursor", engine::ValueMap{{"text", value}});
  }

  // Puts a program with `bundle` under the pointer.
  void pointerOver(std::optional<std::string> bundle) {
    // The window spans 0 to 100 on both axes and belongs to process 42, which `apps` maps to
    // `bundle`; the fractional point shows how the lookup passes the position on.
    sim.keys->setPointerLocation(platform::ScreenPoint{10.7, 20.2});
    sim.accessibility->addWindow({0, 0, 100, 100, 42});
    sim.apps->add(42, std::move(bundle));
  }

  SimDelivery sim;
};

// `pauses` is the sequence of pauses the simulated clock recorded, in order, beside the strokes
// expected.
struct TypingCase {
  const char *name;
  std::u16string input;
  std::vector<Stroke> strokes;
  std::vector<std::chrono::microseconds> pauses;
};

class TypingTable : public TypingTest, public ::testing::WithParamInterface<TypingCase> {};

// Every row must answer true without a log line and without touching the pasteboard.
TEST_P(TypingTable, PostsTheseStrokesAndPauses) {
  const TypingCase &c = GetParam();
  const engine::MethodReply reply = type(utf8Of(c.input));
  ASSERT_EQ(reply.kind, engine::MethodReply::Kind::Success);
  EXPECT_EQ(reply.value, engine::Value(true));
  EXPECT_EQ(sim.strokes(), c.strokes);
  EXPECT_EQ(sim.time->pauses(), c.pauses);
  EXPECT_TRUE(sim.logLines().empty());
  EXPECT_EQ(sim.pasteboard->writeCalls(), 0);
}

// The pause after each press on the chunked path.
const auto kChunkPause = 5000us;
// One code point outside the basic plane: two UTF-16 units. kFamily is three such emoji joined by
// two U+200D, 8 units; kDecomposedE is a letter plus a combining accent, 2 units.
const std::u16string kGrin = u"\U0001F600";
const std::u16string kFamily = u"\U0001F468\u200D\U0001F469\u200D\U0001F467";
const std::u16string kDecomposedE = u"e\u0301";

// Up to 20 characters as a reader counts them (a joined emoji or a letter with its accent counts
// once) and no tab or break go out as one press with no pause. Otherwise the text goes out in
// pieces of at most 20 UTF-16 units, each tab or break as its own key, with 5ms after every press:
// 45 x's become 20, 20 and 5 units with three pauses, and 21 emoji (42 units) become 10, 10 and 1.
INSTANTIATE_TEST_SUITE_P(
    OutsideSafari, TypingTable,
    ::testing::Values(
        TypingCase{"empty", u"", {}, {}}, TypingCase{"fiveLetters", u"Hallo", {text(u"Hallo")}, {}},
        TypingCase{"twentyLetters", repeat(u"a", 20), {text(repeat(u"a", 20))}, {}},
        TypingCase{"twentyEmojiInOnePress", repeat(kGrin, 20), {text(repeat(kGrin, 20))}, {}},
        TypingCase{"twentyCombinedCharacters",
                   repeat(kDecomposedE, 20),
                   {text(repeat(kDecomposedE, 20))},
                   {}},
        TypingCase{"joinedEmojiCountOnce", repeat(kFamily, 3), {text(repeat(kFamily, 3))}, {}},
        TypingCase{"twentyOneLettersChunked",
                   repeat(u"a", 21),
                   {text(repeat(u"a", 20)), text(u"a")},
                   {kChunkPause, kChunkPause}},
        TypingCase{"fortyFiveUnits",
                   repeat(u"x", 45),
                   {text(repeat(u"x", 20)), text(repeat(u"x", 20)), text(u"xxxxx")},
                   {kChunkPause, kChunkPause, kChunkPause}},
        TypingCase{"letterTabLetter",
                   u"a\tb",
                   {text(u"a"), kTabStroke, text(u"b")},
                   {kChunkPause, kChunkPause, kChunkPause}},
        TypingCase{"lineFeed", u"\n", {kShiftReturn}, {kChunkPause}},
        TypingCase{"carriageReturn", u"\r", {kShiftReturn}, {kChunkPause}},
        TypingCase{"carriageReturnLineFeed",
                   u"\r\n",
                   {kShiftReturn, kShiftReturn},
                   {kChunkPause, kChunkPause}},
        TypingCase{"breaksBetweenWords",
                   u"eins\nzwei\t",
                   {text(u"eins"), kShiftReturn, text(u"zwei"), kTabStroke},
                   {kChunkPause, kChunkPause, kChunkPause, kChunkPause}},
        // The pair would straddle the 20-unit boundary: the chunk goes out with 19 units.
        TypingCase{"surrogatePairNeverSplit",
                   repeat(u"a", 19) + kGrin + u"b",
                   {text(repeat(u"a", 19)), text(kGrin + u"b")},
                   {kChunkPause, kChunkPause}},
        TypingCase{"emojiChunksOfTwentyUnits",
                   repeat(kGrin, 21),
                   {text(repeat(kGrin, 10)), text(repeat(kGrin, 10)), text(kGrin)},
                   {kChunkPause, kChunkPause, kChunkPause}}),
    [](const auto &info) { return std::string(info.param.name); });

// "a\tb" gives three presses at 0, 5 and 10ms, and the clock ends at 15ms because the last press
// is followed by a pause too.
TEST_F(TypingTest, ChunkedPathPausesAfterEveryPress) {
  ASSERT_EQ(type("a\tb").value, engine::Value(true));
  EXPECT_EQ(sim.strokeTimes(), (std::vector<std::chrono::nanoseconds>{0ms, 5ms, 10ms}));
  EXPECT_EQ(sim.time->now(), 15ms);
}

// The pauses between presses run the main loop: work that becomes ready on it (a clipboard
// request, a timer, a channel reply) is served while the typing goes on, on either path.
TEST_F(TypingTest, PausesServeTheMainLoop) {
  // Each path runs on a fresh simulation; the per-character path is reached by putting the Safari
  // bundle under the pointer.
  for (const bool safari : {false, true}) {
    SCOPED_TRACE(safari ? "per character" : "chunked");
    SimDelivery fresh;
    typefill::TypefillPlugin::registerWith(fresh.engine.registrarForPlugin("TypefillPlugin"));
    if (safari) {
      fresh.keys->setPointerLocation(platform::ScreenPoint{1, 1});
      fresh.accessibility->addWindow({0, 0, 100, 100, 42});
      fresh.apps->add(42, "com.apple.Safari");
    }
    std::optional<std::chrono::nanoseconds> servedAt;
    std::size_t strokesWhenServed = 0;
    // The task falls due at 3ms, inside the first pause on either path; each stroke posts a down
    // and an up event, hence the halving.
    fresh.time->scheduleOnMainLoop(3ms, [&] {
      servedAt = fresh.time->now();
      strokesWhenServed = fresh.keys->posted().size() / 2;
    });
    ASSERT_EQ(fresh.call("typefill", "pasteIntoCursor", engine::ValueMap{{"text", "a\tb"}}).value,
              engine::Value(true));
    // It ran at its own time after exactly one stroke, all three strokes (six events) still went
    // out, and no pause was a plain sleep.
    EXPECT_EQ(servedAt, 3ms);
    EXPECT_EQ(strokesWhenServed, 1u);
    EXPECT_EQ(fresh.keys->posted().size(), 6u);
    EXPECT_TRUE(fresh.time->sleeps().empty());
  }
}

// With the Safari bundle under the pointer, each character is its own press followed by 7000
// microseconds plus a random draw between 0 and 16000.
TEST_F(TypingTest, SafariUnderThePointerTypesEachCharacterWithRandomPauses) {
  pointerOver("com.apple.Safari");
  const std::u16string input = u"a" + kFamily + u"\r\n\t\n" + kDecomposedE;
  ASSERT_EQ(type(utf8Of(input)).value, engine::Value(true));
  // Here "\r\n" is one character and is typed as text, while the lone tab and line feed still go
  // out as their keys; six characters give six draws and six pauses.
  EXPECT_EQ(sim.strokes(), (std::vector<Stroke>{text(u"a"), text(kFamily), text(u"\r\n"),
                                                kTabStroke, kShiftReturn, text(kDecomposedE)}));
  // The pointer position is looked up as 32-bit floating point.
  ASSERT_EQ(sim.accessibility->queries().size(), 1u);
  EXPECT_EQ(sim.accessibility->queries()[0], std::make_pair(10.7f, 20.2f));
  const auto &draws = sim.random->draws();
  ASSERT_EQ(draws.size(), 6u);
  ASSERT_EQ(sim.time->pauses().size(), 6u);
  for (std::size_t i = 0; i < draws.size(); ++i) {
    EXPECT_GE(draws[i], 0);
    EXPECT_LE(draws[i], 16000);
    EXPECT_EQ(sim.time->pauses()[i], std::chrono::microseconds(7000 + draws[i]));
  }
}

// `trusted` sets the accessibility grant; `perCharacter` is the path the row expects.
struct SafariTestCase {
  const char *name;
  bool trusted;
  std::optional<std::string> bundle;
  bool pointerReadable;
  bool perCharacter;
};

class SafariTest : public TypingTest, public ::testing::WithParamInterface<SafariTestCase> {};

// Per-character typing needs the grant and a bundle identifier of exactly "com.apple.Safari";
// without the grant the element under the pointer is never asked for.
TEST_P(SafariTest, ChoosesThePathByTheElementUnderThePointer) {
  const SafariTestCase &c = GetParam();
  sim.accessibility->setTrusted(c.trusted);
  pointerOver(c.bundle);
  if (!c.pointerReadable) {
    // Then the lookup happens at (0, 0), which lies in the same window.
    sim.keys->setPointerLocation(std::nullopt);
  }
  ASSERT_EQ(type("abc").value, engine::Value(true));
  const std::vector<Stroke> expected = c.perCharacter
                                           ? std::vector<Stroke>{text(u"a"), text(u"b"), text(u"c")}
                                           : std::vector<Stroke>{text(u"abc")};
  EXPECT_EQ(sim.strokes(), expected);
  EXPECT_EQ(sim.time->pauses().size(), c.perCharacter ? 3u : 0u);
  if (c.trusted && !c.pointerReadable) {
    EXPECT_EQ(sim.accessibility->queries().at(0), std::make_pair(0.0f, 0.0f));
  }
  if (!c.trusted) {
    EXPECT_TRUE(sim.accessibility->queries().empty());
  }
}

// Rows: the match is case-sensitive, a missing bundle identifier counts as another program, and an
// unreadable pointer still finds the window at the origin.
INSTANTIATE_TEST_SUITE_P(
    Table, SafariTest,
    ::testing::Values(SafariTestCase{"safari", true, "com.apple.Safari", true, true},
                      SafariTestCase{"withoutGrant", false, "com.apple.Safari", true, false},
                      SafariTestCase{"otherProgram", true, "com.example.Editor", true, false},
                      SafariTestCase{"letterCaseMatters", true, "com.apple.safari", true, false},
                      SafariTestCase{"noBundleIdentifier", true, std::nullopt, true, false},
                      SafariTestCase{"pointerUnreadable", true, "com.apple.Safari", false, true}),
    [](const auto &info) { return std::string(info.param.name); });

// The window under the pointer decides: at (50, 50) it belongs to the editor and "ab" goes as one
// press; at (250, 50) it is Safari's and "cd" goes per character. Strokes accumulate across the
// two calls.
TEST_F(TypingTest, FollowsThePointerNotTheFocus) {
  // Safari has a window, but the pointer is over another program's.
  sim.accessibility->addWindow({200, 0, 100, 100, 50});
  sim.apps->add(50, "com.apple.Safari");
  sim.accessibility->addWindow({0, 0, 100, 100, 51});
  sim.apps->add(51, "com.example.Editor");
  sim.keys->setPointerLocation(platform::ScreenPoint{50, 50});
  ASSERT_EQ(type("ab").value, engine::Value(true));
  EXPECT_EQ(sim.strokes(), (std::vector<Stroke>{text(u"ab")}));

  sim.keys->setPointerLocation(platform::ScreenPoint{250, 50});
  ASSERT_EQ(type("cd").value, engine::Value(true));
  EXPECT_EQ(sim.strokes(), (std::vector<Stroke>{text(u"ab"), text(u"c"), text(u"d")}));
}

// A window with no owning process cannot be matched to a bundle, so the text goes as one press.
TEST_F(TypingTest, ElementWithoutProcessIsNoSafari) {
  sim.keys->setPointerLocation(platform::ScreenPoint{5, 5});
  sim.accessibility->addWindow({0, 0, 10, 10, std::nullopt});
  ASSERT_EQ(type("ab").value, engine::Value(true));
  EXPECT_EQ(sim.strokes(), (std::vector<Stroke>{text(u"ab")}));
}

// `noSource` makes event sources unavailable, `failingKey` is the key code whose events fail,
// `postedBefore` are the strokes that still went out, and `line` is the single log line expected.
struct FailureCase {
  const char *name;
  bool safari;
  bool noSource;
  std::optional<std::uint16_t> failingKey;
  std::string input;
  std::vector<Stroke> postedBefore;
  const char *line;
};

class TypingFailure : public TypingTest, public ::testing::WithParamInterface<FailureCase> {};

// A failure is not an error reply: the call answers false, stops at the failing key, logs exactly
// one line, and the log must not contain the text.
TEST_P(TypingFailure, StopsWhereItFailsAndAnswersFalse) {
  const FailureCase &c = GetParam();
  if (c.safari) {
    pointerOver("com.apple.Safari");
  }
  sim.keys->setSourcesAvailable(!c.noSource);
  if (c.failingKey) {
    sim.keys->failEventsFor(*c.failingKey);
  }
  const engine::MethodReply reply = type(c.input);
  ASSERT_EQ(reply.kind, engine::MethodReply::Kind::Success);
  EXPECT_EQ(reply.value, engine::Value(false));
  EXPECT_EQ(sim.strokes(), c.postedBefore);
  EXPECT_EQ(sim.logLines(), std::vector<std::string>{c.line});
  sim.expectLogFreeOf(c.input);
}

// A failing key 0 fails the first typed stroke, so nothing goes out; a failing tab or return key
// stops after the text before it.
INSTANTIATE_TEST_SUITE_P(
    Table, TypingFailure,
    ::testing::Values(
        FailureCase{"noEventSource",
                    false,
                    true,
                    std::nullopt,
                    "Hallo",
                    {},
                    typefill::logline::kNoEventSource},
        FailureCase{"carrierKey", false, false, 0, "Hallo", {}, typefill::logline::kNoKeyEvents},
        FailureCase{
            "carrierKeyInChunks", false, false, 0, "Wort\n", {}, typefill::logline::kNoKeyEvents},
        FailureCase{
            "tabKey", false, false, 48, "Wort\tWort", {text(u"Wort")}, typefill::logline::kNoTab},
        FailureCase{"returnKey",
                    false,
                    false,
                    36,
                    "Wort\nWort",
                    {text(u"Wort")},
                    typefill::logline::kNoShiftReturn},
        FailureCase{
            "carrierKeyInSafari", true, false, 0, "Wort", {}, typefill::logline::kNoKeyEvents},
        FailureCase{
            "tabKeyInSafari", true, false, 48, "W\tW", {text(u"W")}, typefill::logline::kNoTab},
        FailureCase{"returnKeyInSafari",
                    true,
                    false,
                    36,
                    "W\rW",
                    {text(u"W")},
                    typefill::logline::kNoShiftReturn}),
    [](const auto &info) { return std::string(info.param.name); });

// Empty text returns before an event source is made.
TEST_F(TypingTest, EmptyTextCreatesNoEventSource) {
  ASSERT_EQ(type("").value, engine::Value(true));
  EXPECT_EQ(sim.keys->sourcesCreated(), 0);
  EXPECT_TRUE(sim.keys->posted().empty());
}

// A typed Return in a terminal runs the line before it: there line breaks go out as spaces;
// elsewhere they stay Shift+Return.
struct FocusCase {
  const char *name;
  // The class of the focused window; both xfce4-terminal and myterm are handled as terminals in
  // the rows below, mousepad is not.
  platform::WindowClass windowClass;
  std::u16string input;
  std::vector<Stroke> strokes;
};

class TypingIntoFocusedProgram : public TypingTest,
                                 public ::testing::WithParamInterface<FocusCase> {};

TEST_P(TypingIntoFocusedProgram, PostsTheseStrokes) {
  const FocusCase &c = GetParam();
  // Gives the simulated focused window this row's class for the whole call.
  sim.simulated.focusedWindow->focused = platform::FocusedWindow{0x2a00001, c.windowClass};
  ASSERT_EQ(type(utf8Of(c.input)).value, engine::Value(true));
  EXPECT_EQ(sim.strokes(), c.strokes);
}

const platform::WindowClass kXfceTerminal{"xfce4-terminal", "Xfce4-terminal"};
const platform::WindowClass kUnknownTerminal{"myterm", "MyTerm"};
const platform::WindowClass kMousepad{"mousepad", "Mousepad"};

// In a terminal every line break becomes one space (so "\r\n" is one space and a lone "\r"
// another), tabs stay the tab key, and the result is cut into 20-unit pieces: "eins zwei drei vier
// " is exactly 20 units.
INSTANTIATE_TEST_SUITE_P(
    Table, TypingIntoFocusedProgram,
    ::testing::Values(
        FocusCase{"terminalLineFeed", kXfceTerminal, u"ls\nrm", {text(u"ls rm")}},
        FocusCase{"terminalCarriageReturnLineFeedIsOneSpace",
                  kXfceTerminal,
                  u"a\r\nb\rc",
                  {text(u"a b c")}},
        FocusCase{"terminalLongTextChunked",
                  kUnknownTerminal,
                  u"eins zwei drei\nvier fuenf sechs\n",
                  {text(u"eins zwei drei vier "), text(u"fuenf sechs ")}},
        FocusCase{"terminalKeepsTab", kXfceTerminal, u"a\tb", {text(u"a"), kTabStroke, text(u"b")}},
        FocusCase{"editorShiftReturn",
                  kMousepad,
                  u"eins\nzwei",
                  {text(u"eins"), kShiftReturn, text(u"zwei")}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
