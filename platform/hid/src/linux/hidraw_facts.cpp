/*
 * Turns the udev and sysfs text of one hidraw device into its HidProperties. HID_ID gives the
 * vendor and product numbers and the bus, which names the transport and decides whether the USB
 * facts are used at all. The report descriptor, when present and parseable, adds the largest
 * report sizes and the primary usage. Any fact that is empty or does not read as a number is left
 * out instead of stored.
 */
#include "hidraw_facts.h"

#include "report_descriptor.h"

#include <charconv>

namespace platform::hidraw {
namespace {

// A hexadecimal number of at most `maxDigits` digits and nothing else.
std::optional<std::uint64_t> hexNumber(std::string_view text, std::size_t maxDigits) {
  // The digit limit keeps each field to its width: with a limit of 4, the bus "00003" is refused
  // even though its value is small.
  if (text.empty() || text.size() > maxDigits) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // Trailing text fails the read: "1a2x" stops at 'x', so `end` falls short. A sign or a "0x"
  // prefix fails the same way.
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

void setText(HidProperties &properties, const char *key, const std::string &text) {
  // Empty text leaves the key as it was, which lets the HID_UNIQ fallback below test whether a USB
  // serial was stored.
  if (!text.empty()) {
    properties[key] = text;
  }
}

} // namespace

std::optional<HidId> parseHidId(const std::string &text) {
  const std::size_t first = text.find(':');
  // The second colon is searched after the first, and stays npos when there is no first.
  const std::size_t second = first == std::string::npos ? first : text.find(':', first + 1);
  if (second == std::string::npos) {
    return std::nullopt;
  }
  const std::string_view view(text);
  // For "0003:00000911:00000C1C" this gives bus 0x3, vendor 0x911 and product 0xC1C. A fourth
  // field leaves a colon in the product text, so the whole ID fails.
  const auto bus = hexNumber(view.substr(0, first), 4);
  const auto vendor = hexNumber(view.substr(first + 1, second - first - 1), 8);
  const auto product = hexNumber(view.substr(second + 1), 8);
  // Vendor and product may be written with eight digits, but their values must fit in 16 bits.
  if (!bus || !vendor || !product || *vendor > 0xFFFF || *product > 0xFFFF) {
    return std::nullopt;
  }
  return HidId{static_cast<std::uint32_t>(*bus), static_cast<std::int64_t>(*vendor),
               static_cast<std::int64_t>(*product)};
}

std::string transportName(std::uint32_t bus) {
  // Bus numbers of the Linux input layer.
  switch (bus) {
  case 0x03:
    return "USB";
  case 0x05:
    return "Bluetooth";
  case 0x06:
    return "Virtual";
  case 0x18:
    return "I2C";
  case 0x1C:
    return "SPI";
  default:
    return {};
  }
}

HidProperties hidPropertiesFrom(const HidrawFacts &facts) {
  namespace key = hid_property;
  HidProperties properties;
  const std::optional<HidId> id = parseHidId(facts.hidId);
  if (id) {
    properties[key::kVendorId] = id->vendorId;
    properties[key::kProductId] = id->productId;
    setText(properties, key::kTransport, transportName(id->bus));
  }
  // The USB strings are read only on bus 0x03, so they are ignored for any other transport.
  const bool usb = id && id->bus == 0x03;
  if (usb) {
    if (auto version = hexNumber(facts.usbVersion, 4)) {
      properties[key::kVersionNumber] = static_cast<std::int64_t>(*version);
    }
    if (auto interface = hexNumber(facts.usbInterfaceNumber, 2)) {
      properties[key::kInterfaceNumber] = static_cast<std::int64_t>(*interface);
    }
    setText(properties, key::kManufacturer, facts.usbManufacturer);
    setText(properties, key::kSerialNumber, facts.usbSerial);
  }
  // HID_NAME joins maker and product; the USB product string is the product alone.
  setText(properties, key::kProduct,
          usb && !facts.usbProduct.empty() ? facts.usbProduct : facts.hidName);
  // HID_UNIQ serves as the serial only when the USB serial was empty or the bus is not USB.
  if (properties.find(key::kSerialNumber) == properties.end()) {
    setText(properties, key::kSerialNumber, facts.hidUniq);
  }
  setText(properties, key::kDevicePath, facts.syspath);
  if (facts.reportDescriptor) {
    try {
      // Parsing comes before any of the size keys is stored, so a descriptor that throws here adds
      // none of them.
      const hid_descriptor::ReportDescriptor descriptor =
          hid_descriptor::parseReportDescriptor(*facts.reportDescriptor);
      using hid_descriptor::ReportKind;
      properties[key::kMaxInputReportSize] =
          static_cast<std::int64_t>(descriptor.maxReportBytes(ReportKind::Input));
      properties[key::kMaxOutputReportSize] =
          static_cast<std::int64_t>(descriptor.maxReportBytes(ReportKind::Output));
      properties[key::kMaxFeatureReportSize] =
          static_cast<std::int64_t>(descriptor.maxReportBytes(ReportKind::Feature));
      // A primary usage page of 0 counts as none, and the usage is then left out as well.
      if (descriptor.primaryUsagePage != 0) {
        properties[key::kPrimaryUsagePage] = std::int64_t{descriptor.primaryUsagePage};
        properties[key::kPrimaryUsage] = std::int64_t{descriptor.primaryUsage};
      }
    } catch (const hid_descriptor::ReportDescriptorError &) {
      // Listed all the same; the listen that needs the descriptor says what is wrong.
    }
  }
  return properties;
}

} // namespace platform::hidraw
