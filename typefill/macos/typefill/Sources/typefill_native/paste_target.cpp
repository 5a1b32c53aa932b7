#include "typefill_native/paste_target.h"

#include "typefill_native/paste_wait.h"

namespace typefill {

PasteTarget pasteTargetOf(const DeliveryPlatform &platform) {
  PasteTarget target;
  if (platform.focusedWindow) {
    if (const auto focused = platform.focusedWindow->focusedWindow()) {
      target.program = platform::targetProgramOf(focused->windowClass);
      target.window = focused->window;
    }
  }
  if (target.program.pasteKeys == platform::PasteKeys::ShiftInsertWithPrimary &&
      !platform.primarySelection) {
    target.program.pasteKeys = platform::PasteKeys::TypeInstead;
  }
  return target;
}

bool keepsTextAfterPaste(const PasteTarget &target, const std::string &text) {
  return target.program.readsTextTwice && text.find('\n') != std::string::npos;
}

int requestsOfPaste(const PasteTarget &target, const std::string &text) {
  return target.program.readsTextTwice && !keepsTextAfterPaste(target, text) ? 2 : 1;
}

PrimarySelectionShare::PrimarySelectionShare(const DeliveryPlatform &platform,
                                             const PasteTarget &target,
                                             const SnapshotOptions &options)
    : log_(*platform.log), options_(options) {
  if (target.program.pasteKeys == platform::PasteKeys::ShiftInsertWithPrimary) {
    selection_ = platform.primarySelection.get();
  }
}

bool PrimarySelectionShare::publish(const std::string &text) {
  if (selection_ == nullptr) {
    return true;
  }
  saved_ = copyPasteboardItemsData(*selection_, kPasteConfirmTimeout, options_, log_);
  selection_->clearContents();
  const bool published = selection_->setString(text);
  ourCount_ = selection_->changeCount();
  return published;
}

void PrimarySelectionShare::restore() {
  if (selection_ != nullptr) {
    restoreIfStillOurs(saved_, *selection_, ourCount_, options_, log_);
  }
}

} // namespace typefill
