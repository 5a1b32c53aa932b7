#include "platform/window/qt_window.h"

#include "runtime/next_turn.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QPalette>
#include <QStyle>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <stdexcept>
#include <string>

namespace platform {

namespace {

// The height of a menu bar that the window shows inside its client area, at its top (Qt puts it
// there when the desktop has no global menu). The program's content lies below it.
int inWindowMenuBarHeight(const QWidget &window) {
  const auto *menuBar = window.findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly);
  if (menuBar == nullptr || menuBar->isNativeMenuBar() || menuBar->isHidden()) {
    return 0;
  }
  const int forWidth = menuBar->heightForWidth(window.width());
  return forWidth > 0 ? forWidth : menuBar->sizeHint().height();
}

} // namespace

QtWindow::QtWindow(std::function<QWidget *()> locate) : locate_(std::move(locate)) {}

QWidget &QtWindow::window() const {
  QWidget *found = locate_ ? locate_() : nullptr;
  if (found == nullptr) {
    throw std::runtime_error("the window does not exist");
  }
  return *found->window();
}

void QtWindow::changeFlags(QWidget &window, Qt::WindowFlags flags, bool on) {
  const Qt::WindowFlags changed = on ? window.windowFlags() | flags : window.windowFlags() & ~flags;
  QWindow *native = window.windowHandle();
  if (native == nullptr || !window.testAttribute(Qt::WA_WState_Created)) {
    // No native window yet: the flags are read when it is made.
    window.setWindowFlags(changed);
    return;
  }
  // QWidget::setWindowFlags would hide the window and show it again (on some platforms with a
  // new native window), which the desktop sees as the window closing and opening again. The native
  // window takes the change in place instead (on X11 the window manager is asked to change the
  // window's state), and the widget keeps the flags without being re-created.
  window.overrideWindowFlags(changed);
  native->setFlags(changed);
}

QCoro::Task<> QtWindow::initialize() {
  co_await runtime::nextTurn();
  window();
  co_return;
}

QCoro::Task<> QtWindow::setFullyTransparent() {
  co_await runtime::nextTurn();
  QWidget &target = window();
  const bool translucent = canBeTranslucent();
  target.setAttribute(Qt::WA_TranslucentBackground, translucent);
  target.setAttribute(Qt::WA_NoSystemBackground, translucent);
  target.setAutoFillBackground(!translucent);
  co_return;
}

QCoro::Task<> QtWindow::setFullSizeContentView() {
  co_await runtime::nextTurn();
  // The content of a Qt top-level widget fills its client area already; no margins are left
  // around it.
  QWidget &target = window();
  target.setContentsMargins(0, 0, 0, 0);
  co_return;
}

QCoro::Task<> QtWindow::hideTitle() {
  co_await runtime::nextTurn();
  window().setWindowTitle(QString());
  co_return;
}

QCoro::Task<> QtWindow::setLevel(WindowLevel level) {
  co_await runtime::nextTurn();
  QWidget &target = window();
  const bool floating = level == WindowLevel::floating;
  if (target.windowFlags().testFlag(Qt::WindowStaysOnTopHint) != floating) {
    changeFlags(target, Qt::WindowStaysOnTopHint, floating);
  }
  co_return;
}

QCoro::Task<QRect> QtWindow::frame() {
  co_await runtime::nextTurn();
  const QWidget &target = window();
  QRect current = target.geometry().adjusted(0, inWindowMenuBarHeight(target), 0, 0);
  co_return current;
}

QCoro::Task<> QtWindow::setFrame(QRect frame) {
  co_await runtime::nextTurn();
  if (!frame.isValid()) {
    throw std::invalid_argument("a window frame needs a positive width and height");
  }
  QWidget &target = window();
  target.setGeometry(frame.adjusted(0, -inWindowMenuBarHeight(target), 0, 0));
  co_return;
}

QCoro::Task<> QtWindow::overrideAppearance(WindowAppearance appearance) {
  co_await runtime::nextTurn();
  QWidget &target = window();
  QPalette palette = target.style()->standardPalette();
  if (appearance == WindowAppearance::dark) {
    palette.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Button, QColor(0x33, 0x33, 0x33));
    palette.setColor(QPalette::ButtonText, Qt::white);
  } else {
    palette.setColor(QPalette::Window, QColor(0xf5, 0xf5, 0xf5));
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Button, QColor(0xe8, 0xe8, 0xe8));
    palette.setColor(QPalette::ButtonText, Qt::black);
  }
  target.setPalette(palette);
  target.setProperty("lorvoAppearance", appearance == WindowAppearance::dark
                                            ? QStringLiteral("dark")
                                            : QStringLiteral("light"));
  co_return;
}

bool QtWindow::canBeTranslucent() const {
  return desktopHasCompositor();
}

bool QtWindow::desktopHasCompositor() {
  const QString platform = QGuiApplication::platformName();
  if (platform.startsWith(QStringLiteral("wayland"))) {
    return true;
  }
  if (platform != QStringLiteral("xcb")) {
    return false;
  }
  auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr && x11DisplayHasCompositor(x11->display());
}

bool QtWindow::x11DisplayHasCompositor(_XDisplay *display) {
  if (display == nullptr) {
    return false;
  }
  const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
  const Atom atom = XInternAtom(display, selection.c_str(), False);
  return atom != None && XGetSelectionOwner(display, atom) != None;
}

} // namespace platform
