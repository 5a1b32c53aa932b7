#pragma once

#include "platform/hid/hid_device.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::hidraw {

// The message for a device node that cannot be opened; for a refused access it says that a
// udev rule is needed.
std::string openFailureMessage(const std::string &node, int error);

// The report descriptor of an open hidraw device (HIDIOCGRDESCSIZE, HIDIOCGRDESC); nullopt with
// `error` set when the device does not give one.
std::optional<std::vector<std::uint8_t>> readReportDescriptor(int fd, const std::string &node,
                                                              std::string &error);

// Writes one output report. hidraw takes the report number as the first byte: a report of a
// device with numbered reports already starts with it (and must start with `reportId`); for a
// device without, a 0 goes first.
HidStatus writeOutputReport(int fd, const std::string &node, std::uint8_t reportId,
                            std::span<const std::uint8_t> report, bool numberedReports);

// Nanoseconds of the monotonic clock.
std::uint64_t monotonicNanoseconds();

} // namespace platform::hidraw
