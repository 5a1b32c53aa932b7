/*
 * Wraps a window service behind the window operations the application uses: startup setup, centred
 * resizing, appearance, floating level and a translucency query. The service is either the one
 * given to the constructor or, when none was given, the one looked up in the global service
 * registry on each call. Each coroutine resolves the service before its first await, so a missing
 * service throws StateError at once. The resolved shared_ptr is kept in a local for the whole
 * coroutine. The helpers in the anonymous namespace take it by value, so the steps that initialize
 * detaches own the service until they finish.
 */
#include "desktop_window_utils/desktop_window_utils.h"

#include "engine/service_registry.h"
#include "zorpa_utils/errors.h"
#include "runtime/tasks.h"

#include <cmath>
#include <stdexcept>

namespace lorvo_native_tools {

namespace {

using Step = QCoro::Task<> (platform::WindowPlatform::*)();

// Keeps the service alive while its step runs.
QCoro::Task<> runStep(std::shared_ptr<platform::WindowPlatform> window, Step step) {
  // Calling through the member pointer starts the step. Awaiting it inside this coroutine keeps
  // the by-value shared_ptr in the frame until the step has completed.
  QCoro::Task<> running = ((*window).*step)();
  co_await std::move(running);
}

// setLevel takes an argument, so it does not fit the Step pointer type. This wrapper owns the
// service the same way runStep does.
QCoro::Task<> setFloatingLevel(std::shared_ptr<platform::WindowPlatform> window) {
  QCoro::Task<> running = window->setLevel(platform::WindowLevel::floating);
  co_await std::move(running);
}

} // namespace

DesktopWindowUtils::DesktopWindowUtils(std::shared_ptr<platform::WindowPlatform> window)
    : window_(std::move(window)) {}

std::shared_ptr<platform::WindowPlatform> DesktopWindowUtils::window() const {
  if (window_) {
    return window_;
  }
  // Looked up on every call rather than cached, so a service installed after construction is
  // found.
  auto found = engine::ServiceRegistry::global().find<platform::WindowPlatform>();
  if (!found) {
    throw zorpa_utils::StateError("no window service is installed");
  }
  return found;
}

QRect DesktopWindowUtils::frameAroundSameCentre(const QRect &frame, QSize size) {
  // Example: frame at (100, 50), 800×600, new size 400×300. The centre is (500, 350), so x =
  // lround(300) = 300 and y = lround(200) = 200. A half pixel rounds away from zero: for a frame
  // 801 wide at x 0 and a new width 400, the centre is 400.5 and x = lround(200.5) = 201.
  const double centreX = frame.x() + frame.width() / 2.0;
  const double centreY = frame.y() + frame.height() / 2.0;
  const int x = static_cast<int>(std::lround(centreX - size.width() / 2.0));
  const int y = static_cast<int>(std::lround(centreY - size.height() / 2.0));
  return QRect(QPoint(x, y), size);
}

QCoro::Task<> DesktopWindowUtils::initialize() {
  std::shared_ptr<platform::WindowPlatform> target = window();
  QCoro::Task<> ready = target->initialize();
  // The setup steps start only after the service's own initialize completes. If it throws, the
  // error reaches the caller and none of the steps start.
  co_await std::move(ready);
  // Detached: initialize returns without waiting for the four steps, and their errors never reach
  // its caller.
  runtime::fireAndForget(runStep(target, &platform::WindowPlatform::setFullyTransparent),
                             "making the window transparent");
  runtime::fireAndForget(runStep(target, &platform::WindowPlatform::setFullSizeContentView),
                             "extending the window content");
  runtime::fireAndForget(runStep(target, &platform::WindowPlatform::hideTitle),
                             "hiding the window title");
  runtime::fireAndForget(setFloatingLevel(target), "setting the window level");
}

QCoro::Task<> DesktopWindowUtils::resize(int height, int width) {
  // Checked before the service lookup, so a non-positive size fails even when no service is
  // installed.
  if (height <= 0 || width <= 0) {
    throw std::invalid_argument("a window size needs a positive width and height");
  }
  std::shared_ptr<platform::WindowPlatform> target = window();
  QCoro::Task<QRect> reading = target->frame();
  const QRect current = co_await std::move(reading);
  // QSize takes the width first, while this method receives the height first.
  QCoro::Task<> setting = target->setFrame(frameAroundSameCentre(current, QSize(width, height)));
  co_await std::move(setting);
}

QCoro::Task<> DesktopWindowUtils::setBrightness(zorpa_components::Brightness brightness) {
  std::shared_ptr<platform::WindowPlatform> target = window();
  QCoro::Task<> setting = target->overrideAppearance(
      brightness == zorpa_components::Brightness::dark ? platform::WindowAppearance::dark
                                                       : platform::WindowAppearance::light);
  co_await std::move(setting);
}

QCoro::Task<> DesktopWindowUtils::setWindowFloating(bool floating) {
  std::shared_ptr<platform::WindowPlatform> target = window();
  QCoro::Task<> setting =
      target->setLevel(floating ? platform::WindowLevel::floating : platform::WindowLevel::normal);
  co_await std::move(setting);
}

bool DesktopWindowUtils::canBeTranslucent() const {
  // Not cached: every call asks the service, and throws StateError like the other methods when
  // none is installed.
  return window()->canBeTranslucent();
}

} // namespace lorvo_native_tools
