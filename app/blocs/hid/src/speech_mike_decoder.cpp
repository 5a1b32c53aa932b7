#include "blocs/hid/speech_mike_decoder.h"

#include "lorvo_native_tools/lorvo_native_tools.h"

namespace lorvo_app {
namespace {

constexpr std::uint8_t kMarker = 128;
constexpr std::uint8_t kLightReportId = 2;

bool bit(std::uint8_t byte, int index) {
  return ((byte >> index) & 1u) != 0;
}

} // namespace

bool SpeechMikeDecoder::isValid(const std::vector<std::uint8_t> &data) {
  return (data.size() > 8 && data[0] == kMarker) || (data.size() > 9 && data[1] == kMarker);
}

SpeechMikeButtons SpeechMikeDecoder::decode(const std::vector<std::uint8_t> &data) {
  SpeechMikeButtons buttons;
  if (!isValid(data)) {
    return buttons;
  }
  if (data[0] == kMarker) {
    static constexpr SpeechMikeButton kByte8[] = {
        SpeechMikeButton::record,  SpeechMikeButton::stop,   SpeechMikeButton::play,
        SpeechMikeButton::forward, SpeechMikeButton::rewind, SpeechMikeButton::eolPrio,
        SpeechMikeButton::insOvr,  SpeechMikeButton::instr,
    };
    static constexpr SpeechMikeButton kByte7[] = {
        SpeechMikeButton::scanEnd, SpeechMikeButton::f1, SpeechMikeButton::f2,
        SpeechMikeButton::f3,      SpeechMikeButton::f4, SpeechMikeButton::command,
    };
    for (int i = 0; i < 8; ++i) {
      if (bit(data[8], i)) {
        buttons.insert(kByte8[i]);
      }
    }
    for (int i = 0; i < 6; ++i) {
      if (bit(data[7], i)) {
        buttons.insert(kByte7[i]);
      }
    }
    // Bit 6 of byte 7 stands for no button.
    if (bit(data[7], 7)) {
      buttons.insert(SpeechMikeButton::scanSuccess);
    }
    return buttons;
  }
  if (bit(data[9], 0)) {
    buttons.insert(SpeechMikeButton::record);
  }
  return buttons;
}

SpeechMikeDecoder::LightCommand SpeechMikeDecoder::ledCommand(LedMode mode) {
  LightCommand report{};
  report[0] = kLightReportId;
  report[6] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(mode) << 4);
  return report;
}

QCoro::Task<bool> SpeechMikeDecoder::sendLedCommand(LedMode mode) {
  const LightCommand report = ledCommand(mode);
  const bool sent = co_await lorvo_native_tools::LorvoNativeTools::usbHid().sendData(
      std::vector<std::int64_t>(report.begin(), report.end()));
  co_return sent;
}

} // namespace lorvo_app
