#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// Virtual key codes of the standard keyboard, as the delivery code names them.
namespace keycode {
constexpr std::uint16_t kA = 0; // also the carrier of Unicode text
constexpr std::uint16_t kV = 9;
constexpr std::uint16_t kReturn = 36;
constexpr std::uint16_t kTab = 48;
// The Help key of Apple keyboards sits where PC keyboards have Insert.
constexpr std::uint16_t kInsert = 114;
} // namespace keycode

// Modifier flags of a keyboard event.
namespace eventflag {
constexpr std::uint64_t kShift = 0x20000;
constexpr std::uint64_t kControl = 0x40000;
constexpr std::uint64_t kOption = 0x80000;
constexpr std::uint64_t kCommand = 0x100000;
} // namespace eventflag

// A synthesized keyboard event. A key-down that carries `unicodeText` types that text, whatever
// its key code.
struct KeyboardEvent {
  std::uint16_t keyCode = 0;
  bool keyDown = true;
  std::uint64_t flags = 0;
  std::u16string unicodeText;
  bool operator==(const KeyboardEvent &) const = default;
};

// Makes events that act as if typed on the keyboard, with the modifier state of the keyboard
// hardware when it was made.
class KeyEventSource {
public:
  virtual ~KeyEventSource() = default;
  // nullopt when no event can be made.
  virtual std::optional<KeyboardEvent> createKeyboardEvent(std::uint16_t keyCode, bool keyDown) = 0;
};

struct ScreenPoint {
  double x = 0;
  double y = 0;
  bool operator==(const ScreenPoint &) const = default;
};

// Keyboard events posted into the system's input stream, as if they came from the hardware.
// Called on the main thread.
class KeyEventsPlatform {
public:
  virtual ~KeyEventsPlatform() = default;
  // A source with the hardware's modifier state; nullptr when the system gives none.
  virtual std::shared_ptr<KeyEventSource> createSource() = 0;
  // Posts the event where hardware events enter; nothing is reported back.
  virtual void post(const KeyboardEvent &event) = 0;
  // The mouse pointer in global screen coordinates; nullopt when it cannot be read.
  virtual std::optional<ScreenPoint> pointerLocation() = 0;
};

} // namespace platform
