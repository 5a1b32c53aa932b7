// The application end of "typefill": what goes over the channel and how answers come back.
#include "typefill/method_channel_typefill.h"
#include "typefill/typefill.h"
#include "typefill/typefill_platform.h"

#include "engine/engine.h"
#include "engine/method_channel.h"
#include "engine/service_registry.h"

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
  explicit FakeHost(engine::Engine &engine) : channel_("typefill", engine.hostMessenger()) {
    channel_.setMethodCallHandler(
        [this](const MethodCall &call, std::unique_ptr<engine::MethodResult> result) {
          calls.push_back(call);
          answer(*result);
        });
  }

  std::function<void(engine::MethodResult &)> answer = [](engine::MethodResult &r) {
    r.success(true);
  };
  std::vector<MethodCall> calls;

private:
  engine::MethodChannel channel_;
};

class TypefillAppTest : public ::testing::Test {
protected:
  void SetUp() override {
    typefill::TypefillPlatform::setInstance(
        std::make_shared<typefill::MethodChannelTypefill>(engine.appMessenger()));
  }
  void TearDown() override { typefill::TypefillPlatform::setInstance(nullptr); }

  engine::ServiceRegistry services;
  engine::Engine engine{services};
  FakeHost host{engine};
  typefill::Typefill typefill;
};

struct AnswerCase {
  const char *name;
  Value answer;
  bool expected;
};

class AnswerTable : public TypefillAppTest, public ::testing::WithParamInterface<AnswerCase> {};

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

TEST_F(TypefillAppTest, SendsTheTextUnchangedInTheOneEntryText) {
  for (const std::string &text :
       {std::string(), std::string("Zeile 1\nZeile\t2 \xF0\x9F\x98\x80")}) {
    runTask(typefill.pasteIntoCursor(text));
    runTask(typefill.pasteIntoCursorViaClipboard(text));
  }
  ASSERT_EQ(host.calls.size(), 4u);
  const char *methods[] = {"pasteIntoCursor", "pasteIntoCursorViaClipboard"};
  for (std::size_t i = 0; i < host.calls.size(); ++i) {
    const std::string text = i < 2 ? "" : "Zeile 1\nZeile\t2 \xF0\x9F\x98\x80";
    EXPECT_EQ(host.calls[i].method, methods[i % 2]);
    EXPECT_EQ(host.calls[i].arguments, Value(ValueMap{{"text", text}}));
  }
}

TEST_F(TypefillAppTest, ErrorAnswerIsAFailureOfTheResult) {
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

TEST(TypefillPlatformInstance, ReplaceableAndDefaultsToTheApplicationMessenger) {
  auto recording = std::make_shared<RecordingPlatform>();
  typefill::TypefillPlatform::setInstance(recording);
  typefill::Typefill typefill;
  EXPECT_TRUE(runTask(typefill.pasteIntoCursor("eins")));
  EXPECT_FALSE(runTask(typefill.pasteIntoCursorViaClipboard("zwei")));
  EXPECT_EQ(recording->seen, (std::vector<std::string>{"typed:eins", "pasted:zwei"}));

  // Without an instance and without an installed messenger, the call fails when it starts.
  typefill::TypefillPlatform::setInstance(nullptr);
  auto &global = engine::ServiceRegistry::global();
  global.remove<engine::BinaryMessenger>();
  EXPECT_THROW(runTask(typefill.pasteIntoCursor("x")), std::runtime_error);

  // With the application messenger installed, the default instance uses the channel.
  engine::ServiceRegistry services;
  engine::Engine engine(services);
  FakeHost host(engine);
  global.install<engine::BinaryMessenger>(
      std::shared_ptr<engine::BinaryMessenger>(&engine.appMessenger(), [](auto *) {}));
  EXPECT_TRUE(runTask(typefill.pasteIntoCursor("drei")));
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls[0].method, "pasteIntoCursor");
  typefill::TypefillPlatform::setInstance(nullptr);
  global.remove<engine::BinaryMessenger>();
}

} // namespace

namespace {

std::shared_ptr<engine::BinaryMessenger> unowned(engine::BinaryMessenger &messenger) {
  return std::shared_ptr<engine::BinaryMessenger>(&messenger, [](auto *) {});
}

// When an engine ends, its messenger leaves the registry; the default instance must not keep
// talking through it, and follows the messenger of the next engine.
TEST(TypefillPlatformInstance, TheDefaultInstanceFollowsTheInstalledMessenger) {
  auto &global = engine::ServiceRegistry::global();
  typefill::TypefillPlatform::setInstance(nullptr);
  typefill::Typefill typefill;
  engine::ServiceRegistry firstServices;
  engine::Engine first(firstServices);
  FakeHost firstHost(first);
  global.install<engine::BinaryMessenger>(unowned(first.appMessenger()));
  EXPECT_TRUE(runTask(typefill.pasteIntoCursor("eins")));
  EXPECT_EQ(firstHost.calls.size(), 1u);

  global.remove<engine::BinaryMessenger>();
  EXPECT_THROW(runTask(typefill.pasteIntoCursor("zwei")), std::runtime_error);
  EXPECT_EQ(firstHost.calls.size(), 1u) << "nothing goes to the engine that ended";

  engine::ServiceRegistry secondServices;
  engine::Engine second(secondServices);
  FakeHost secondHost(second);
  global.install<engine::BinaryMessenger>(unowned(second.appMessenger()));
  EXPECT_TRUE(runTask(typefill.pasteIntoCursorViaClipboard("drei")));
  EXPECT_EQ(firstHost.calls.size(), 1u);
  ASSERT_EQ(secondHost.calls.size(), 1u);
  EXPECT_EQ(secondHost.calls[0].method, "pasteIntoCursorViaClipboard");

  typefill::TypefillPlatform::setInstance(nullptr);
  global.remove<engine::BinaryMessenger>();
}

} // namespace
