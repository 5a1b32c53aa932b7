#pragma once

#include "blocs/dictation/text_delivery.h"

#include "lorvo_native_tools/audio_recorder/lorvo_audio_recorder.h"

#include "runtime/clock.h"

#include <memory>

namespace lorvo_app {

// What a dictation reaches outside the program's own data: the recorder, the way a transcript
// reaches the user and the clock of its time rules, which the dictation keeps.
struct DictationEnvironment {
  std::shared_ptr<lorvo_native_tools::LorvoAudioRecorder> recorder;
  std::shared_ptr<TextDelivery> delivery;
  std::shared_ptr<runtime::Clock> clock;

  // The running program's: a recorder on the recorder service of the service registry, the
  // system's clipboard and typing service, and the application clock in use now.
  static DictationEnvironment system() {
    return {std::make_shared<lorvo_native_tools::LorvoAudioRecorder>(),
            std::make_shared<SystemTextDelivery>(), runtime::Clock::currentShared()};
  }
};

} // namespace lorvo_app
