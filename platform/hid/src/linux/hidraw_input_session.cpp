#include "hidraw_input_session.h"

#include "hidraw_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
                                       std::string descriptorError, ReadBudget budget)
    : fd_(fd), node_(std::move(node)), budget_(budget),
      descriptorError_(std::move(descriptorError)), buffer_(hid_descriptor::kMaxReportBytes + 1) {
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
  resume_.setSingleShot(true);
  resume_.setInterval(0);
  QObject::connect(&resume_, &QTimer::timeout, [this] { readAvailable(); });
}

HidrawInputSession::~HidrawInputSession() {
  resume_.stop();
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
  return reading_;
}

void HidrawInputSession::readAvailable() {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  int events = 0;
  std::size_t bytes = 0;
  for (bool first = true;; first = false) {
    if (!publishPending(events)) {
      return;
    }
    if (!first && (bytes >= budget_.bytes || Clock::now() - start >= budget_.time)) {
      return; // the rest is read on a later turn
    }
    const ssize_t size = ::read(fd_, buffer_.data(), buffer_.size());
    if (size < 0 && errno == EINTR) {
      continue;
    }
    if (size < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    }
    if (size <= 0) {
      stopReading(size == 0 ? 0 : errno);
      return;
    }
    bytes += static_cast<std::size_t>(size);
    queue(std::span<const std::uint8_t>(buffer_.data(), static_cast<std::size_t>(size)));
  }
}

void HidrawInputSession::queue(std::span<const std::uint8_t> report) {
  // What nobody listens to is not queued, so it takes no share of the budget; the decoder
  // still sees every report, so that it knows which values change.
  if (decoder_) {
    decoded_.clear();
    decoder_->decode(report, decoded_);
    if (values_.listenerCount() > 0) {
      const std::uint64_t now = monotonicNanoseconds();
      for (const hid_descriptor::DecodedValue &value : decoded_) {
        pending_.emplace_back(
            HidElementValue{elementOf(*value.field, value.usage), value.value, now});
      }
    }
  }
  if (reports_.listenerCount() > 0) {
    pending_.emplace_back(HidInputReport{std::vector<std::uint8_t>(report.begin(), report.end())});
  }
}

bool HidrawInputSession::publishPending(int &events) {
  while (!pending_.empty() && events < budget_.events) {
    if (auto *value = std::get_if<HidElementValue>(&pending_.front())) {
      values_.publish(std::move(*value));
    } else {
      reports_.publish(std::move(std::get<HidInputReport>(pending_.front())));
    }
    pending_.pop_front();
    ++events;
  }
  // The device is not read while events wait: what it sends meanwhile waits in the kernel.
  const bool done = pending_.empty();
  notifier_->setEnabled(done && reading_);
  if (!done) {
    resume_.start();
  }
  return done;
}

void HidrawInputSession::stopReading(int error) {
  notifier_->setEnabled(false);
  reading_ = false;
  // An unplugged hidraw device refuses every open from the moment its reads fail, and its
  // node goes soon after; the detach that follows says the rest.
  const int probe = ::open(node_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (probe < 0 && (errno == ENOENT || errno == ENODEV || errno == ENXIO)) {
    return;
  }
  if (probe >= 0) {
    ::close(probe);
  }
  const std::string why = error == 0 ? "end of file" : std::strerror(error);
  ended_.publish(HidInputEnd{node_ + " stopped delivering reports (" + why +
                             ") although it is still attached"});
}

} // namespace platform::hidraw
