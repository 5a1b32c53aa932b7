/*
 * Builds the simulated platform around a private engine for the delivery tests, sends method calls
 * from the application end and waits for their replies, and turns the posted key events back into
 * strokes for comparison. The constructor must finish before any helper runs, because it installs
 * the simulated services and only then assembles the delivery set from them.
 */
#include "sim_delivery.h"

#include "testing/event_loop.h"

#include "engine/method_channel.h"

#include <gtest/gtest.h>

#include <QString>

namespace typefill_testing {

void PrintTo(const Stroke &stroke, std::ostream *os) {
  *os << "{key " << stroke.keyCode << ", flags 0x" << std::hex << stroke.flags << std::dec << ", \""
      << utf8(stroke.text) << "\" (" << stroke.text.size() << " units)}";
}

std::string utf8(const std::u16string &text) {
  return QString::fromUtf16(text.data(), qsizetype(text.size())).toStdString();
}

platform::PasteboardBytes bytes(const std::string &text) {
  return platform::PasteboardBytes(text.begin(), text.end());
}

// A representation given as nullopt becomes a promised type with no data; any other becomes its
// bytes, so item({{"text/plain", "alt"}}) holds three bytes of text.
platform::PasteboardItem
item(std::initializer_list<std::pair<std::string, std::optional<std::string>>> representations) {
  platform::PasteboardItem result;
  for (const auto &[type, data] : representations) {
    if (data) {
      result.setData(type, bytes(*data));
    } else {
      result.setPromised(type);
    }
  }
  return result;
}

SimDelivery::SimDelivery() {
  keys->setSourceFlags(kSourceFlags);
  simulated.random = random;
  // Installing comes first: DeliveryPlatform::from reads the services it finds at that moment.
  simulated.installInto(services);
  platform = typefill::DeliveryPlatform::from(services);
}

// Any key-up of kV counts, whatever its flags; each one schedules its own delivery, so two pastes
// get two deliveries.
void SimDelivery::takePastesAfter(std::chrono::nanoseconds after) {
  keys->addObserver([this, after](const platform::KeyboardEvent &e) {
    if (e.keyCode == platform::keycode::kV && !e.keyDown) {
      time->scheduleExternal(after, [this] { pasteboard->simulateDelivery(); });
    }
  });
}

void SimDelivery::send(const std::string &channel, const std::string &method,
                       const engine::Value &arguments,
                       std::shared_ptr<std::optional<engine::MethodReply>> reply) {
  // A channel object per call: its handler-free end only sends.
  engine::MethodChannel sender(channel, engine.appMessenger());
  sender.invokeMethod(method, arguments,
                      [reply](const engine::MethodReply &answer) { *reply = answer; });
}

engine::MethodReply SimDelivery::call(const std::string &channel, const std::string &method,
                                      const engine::Value &arguments) {
  // Shared ownership lets the reply outlive this call if the wait gives up and the callback fires
  // later.
  auto reply = std::make_shared<std::optional<engine::MethodReply>>();
  send(channel, method, arguments, reply);
  EXPECT_TRUE(testing_support::waitUntil([&] { return reply->has_value(); }))
      << "no reply to " << method;
  // Without a reply the test has already failed, and a default reply is returned so the caller can
  // go on.
  return reply->value_or(engine::MethodReply{});
}

std::vector<Stroke> SimDelivery::strokes() const {
  std::vector<Stroke> result;
  const auto &posted = keys->posted();
  // Events are read in pairs, index i the key-down and i + 1 its key-up; a trailing key-down alone
  // stops the loop with a failure.
  for (std::size_t i = 0; i < posted.size(); i += 2) {
    const platform::KeyboardEvent &down = posted[i].event;
    EXPECT_TRUE(down.keyDown) << "event " << i << " is not a key-down";
    if (i + 1 >= posted.size()) {
      ADD_FAILURE() << "key-down " << i << " has no key-up";
      break;
    }
    platform::KeyboardEvent up = posted[i + 1].event;
    EXPECT_FALSE(up.keyDown) << "event " << i + 1 << " is not a key-up";
    // Setting keyDown on the copy makes the comparison demand that every other field of the key-up
    // equals its key-down.
    up.keyDown = true;
    EXPECT_EQ(up, down) << "key-up " << i + 1 << " differs from its key-down";
    result.push_back({down.keyCode, down.flags, down.unicodeText});
  }
  return result;
}

std::vector<std::chrono::nanoseconds> SimDelivery::strokeTimes() const {
  std::vector<std::chrono::nanoseconds> result;
  const auto &posted = keys->posted();
  // Steps by two like strokes(), so a trailing key-down without a key-up still gets a time here.
  for (std::size_t i = 0; i < posted.size(); i += 2) {
    result.push_back(posted[i].at);
  }
  return result;
}

void SimDelivery::expectLogFreeOf(const std::string &text) const {
  for (const std::string &line : log->lines()) {
    EXPECT_EQ(line.find(text), std::string::npos) << "log line carries the text: " << line;
  }
}

} // namespace typefill_testing
