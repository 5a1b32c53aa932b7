/*
 * Builds the multipart bodies of the backend's two uploads and sends them with the session's
 * bearer token. createTranscript and submitForTraining each fill a MultipartFormData, then hand
 * copies of the client, address, authentication component and form to post, which holds them
 * across its suspensions. post gets the session, sends, and on a 401 renews once and sends again.
 * The caller turns any status but 200 into BackendUploadError and reads the JSON reply through
 * replyObject.
 */
#include "lorvo_server_gateway/backend_manual_gateway.h"

#include "lorvo_server/http_status.h"
#include "lorvo_server/json_fields.h"
#include "lorvo_server_gateway/multipart_form_data.h"

#include "zorpa_auth/zorpa_auth_bloc.h"

#include "runtime/clock.h"

namespace lorvo_server {

namespace {

constexpr const char *kTranscribePath = "/main/v1/transcribe";
constexpr const char *kSubmitForTrainingPath = "/main/v1/submit_for_training";
constexpr const char *kTranscriptFailure = "Failed to create transcript";
constexpr const char *kTrainingFailure = "Failed to submit recording for training";

void addRecording(MultipartFormData &form, const std::string &fileExtension,
                  const std::string &mimeType, const QByteArray &bytes) {
  // The extension "m4a" gives the file name "recording.m4a". A MIME type that is not a media type,
  // or an extension with a quote, backslash or control character, throws std::invalid_argument
  // before anything is sent.
  form.addFile("file", "recording." + fileExtension, mimeType, bytes);
}

HttpRequest uploadRequest(const std::string &url, const zorpa_auth::AuthSession &session,
                          const MultipartFormData &form) {
  return HttpRequest{"POST",
                     QString::fromStdString(url),
                     {{"Authorization", QByteArray::fromStdString("Bearer " + session.token)},
                      {"Content-Type", form.contentType()}},
                     form.body()};
}

// Takes the token through the session step of the backend client and sends the form. Without a
// session, nothing is sent. A 401 to the session's token renews the session once and sends the
// form again with it, once; a renewal the service refuses ends the session.
QCoro::Task<RawHttpResponse> post(HttpClient http, std::string url,
                                  std::shared_ptr<zorpa_auth::ZorpaAuthBloc> authBloc,
                                  MultipartFormData form, const char *failure) {
  // An empty result means no one is signed in, so the upload ends before any request is built,
  // e.g. "Failed to create transcript: not signed in".
  auto session = authBloc->apiController().freshSession();
  const std::optional<zorpa_auth::AuthSession> fresh = co_await std::move(session);
  if (!fresh) {
    throw BackendUploadError(std::string(failure) + ": not signed in");
  }
  // Named tasks: GCC 12 destroys temporaries inside a co_await expression twice.
  auto sending = http.send(uploadRequest(url, *fresh, form));
  RawHttpResponse response = co_await std::move(sending);
  // Only a 401 leads to a retry, and only one: the renewal is tied to the refused token, and the
  // second reply is returned whatever its status. If the renewal is refused, the first 401 reply
  // is returned and the caller reports it with its reason phrase.
  if (response.statusCode == 401) {
    auto renewing = authBloc->apiController().renewRefusedSession(fresh->token);
    const std::optional<zorpa_auth::AuthSession> renewed = co_await std::move(renewing);
    if (renewed) {
      auto again = http.send(uploadRequest(url, *renewed, form));
      response = co_await std::move(again);
    }
  }
  co_return response;
}

// Throws ModelFormatError, naming `model`, when the body is not JSON or is JSON but not an object.
ParsedJson replyObject(const RawHttpResponse &response, std::string_view model) {
  ParsedJson json = json_fields::parse(response.body.toStdString());
  json_fields::requireObject(json, model);
  return json;
}

} // namespace

BackendManualGateway::BackendManualGateway(LorvoBackendApi api,
                                           std::shared_ptr<zorpa_auth::ZorpaAuthBloc> authBloc,
                                           HttpClient http)
    : api_(std::move(api)), authBloc_(std::move(authBloc)), http_(std::move(http)) {}

QCoro::Task<MainCreateTranscriptResult>
BackendManualGateway::createTranscript(MainCreateTranscriptBody body) const {
  MultipartFormData form;
  form.addField("enable_postprocessing", body.enablePostProcessing ? "true" : "false");
  // The request time comes from the wall clock when the form is built, as a UTC value, so it ends
  // in "Z".
  form.addField("transcript_requested_at",
                DateTime::fromSystemTime(runtime::Clock::current().wallNow()).toIso8601());
  if (body.language) {
    form.addField("language", *body.language);
  }
  addRecording(form, body.fileExtension, body.mimeType, body.bytes);

  // Everything the request needs is taken before the first suspension, and held in named
  // values: GCC 12 destroys temporaries inside a co_await expression twice.
  std::string url = api_.baseUrl() + kTranscribePath;
  auto sending = post(http_, std::move(url), authBloc_, std::move(form), kTranscriptFailure);
  const RawHttpResponse response = co_await std::move(sending);
  if (response.statusCode != 200) {
    throw BackendUploadError(std::string(kTranscriptFailure) + ": " +
                             reasonPhraseOrStandard(response).toStdString());
  }
  constexpr std::string_view kModel = "MainCreateTranscriptResult";
  const ParsedJson json = replyObject(response, kModel);
  MainCreateTranscriptResult result{json_fields::requireString(json, "model", kModel),
                                    json_fields::requireString(json, "generated_text", kModel)};
  co_return result;
}

QCoro::Task<MainSubmitForTrainingResult>
BackendManualGateway::submitForTraining(MainSubmitForTrainingBody body) const {
  MultipartFormData form;
  form.addField("model", body.model);
  form.addField("generated_text", body.generatedText);
  if (body.userEditedText) {
    form.addField("user_edited_text", *body.userEditedText);
  }
  // A UTC value ends in "Z"; a local one is written with no zone.
  form.addField("transcript_requested_at", body.transcriptRequestedAt.toIso8601());
  addRecording(form, body.fileExtension, body.mimeType, body.bytes);

  std::string url = api_.baseUrl() + kSubmitForTrainingPath;
  auto sending = post(http_, std::move(url), authBloc_, std::move(form), kTrainingFailure);
  const RawHttpResponse response = co_await std::move(sending);
  // Unlike createTranscript's message, this one carries the status code, e.g. "Failed to submit
  // recording for training: 500, Internal Server Error" when that is the reply's phrase.
  if (response.statusCode != 200) {
    throw BackendUploadError(std::string(kTrainingFailure) + ": " +
                             std::to_string(response.statusCode) + ", " +
                             reasonPhraseOrStandard(response).toStdString());
  }
  constexpr std::string_view kModel = "MainSubmitForTrainingResult";
  const ParsedJson json = replyObject(response, kModel);
  MainSubmitForTrainingResult result{json_fields::requireString(json, "training_id", kModel)};
  co_return result;
}

} // namespace lorvo_server
