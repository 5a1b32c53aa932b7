#pragma once

#include "platform/window/window_platform.h"

#include <QPointer>
#include <QWidget>

#include <functional>

struct _XDisplay;

namespace platform {

// The program's window as a Qt top-level widget. The level maps to Qt::WindowStaysOnTopHint,
// transparency to a translucent widget background (only where a compositor runs; a solid
// background otherwise, since X11 without a compositor shows black where the window is clear),
// the appearance to the window's palette, the frame to its geometry. The title is cleared
// (the window manager draws its bar); the content already fills the whole client area. A menu
// bar that Qt shows inside the client area (no global menu on the desktop) is not part of the
// frame: the frame is the content's area below it, and the window grows upward to hold it.
class QtWindow : public WindowPlatform {
public:
  // `locate` finds the window; it is asked at every call, so the service may be installed
  // before the window exists. A call fails while it answers nullptr.
  explicit QtWindow(std::function<QWidget *()> locate);

  QCoro::Task<> initialize() override;
  QCoro::Task<> setFullyTransparent() override;
  QCoro::Task<> setFullSizeContentView() override;
  QCoro::Task<> hideTitle() override;
  QCoro::Task<> setLevel(WindowLevel level) override;
  QCoro::Task<QRect> frame() override;
  QCoro::Task<> setFrame(QRect frame) override;
  QCoro::Task<> overrideAppearance(WindowAppearance appearance) override;
  bool canBeTranslucent() const override;

  // The desktop's answer on the current display: Wayland always composites; on X11 a
  // compositor owns the selection _NET_WM_CM_S<screen>; other platforms (offscreen) do not.
  static bool desktopHasCompositor();
  // Whether a compositor owns _NET_WM_CM_S<default screen> on `display`.
  static bool x11DisplayHasCompositor(_XDisplay *display);

private:
  QWidget &window() const;
  // Changes flags of the window; one that is shown stays shown, in place, with its native window.
  static void changeFlags(QWidget &window, Qt::WindowFlags flags, bool on);

  std::function<QWidget *()> locate_;
};

} // namespace platform
