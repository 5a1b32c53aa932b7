#pragma once

#include "blocs/hid/speech_mike_button.h"
#include "blocs/hid/supported_hid_device.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lorvo_app {

// Reads the input reports of one supported device.
class HidDeviceDecoder {
public:
  virtual ~HidDeviceDecoder() = default;
  virtual bool isValidReport(const std::vector<std::uint8_t> &data) const = 0;
  virtual SpeechMikeButtons decodeButtons(const std::vector<std::uint8_t> &data) const = 0;
};

class HidDeviceDecoderFactory {
public:
  // The decoder of a supported device's type.
  static std::unique_ptr<HidDeviceDecoder> create(HidDeviceType type);
};

} // namespace lorvo_app
