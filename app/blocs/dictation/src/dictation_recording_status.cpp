/*
 * Gives each DictationRecordingStatus value a fixed name for printed lines; a value outside the
 * enumeration reads "unknown".
 */
#include "blocs/dictation/dictation_recording_status.h"

namespace lorvo_app {

std::string_view toString(DictationRecordingStatus status) {
  switch (status) {
  case DictationRecordingStatus::initial:
    return "initial";
  case DictationRecordingStatus::recording:
    return "recording";
  case DictationRecordingStatus::loadingData:
    return "loadingData";
  case DictationRecordingStatus::converting:
    return "converting";
  case DictationRecordingStatus::finished:
    return "finished";
  case DictationRecordingStatus::error:
    return "error";
  }
  return "unknown";
}

} // namespace lorvo_app
