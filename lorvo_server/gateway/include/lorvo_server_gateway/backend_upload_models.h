/*
 * Plain value types carried by BackendManualGateway: the bodies of its two uploads and the results
 * read from their 200 replies. Each body's mimeType must pass isMediaType, and its fileExtension
 * becomes the part's file name "recording.<extension>".
 */
#pragma once

#include "lorvo_server/date_time.h"

#include <QByteArray>

#include <optional>
#include <string>

namespace lorvo_server {

// A recording to transcribe.
struct MainCreateTranscriptBody {
  std::string mimeType;
  std::string fileExtension;
  QByteArray bytes;
  bool enablePostProcessing = true;
  std::optional<std::string> language;
};

struct MainCreateTranscriptResult {
  std::string model;
  std::string generatedText;
  bool operator==(const MainCreateTranscriptResult &) const = default;
};

// A recording with its texts, submitted for training.
struct MainSubmitForTrainingBody {
  std::string model;
  std::string generatedText;
  std::optional<std::string> userEditedText;
  // Defaults to the epoch, shown in UTC.
  DateTime transcriptRequestedAt{DateTime::Microseconds{}};
  QByteArray bytes;
  std::string fileExtension;
  std::string mimeType;
};

struct MainSubmitForTrainingResult {
  std::string trainingId;
  bool operator==(const MainSubmitForTrainingResult &) const = default;
};

} // namespace lorvo_server
