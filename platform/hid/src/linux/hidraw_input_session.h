#pragma once

#include "input_report_decoder.h"

#include "platform/hid/hid_device.h"

#include <QSocketNotifier>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::hidraw {

// Reads the input reports of one open hidraw device (or anything that hands out one report per
// read, such as a sequenced-packet socket in tests) on the main thread, through a
// QSocketNotifier: no thread polls. Publishes every report, and the element values decoded from
// it when a descriptor was given. Owns `fd` and closes it when destroyed. End of file or a read
// error (the device went) ends the reading.
class HidrawInputSession : public HidInputSession {
public:
  // `descriptor`: the device's report descriptor, or nullopt with `descriptorError` saying why.
  HidrawInputSession(int fd, std::string node, std::optional<std::vector<std::uint8_t>> descriptor,
                     std::string descriptorError = {});
  ~HidrawInputSession() override;
  HidrawInputSession(const HidrawInputSession &) = delete;
  HidrawInputSession &operator=(const HidrawInputSession &) = delete;

  engine::Stream<HidInputReport> &reports() override { return reports_; }
  engine::Stream<HidElementValue> &values() override { return values_; }
  std::optional<std::string> descriptorError() const override;

  // False once the device went (end of file or a read error).
  bool reading() const;

private:
  void readAvailable();
  void publishValues(const std::vector<hid_descriptor::DecodedValue> &decoded);

  int fd_;
  std::string node_;
  std::unique_ptr<hid_descriptor::InputReportDecoder> decoder_;
  std::string descriptorError_;
  std::vector<std::uint8_t> buffer_;
  engine::Stream<HidInputReport> reports_;
  engine::Stream<HidElementValue> values_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

// The element an item of the descriptor stands for, as the value's element.
HidElement elementOf(const hid_descriptor::ReportField &field, std::uint32_t usage);

} // namespace platform::hidraw
