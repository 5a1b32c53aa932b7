#include "blocs/hid/hid_device_decoder.h"

#include "blocs/hid/speech_mike_decoder.h"

namespace lorvo_app {

std::unique_ptr<HidDeviceDecoder> HidDeviceDecoderFactory::create(HidDeviceType type) {
  switch (type) {
  case HidDeviceType::speechMike:
    return std::make_unique<SpeechMikeDecoder>();
  }
  return nullptr;
}

} // namespace lorvo_app
