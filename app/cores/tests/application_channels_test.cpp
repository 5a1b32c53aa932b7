// The application end of the bus and its channel clients, as the application entry installs
// them per engine: the application's calls reach the engine whose entries are installed, and
// the entries leave with their engine.
#include "cores/application_channels.h"

#include "chordwatch/api/chordwatch.h"
#include "lorvo_native_tools/lorvo_native_tools.h"
#include "typefill/typefill.h"

#include "engine/engine.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "testing/event_loop.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lorvo_app {
namespace {

using testing_support::runTask;

// Keeps each listen of an event channel as "<channel>:listen".
class ListenRecorder : public engine::StreamHandler {
public:
  ListenRecorder(std::string channel, std::vector<std::string> &seen)
      : channel_(std::move(channel)), seen_(seen) {}
  std::optional<engine::ErrorReply> onListen(const engine::Value &,
                                             std::shared_ptr<engine::EventSink>) override {
    seen_.push_back(channel_ + ":listen");
    return std::nullopt;
  }
  std::optional<engine::ErrorReply> onCancel(const engine::Value &,
                                             const std::shared_ptr<engine::EventSink> &) override {
    return std::nullopt;
  }

private:
  std::string channel_;
  std::vector<std::string> &seen_;
};

// The host end of the three plug-ins' channels on one engine: every call answers true, and each
// call ("<channel>:<method>") and listen is kept in `seen`.
class RecordingHost {
public:
  explicit RecordingHost(engine::Engine &engine)
      : typefill_("typefill", engine.hostMessenger()),
        permissions_("lorvo_native_tools/macos_permissions", engine.hostMessenger()),
        hotkeys_("chordwatch/events", engine.hostMessenger()) {
    for (engine::MethodChannel *channel : {&typefill_, &permissions_}) {
      channel->setMethodCallHandler([this, channel](const engine::MethodCall &call,
                                                    std::unique_ptr<engine::MethodResult> result) {
        seen.push_back(channel->name() + ":" + call.method);
        result->success(true);
      });
    }
    hotkeys_.setStreamHandler(std::make_shared<ListenRecorder>(hotkeys_.name(), seen));
  }

  std::vector<std::string> seen;

private:
  engine::MethodChannel typefill_;
  engine::MethodChannel permissions_;
  engine::EventChannel hotkeys_;
};

// One engine with its host end.
struct RunningEngine {
  std::shared_ptr<engine::BinaryMessenger> appMessenger() {
    return std::shared_ptr<engine::BinaryMessenger>(&engine.appMessenger(),
                                                    [](engine::BinaryMessenger *) {});
  }
  engine::ServiceRegistry services;
  engine::Engine engine{services};
  RecordingHost host{engine};
};

// One call of each plug-in through the application's own entry points; each must reach the
// host of the engine whose clients are installed.
const std::vector<std::string> kEveryChannel = {"typefill:pasteIntoCursor",
                                                "lorvo_native_tools/macos_permissions:"
                                                "isAccessibilityTrusted",
                                                "chordwatch/events:listen"};

// Waits until `reached` has seen all three.
void callEveryChannel(const RecordingHost &reached) {
  typefill::Typefill typefill;
  EXPECT_TRUE(runTask(typefill.pasteIntoCursor("Hallo")));
  EXPECT_TRUE(
      runTask(lorvo_native_tools::LorvoNativeTools::permissions().isAccessibilityTrusted()));
  auto listen = chordwatch::Chordwatch::streamHotkeyEvents();
  EXPECT_TRUE(
      testing_support::waitUntil([&] { return reached.seen.size() >= kEveryChannel.size(); }));
  listen.reset();
  testing_support::drainEvents();
}

// The lookups of the three plug-ins, named as their failures name them.
struct Lookup {
  const char *plugin;
  std::function<void()> find;
};
const Lookup kLookups[] = {
    {"typefill", [] { typefill::TypefillPlatform::installed(); }},
    {"chordwatch", [] { chordwatch::ChordwatchPlatform::installed(); }},
    {"lorvo_native_tools", [] { lorvo_native_tools::LorvoNativeToolsPlatform::installed(); }},
};

void expectNothingInstalled() {
  EXPECT_EQ(engine::ServiceRegistry::global().find<engine::BinaryMessenger>(), nullptr);
  for (const Lookup &lookup : kLookups) {
    SCOPED_TRACE(lookup.plugin);
    try {
      lookup.find();
      ADD_FAILURE() << "a client is still installed";
    } catch (const std::runtime_error &error) {
      EXPECT_EQ(std::string(error.what()),
                std::string(lookup.plugin) + ": no application messenger is installed");
    }
  }
}

TEST(ApplicationChannels, EveryCallReachesTheEngineWhoseChannelsAreInstalled) {
  RunningEngine first;
  RunningEngine second;
  for (RunningEngine *running : {&first, &second}) {
    SCOPED_TRACE(running == &first ? "first engine" : "second engine");
    ApplicationChannels channels(running->appMessenger());
    EXPECT_EQ(engine::ServiceRegistry::global().find<engine::BinaryMessenger>().get(),
              &running->engine.appMessenger());
    callEveryChannel(running->host);
    EXPECT_EQ(running->host.seen, kEveryChannel);
  }
  expectNothingInstalled();
}

TEST(ApplicationChannels, TheEntriesLeaveWithTheirEngineAndANewerEnginesStay) {
  RunningEngine first;
  RunningEngine second;
  auto older = std::make_unique<ApplicationChannels>(first.appMessenger());
  auto newer = std::make_unique<ApplicationChannels>(second.appMessenger());

  older.reset();
  callEveryChannel(second.host);
  EXPECT_EQ(second.host.seen, kEveryChannel) << "the newer engine's clients stay";
  EXPECT_TRUE(first.host.seen.empty()) << "nothing goes to the engine that ended";

  newer.reset();
  expectNothingInstalled();
}

TEST(ApplicationChannels, OnlyTheirOwnEntriesLeave) {
  RunningEngine running;
  auto channels = std::make_unique<ApplicationChannels>(running.appMessenger());
  // A test installed its own text delivery meanwhile.
  class QuietTypefill : public typefill::TypefillPlatform {
  public:
    QCoro::Task<bool> pasteIntoCursor(std::string) override { co_return false; }
    QCoro::Task<bool> pasteIntoCursorViaClipboard(std::string) override { co_return false; }
  };
  auto own = std::make_shared<QuietTypefill>();
  engine::ScopedService<typefill::TypefillPlatform> installed(own);
  channels.reset();
  EXPECT_EQ(typefill::TypefillPlatform::installed(), own);
  EXPECT_THROW(chordwatch::ChordwatchPlatform::installed(), std::runtime_error);
}

} // namespace
} // namespace lorvo_app
