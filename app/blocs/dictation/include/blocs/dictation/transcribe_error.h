#pragma once

namespace lorvo_app {

// Why a dictation gave no transcript, as the home page explains it.
class TranscribeError {
public:
  virtual ~TranscribeError() = default;
};

// The recording was stopped before it was long enough to transcribe.
class RecordingTooShortTranscribeError : public TranscribeError {};

} // namespace lorvo_app
