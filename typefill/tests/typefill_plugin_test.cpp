// The channel "typefill": argument checks, method names, registration and deliveries that
// arrive while one is running.
#include "sim_delivery.h"

#include "typefill_native/delivery_queue.h"
#include "typefill_native/typefill_plugin.h"

#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace typefill_testing;
using engine::MethodReply;
using engine::Value;
using engine::ValueList;
using engine::ValueMap;

// Both method names of the channel; the tests that loop over this array expect the two methods to
// check their arguments and answer alike.
const char *const kMethods[] = {"pasteIntoCursor", "pasteIntoCursorViaClipboard"};

// Each test gets a fresh SimDelivery and registers the plugin on its engine before the test body
// runs, so no test sees the deliveries, log lines or clock of another.
class TypefillPluginTest : public ::testing::Test {
protected:
  void SetUp() override {
    typefill::TypefillPlugin::registerWith(sim.engine.registrarForPlugin("TypefillPlugin"));
  }
  // The simulated engine and platform whose fakes (keys, pasteboard, time, log) the assertions
  // read back after each call.
  SimDelivery sim;
};

// One row of the bad-arguments table; `name` becomes the test's suffix through the lambda given to
// the instantiation, so it has to be a valid test name.
struct BadArguments {
  const char *name;
  Value arguments;
};

class BadArgumentsTable : public TypefillPluginTest,
                          public ::testing::WithParamInterface<BadArguments> {};

// Each row goes to both methods and must come back as the same BAD_ARGS error with null details;
// only after all calls are the fakes checked, so the refusal has to happen before any key,
// pasteboard write or log line.
TEST_P(BadArgumentsTable, AnswersBadArgsOnEitherMethod) {
  for (const char *method : kMethods) {
    SCOPED_TRACE(method);
    const MethodReply reply = sim.call("typefill", method, GetParam().arguments);
    ASSERT_EQ(reply.kind, MethodReply::Kind::Error);
    EXPECT_EQ(reply.error.code, "BAD_ARGS");
    EXPECT_EQ(reply.error.message, "Missing 'text'");
    EXPECT_TRUE(reply.error.details.isNull());
  }
  EXPECT_TRUE(sim.keys->posted().empty());
  EXPECT_EQ(sim.pasteboard->writeCalls(), 0);
  EXPECT_TRUE(sim.logLines().empty());
}

// The rows cover arguments that are no map at all (none, list, plain string), maps whose "text" is
// absent or not a string, and maps with a key that is not a string; even {"text": "Hallo", 7: "x"}
// is refused, so every key is checked, not only "text".
INSTANTIATE_TEST_SUITE_P(
    Table, BadArgumentsTable,
    ::testing::Values(BadArguments{"none", Value()},
                      BadArguments{"list", ValueList{Value("text"), Value("Hallo")}},
                      BadArguments{"string", Value("Hallo")},
                      BadArguments{"mapWithoutText", ValueMap{{"txt", "Hallo"}}},
                      BadArguments{"numberAsText", ValueMap{{"text", 42}}},
                      BadArguments{"nullAsText", ValueMap{{"text", Value()}}},
                      BadArguments{"bytesAsText", ValueMap{{"text", engine::Bytes{'H', 'i'}}}},
                      BadArguments{"textKeyNotAString", ValueMap{{1, "Hallo"}}},
                      BadArguments{"furtherKeyNotAText", ValueMap{{"text", "Hallo"}, {7, "x"}}}),
    [](const auto &info) { return std::string(info.param.name); });

// Method names must match exactly: a changed letter case, a trailing space, a prefix and the empty
// name all answer NotImplemented.
TEST_F(TypefillPluginTest, OtherMethodNamesAreNotImplemented) {
  for (const char *method : {"PasteIntoCursor", "pasteIntoCursorViaclipboard", "pasteIntoCursor ",
                             "pasteIntoCurso", "paste", ""}) {
    SCOPED_TRACE(method);
    const MethodReply reply = sim.call("typefill", method, ValueMap{{"text", "Hallo"}});
    EXPECT_EQ(reply.kind, MethodReply::Kind::NotImplemented);
  }
  // The arguments of an unknown method are not looked at.
  EXPECT_EQ(sim.call("typefill", "other", Value()).kind, MethodReply::Kind::NotImplemented);
  // No unknown name may have started a delivery.
  EXPECT_TRUE(sim.keys->posted().empty());
}

// Keys other than "text" change nothing: via_clipboard set to false does not turn the clipboard
// method into typing, and the numeric "lang" is neither refused nor used.
TEST_F(TypefillPluginTest, FurtherKeysAreIgnored) {
  // Releasing key 9 simulates the target taking the pasteboard, so the clipboard method's wait
  // ends as soon as its key has gone out.
  sim.keys->onPosted([this](const platform::KeyboardEvent &e) {
    if (e.keyCode == 9 && !e.keyDown) {
      sim.pasteboard->simulateDelivery();
    }
  });
  const ValueMap arguments{{"via_clipboard", false}, {"text", "Hallo"}, {"lang", 7}};
  for (const char *method : kMethods) {
    SCOPED_TRACE(method);
    const MethodReply reply = sim.call("typefill", method, arguments);
    ASSERT_EQ(reply.kind, MethodReply::Kind::Success);
    EXPECT_EQ(reply.value, Value(true));
  }
  // The first call typed "Hallo" as one stroke; the second posted only key 9 with the command
  // flag, which shows it took the clipboard path.
  EXPECT_EQ(sim.strokes(), (std::vector<Stroke>{{0, SimDelivery::kSourceFlags, u"Hallo"},
                                                {9, platform::eventflag::kCommand, u""}}));
}

// Empty text answers true before anything happens: no events, no pasteboard write, and the
// simulated clock still at zero, so no pause or wait has run.
TEST_F(TypefillPluginTest, EmptyTextAnswersTrueAtOnceOnEitherMethod) {
  for (const char *method : kMethods) {
    EXPECT_EQ(sim.call("typefill", method, ValueMap{{"text", ""}}).value, Value(true));
  }
  EXPECT_TRUE(sim.keys->posted().empty());
  EXPECT_EQ(sim.pasteboard->writeCalls(), 0);
  EXPECT_EQ(sim.time->now(), 0ns);
}

// Registering without a set makes the plugin build a DeliveryPlatform from the registry and
// install it there; the installed pointer must be the one the simulation holds, and one typed
// stroke follows from it.
TEST(TypefillPluginRegistration, TakesTheServicesOfTheRegistry) {
  SimDelivery sim;
  auto &registrar = sim.engine.registrarForPlugin("TypefillPlugin");
  typefill::TypefillPlugin::registerWith(registrar);
  EXPECT_EQ(sim.services.find<typefill::DeliveryPlatform>(), sim.platform);
  EXPECT_EQ(sim.call("typefill", "pasteIntoCursor", ValueMap{{"text", "ok"}}).value, Value(true));
  EXPECT_EQ(sim.strokes().size(), 1u);
}

// Only the host's backend table chooses a backend: a registry that lacks services fails the
// registration with their names, and no set is made or installed.
TEST(TypefillPluginRegistration, FailsNamingTheMissingServicesAndChoosesNoBackend) {
  // `named` must each appear in the error message; each entry of `notNamed` must not appear
  // followed by ',' or ')', the forms that name it as an entry of the message's list.
  struct Case {
    const char *name;
    bool withPasteboardAndLog;
    std::vector<std::string> named;
    std::vector<std::string> notNamed;
  };
  const Case cases[] = {
      {"a bare registry", false, {"pasteboard", "key events", "clock", "system log"}, {}},
      {"two services installed",
       true,
       {"key events", "accessibility", "running applications", "run loop", "random source"},
       {"pasteboard", "system log"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A new registry and engine for each case, so services installed by one case cannot satisfy
    // the next.
    engine::ServiceRegistry services;
    if (c.withPasteboardAndLog) {
      services.install<platform::PasteboardPlatform>(
          std::make_shared<platform::SimulatedPasteboardPlatform>());
      services.install<platform::SystemLogPlatform>(
          std::make_shared<platform::SimulatedSystemLogPlatform>());
    }
    engine::Engine other(services);
    std::string message;
    // Only std::logic_error is caught; any other exception leaves the test, and a registration
    // that returns leaves `message` empty.
    try {
      typefill::TypefillPlugin::registerWith(other.registrarForPlugin("TypefillPlugin"));
    } catch (const std::logic_error &error) {
      message = error.what();
    }
    ASSERT_FALSE(message.empty()) << "the registration went on without its services";
    for (const std::string &name : c.named) {
      EXPECT_NE(message.find(name), std::string::npos) << name << " in: " << message;
    }
    for (const std::string &name : c.notNamed) {
      EXPECT_EQ(message.find(name + ","), std::string::npos) << name << " in: " << message;
      EXPECT_EQ(message.find(name + ")"), std::string::npos) << name << " in: " << message;
    }
    // The failed registration leaves the registry as it was: neither the delivery set nor a
    // key-events service has been installed.
    EXPECT_EQ(services.find<typefill::DeliveryPlatform>(), nullptr);
    EXPECT_EQ(services.find<platform::KeyEventsPlatform>(), nullptr);
  }
}

// A second delivery that arrives while the first waits in the run loop runs after the first has
// put the pasteboard back, never in the middle of it.
TEST_F(TypefillPluginTest, SecondDeliveryWaitsForTheFirst) {
  // The pasteboard starts with "alt" so that the restore after each clipboard paste can be seen;
  // the reply slots are shared so the sends can fill them whenever their replies arrive.
  sim.pasteboard->simulateCopy({item({{"text/plain", "alt"}})});
  auto second = std::make_shared<std::optional<MethodReply>>();
  auto third = std::make_shared<std::optional<MethodReply>>();
  std::vector<std::optional<std::string>> pasteboardAtKeyDown;
  // On each key-down the current pasteboard text is recorded; a release of key 9 schedules the
  // simulated delivery 20ms later, which keeps every clipboard paste waiting that long.
  sim.keys->onPosted([&](const platform::KeyboardEvent &e) {
    if (!e.keyDown) {
      if (e.keyCode == 9) {
        sim.time->scheduleExternal(20ms, [&] { sim.pasteboard->simulateDelivery(); });
      }
      return;
    }
    pasteboardAtKeyDown.push_back(sim.pasteboard->string());
  });
  // Both arrive on the main loop during the first paste's wait for the change count.
  sim.time->scheduleOnMainLoop(5ms, [&] {
    // At 5ms, inside the first paste's 20ms wait, both calls are sent without waiting for their
    // replies.
    sim.send("typefill", "pasteIntoCursorViaClipboard", ValueMap{{"text", "zweiter"}}, second);
    sim.send("typefill", "pasteIntoCursor", ValueMap{{"text", "dritter"}}, third);
  });
  const MethodReply first =
      sim.call("typefill", "pasteIntoCursorViaClipboard", ValueMap{{"text", "erster"}});
  EXPECT_EQ(first.value, Value(true));
  // Both queued calls have to answer after the first has returned, or the wait fails.
  ASSERT_TRUE(
      testing_support::waitUntil([&] { return second->has_value() && third->has_value(); }));
  EXPECT_EQ((*second)->value, Value(true));
  EXPECT_EQ((*third)->value, Value(true));
  // Calls run in arrival order: the first and second pastes (key 9 each) come before "dritter" is
  // typed.
  EXPECT_EQ(sim.strokes(), (std::vector<Stroke>{{9, platform::eventflag::kCommand, u""},
                                                {9, platform::eventflag::kCommand, u""},
                                                {0, SimDelivery::kSourceFlags, u"dritter"}}));
  // Each paste found its own text on the pasteboard; the typing came after both restores.
  EXPECT_EQ(pasteboardAtKeyDown, (std::vector<std::optional<std::string>>{
                                     "erster", "zweiter", std::optional<std::string>("alt")}));
  // After two pastes and restores the pasteboard holds the text it started with.
  EXPECT_EQ(sim.pasteboard->string(), "alt");
  // Once every call has answered, the queue reached through shared() must report nothing running.
  EXPECT_FALSE(typefill::DeliveryQueue::shared().busy());
}

} // namespace

namespace {

// A delivery that throws answers its own call with an error; the deliveries queued behind it
// still run and answer.
TEST_F(TypefillPluginTest, FailingDeliveryDoesNotStrandTheQueuedOnes) {
  // Same start as above: "alt" on the pasteboard and shared reply slots for the two later calls.
  sim.pasteboard->simulateCopy({item({{"text/plain", "alt"}})});
  auto second = std::make_shared<std::optional<MethodReply>>();
  auto third = std::make_shared<std::optional<MethodReply>>();
  // At 5ms the two further calls arrive while the first paste is still waiting.
  sim.time->scheduleOnMainLoop(5ms, [&] {
    sim.send("typefill", "pasteIntoCursor", ValueMap{{"text", "zweiter"}}, second);
    sim.send("typefill", "pasteIntoCursorViaClipboard", ValueMap{{"text", "dritter"}}, third);
  });
  // Inside the first paste's wait, with the other two queued behind it.
  sim.time->scheduleOnMainLoop(10ms, [] { throw std::runtime_error("display connection lost"); });
  // Deliveries are simulated only for releases at 10ms or later, so the first paste, released near
  // 0ms, is still waiting when the exception thrown on the main loop at 10ms reaches it; later
  // pastes get their delivery 1ms after release.
  sim.keys->onPosted([&](const platform::KeyboardEvent &e) {
    if (e.keyCode == 9 && !e.keyDown && sim.time->now() >= 10ms) {
      sim.time->scheduleExternal(1ms, [&] { sim.pasteboard->simulateDelivery(); });
    }
  });
  const MethodReply first =
      sim.call("typefill", "pasteIntoCursorViaClipboard", ValueMap{{"text", "erster"}});
  // The thrown exception answers only the first call, as DELIVERY_FAILED with the exception's text
  // as its message.
  ASSERT_EQ(first.kind, MethodReply::Kind::Error);
  EXPECT_EQ(first.error.code, "DELIVERY_FAILED");
  EXPECT_EQ(first.error.message, "display connection lost");
  ASSERT_TRUE(
      testing_support::waitUntil([&] { return second->has_value() && third->has_value(); }));
  EXPECT_EQ((*second)->value, Value(true));
  EXPECT_EQ((*third)->value, Value(true));
  // The failed paste's key, then the second call's typing, then the third call's paste: the queue
  // went on in order after the failure.
  EXPECT_EQ(sim.strokes(), (std::vector<Stroke>{{9, platform::eventflag::kCommand, u""},
                                                {0, SimDelivery::kSourceFlags, u"zweiter"},
                                                {9, platform::eventflag::kCommand, u""}}));
  // The failure must not leave the queue marked as busy.
  EXPECT_FALSE(typefill::DeliveryQueue::shared().busy());
}

} // namespace
