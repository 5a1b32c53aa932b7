#pragma once

#include "lorvo_db/app_database.h"
#include "lorvo_db/recording_file_store.h"
#include "lorvo_db/recording_id.h"
#include "lorvo_server_gateway/lorvo_backend_bloc.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace lorvo_app {

// The audio player the details page plays the recording with. The audio player service
// implements it; until a factory is given, the details component shows no player.
class RecordingAudioPlayer {
public:
  virtual ~RecordingAudioPlayer() = default;
  // Loads the local file at `path` with the MIME type `mimeType`.
  virtual QCoro::Task<> setSourceFile(QString path, QString mimeType) = 0;
  // Keeps the source loaded after the end, so that it can be played again.
  virtual QCoro::Task<> setReleaseModeStop() = 0;
  // Releases the player; nothing plays afterwards.
  virtual void dispose() = 0;
};
using RecordingAudioPlayerFactory = std::function<std::shared_ptr<RecordingAudioPlayer>()>;

// What the training-submission modal of one recording is made with.
struct TrainingModalInputs {
  std::shared_ptr<lorvo_db::AppDatabase> database;
  std::shared_ptr<lorvo_server::LorvoBackendBloc> backend;
  std::shared_ptr<lorvo_db::RecordingFileStore> fileStore;
  lorvo_db::RecordingId id;
};

// The training-submission modal of one recording. The screens build it and hand the details
// component a factory; the component only makes one per opened recording and keeps it.
class SubmitForTrainingModal {
public:
  virtual ~SubmitForTrainingModal() = default;
};
using SubmitForTrainingModalFactory =
    std::function<std::shared_ptr<SubmitForTrainingModal>(const TrainingModalInputs &)>;

} // namespace lorvo_app
