#pragma once

#include "blocs/recording_details/recording_details_controller.h"

#include "zorpa_utils/bloc_base.h"
#include "zorpa_utils/bloc_provider.h"
#include "zorpa_utils/data_subject.h"

#include <cstdint>
#include <memory>

namespace lorvo_app {

// Holds the controller of the recording that the details page shows; at most one is open.
// Lives with the signed-in core. Main thread.
class RecordingDetailsBloc : public zorpa_utils::BlocBase {
public:
  ZORPA_BLOC(RecordingDetailsBloc)

  explicit RecordingDetailsBloc(RecordingDetailsServices services);
  ~RecordingDetailsBloc() override;

  // Closes the open controller, then opens one on `id` and publishes it. Fails with
  // "Recording not found" when there is no such row (the holder stays null). When another load
  // or a clear comes first, the controller made here is closed instead of published.
  QCoro::Task<> loadRecording(lorvo_db::RecordingId id);
  // Closes the open controller and publishes null.
  void clearData();

  const RecordingDetailsServices &services() const { return services_; }

  zorpa_utils::DataSubject<std::shared_ptr<RecordingDetailsController>> controller{nullptr};

private:
  RecordingDetailsServices services_;
  std::uint64_t generation_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace lorvo_app
