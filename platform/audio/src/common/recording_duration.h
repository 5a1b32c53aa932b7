#pragma once

#include "platform/audio/audio_types.h"

#include <QByteArray>

namespace platform::audio_detail {

// The duration of a recording as its file states it, read from the bytes alone: AAC in an M4A
// file (its audio track's edit list, else its media header; the movie header when the track
// gives none), 16-bit PCM WAVE (its data chunk) or FLAC (its stream info). Reads no samples and
// loads no media library. Zero for a file without samples. Throws AudioError for empty data,
// data that is none of these files, and files whose structure is cut short or inconsistent:
// every size and offset is checked against the data before it is used.
MediaDuration readRecordingDuration(const QByteArray &bytes);

} // namespace platform::audio_detail
