#include "shells/hotkey_focus_handled.h"

#include "hotkey/hotkey_bloc.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <cstdint>
#include <utility>

namespace lorvo_app {

using chordwatch::PhysicalKey;

namespace {

// USB HID keyboard usages by evdev key code (linux/input-event-codes.h), for the keys of a
// standard PC keyboard.
std::optional<std::uint16_t> usageOfEvdevCode(unsigned code) {
  static const std::pair<unsigned, std::uint16_t> kTable[] = {
      {1, 0x29},   {2, 0x1E},   {3, 0x1F},   {4, 0x20},   {5, 0x21},   {6, 0x22},   {7, 0x23},
      {8, 0x24},   {9, 0x25},   {10, 0x26},  {11, 0x27},  {12, 0x2D},  {13, 0x2E},  {14, 0x2A},
      {15, 0x2B},  {16, 0x14},  {17, 0x1A},  {18, 0x08},  {19, 0x15},  {20, 0x17},  {21, 0x1C},
      {22, 0x18},  {23, 0x0C},  {24, 0x12},  {25, 0x13},  {26, 0x2F},  {27, 0x30},  {28, 0x28},
      {29, 0xE0},  {30, 0x04},  {31, 0x16},  {32, 0x07},  {33, 0x09},  {34, 0x0A},  {35, 0x0B},
      {36, 0x0D},  {37, 0x0E},  {38, 0x0F},  {39, 0x33},  {40, 0x34},  {41, 0x35},  {42, 0xE1},
      {43, 0x31},  {44, 0x1D},  {45, 0x1B},  {46, 0x06},  {47, 0x19},  {48, 0x05},  {49, 0x11},
      {50, 0x10},  {51, 0x36},  {52, 0x37},  {53, 0x38},  {54, 0xE5},  {55, 0x55},  {56, 0xE2},
      {57, 0x2C},  {58, 0x39},  {59, 0x3A},  {60, 0x3B},  {61, 0x3C},  {62, 0x3D},  {63, 0x3E},
      {64, 0x3F},  {65, 0x40},  {66, 0x41},  {67, 0x42},  {68, 0x43},  {69, 0x53},  {70, 0x47},
      {71, 0x5F},  {72, 0x60},  {73, 0x61},  {74, 0x56},  {75, 0x5C},  {76, 0x5D},  {77, 0x5E},
      {78, 0x57},  {79, 0x59},  {80, 0x5A},  {81, 0x5B},  {82, 0x62},  {83, 0x63},  {86, 0x64},
      {87, 0x44},  {88, 0x45},  {96, 0x58},  {97, 0xE4},  {98, 0x54},  {99, 0x46},  {100, 0xE6},
      {102, 0x4A}, {103, 0x52}, {104, 0x4B}, {105, 0x50}, {106, 0x4F}, {107, 0x4D}, {108, 0x51},
      {109, 0x4E}, {110, 0x49}, {111, 0x4C}, {119, 0x48}, {125, 0xE3}, {126, 0xE7}, {127, 0x65},
      {117, 0x67},
  };
  for (const auto &[evdev, usage] : kTable) {
    if (evdev == code) {
      return usage;
    }
  }
  return std::nullopt;
}

std::optional<std::uint16_t> usageOfQtKey(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) {
    return static_cast<std::uint16_t>(0x04 + (key - Qt::Key_A));
  }
  if (key >= Qt::Key_1 && key <= Qt::Key_9) {
    return static_cast<std::uint16_t>(0x1E + (key - Qt::Key_1));
  }
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
    return static_cast<std::uint16_t>(0x3A + (key - Qt::Key_F1));
  }
  switch (key) {
  case Qt::Key_0:
    return 0x27;
  case Qt::Key_Return:
    return 0x28;
  case Qt::Key_Enter:
    return 0x58;
  case Qt::Key_Escape:
    return 0x29;
  case Qt::Key_Backspace:
    return 0x2A;
  case Qt::Key_Tab:
    return 0x2B;
  case Qt::Key_Space:
    return 0x2C;
  case Qt::Key_CapsLock:
    return 0x39;
  case Qt::Key_Insert:
    return 0x49;
  case Qt::Key_Home:
    return 0x4A;
  case Qt::Key_PageUp:
    return 0x4B;
  case Qt::Key_Delete:
    return 0x4C;
  case Qt::Key_End:
    return 0x4D;
  case Qt::Key_PageDown:
    return 0x4E;
  case Qt::Key_Right:
    return 0x4F;
  case Qt::Key_Left:
    return 0x50;
  case Qt::Key_Down:
    return 0x51;
  case Qt::Key_Up:
    return 0x52;
  case Qt::Key_Control:
    return 0xE0;
  case Qt::Key_Shift:
    return 0xE1;
  case Qt::Key_Alt:
    return 0xE2;
  case Qt::Key_Meta:
  case Qt::Key_Super_L:
    return 0xE3;
  case Qt::Key_Super_R:
    return 0xE7;
  case Qt::Key_AltGr:
    return 0xE6;
  default:
    return std::nullopt;
  }
}

// X11 key codes are evdev codes moved up by 8.
constexpr unsigned kX11KeycodeOffset = 8;

} // namespace

std::optional<PhysicalKey> physicalKeyOfEvent(const QKeyEvent &event) {
  const quint32 scanCode = event.nativeScanCode();
  if (scanCode > kX11KeycodeOffset) {
    if (const auto usage = usageOfEvdevCode(scanCode - kX11KeycodeOffset)) {
      return PhysicalKey::keyboard(*usage);
    }
  }
  if (const auto usage = usageOfQtKey(event.key())) {
    return PhysicalKey::keyboard(*usage);
  }
  return std::nullopt;
}

HotkeyFocusHandled::HotkeyFocusHandled(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("hotkeyFocusHandled"));
  setFocusPolicy(Qt::StrongFocus);
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Key events go straight to the focused view; the application's filter sees them first.
  qApp->installEventFilter(this);
}

HotkeyFocusHandled::~HotkeyFocusHandled() {
  qApp->removeEventFilter(this);
}

void HotkeyFocusHandled::setChild(QWidget *child) {
  delete child_;
  child_ = child;
  if (child_ != nullptr) {
    layout()->addWidget(child_);
  }
}

void HotkeyFocusHandled::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (!focusTaken_) {
    focusTaken_ = true;
    QWidget *focused = QApplication::focusWidget();
    if (focused == nullptr || !isAncestorOf(focused)) {
      setFocus(Qt::OtherFocusReason);
    }
  }
}

chordwatch::KeyEventResult HotkeyFocusHandled::handleKeyEvent(const QKeyEvent &event) {
  auto *hotkeys = zorpa_utils::BlocProvider::maybeOf<HotkeyBloc>(this);
  const auto key = physicalKeyOfEvent(event);
  // A paused hotkey leaves the keys to the focused view (the hotkey setup captures them).
  if (hotkeys == nullptr || !key || hotkeys->dictationPause.isPaused()) {
    return chordwatch::KeyEventResult::ignored;
  }
  chordwatch::UiKeyEvent uiEvent;
  uiEvent.key = *key;
  if (event.type() == QEvent::KeyRelease) {
    uiEvent.type = chordwatch::UiKeyEvent::Type::up;
  } else {
    uiEvent.type = event.isAutoRepeat() ? chordwatch::UiKeyEvent::Type::repeat
                                        : chordwatch::UiKeyEvent::Type::down;
  }
  return hotkeys->controller.handleUiKeyEvent(uiEvent);
}

bool HotkeyFocusHandled::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
    return false;
  }
  auto *target = qobject_cast<QWidget *>(watched);
  if (target == nullptr || (target != this && !isAncestorOf(target))) {
    return false;
  }
  // A held key repeats its release too (auto-repeat pairs); only the real release counts.
  const auto &keyEvent = static_cast<const QKeyEvent &>(*event);
  if (event->type() == QEvent::KeyRelease && keyEvent.isAutoRepeat()) {
    return false;
  }
  // An event that no view takes travels up to the parents, passing this filter again each time:
  // the controller sees it once.
  const SeenEvent seen{event, keyEvent.timestamp(), event->type(), keyEvent.key()};
  if (seen == lastSeen_) {
    return false;
  }
  lastSeen_ = seen;
  return handleKeyEvent(keyEvent) == chordwatch::KeyEventResult::handled;
}

} // namespace lorvo_app
