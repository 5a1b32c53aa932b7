/*
 * Builds "recordings/<id>.<extension>", for example "recordings/<id>.m4a" for aacLc.
 */
#include "lorvo_db/recording_file_reference.h"

namespace lorvo_db {

QString RecordingFileReference::relativePath() const {
  return QStringLiteral("recordings/") + recordingId.id + u'.' + fileExtension(fileType);
}

} // namespace lorvo_db
