// The clipboard paste ("pasteIntoCursorViaClipboard" of the channel "typefill"), end to end
// through the engine on the simulated platform.
#include "sim_delivery.h"

#include "typefill_native/delivery_log.h"
#include "typefill_native/typefill_plugin.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using namespace typefill_testing;
using platform::PasteboardItem;

// TearDown checks that this text never reaches the log.
const std::string kText = "diktierter Text";
// Key code 9 with the Command flag and no text: the only stroke a clipboard paste posts.
const Stroke kCommandV{9, platform::eventflag::kCommand, u""};

class ClipboardPasteTest : public ::testing::Test {
protected:
  void SetUp() override {
    typefill::TypefillPlugin::registerWith(sim.engine.registrarForPlugin("TypefillPlugin"));
  }
  // Runs after every test, so each one also proves that the pasted text stays out of the log.
  void TearDown() override { sim.expectLogFreeOf(kText); }

  engine::MethodReply paste(const std::string &value = kText) {
    return sim.call("typefill", "pasteIntoCursorViaClipboard", engine::ValueMap{{"text", value}});
  }

  // The program in front takes the paste `after` Command+V: the pasteboard shows a change.
  void pasteTakenAfter(std::chrono::nanoseconds after) {
    // The delivery is scheduled from the key-up of code 9, so the delay counts from the end of
    // Command+V.
    sim.keys->onPosted([this, after](const platform::KeyboardEvent &e) {
      if (e.keyCode == 9 && !e.keyDown) {
        sim.time->scheduleExternal(after, [this] { sim.pasteboard->simulateDelivery(); });
      }
    });
  }

  // What the pasteboard held when Command+V went down.
  std::optional<std::string> textAtCommandV;
  void recordTextAtCommandV() {
    sim.keys->onPosted([this](const platform::KeyboardEvent &e) {
      // On key-down the pasteboard has to hold the pasted text already; key-up then schedules the
      // target's request 1ms later.
      if (e.keyCode == 9 && e.keyDown) {
        textAtCommandV = sim.pasteboard->string();
      } else if (e.keyCode == 9) {
        sim.time->scheduleExternal(1ms, [this] { sim.pasteboard->simulateDelivery(); });
      }
    });
  }

  SimDelivery sim;
};

struct RestoreCase {
  const char *name;
  std::vector<PasteboardItem> before;
  std::vector<PasteboardItem> after;
};

class RestoreTable : public ClipboardPasteTest,
                     public ::testing::WithParamInterface<RestoreCase> {};

// Each case checks five things: the text was on the pasteboard at Command+V, exactly one stroke
// was posted, the restored items equal the case's after list, and nothing was logged.
TEST_P(RestoreTable, PastesThenRestoresTheKeptTypes) {
  const RestoreCase &c = GetParam();
  sim.pasteboard->simulateCopy(c.before);
  recordTextAtCommandV();
  const engine::MethodReply reply = paste();
  ASSERT_EQ(reply.kind, engine::MethodReply::Kind::Success);
  EXPECT_EQ(reply.value, engine::Value(true));
  EXPECT_EQ(textAtCommandV, kText);
  EXPECT_EQ(sim.strokes(), std::vector<Stroke>{kCommandV});
  EXPECT_EQ(sim.pasteboard->items(), c.after);
  EXPECT_TRUE(sim.logLines().empty());
}

// The restore finds that these bytes fail UTF-8 decoding, so they go back through setData.
const std::string kInvalidUtf8 = "\xC3\x28 kaputt";

INSTANTIATE_TEST_SUITE_P(
    Table, RestoreTable,
    ::testing::Values(
        RestoreCase{"textAndHtmlInTheirOrder",
                    {item({{"text/html", "<b>alt</b>"}, {"text/plain", "alt"}})},
                    {item({{"text/html", "<b>alt</b>"}, {"text/plain", "alt"}})}},
        RestoreCase{"skipRules",
                    {item({{"text/plain", "alt"},
                           {"com.example.ptr.0x7f3a", "x"},
                           {"org.example.pid.4711", "y"},
                           {"com.microsoft.ole.source.word", "z"},
                           {"ole.com.microsoft.ole.source.", "kept"},
                           {"text/rtf", ""},
                           {"image/png", std::nullopt}})},
                    {item({{"text/plain", "alt"}, {"ole.com.microsoft.ole.source.", "kept"}})}},
        RestoreCase{"itemWithEveryTypeSkipped",
                    {item({{"com.example.0x1", "x"}}), item({{"text/plain", "zwei"}})},
                    {item({}), item({{"text/plain", "zwei"}})}},
        RestoreCase{"invalidUtf8PlainTextAsData",
                    {item({{"text/plain", kInvalidUtf8}})},
                    {item({{"text/plain", kInvalidUtf8}})}},
        // Emptied again instead of keeping the pasted text.
        RestoreCase{"emptyBefore", {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

struct WaitCase {
  const char *name;
  std::chrono::nanoseconds takenAfter;
  bool delivered;
};

class PostPasteWait : public ClipboardPasteTest, public ::testing::WithParamInterface<WaitCase> {};

// The ceiling is 600ms, waited in slices of 1s/240, about 4.17ms each. A delivery at 598ms is
// observed and one at 610ms is not. A wait that sees nothing ends within one slice after the
// ceiling.
TEST_P(PostPasteWait, AnswersWhetherTheChangeCountRoseWithinTheCeiling) {
  const WaitCase &c = GetParam();
  sim.pasteboard->simulateCopy({item({{"text/plain", "alt"}})});
  pasteTakenAfter(c.takenAfter);
  const engine::MethodReply reply = paste();
  EXPECT_EQ(reply.value, engine::Value(c.delivered));
  // Command+V was posted either way; the old contents are back after a paste, the text stays
  // for the user after one that was not taken.
  EXPECT_EQ(sim.strokes(), std::vector<Stroke>{kCommandV});
  EXPECT_EQ(sim.pasteboard->string(), c.delivered ? "alt" : kText);
  const std::vector<std::string> lines =
      c.delivered ? std::vector<std::string>{}
                  : std::vector<std::string>{typefill::logline::kPostPasteNotObserved};
  EXPECT_EQ(sim.logLines(), lines);
  for (auto slice : sim.time->slices()) {
    EXPECT_EQ(slice, std::chrono::nanoseconds(1s) / 240);
  }
  // The wait has to advance time in run-loop slices, never through a pause.
  EXPECT_TRUE(sim.time->pauses().empty()) << "the waits must not sleep";
  if (c.delivered) {
    EXPECT_EQ(sim.time->now(), c.takenAfter);
  } else {
    EXPECT_GE(sim.time->now(), 600ms);
    EXPECT_LT(sim.time->now(), 600ms + std::chrono::nanoseconds(1s) / 240 + 1ns);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PostPasteWait,
                         ::testing::Values(WaitCase{"atOnce", 0ms, true},
                                           WaitCase{"after100ms", 100ms, true},
                                           WaitCase{"justInside", 598ms, true},
                                           WaitCase{"justOutside", 610ms, false},
                                           WaitCase{"never", 10s, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Another program copies during the wait: its copy is kept. The paste counts as taken only when
// the program in front asked for our text before that copy.
TEST_F(ClipboardPasteTest, CopyOfAnotherProgramDuringTheWaitIsKept) {
  // Each scenario gets a fresh SimDelivery so that counts, logs and handlers from the first one
  // cannot leak into the second.
  for (const bool takenFirst : {false, true}) {
    SCOPED_TRACE(takenFirst ? "taken, then a copy" : "a copy before any request");
    SimDelivery fresh;
    typefill::TypefillPlugin::registerWith(fresh.engine.registrarForPlugin("TypefillPlugin"));
    fresh.pasteboard->simulateCopy({item({{"text/plain", "alt"}})});
    fresh.keys->onPosted([&fresh, takenFirst](const platform::KeyboardEvent &e) {
      if (e.keyCode == 9 && !e.keyDown) {
        fresh.time->scheduleExternal(50ms, [&fresh, takenFirst] {
          if (takenFirst) {
            fresh.pasteboard->simulateDelivery();
          }
          // The copy at 50ms moves the change count past the one the paste left behind. That is
          // why the restore leaves it alone.
          fresh.pasteboard->simulateCopy({item({{"text/plain", "neu kopiert"}})});
        });
      }
    });
    const engine::MethodReply reply =
        fresh.call("typefill", "pasteIntoCursorViaClipboard", engine::ValueMap{{"text", kText}});
    EXPECT_EQ(reply.value, engine::Value(takenFirst));
    // The wait ends at the copy rather than running to the 600ms ceiling.
    EXPECT_EQ(fresh.time->now(), 50ms);
    EXPECT_EQ(fresh.pasteboard->items(),
              std::vector<PasteboardItem>{item({{"text/plain", "neu kopiert"}})});
    const std::vector<std::string> lines =
        takenFirst ? std::vector<std::string>{typefill::logline::kRestoreSkipped}
                   : std::vector<std::string>{typefill::logline::kPostPasteNotObserved};
    EXPECT_EQ(fresh.logLines(), lines);
  }
}

// A clipboard-history program reads every new owner's contents at once; that read comes before
// the keystroke and is not the paste.
TEST_F(ClipboardPasteTest, HistoryReadOfTheNewContentsIsNotThePaste) {
  sim.pasteboard->simulateCopy({item({{"text/plain", "alt"}})});
  sim.pasteboard->setHoldsBackStrings(true);
  // The publication and the read share one callback, so the read happens before Command+V, which
  // goes out at 30ms.
  sim.time->scheduleOnMainLoop(30ms, [this] {
    sim.pasteboard->publishPendingString();
    sim.pasteboard->simulateDelivery();
  });
  EXPECT_EQ(paste().value, engine::Value(false));
  EXPECT_EQ(sim.strokeTimes(), std::vector<std::chrono::nanoseconds>{30ms});
  // The read did not end the wait, so it runs the full ceiling after the 30ms keystroke.
  EXPECT_GE(sim.time->now(), 630ms);
  EXPECT_EQ(sim.pasteboard->string(), kText);
  EXPECT_EQ(sim.logLines(), std::vector<std::string>{typefill::logline::kPostPasteNotObserved});
}

// A slow clipboard-history program: its read began when we took the pasteboard, before the
// keystroke, and arrives after it. Only the later request of the program in front is the paste.
TEST_F(ClipboardPasteTest, LateHistoryReadMadeBeforeTheKeystrokeIsNotThePaste) {
  for (const bool targetAsks : {false, true}) {
    SCOPED_TRACE(targetAsks ? "the program in front asks as well" : "only the history read");
    SimDelivery fresh;
    typefill::TypefillPlugin::registerWith(fresh.engine.registrarForPlugin("TypefillPlugin"));
    fresh.pasteboard->simulateCopy({item({{"text/plain", "alt"}})});
    std::optional<std::string> atTargetRequest;
    // Everything is captured by reference; the scheduled callbacks use this iteration's fresh and
    // atTargetRequest.
    fresh.keys->onPosted([&](const platform::KeyboardEvent &e) {
      if (e.keyCode != 9 || e.keyDown) {
        return;
      }
      // The delivery flagged true at 2ms stands for the history read described above. It must not
      // end the wait.
      fresh.time->scheduleExternal(2ms, [&] { fresh.pasteboard->simulateDelivery(true); });
      if (targetAsks) {
        fresh.time->scheduleExternal(40ms, [&] {
          atTargetRequest = fresh.pasteboard->string();
          fresh.pasteboard->simulateDelivery();
        });
      }
    });
    const engine::MethodReply reply =
        fresh.call("typefill", "pasteIntoCursorViaClipboard", engine::ValueMap{{"text", kText}});
    EXPECT_EQ(reply.value, engine::Value(targetAsks));
    // The program in front saw the pasted text, not the saved copy.
    EXPECT_EQ(atTargetRequest, targetAsks ? std::optional<std::string>(kText) : std::nullopt);
    if (targetAsks) {
      EXPECT_EQ(fresh.time->now(), 40ms);
    } else {
      EXPECT_GE(fresh.time->now(), 600ms);
    }
    EXPECT_EQ(fresh.pasteboard->string(), targetAsks ? "alt" : kText);
  }
}

// The save of another program's contents is bounded: types its owner does not deliver in time
// are left out, with one line that names them.
TEST_F(ClipboardPasteTest, TypesTheOwnerDoesNotDeliverInTimeAreSkipped) {
  sim.pasteboard->simulateCopy(
      {item({{"text/plain", "alt"}, {"image/png", "PNG"}, {"text/html", "<p>alt</p>"}})});
  sim.pasteboard->setLateTypes({"image/png", "text/html"});
  pasteTakenAfter(1ms);
  EXPECT_EQ(paste().value, engine::Value(true));
  // The save of another program's contents is bounded by the same 600ms as the post-paste wait.
  EXPECT_EQ(sim.pasteboard->readBudgets(), std::vector<std::chrono::nanoseconds>{600ms});
  EXPECT_EQ(sim.pasteboard->items(), std::vector<PasteboardItem>{item({{"text/plain", "alt"}})});
  // The log line uses the format built in copyPasteboardItemsData: the prefix followed by the late
  // types joined with ", ".
  EXPECT_EQ(sim.logLines(),
            std::vector<std::string>{std::string(typefill::logline::kLateTypesSkipped) +
                                     "image/png, text/html"});
}

TEST_F(ClipboardPasteTest, LatePublicationIsAwaitedInRunLoopSlices) {
  sim.pasteboard->simulateCopy({item({{"text/plain", "alt"}})});
  sim.pasteboard->setHoldsBackStrings(true);
  // The string is held back until 30ms, and Command+V waits for it, as the single stroke time
  // shows.
  sim.time->scheduleOnMainLoop(30ms, [this] { sim.pasteboard->publishPendingString(); });
  recordTextAtCommandV();
  EXPECT_EQ(paste().value, engine::Value(true));
  EXPECT_EQ(textAtCommandV, kText);
  EXPECT_EQ(sim.strokeTimes(), std::vector<std::chrono::nanoseconds>{30ms});
  EXPECT_EQ(sim.pasteboard->string(), "alt");
}

struct ClipboardFailureCase {
  const char *name;
  std::function<void(SimDelivery &)> arrange;
  std::vector<Stroke> strokes;
  std::vector<std::string> lines;
};

class ClipboardFailure : public ClipboardPasteTest,
                         public ::testing::WithParamInterface<ClipboardFailureCase> {};

// Every failure case answers success with the value false, posts no stroke, logs exactly the
// case's line, and leaves both original types in place.
TEST_P(ClipboardFailure, AnswersFalseWithTheOldContentsBack) {
  const ClipboardFailureCase &c = GetParam();
  const std::vector<PasteboardItem> before{
      item({{"text/plain", "alt"}, {"text/html", "<i>alt</i>"}})};
  sim.pasteboard->simulateCopy(before);
  pasteTakenAfter(1ms);
  c.arrange(sim);
  const engine::MethodReply reply = paste();
  ASSERT_EQ(reply.kind, engine::MethodReply::Kind::Success);
  EXPECT_EQ(reply.value, engine::Value(false));
  EXPECT_EQ(sim.strokes(), c.strokes);
  EXPECT_EQ(sim.logLines(), c.lines);
  EXPECT_EQ(sim.pasteboard->items(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClipboardFailure,
    ::testing::Values(
        ClipboardFailureCase{"stringRefused",
                             [](SimDelivery &s) { s.pasteboard->setRefusesStrings(true); },
                             {},
                             {typefill::logline::kStringRefused}},
        ClipboardFailureCase{"publishNotConfirmed",
                             [](SimDelivery &s) { s.pasteboard->setHoldsBackStrings(true); },
                             {},
                             {typefill::logline::kPublishNotConfirmed}},
        ClipboardFailureCase{"noEventSource",
                             [](SimDelivery &s) { s.keys->setSourcesAvailable(false); },
                             {},
                             {typefill::logline::kNoClipboardEventSource}},
        ClipboardFailureCase{"noCommandV",
                             [](SimDelivery &s) { s.keys->failEventsFor(9); },
                             {},
                             {typefill::logline::kNoCommandV}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ClipboardPasteTest, RefusedRestoreIsAFailure) {
  sim.pasteboard->simulateCopy({item({{"text/plain", "alt"}})});
  pasteTakenAfter(1ms);
  // The paste is taken on key-up, and then every write is refused, so the restore itself is what
  // fails.
  sim.keys->onPosted([this](const platform::KeyboardEvent &e) {
    if (e.keyCode == 9 && !e.keyDown) {
      sim.pasteboard->simulateDelivery();
      sim.pasteboard->setRefusesWrites(true);
    }
  });
  EXPECT_EQ(paste().value, engine::Value(false));
  EXPECT_EQ(sim.logLines(), std::vector<std::string>{typefill::logline::kRestoreRefused});
}

// Empty text answers true without writing, without changing the count and without posting a key.
TEST_F(ClipboardPasteTest, EmptyTextLeavesThePasteboardAlone) {
  sim.pasteboard->simulateCopy({item({{"text/plain", "alt"}})});
  const auto count = sim.pasteboard->changeCount();
  EXPECT_EQ(paste("").value, engine::Value(true));
  EXPECT_EQ(sim.pasteboard->changeCount(), count);
  EXPECT_EQ(sim.pasteboard->writeCalls(), 0);
  EXPECT_TRUE(sim.keys->posted().empty());
}

} // namespace
