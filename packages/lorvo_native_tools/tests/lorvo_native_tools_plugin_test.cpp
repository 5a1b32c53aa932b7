/*
 * Checks that one registration of the aggregate plugin answers on all three of its channels. It
 * builds an engine on the simulated platform and registers under the aggregate's registrar key.
 * Then it sends one method to each channel and compares the kind of reply.
 */
#include "lorvo_native_tools_native/lorvo_native_tools_plugin.h"

#include "engine/engine.h"
#include "engine/method_channel.h"
#include "platform/simulated/simulated_platform.h"
#include "testing/event_loop.h"

#include <gtest/gtest.h>

namespace {

using engine::MethodReply;

TEST(LorvoNativeToolsPlugin, RegistersEverySubPluginOnItsOneRegistrar) {
  engine::ServiceRegistry services;
  platform::SimulatedPlatform().installInto(services);
  engine::Engine engine(services);
  lorvo_native_tools::LorvoNativeToolsPlugin::registerWith(
      engine.registrarForPlugin(lorvo_native_tools::LorvoNativeToolsPlugin::kRegistrarKey));
  // Exactly one key is registered, so the sub-plugins share the aggregate's registrar.
  EXPECT_EQ(engine.registeredKeys(), std::vector<std::string>{"LorvoNativeToolsPlugin"});

  struct Probe {
    const char *channel;
    const char *method;
    MethodReply::Kind expected;
  };
  // A channel without a handler would answer "not implemented" to each of these.
  for (const Probe &probe :
       {Probe{"lorvo_native_tools/autopaste", "autoPasteText", MethodReply::Kind::Error},
        Probe{"lorvo_native_tools/macos_permissions", "isAccessibilityTrusted",
              MethodReply::Kind::Success},
        Probe{"lorvo_native_tools/usb_hid_method", "listDevices", MethodReply::Kind::Success}}) {
    engine::MethodChannel channel(probe.channel, engine.appMessenger());
    std::optional<MethodReply> reply;
    channel.invokeMethod(probe.method, engine::Value(),
                         [&](const MethodReply &answer) { reply = answer; });
    // ASSERT ends the iteration when no reply arrives, because `reply` is dereferenced on the next
    // line.
    ASSERT_TRUE(testing_support::waitUntil([&] { return reply.has_value(); })) << probe.channel;
    EXPECT_EQ(reply->kind, probe.expected) << probe.channel;
  }
}

} // namespace
