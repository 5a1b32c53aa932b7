#pragma once

#include "input_report_decoder.h"

#include "platform/hid/hid_device.h"

#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform::hidraw {

// What one wake-up of the reader may do before it gives the event loop back; what is left waits
// for a later turn. At least one report is read. Bounding what one wake-up publishes also bounds
// what the stages after it (the channel, the application) take from one turn, so the values of
// one report may be published over several turns.
struct ReadBudget {
  int events = 32;           // reports and element values published
  std::size_t bytes = 16384; // a node that never runs dry fills the whole buffer on every read
  std::chrono::microseconds time{4000}; // of reading and decoding
};

// Reads the input reports of one open hidraw device (or anything that hands out one report per
// read, such as a sequenced-packet socket in tests) on the main thread, through a
// QSocketNotifier: no thread polls. Publishes every report, and the element values decoded from
// it when a descriptor was given, to the listens of that moment. Owns `fd` and closes it when
// destroyed.
//
// End of file or a read error ends the reading. When the node can no longer be opened the
// device went (unplugged) and nothing more is said; when it still opens, the device fell
// silent while attached, and `ended` says so.
class HidrawInputSession : public HidInputSession {
public:
  // `descriptor`: the device's report descriptor, or nullopt with `descriptorError` saying why.
  HidrawInputSession(int fd, std::string node, std::optional<std::vector<std::uint8_t>> descriptor,
                     std::string descriptorError = {}, ReadBudget budget = {});
  ~HidrawInputSession() override;
  HidrawInputSession(const HidrawInputSession &) = delete;
  HidrawInputSession &operator=(const HidrawInputSession &) = delete;

  engine::Stream<HidInputReport> &reports() override { return reports_; }
  engine::Stream<HidElementValue> &values() override { return values_; }
  engine::Stream<HidInputEnd> &ended() override { return ended_; }
  std::optional<std::string> descriptorError() const override;

  // False once reading ended (end of file or a read error).
  bool reading() const;

private:
  void readAvailable();
  // Decodes the report and queues its values, then the report, for the listens there are.
  void queue(std::span<const std::uint8_t> report);
  // Publishes queued events while `events` (those published in this wake-up) is within the
  // budget. False when some are left: the device is then not read until a later turn has
  // published them.
  bool publishPending(int &events);
  void stopReading(int error);

  int fd_;
  std::string node_;
  ReadBudget budget_;
  std::unique_ptr<hid_descriptor::InputReportDecoder> decoder_;
  std::string descriptorError_;
  std::vector<std::uint8_t> buffer_;
  engine::Stream<HidInputReport> reports_;
  engine::Stream<HidElementValue> values_;
  engine::Stream<HidInputEnd> ended_;
  std::vector<hid_descriptor::DecodedValue> decoded_;
  std::deque<std::variant<HidElementValue, HidInputReport>> pending_;
  bool reading_ = true;
  QTimer resume_; // publishes what is left on a later turn
  std::unique_ptr<QSocketNotifier> notifier_;
};

// The element an item of the descriptor stands for, as the value's element.
HidElement elementOf(const hid_descriptor::ReportField &field, std::uint32_t usage);

} // namespace platform::hidraw
