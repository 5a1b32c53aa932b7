#pragma once

#include <QCoroTask>

namespace lorvo_app {

// What the HID component needs of the dictation component: whether a recording runs, and
// start and stop. The dictation component implements it; tests give a recording fake.
class DictationControl {
public:
  virtual ~DictationControl() = default;
  virtual bool isRecording() const = 0;
  virtual QCoro::Task<> startRecording() = 0;
  // `isKeyUpEvent`: the stop comes from releasing a held button.
  virtual QCoro::Task<> stopRecording(bool isKeyUpEvent) = 0;
};

} // namespace lorvo_app
