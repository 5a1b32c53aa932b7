#include "shells/hotkey_focus_handled.h"

#include "blocs/hotkey/hotkey_bloc.h"
#include "platform/key_monitors/qt_key_event_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace lorvo_app {

using chordwatch::PhysicalKey;

std::optional<PhysicalKey> physicalKeyOfEvent(const QKeyEvent &event) {
  if (const auto usage = platform::hidUsageOfKeyEvent(event)) {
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
