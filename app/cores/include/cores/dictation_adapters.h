#pragma once

#include "blocs/dictation/dictation_bloc.h"
#include "blocs/hid/dictation_control.h"
#include "blocs/hotkey/hotkey_dictation.h"

#include <memory>

namespace lorvo_app {

// The hotkey component's start and stop, on the dictation component. Refers to it weakly: the
// signed-in core owns both, and a call that arrives after the core is gone does nothing.
class HotkeyDictationAdapter : public HotkeyDictation {
public:
  explicit HotkeyDictationAdapter(std::weak_ptr<DictationBloc> dictation)
      : dictation_(std::move(dictation)) {}

  QCoro::Task<> startRecording() override;
  QCoro::Task<> stopRecording(bool isKeyUpEvent) override;

private:
  std::weak_ptr<DictationBloc> dictation_;
};

// The HID component's view of the dictation component: "is recording" of its recorder (or a
// start that waits for it), start and stop. Weak like HotkeyDictationAdapter; without the
// component nothing records.
class HidDictationAdapter : public DictationControl {
public:
  explicit HidDictationAdapter(std::weak_ptr<DictationBloc> dictation)
      : dictation_(std::move(dictation)) {}

  bool isRecording() const override;
  QCoro::Task<> startRecording() override;
  QCoro::Task<> stopRecording(bool isKeyUpEvent) override;

private:
  std::weak_ptr<DictationBloc> dictation_;
};

} // namespace lorvo_app
