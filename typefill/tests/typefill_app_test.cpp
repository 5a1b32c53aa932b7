// The application end of "typefill": what goes over the channel and how answers come back.
#include "typefill/method_channel_typefill.h"
#include "typefill/typefill.h"
#include "typefill/typefill_platform.h"

#include "engine/engine.h"
#include "engine/method_channel.h"
#include "engine/scoped_service.h"

#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using engine::MethodCall;
using engine::Value;
using engine::ValueMap;
using testing_support::runTask;

// The host end of the channel, answering as a test tells it to.
class FakeHost {
public:
  // Every call on "typefill" from the application end is recorded first, and only then answered
  // through `answer`, so a test may replace `answer` at any time before its call.
  explicit FakeHost(engine::Engine &engine) : channel_("typefill", engine.hostMessenger()) {
    channel_.setMethodCallHandler(
        [this](const MethodCall &call, std::unique_ptr<engine::MethodResult> result) {
          calls.push_back(call);
          answer(*result);
        });
  }

  // By default each call succeeds with true.
  std::function<void(engine::MethodResult &)> answer = [](engine::MethodResult &r) {
    r.success(true);
  };
  std::vector<MethodCall> calls;

private:
  engine::MethodChannel channel_;
};

class TypefillAppTest : public ::testing::Test {
protected:
  engine::ServiceRegistry services;
  engine::Engine engine{services};
  FakeHost host{engine};
  // The method-channel platform sits on the application messenger for the fixture's lifetime, so
  // the Typefill calls reach FakeHost through the engine.
  engine::ScopedService<typefill::TypefillPlatform> installed{
      std::make_shared<typefill::MethodChannelTypefill>(engine.appMessenger())};
  typefill::Typefill typefill;
};

struct AnswerCase {
  const char *name;
  Value answer;
  bool expected;
};

class AnswerTable : public TypefillAppTest, public ::testing::WithParamInterface<AnswerCase> {};

// Only the boolean true counts as success; a null, the number 1 or the string "true" all come back
// as false, for both methods.
TEST_P(AnswerTable, BooleanAnswerPassesAndAnythingElseIsFalse) {
  host.answer = [value = GetParam().answer](engine::MethodResult &r) { r.success(value); };
  EXPECT_EQ(runTask(typefill.pasteIntoCursor("a")), GetParam().expected);
  EXPECT_EQ(runTask(typefill.pasteIntoCursorViaClipboard("b")), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, AnswerTable,
                         ::testing::Values(AnswerCase{"yes", true, true},
                                           AnswerCase{"no", false, false},
                                           AnswerCase{"null", Value(), false},
                                           AnswerCase{"one", 1, false},
                                           AnswerCase{"text", "true", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// The empty text and a text with a line break, a tab and a four-byte character must both arrive as
// the single map entry "text".
TEST_F(TypefillAppTest, SendsTheTextUnchangedInTheOneEntryText) {
  for (const std::string &text :
       {std::string(), std::string("Zeile 1\nZeile\t2 \xF0\x9F\x98\x80")}) {
    runTask(typefill.pasteIntoCursor(text));
    runTask(typefill.pasteIntoCursorViaClipboard(text));
  }
  ASSERT_EQ(host.calls.size(), 4u);
  const char *methods[] = {"pasteIntoCursor", "pasteIntoCursorViaClipboard"};
  for (std::size_t i = 0; i < host.calls.size(); ++i) {
    // The two texts each make one call per method, so calls 0 and 1 carry the empty text and calls
    // 2 and 3 the other; i % 2 picks the method, e.g. call 3 is pasteIntoCursorViaClipboard.
    const std::string text = i < 2 ? "" : "Zeile 1\nZeile\t2 \xF0\x9F\x98\x80";
    EXPECT_EQ(host.calls[i].method, methods[i % 2]);
    EXPECT_EQ(host.calls[i].arguments, Value(ValueMap{{"text", text}}));
  }
}

TEST_F(TypefillAppTest, ErrorAnswerIsAFailureOfTheResult) {
  // An error answer surfaces as a PlatformException carrying its code and message unchanged; an
  // unimplemented answer becomes a MissingPluginException instead.
  host.answer = [](engine::MethodResult &r) { r.error("BAD_ARGS", "Missing 'text'"); };
  try {
    runTask(typefill.pasteIntoCursor("x"));
    FAIL() << "no exception";
  } catch (const engine::PlatformException &e) {
    EXPECT_EQ(e.code(), "BAD_ARGS");
    EXPECT_EQ(e.message(), "Missing 'text'");
  }
  host.answer = [](engine::MethodResult &r) { r.notImplemented(); };
  EXPECT_THROW(runTask(typefill.pasteIntoCursorViaClipboard("x")), engine::MissingPluginException);
}

// Answers true for typing and false for the clipboard, so each result shows which method the call
// reached.
class RecordingPlatform : public typefill::TypefillPlatform {
public:
  QCoro::Task<bool> pasteIntoCursor(std::string text) override {
    seen.push_back("typed:" + text);
    co_return true;
  }
  QCoro::Task<bool> pasteIntoCursorViaClipboard(std::string text) override {
    seen.push_back("pasted:" + text);
    co_return false;
  }
  std::vector<std::string> seen;
};

TEST(TypefillPlatformInstance, CallsGoToTheInstalledPlatformAndFailAtTheirStartWithoutOne) {
  typefill::Typefill typefill;
  {
    auto recording = std::make_shared<RecordingPlatform>();
    // The recording platform is installed only for this block; on leaving it no platform remains.
    engine::ScopedService<typefill::TypefillPlatform> installed(recording);
    EXPECT_TRUE(runTask(typefill.pasteIntoCursor("eins")));
    EXPECT_FALSE(runTask(typefill.pasteIntoCursorViaClipboard("zwei")));
    EXPECT_EQ(recording->seen, (std::vector<std::string>{"typed:eins", "pasted:zwei"}));
  }
  // No engine runs for the application: nothing is installed.
  for (const bool viaClipboard : {false, true}) {
    SCOPED_TRACE(viaClipboard ? "via clipboard" : "typed");
    try {
      // Each call must throw a runtime_error with this exact message rather than return a value.
      runTask(viaClipboard ? typefill.pasteIntoCursorViaClipboard("x")
                           : typefill.pasteIntoCursor("x"));
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error &error) {
      EXPECT_STREQ(error.what(), "typefill: no application messenger is installed");
    }
  }
}

} // namespace
