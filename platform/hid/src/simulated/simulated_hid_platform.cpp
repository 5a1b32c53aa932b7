/*
 * Stands in for the HID platform in tests by keeping devices in memory instead of reading real
 * nodes. The platform holds the attached devices and publishes a change on each attach and detach.
 * Each device hands every successful openInput its own Channel of three streams, keeping only a
 * weak reference to it, so a session's end drops its channel. Tests push reports, values and
 * silence through the device, which fans them out to every live channel, and can make opens or
 * sends fail with a chosen status. Detaching clears attached_, after which opens and sends fail
 * with code -19 and pushed input is dropped.
 */
#include "platform/hid/simulated_hid_platform.h"

#include <algorithm>

namespace platform {

// The streams of one open input session; the device publishes to every channel still alive.
struct SimulatedHidDevice::Channel {
  engine::Stream<HidInputReport> reports;
  engine::Stream<HidElementValue> values;
  engine::Stream<HidInputEnd> ended;
};

namespace {

class SimulatedSession : public HidInputSession {
public:
  // The stream references point into the Channel that `channel` owns; keeping that owner in
  // channel_ keeps them valid for the session's whole life.
  SimulatedSession(std::shared_ptr<void> channel, engine::Stream<HidInputReport> &reports,
                   engine::Stream<HidElementValue> &values, engine::Stream<HidInputEnd> &ended,
                   std::optional<std::string> descriptorError)
      : channel_(std::move(channel)), reports_(reports), values_(values), ended_(ended),
        descriptorError_(std::move(descriptorError)) {}
  engine::Stream<HidInputReport> &reports() override { return reports_; }
  engine::Stream<HidElementValue> &values() override { return values_; }
  engine::Stream<HidInputEnd> &ended() override { return ended_; }
  std::optional<std::string> descriptorError() const override { return descriptorError_; }

private:
  // Type-erased owner of the Channel; once the last session holding it is destroyed, the device's
  // weak entry expires and openSessions no longer counts it.
  std::shared_ptr<void> channel_; // keeps the streams alive
  engine::Stream<HidInputReport> &reports_;
  engine::Stream<HidElementValue> &values_;
  engine::Stream<HidInputEnd> &ended_;
  std::optional<std::string> descriptorError_;
};

} // namespace

SimulatedHidDevice::SimulatedHidDevice(HidProperties properties, std::string node)
    : properties_(std::move(properties)), node_(std::move(node)) {}

HidProperties SimulatedHidDevice::properties() const {
  return properties_;
}

std::string SimulatedHidDevice::node() const {
  return node_;
}

// The checks run in order: a detached device fails before any refusal is consulted, and only a
// successful open counts in opens_ and registers a channel.
std::unique_ptr<HidInputSession> SimulatedHidDevice::openInput(HidStatus &status) {
  if (!attached_) {
    status = HidStatus::failure(HidStep::Open, -19, node_ + ": the device is gone");
    return nullptr;
  }
  if (openRefusal_) {
    status = *openRefusal_;
    return nullptr;
  }
  status = HidStatus::success();
  ++opens_;
  // One Channel per open, so two sessions each receive every report. channels_ keeps only a weak
  // reference; the session is the channel's owner.
  auto channel = std::make_shared<Channel>();
  channels_.push_back(channel);
  // The session gets its own copy of descriptorError_ as it stands at this open.
  return std::make_unique<SimulatedSession>(channel, channel->reports, channel->values,
                                            channel->ended, descriptorError_);
}

HidStatus SimulatedHidDevice::sendOutputReport(std::uint8_t reportId,
                                               std::span<const std::uint8_t> report) {
  if (!attached_) {
    return HidStatus::failure(HidStep::Open, -19, node_ + ": the device is gone");
  }
  if (sendRefusal_) {
    return *sendRefusal_;
  }
  // The span's bytes are copied, since the caller's buffer need not outlive the call.
  sent_.push_back(SentReport{reportId, std::vector<std::uint8_t>(report.begin(), report.end())});
  return HidStatus::success();
}

void SimulatedHidDevice::sendInputReport(std::vector<std::uint8_t> report) {
  if (!attached_) {
    return;
  }
  // Expired channels are skipped here but stay in channels_; every publish walks all the entries
  // ever added.
  for (const auto &weak : channels_) {
    if (auto channel = weak.lock()) {
      channel->reports.publish(HidInputReport{report});
    }
  }
}

void SimulatedHidDevice::sendElementValue(HidElementValue value) {
  if (!attached_) {
    return;
  }
  for (const auto &weak : channels_) {
    if (auto channel = weak.lock()) {
      channel->values.publish(value);
    }
  }
}

// Unlike the other senders this does not check attached_, so it still reaches sessions of a
// detached device.
void SimulatedHidDevice::fallSilent(std::string message) {
  for (const auto &weak : channels_) {
    if (auto channel = weak.lock()) {
      channel->ended.publish(HidInputEnd{message});
    }
  }
}

// Passing nullopt lifts the refusal; a status makes every later open return it.
void SimulatedHidDevice::refuseOpens(std::optional<HidStatus> status) {
  openRefusal_ = std::move(status);
}

void SimulatedHidDevice::refuseSends(std::optional<HidStatus> status) {
  sendRefusal_ = std::move(status);
}

int SimulatedHidDevice::openSessions() const {
  return static_cast<int>(std::count_if(channels_.begin(), channels_.end(),
                                        [](const auto &weak) { return !weak.expired(); }));
}

// Returns a snapshot: devices attached or detached afterwards do not change the vector already
// returned.
std::vector<std::shared_ptr<HidDevice>> SimulatedHidPlatform::devices() {
  return {devices_.begin(), devices_.end()};
}

std::shared_ptr<SimulatedHidDevice> SimulatedHidPlatform::attach(HidProperties properties,
                                                                 std::string node) {
  // Only unnamed devices advance nextNode_, so each one gets its own node path.
  if (node.empty()) {
    node = "/dev/hidraw" + std::to_string(nextNode_++);
  }
  auto device = std::make_shared<SimulatedHidDevice>(std::move(properties), std::move(node));
  devices_.push_back(device);
  // Published after the push, so a listener that calls devices() already sees the new device.
  changes_.publish(HidDeviceChange{device, true});
  return device;
}

std::shared_ptr<SimulatedHidDevice>
SimulatedHidPlatform::attach(std::int64_t vendorId, std::int64_t productId, std::string product) {
  // The product property is set only for a non-empty name.
  HidProperties properties{{hid_property::kVendorId, vendorId},
                           {hid_property::kProductId, productId}};
  if (!product.empty()) {
    properties[hid_property::kProduct] = std::move(product);
  }
  return attach(std::move(properties));
}

// An unknown or already detached device is ignored, so detaching twice publishes one change.
// attached_ is cleared before publishing, so listeners see the device as gone.
void SimulatedHidPlatform::detach(const std::shared_ptr<SimulatedHidDevice> &device) {
  auto found = std::find(devices_.begin(), devices_.end(), device);
  if (found == devices_.end()) {
    return;
  }
  devices_.erase(found);
  device->attached_ = false;
  changes_.publish(HidDeviceChange{device, false});
}

} // namespace platform
