#include "platform/file_dialog/simulated_file_dialog.h"

#include "runtime/next_turn.h"

namespace platform {

QCoro::Task<std::optional<QString>> SimulatedFileDialog::saveFile(FileSaveOffer offer) {
  co_await runtime::nextTurn();
  offers_.push_back(std::move(offer));
  std::optional<QString> answer = answer_;
  co_return answer;
}

} // namespace platform
