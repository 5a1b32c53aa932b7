/*
 * Carries out the low-level work on a hidraw node that the device and the input session share. It
 * builds the open-failure message, fetches the report descriptor through two ioctls, writes an
 * output report with the leading report-number byte that hidraw expects, and reads the monotonic
 * clock for timestamps. Failures come back as text or as a HidStatus carrying a negated errno;
 * nothing throws.
 */
#include "hidraw_io.h"

#include "report_descriptor.h"

#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace platform::hidraw {

std::string openFailureMessage(const std::string &node, int error) {
  std::string message = "Cannot open " + node + ": " + std::strerror(error);
  if (error == EACCES || error == EPERM) {
    message += ". Reading this HID device needs a udev rule that gives your user access to it "
               "(see the README, \"Dictation microphone access\")";
  }
  return message;
}

std::optional<std::vector<std::uint8_t>> readReportDescriptor(int fd, const std::string &node,
                                                              std::string &error) {
  int size = 0;
  if (ioctl(fd, HIDIOCGRDESCSIZE, &size) < 0) {
    error = node + ": cannot read the report descriptor: " + std::strerror(errno);
    return std::nullopt;
  }
  // The size from the kernel is bounded before HIDIOCGRDESC fills the fixed buffer; a zero or
  // negative size is refused too.
  if (size <= 0 || static_cast<std::size_t>(size) > hid_descriptor::kMaxDescriptorSize) {
    error = node + ": report descriptor of " + std::to_string(size) + " bytes";
    return std::nullopt;
  }
  hidraw_report_descriptor descriptor{};
  // `size` tells the kernel how many bytes of `value` to fill.
  descriptor.size = static_cast<std::uint32_t>(size);
  if (ioctl(fd, HIDIOCGRDESC, &descriptor) < 0) {
    error = node + ": cannot read the report descriptor: " + std::strerror(errno);
    return std::nullopt;
  }
  return std::vector<std::uint8_t>(descriptor.value, descriptor.value + size);
}

HidStatus writeOutputReport(int fd, const std::string &node, std::uint8_t reportId,
                            std::span<const std::uint8_t> report, bool numberedReports) {
  std::vector<std::uint8_t> buffer;
  // For report ID 2, {2, 0xAA} is sent as it stands. Without numbered reports, {0xAA} goes out as
  // {0, 0xAA}.
  if (numberedReports) {
    if (report.empty() || report[0] != reportId) {
      return HidStatus::failure(HidStep::Send, -EINVAL,
                                node + ": the output report does not start with its report ID " +
                                    std::to_string(reportId));
    }
    buffer.assign(report.begin(), report.end());
  } else {
    buffer.reserve(report.size() + 1);
    buffer.push_back(0);
    buffer.insert(buffer.end(), report.begin(), report.end());
  }
  ssize_t written = 0;
  do {
    // A write interrupted by a signal is retried; any other error ends the send.
    written = ::write(fd, buffer.data(), buffer.size());
  } while (written < 0 && errno == EINTR);
  if (written < 0) {
    // errno is saved first, because building the message may change it.
    const int error = errno;
    return HidStatus::failure(HidStep::Send, -error,
                              node + ": cannot send the output report: " + std::strerror(error));
  }
  // A short write counts as a failure, reported as -EIO.
  if (static_cast<std::size_t>(written) != buffer.size()) {
    return HidStatus::failure(HidStep::Send, -EIO, node + ": the output report was sent in part");
  }
  return HidStatus::success();
}

std::uint64_t monotonicNanoseconds() {
  timespec now{};
  // The seconds are scaled to nanoseconds in 64 bits, and the nanoseconds field is then added to
  // them.
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
         static_cast<std::uint64_t>(now.tv_nsec);
}

} // namespace platform::hidraw
