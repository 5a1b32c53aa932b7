#pragma once

#include "platform/window/window_platform.h"
#include "zorpa_components/colors.h"

#include <QCoroTask>

#include <memory>

namespace lorvo_native_tools {

// The application's only access to its window. Called on the main thread.
class DesktopWindowUtilsInterface {
public:
  virtual ~DesktopWindowUtilsInterface() = default;

  // Waits for the window; then makes it fully transparent, lets the content fill the whole
  // window, hides the title and makes it float, starting these one after the other without
  // waiting for them (their failures go to the uncaught-error handler).
  virtual QCoro::Task<> initialize() = 0;
  // Reads the frame, then sets one `width` wide and `height` high around the same centre. The
  // height comes first: resize(600, 450) gives a window 450 wide and 600 high.
  virtual QCoro::Task<> resize(int height, int width) = 0;
  // Dark decorations for a dark brightness, light otherwise.
  virtual QCoro::Task<> setBrightness(zorpa_components::Brightness brightness) = 0;
  // The floating level when `floating`, the normal level otherwise.
  virtual QCoro::Task<> setWindowFloating(bool floating) = 0;
  // Whether a clear window background shows the desktop behind it (a compositor runs); where it
  // does not, the screens paint a solid background even when the translucent setting is on.
  virtual bool canBeTranslucent() const = 0;
};

// DesktopWindowUtilsInterface over the window service. Has no state of its own: a new instance
// may be made for every call.
class DesktopWindowUtils : public DesktopWindowUtilsInterface {
public:
  // `window` nullptr: the window service of the engine's service registry, looked up at each
  // call; a call fails with zorpa_utils::StateError while none is installed.
  explicit DesktopWindowUtils(std::shared_ptr<platform::WindowPlatform> window = nullptr);

  QCoro::Task<> initialize() override;
  QCoro::Task<> resize(int height, int width) override;
  QCoro::Task<> setBrightness(zorpa_components::Brightness brightness) override;
  QCoro::Task<> setWindowFloating(bool floating) override;
  bool canBeTranslucent() const override;

  // The frame of `size` whose centre is the centre of `frame` (rounded to whole pixels).
  static QRect frameAroundSameCentre(const QRect &frame, QSize size);

private:
  std::shared_ptr<platform::WindowPlatform> window() const;

  std::shared_ptr<platform::WindowPlatform> window_;
};

} // namespace lorvo_native_tools
