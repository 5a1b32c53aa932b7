#pragma once

#include <QCoroTask>
#include <QRect>

namespace platform {

// Where the window stands among the others: a floating window stays above normal ones.
enum class WindowLevel { normal, floating };

// The look the window's own decorations take, whatever the desktop's theme is.
enum class WindowAppearance { light, dark };

// The program's one window. Every call is made on the main thread and completes there; a call
// fails (std::runtime_error) when the window is gone.
class WindowPlatform {
public:
  virtual ~WindowPlatform() = default;

  // Completes once the window exists and can take the calls below.
  virtual QCoro::Task<> initialize() = 0;
  // Lets the desktop show through the parts of the window that its content leaves clear, where
  // the desktop can (see canBeTranslucent); elsewhere the background stays solid.
  virtual QCoro::Task<> setFullyTransparent() = 0;
  // Lets the content reach under the title bar.
  virtual QCoro::Task<> setFullSizeContentView() = 0;
  virtual QCoro::Task<> hideTitle() = 0;
  virtual QCoro::Task<> setLevel(WindowLevel level) = 0;
  // The window's frame in screen coordinates (logical pixels).
  virtual QCoro::Task<QRect> frame() = 0;
  virtual QCoro::Task<> setFrame(QRect frame) = 0;
  virtual QCoro::Task<> overrideAppearance(WindowAppearance appearance) = 0;

  // Whether a clear window background shows the desktop behind it (a compositor runs).
  virtual bool canBeTranslucent() const = 0;
};

} // namespace platform
