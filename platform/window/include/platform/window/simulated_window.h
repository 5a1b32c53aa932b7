/*
 * An in-memory window for tests. Each call is recorded by name and then updates a field that the
 * accessors expose. A failure armed with failNext fires on the next call of that name.
 */
#pragma once

#include "platform/window/window_platform.h"

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// A window that exists only as its recorded state: level, frame, appearance and the calls made
// in order ("initialize", "setFullyTransparent", "setFrame", ...). `failNext(call, message)`
// makes the next call of that name fail with `message`.
class SimulatedWindow : public WindowPlatform {
public:
  explicit SimulatedWindow(QRect frame = QRect(0, 0, 450, 600)) : frame_(frame) {}

  QCoro::Task<> initialize() override;
  QCoro::Task<> setFullyTransparent() override;
  QCoro::Task<> setFullSizeContentView() override;
  QCoro::Task<> hideTitle() override;
  QCoro::Task<> setLevel(WindowLevel level) override;
  QCoro::Task<QRect> frame() override;
  QCoro::Task<> setFrame(QRect frame) override;
  QCoro::Task<> overrideAppearance(WindowAppearance appearance) override;
  bool canBeTranslucent() const override { return translucentDesktop_; }

  // This flag decides both canBeTranslucent and what setFullyTransparent stores. With false,
  // transparent stays false after that call.
  void setTranslucentDesktop(bool translucent) { translucentDesktop_ = translucent; }
  // Only one failure can wait per call name: arming the same name again replaces the earlier
  // message.
  void failNext(std::string call, std::string message) {
    failures_[std::move(call)] = std::move(message);
  }

  // Names are recorded even for calls that then fail.
  const std::vector<std::string> &calls() const { return calls_; }
  WindowLevel level() const { return level_; }
  QRect currentFrame() const { return frame_; }
  std::optional<WindowAppearance> appearance() const { return appearance_; }
  bool transparent() const { return transparent_; }
  bool titleHidden() const { return titleHidden_; }
  bool fullSizeContent() const { return fullSizeContent_; }

private:
  void record(const char *call);

  std::vector<std::string> calls_;
  std::map<std::string, std::string> failures_;
  WindowLevel level_ = WindowLevel::normal;
  QRect frame_;
  std::optional<WindowAppearance> appearance_;
  bool transparent_ = false;
  bool titleHidden_ = false;
  bool fullSizeContent_ = false;
  bool translucentDesktop_ = true;
};

} // namespace platform
