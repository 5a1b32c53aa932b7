#pragma once

#include "platform/file_dialog/file_dialog_platform.h"

#include <vector>

namespace platform {

// Records every offer and answers as the user would have: with `answer` (default: cancelled).
// Writes nothing.
class SimulatedFileDialog : public FileDialogPlatform {
public:
  QCoro::Task<std::optional<QString>> saveFile(FileSaveOffer offer) override;

  void setAnswer(std::optional<QString> path) { answer_ = std::move(path); }
  const std::vector<FileSaveOffer> &offers() const { return offers_; }

private:
  std::vector<FileSaveOffer> offers_;
  std::optional<QString> answer_;
};

} // namespace platform
