#include "hidraw_input_session.h"

#include "hidraw_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform::hidraw {
namespace {

constexpr std::uint32_t kButtonPage = 0x09;
constexpr std::uint32_t kGenericDesktopPage = 0x01;

bool isAxis(std::uint32_t page, std::uint32_t usage) {
  // X, Y, Z, Rx, Ry, Rz, Slider, Dial, Wheel.
  return page == kGenericDesktopPage && usage >= 0x30 && usage <= 0x38;
}

} // namespace

HidElement elementOf(const hid_descriptor::ReportField &field, std::uint32_t usage) {
  HidElement element;
  element.usagePage = usage >> 16;
  element.usage = usage & 0xFFFF;
  // Array items report each usage as pressed or released, like buttons; a one-bit value or a
  // button usage is a button; the pointer and wheel axes are axes.
  if (!field.isVariable() || field.reportSize == 1 || element.usagePage == kButtonPage) {
    element.kind = HidElementKind::InputButton;
  } else if (isAxis(element.usagePage, element.usage)) {
    element.kind = HidElementKind::InputAxis;
  } else {
    element.kind = HidElementKind::InputMisc;
  }
  element.logicalMinimum = field.logicalMinimum;
  element.logicalMaximum = field.logicalMaximum;
  element.physicalMinimum = field.physicalMinimum;
  element.physicalMaximum = field.physicalMaximum;
  element.unit = field.unit;
  element.unitExponent = field.unitExponent;
  element.reportSize = field.reportSize;
  element.reportCount = field.isVariable() ? 1 : field.reportCount;
  element.flags = field.flags;
  return element;
}

HidrawInputSession::HidrawInputSession(int fd, std::string node,
                                       std::optional<std::vector<std::uint8_t>> descriptor,
                                       std::string descriptorError)
    : fd_(fd), node_(std::move(node)), descriptorError_(std::move(descriptorError)),
      buffer_(hid_descriptor::kMaxReportBytes + 1) {
  if (descriptor) {
    try {
      decoder_ = std::make_unique<hid_descriptor::InputReportDecoder>(
          hid_descriptor::parseReportDescriptor(*descriptor));
    } catch (const hid_descriptor::ReportDescriptorError &error) {
      descriptorError_ = node_ + ": " + error.what();
    }
  }
  // Reads return at once when nothing waits, so the loop never blocks on the device.
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readAvailable(); });
}

HidrawInputSession::~HidrawInputSession() {
  notifier_.reset();
  ::close(fd_);
}

std::optional<std::string> HidrawInputSession::descriptorError() const {
  if (decoder_) {
    return std::nullopt;
  }
  return descriptorError_;
}

bool HidrawInputSession::reading() const {
  return notifier_->isEnabled();
}

void HidrawInputSession::readAvailable() {
  // The descriptor is non-blocking: read every report that is waiting, then return to the loop.
  for (;;) {
    const ssize_t size = ::read(fd_, buffer_.data(), buffer_.size());
    if (size < 0 && errno == EINTR) {
      continue;
    }
    if (size < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    }
    if (size <= 0) {
      notifier_->setEnabled(false); // the device went
      return;
    }
    const std::span<const std::uint8_t> report(buffer_.data(), static_cast<std::size_t>(size));
    if (decoder_) {
      std::vector<hid_descriptor::DecodedValue> decoded;
      decoder_->decode(report, decoded);
      publishValues(decoded);
    }
    reports_.publish(HidInputReport{std::vector<std::uint8_t>(report.begin(), report.end())});
  }
}

void HidrawInputSession::publishValues(const std::vector<hid_descriptor::DecodedValue> &decoded) {
  const std::uint64_t now = monotonicNanoseconds();
  for (const hid_descriptor::DecodedValue &value : decoded) {
    values_.publish(HidElementValue{elementOf(*value.field, value.usage), value.value, now});
  }
}

} // namespace platform::hidraw
