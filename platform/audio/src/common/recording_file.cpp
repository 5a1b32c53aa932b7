/*
 * Wraps makePrivateFile so that its failures surface as AudioError naming the path.
 */
#include "recording_file.h"

#include "platform/audio/audio_types.h"
#include "platform/paths/private_files.h"

#include <QString>

#include <system_error>

namespace platform::audio_detail {

void createRecordingFile(const std::string &path) {
  const std::string failure = "Cannot write the recording file " + path + ": ";
  try {
    makePrivateFile(QString::fromStdString(path));
  } catch (const std::system_error &error) {
    throw AudioError(failure + error.code().message());
  } catch (const std::runtime_error &error) {
    throw AudioError(failure + error.what());
  }
}

} // namespace platform::audio_detail
