#pragma once

#include <string>

namespace platform::audio_detail {

// Makes the file a recording is written to, for the user alone (0600; an existing file is
// narrowed), before the device is touched, so that an unwritable folder fails first. Throws
// AudioError "Cannot write the recording file <path>: <reason>".
void createRecordingFile(const std::string &path);

} // namespace platform::audio_detail
