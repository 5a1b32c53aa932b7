#pragma once

#include "blocs/hid/hid_device_decoder.h"
#include "blocs/hid/led_mode.h"

#include <QCoroTask>

#include <array>

namespace lorvo_app {

// The dictation microphone's reports. Two layouts carry the buttons: a report longer than 8
// bytes that starts with 128 holds every button in bytes 7 and 8; a report longer than 9
// bytes whose second byte is 128 holds only the record button, in bit 0 of byte 9.
class SpeechMikeDecoder : public HidDeviceDecoder {
public:
  using LightCommand = std::array<std::uint8_t, 9>;

  static bool isValid(const std::vector<std::uint8_t> &data);
  // The pressed buttons; the empty set for an invalid report.
  static SpeechMikeButtons decode(const std::vector<std::uint8_t> &data);

  bool isValidReport(const std::vector<std::uint8_t> &data) const override { return isValid(data); }
  SpeechMikeButtons decodeButtons(const std::vector<std::uint8_t> &data) const override {
    return decode(data);
  }

  // The output report that sets the record light: nine bytes, the first 2 (the report ID),
  // the mode in the upper four bits of byte 6, all others 0.
  static LightCommand ledCommand(LedMode mode);
  // Sends the light command to the microphone; the host's answer.
  static QCoro::Task<bool> sendLedCommand(LedMode mode);
};

} // namespace lorvo_app
