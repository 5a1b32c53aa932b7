#pragma once

#include "platform/hid/hid_device.h"
#include "platform/hid/hid_properties.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::hidraw {

// What udev and sysfs tell about one hidraw device, as text, before it is checked.
struct HidrawFacts {
  std::string node;    // "/dev/hidraw3"
  std::string syspath; // of the hidraw device
  std::string hidId;   // HID_ID of the HID parent: "<bus>:<vendor>:<product>" in hexadecimal
  std::string hidName; // HID_NAME
  std::string hidUniq; // HID_UNIQ (the serial number, often empty)
  // Of the USB parents, where the transport is USB.
  std::string usbManufacturer;
  std::string usbProduct;
  std::string usbSerial;
  std::string usbVersion;         // bcdDevice, hexadecimal
  std::string usbInterfaceNumber; // bInterfaceNumber, hexadecimal
  // The HID parent's report descriptor; nullopt when it could not be read.
  std::optional<std::vector<std::uint8_t>> reportDescriptor;
};

struct HidId {
  std::uint32_t bus = 0;
  std::int64_t vendorId = 0;
  std::int64_t productId = 0;
};

// Reads HID_ID ("0003:00000911:00000C1C"); nullopt unless it is three hexadecimal numbers.
std::optional<HidId> parseHidId(const std::string &text);

// The transport of a HID bus number ("USB", "Bluetooth", "I2C", ...); empty for others.
std::string transportName(std::uint32_t bus);

// The device properties these facts support. A fact that is missing or does not read as what
// it should be is left out; a descriptor that does not parse gives no report sizes or usages.
HidProperties hidPropertiesFrom(const HidrawFacts &facts);

// The device these facts describe, read and written through `facts.node`. Its report
// descriptor is read from the open node, else taken from `facts`.
std::shared_ptr<HidDevice> makeHidrawDevice(HidrawFacts facts);

} // namespace platform::hidraw
