#pragma once

#include "lorvo_server/http_client.h"
#include "lorvo_server/lorvo_backend_api.h"
#include "lorvo_server_gateway/backend_upload_models.h"

#include <QCoroTask>

#include <memory>
#include <stdexcept>
#include <string>

namespace zorpa_auth {
class ZorpaAuthBloc;
}

namespace lorvo_server {

// An upload the backend did not accept (any status but 200), or one that could not be sent for
// want of a session. what() is the message; toString() the text an error toast shows.
class BackendUploadError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
  // "Exception: <message>".
  std::string toString() const { return std::string("Exception: ") + what(); }
};

// Sends the backend's two multipart uploads to the base address of `api`: a recording for
// transcription and a recording with its texts for training. Each is one POST whose text fields
// come first, in their fixed order, then the file part "file" named "recording.<extension>".
// The bearer token is taken when the request is built, through the same step as the backend
// client's (a missing or expired session is renewed first); without a session nothing is sent.
// A 401 to the session's token renews the session once and sends the upload again, once, as the
// backend client does; a renewal the service refuses ends the session.
// The requests do not pass the backend client's interceptors. Calls in flight keep what they
// use alive, so the gateway may be dropped meanwhile. Main thread only.
class BackendManualGateway {
public:
  BackendManualGateway(LorvoBackendApi api, std::shared_ptr<zorpa_auth::ZorpaAuthBloc> authBloc,
                       HttpClient http = HttpClient());

  const LorvoBackendApi &api() const { return api_; }
  const std::shared_ptr<zorpa_auth::ZorpaAuthBloc> &authBloc() const { return authBloc_; }

  // POST "/main/v1/transcribe" with "enable_postprocessing", "transcript_requested_at" (now, in
  // UTC) and "language" (only when given). A reply other than 200 raises BackendUploadError
  // "Failed to create transcript: <reason phrase>". Also raises NetworkError, ModelFormatError
  // for a 200 reply without "model" and "generated_text", std::invalid_argument for a MIME type
  // that is not a media type, and BackendUploadError when there is no session.
  QCoro::Task<MainCreateTranscriptResult> createTranscript(MainCreateTranscriptBody body) const;

  // POST "/main/v1/submit_for_training" with "model", "generated_text", "user_edited_text"
  // (only when given) and "transcript_requested_at" (the given time as it is). A reply other
  // than 200 raises BackendUploadError "Failed to submit recording for training: <status>,
  // <reason phrase>". Otherwise fails like createTranscript.
  QCoro::Task<MainSubmitForTrainingResult> submitForTraining(MainSubmitForTrainingBody body) const;

private:
  LorvoBackendApi api_;
  std::shared_ptr<zorpa_auth::ZorpaAuthBloc> authBloc_;
  HttpClient http_;
};

} // namespace lorvo_server
