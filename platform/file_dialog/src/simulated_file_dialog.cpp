#include "platform/file_dialog/simulated_file_dialog.h"

namespace platform {

QCoro::Task<std::optional<QString>> SimulatedFileDialog::saveFile(FileSaveOffer offer) {
  offers_.push_back(std::move(offer));
  std::optional<QString> answer = answer_;
  co_return answer;
}

} // namespace platform
