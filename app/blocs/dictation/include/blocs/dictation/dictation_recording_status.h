#pragma once

#include <string_view>

namespace lorvo_app {

// Where one dictation stands. Screens compare by position, so the order matters.
enum class DictationRecordingStatus {
  initial,
  recording,
  loadingData,
  converting,
  finished,
  error
};

std::string_view toString(DictationRecordingStatus status);

} // namespace lorvo_app
