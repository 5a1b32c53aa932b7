// The plug-in registry hands out one registrar per key, records the keys in the order of first
// request, and keeps plug-ins alive for the engine's run; the service registry finds services
// by interface.
#include "value_printer.h"

#include "engine/engine.h"
#include "engine/method_channel.h"

#include "testing/event_loop.h"

#include <gtest/gtest.h>

namespace {

using engine::Engine;
using engine::MethodCall;
using engine::MethodChannel;
using engine::MethodResult;
using engine::Plugin;
using engine::PluginRegistrar;
using engine::ServiceRegistry;
using engine::Value;
using testing_support::runTask;

// A plug-in that serves one method channel on its registrar's messenger.
class PingPlugin : public Plugin {
public:
  explicit PingPlugin(PluginRegistrar &registrar) : channel_("test/ping", registrar.messenger()) {
    channel_.setMethodCallHandler([](const MethodCall &, std::unique_ptr<MethodResult> result) {
      result->success(Value("pong"));
    });
  }

  static std::weak_ptr<PingPlugin> registerWith(PluginRegistrar &registrar) {
    auto plugin = std::make_shared<PingPlugin>(registrar);
    registrar.addPlugin(plugin);
    return plugin;
  }

private:
  MethodChannel channel_;
};

TEST(PluginRegistry, RecordsKeysInFirstRequestOrderAndReusesRegistrars) {
  ServiceRegistry services;
  Engine engine(services);
  PluginRegistrar &typefill = engine.registrarForPlugin("TypefillPlugin");
  PluginRegistrar &tools = engine.registrarForPlugin("LorvoNativeToolsPlugin");
  PluginRegistrar &toolsAgain = engine.registrarForPlugin("LorvoNativeToolsPlugin");
  engine.registrarForPlugin("ChordwatchPlugin");
  engine.registrarForPlugin("TypefillPlugin");

  EXPECT_EQ(&tools, &toolsAgain);
  EXPECT_NE(&tools, &typefill);
  EXPECT_EQ(tools.key(), "LorvoNativeToolsPlugin");
  EXPECT_EQ(
      engine.registeredKeys(),
      (std::vector<std::string>{"TypefillPlugin", "LorvoNativeToolsPlugin", "ChordwatchPlugin"}));
  EXPECT_EQ(&tools.services(), &services);
}

TEST(PluginRegistry, PluginsServeTheApplicationAndLiveAsLongAsTheEngine) {
  ServiceRegistry services;
  auto engine = std::make_unique<Engine>(services);
  // Two plug-ins on one registrar, as an umbrella plug-in registers its parts.
  PluginRegistrar &registrar = engine->registrarForPlugin("LorvoNativeToolsPlugin");
  std::weak_ptr<PingPlugin> first = PingPlugin::registerWith(registrar);
  std::weak_ptr<PingPlugin> second = PingPlugin::registerWith(registrar);
  EXPECT_FALSE(first.expired());
  EXPECT_FALSE(second.expired());

  {
    MethodChannel app("test/ping", engine->appMessenger());
    EXPECT_EQ(runTask(app.call("ping")), Value("pong"));
  }
  engine.reset();
  EXPECT_TRUE(first.expired());
  EXPECT_TRUE(second.expired());
}

class Clock {
public:
  virtual ~Clock() = default;
  virtual int now() const = 0;
};

class FixedClock : public Clock {
public:
  explicit FixedClock(int value) : value_(value) {}
  int now() const override { return value_; }

private:
  int value_;
};

TEST(ServiceRegistry, FindsTheInstalledImplementationOfAnInterface) {
  ServiceRegistry services;
  EXPECT_EQ(services.find<Clock>(), nullptr);
  services.install<Clock>(std::make_shared<FixedClock>(1));
  EXPECT_EQ(services.find<Clock>()->now(), 1);
  services.install<Clock>(std::make_shared<FixedClock>(2)); // a test fake replaces the real one
  EXPECT_EQ(services.find<Clock>()->now(), 2);
  EXPECT_EQ(services.find<FixedClock>(), nullptr); // found by the interface it was installed as
  services.remove<Clock>();
  EXPECT_EQ(services.find<Clock>(), nullptr);
}

} // namespace
