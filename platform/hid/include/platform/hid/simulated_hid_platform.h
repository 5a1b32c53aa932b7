#pragma once

#include "platform/hid/hid_platform.h"

#include <optional>

namespace platform {

class SimulatedHidPlatform;

// A scripted device of the simulated HID system: tests send its input reports and element
// values, refuse its opens and sends, and read the output reports it received.
class SimulatedHidDevice : public HidDevice,
                           public std::enable_shared_from_this<SimulatedHidDevice> {
public:
  struct SentReport {
    std::uint8_t reportId = 0;
    std::vector<std::uint8_t> report;
  };

  SimulatedHidDevice(HidProperties properties, std::string node);

  HidProperties properties() const override;
  std::string node() const override;
  std::unique_ptr<HidInputSession> openInput(HidStatus &status) override;
  HidStatus sendOutputReport(std::uint8_t reportId, std::span<const std::uint8_t> report) override;

  // Delivers to every open input session (nothing once the device is detached).
  void sendInputReport(std::vector<std::uint8_t> report);
  void sendElementValue(HidElementValue value);
  // Every open input session ends as a device does that stops delivering while attached.
  void fallSilent(std::string message);

  // Sessions opened from now on say their element values cannot be decoded, for `error`.
  void setDescriptorError(std::optional<std::string> error) { descriptorError_ = std::move(error); }

  // Opens or sends fail with `status` from now on; nullopt lets them succeed again.
  void refuseOpens(std::optional<HidStatus> status);
  void refuseSends(std::optional<HidStatus> status);

  const std::vector<SentReport> &sentReports() const { return sent_; }
  // Input sessions open now, and opens since the device came (failed ones not counted).
  int openSessions() const;
  int opens() const { return opens_; }
  bool attached() const { return attached_; }

private:
  friend class SimulatedHidPlatform;
  struct Channel;

  HidProperties properties_;
  std::string node_;
  bool attached_ = true;
  std::optional<HidStatus> openRefusal_;
  std::optional<HidStatus> sendRefusal_;
  std::optional<std::string> descriptorError_;
  std::vector<SentReport> sent_;
  std::vector<std::weak_ptr<Channel>> channels_;
  int opens_ = 0;
};

// Deterministic HID devices for tests: devices attach and detach when the test says so.
class SimulatedHidPlatform : public HidPlatform {
public:
  std::vector<std::shared_ptr<HidDevice>> devices() override;
  engine::Stream<HidDeviceChange> &deviceChanges() override { return changes_; }

  // Attaches a device with `properties` (node "/dev/hidraw<n>" when none is given).
  std::shared_ptr<SimulatedHidDevice> attach(HidProperties properties, std::string node = {});
  // A device with the given numbers and product name.
  std::shared_ptr<SimulatedHidDevice> attach(std::int64_t vendorId, std::int64_t productId,
                                             std::string product = {});
  void detach(const std::shared_ptr<SimulatedHidDevice> &device);

private:
  std::vector<std::shared_ptr<SimulatedHidDevice>> devices_;
  engine::Stream<HidDeviceChange> changes_;
  int nextNode_ = 0;
};

} // namespace platform
