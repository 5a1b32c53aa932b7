// The clipboard paste uses the paste keys of the program in front, told by its window class.
#include "sim_delivery.h"

#include "typefill_native/typefill_plugin.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using namespace typefill_testing;

const std::string kTwoLines = "Zeile eins\nZeile zwei";
constexpr std::uint32_t kFocusedWindow = 0x2600003;

struct KeysCase {
  const char *name;
  platform::WindowClass windowClass;
  Stroke stroke;
  // The program reads PRIMARY (and so PRIMARY holds the text while it pastes).
  bool readsPrimary;
  // What the clipboard holds afterwards.
  std::string clipboardAfter;
  // The text pasted; two lines unless given.
  std::string text = kTwoLines;
  // The requests the program makes after the keystroke, 5 ms apart; the restore waits for all.
  int requests = 1;
};

class PasteKeys : public ::testing::TestWithParam<KeysCase> {
protected:
  void SetUp() override {
    typefill::TypefillPlugin::registerWith(sim.engine.registrarForPlugin("TypefillPlugin"));
    sim.pasteboard->simulateCopy({item({{"text/plain", "alt"}})});
    sim.simulated.primarySelection->simulateCopy({item({{"text/plain", "markiert"}})});
  }
  void TearDown() override { sim.expectLogFreeOf(kTwoLines); }

  engine::MethodReply paste() {
    return sim.call("typefill", "pasteIntoCursorViaClipboard",
                    engine::ValueMap{{"text", kTwoLines}});
  }

  SimDelivery sim;
};

// The program in front asks for the text of the selection its keys paste, soon after them.
TEST_P(PasteKeys, PostsTheKeysOfTheProgramInFront) {
  const KeysCase &c = GetParam();
  sim.simulated.focusedWindow->focused = platform::FocusedWindow{kFocusedWindow, c.windowClass};
  platform::SimulatedPasteboardPlatform &read =
      c.readsPrimary ? *sim.simulated.primarySelection : *sim.pasteboard;
  std::optional<std::string> atKeyDown;
  std::vector<std::optional<std::string>> atRequests;
  sim.keys->onPosted([&](const platform::KeyboardEvent &e) {
    if (e.keyDown) {
      atKeyDown = read.string();
      return;
    }
    for (int i = 1; i <= c.requests; ++i) {
      sim.time->scheduleExternal(i * 5ms, [&] {
        atRequests.push_back(read.string());
        read.simulateDelivery();
      });
    }
  });
  EXPECT_EQ(
      sim.call("typefill", "pasteIntoCursorViaClipboard", engine::ValueMap{{"text", c.text}}).value,
      engine::Value(true));
  EXPECT_EQ(sim.strokes(), std::vector<Stroke>{c.stroke});
  EXPECT_EQ(atKeyDown, c.text);
  EXPECT_EQ(atRequests, std::vector<std::optional<std::string>>(c.requests, c.text));
  EXPECT_EQ(sim.pasteboard->markedWindow(), kFocusedWindow);
  EXPECT_EQ(sim.pasteboard->string(), c.clipboardAfter);
  EXPECT_EQ(sim.simulated.primarySelection->string(), "markiert");
}

const Stroke kPasteControlV{platform::keycode::kV, platform::eventflag::kCommand, u""};
const Stroke kPasteControlShiftV{platform::keycode::kV,
                                 platform::eventflag::kCommand | platform::eventflag::kShift, u""};
const Stroke kPasteShiftInsert{platform::keycode::kInsert, platform::eventflag::kShift, u""};

INSTANTIATE_TEST_SUITE_P(
    Table, PasteKeys,
    ::testing::Values(KeysCase{"mousepad", {"mousepad", "Mousepad"}, kPasteControlV, false, "alt"},
                      KeysCase{
                          "konsole", {"konsole", "konsole"}, kPasteControlShiftV, false, "alt"},
                      KeysCase{"xterm", {"xterm", "XTerm"}, kPasteShiftInsert, true, "alt"},
                      KeysCase{"gvim", {"gvim", "Gvim"}, kPasteShiftInsert, true, "alt"},
                      // It reads a text to check it and again to paste it: a line at once,
                      // lines once the user has confirmed its question, which may take long.
                      KeysCase{"xfce4TerminalLine",
                               {"xfce4-terminal", "Xfce4-terminal"},
                               kPasteControlShiftV,
                               false,
                               "alt",
                               "eine Zeile",
                               2},
                      KeysCase{"xfce4TerminalLines",
                               {"xfce4-terminal", "Xfce4-terminal"},
                               kPasteControlShiftV,
                               false,
                               kTwoLines}),
    [](const auto &info) { return std::string(info.param.name); });

// Another program's read after the keystroke (a clipboard-history program) is not the paste: the
// paste is reported as not taken and the text stays on both selections for the user.
TEST_F(PasteKeys, AReadOfAnotherProgramIsNotThePaste) {
  sim.simulated.focusedWindow->focused =
      platform::FocusedWindow{kFocusedWindow, {"xterm", "XTerm"}};
  sim.keys->onPosted([&](const platform::KeyboardEvent &e) {
    if (!e.keyDown) {
      sim.time->scheduleExternal(5ms, [&] {
        sim.pasteboard->simulateDelivery(false, false);
        sim.simulated.primarySelection->simulateDelivery(false, false);
      });
    }
  });
  EXPECT_EQ(paste().value, engine::Value(false));
  EXPECT_GE(sim.time->now(), 600ms);
  EXPECT_EQ(sim.pasteboard->string(), kTwoLines);
  EXPECT_EQ(sim.simulated.primarySelection->string(), kTwoLines);
}

// Where no selection serves the keys that paste PRIMARY, the text is typed.
TEST_F(PasteKeys, WithoutPrimaryTheTextIsTyped) {
  sim.simulated.focusedWindow->focused =
      platform::FocusedWindow{kFocusedWindow, {"xterm", "XTerm"}};
  sim.platform->primarySelection = nullptr;
  EXPECT_EQ(paste().value, engine::Value(true));
  EXPECT_EQ(sim.pasteboard->writeCalls(), 0);
  ASSERT_FALSE(sim.strokes().empty());
  EXPECT_TRUE(sim.strokes().front().text.starts_with(u"Zeile"));
}

} // namespace
