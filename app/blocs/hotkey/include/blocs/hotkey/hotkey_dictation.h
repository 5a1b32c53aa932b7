#pragma once

#include <QCoroTask>

namespace lorvo_app {

// What the hotkey starts and stops: the dictation component. The cores hand the hotkey
// component an adapter over the real one. Called on the main thread; nobody waits for the
// calls, so their failures go to the uncaught-error handler.
class HotkeyDictation {
public:
  virtual ~HotkeyDictation() = default;
  virtual QCoro::Task<> startRecording() = 0;
  // `isKeyUpEvent`: the stop comes from a key release (a tap of the key keeps recording).
  virtual QCoro::Task<> stopRecording(bool isKeyUpEvent) = 0;
};

} // namespace lorvo_app
