#include "platform/file_dialog/simulated_file_dialog.h"

#include "engine/async.h"

namespace platform {

namespace {

// Answers reach the caller on a later turn of the event loop, never inside the call.
QCoro::Task<> nextTurn() {
  engine::OneShotResult<void> turn;
  engine::postToMainThread([turn] { turn.complete(); });
  QCoro::Task<> waiting = turn.wait();
  co_await std::move(waiting);
}

} // namespace

QCoro::Task<std::optional<QString>> SimulatedFileDialog::saveFile(FileSaveOffer offer) {
  co_await nextTurn();
  offers_.push_back(std::move(offer));
  std::optional<QString> answer = answer_;
  co_return answer;
}

} // namespace platform
