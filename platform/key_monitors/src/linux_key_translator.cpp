#include "linux_key_translator.h"

#include "platform/key_monitors/linux_key_codes.h"

namespace platform {

namespace {
constexpr std::uint16_t kCapsLockKey = 57;
}

LinuxKeyTranslator::LinuxKeyTranslator(LinuxKeyTranslatorOptions options)
    : capsLockOn_(options.capsLockOn), capsLockSource_(options.capsLock),
      pressOfHeldKeyRepeats_(options.pressOfHeldKeyRepeats) {
  for (unsigned x11Keycode : options.heldX11Keycodes) {
    const std::optional<std::uint16_t> macCode = macKeyCodeFromX11Keycode(x11Keycode);
    if (macCode && deviceModifierFlagOf(*macCode) != 0) {
      heldModifiers_.insert(*macCode);
    }
  }
}

std::optional<KeyEvent> LinuxKeyTranslator::translate(unsigned x11Keycode, bool pressed,
                                                      bool isRepeat) {
  const std::optional<std::uint16_t> macCode = macKeyCodeFromX11Keycode(x11Keycode);
  if (!macCode) {
    return std::nullopt;
  }
  const std::optional<std::uint64_t> flag = modifierFlagOfMacKeyCode(*macCode);
  if (!flag) {
    if (pressOfHeldKeyRepeats_) {
      const bool wasHeld = pressed ? !heldKeys_.insert(*macCode).second : heldKeys_.erase(*macCode);
      isRepeat = isRepeat || (pressed && wasHeld);
    }
    KeyEvent event;
    event.type = pressed ? KeyEventType::KeyDown : KeyEventType::KeyUp;
    event.keyCode = *macCode;
    event.isRepeat = pressed && isRepeat;
    event.modifierFlags = currentFlags();
    return event;
  }
  if (isRepeat) {
    return std::nullopt;
  }
  if (*flag == modifier_flags::kCapsLock) {
    if (capsLockSource_ == CapsLockSource::State || !pressed) {
      return std::nullopt;
    }
    capsLockOn_ = !capsLockOn_;
  } else if (pressed) {
    heldModifiers_.insert(*macCode);
  } else {
    heldModifiers_.erase(*macCode);
  }
  return flagsChanged(*macCode);
}

std::optional<KeyEvent> LinuxKeyTranslator::capsLockState(bool on) {
  if (on == capsLockOn_) {
    return std::nullopt;
  }
  capsLockOn_ = on;
  return flagsChanged(kCapsLockKey);
}

KeyEvent LinuxKeyTranslator::flagsChanged(std::uint16_t macKeyCode) const {
  KeyEvent event;
  event.type = KeyEventType::FlagsChanged;
  event.keyCode = macKeyCode;
  event.modifierFlags = currentFlags();
  return event;
}

std::uint64_t LinuxKeyTranslator::currentFlags() const {
  std::uint64_t flags = capsLockOn_ ? modifier_flags::kCapsLock : 0;
  for (std::uint16_t code : heldModifiers_) {
    flags |= modifierFlagOfMacKeyCode(code).value_or(0) | deviceModifierFlagOf(code);
  }
  return flags;
}

} // namespace platform
