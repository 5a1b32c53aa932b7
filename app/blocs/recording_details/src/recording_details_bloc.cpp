/*
 * Holds the details controller of the one recording currently opened, and replaces it on every
 * load. A generation counter, bumped by each clear, makes a load that finishes after a newer load
 * or clear close its own controller instead of publishing it. The shared alive flag does the same
 * once the bloc is gone.
 */
#include "blocs/recording_details/recording_details_bloc.h"

namespace lorvo_app {

RecordingDetailsBloc::RecordingDetailsBloc(RecordingDetailsServices services)
    : services_(std::move(services)) {}

RecordingDetailsBloc::~RecordingDetailsBloc() {
  *alive_ = false;
  if (const auto &open = controller.value()) {
    open->close();
  }
}

QCoro::Task<> RecordingDetailsBloc::loadRecording(lorvo_db::RecordingId id) {
  // Closing the open controller first keeps the page from showing the old recording while the new
  // row is read.
  clearData();
  const std::uint64_t generation = generation_;
  std::shared_ptr<bool> alive = alive_;
  QCoro::Task<std::shared_ptr<RecordingDetailsController>> creating =
      RecordingDetailsController::create(services_, std::move(id));
  std::shared_ptr<RecordingDetailsController> made = co_await std::move(creating);
  if (!*alive || generation != generation_) {
    // Superseded by a later load or clear while the row was read.
    made->close();
    co_return;
  }
  controller.add(std::move(made));
}

void RecordingDetailsBloc::clearData() {
  ++generation_;
  if (const auto &open = controller.value()) {
    open->close();
  }
  controller.add(nullptr);
}

} // namespace lorvo_app
