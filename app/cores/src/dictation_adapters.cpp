#include "cores/dictation_adapters.h"

namespace lorvo_app {

QCoro::Task<> HotkeyDictationAdapter::startRecording() {
  // The component is held for the whole call: the core may be dropped while it waits.
  if (const auto dictation = dictation_.lock())
    co_await dictation->startRecording();
}

QCoro::Task<> HotkeyDictationAdapter::stopRecording(bool isKeyUpEvent) {
  if (const auto dictation = dictation_.lock())
    co_await dictation->stopRecording(isKeyUpEvent);
}

bool HidDictationAdapter::isRecording() const {
  const auto dictation = dictation_.lock();
  // A start that still waits for the recorder counts: the button's release must reach it.
  return dictation && (dictation->controller().dictationController().isRecording.value() ||
                       dictation->controller().startPending());
}

QCoro::Task<> HidDictationAdapter::startRecording() {
  if (const auto dictation = dictation_.lock())
    co_await dictation->startRecording();
}

QCoro::Task<> HidDictationAdapter::stopRecording(bool isKeyUpEvent) {
  if (const auto dictation = dictation_.lock())
    co_await dictation->stopRecording(isKeyUpEvent);
}

} // namespace lorvo_app
