#include "typefill_native/paste_into_cursor.h"

#include "typefill_native/delivery_log.h"
#include "typefill_native/paste_target.h"
#include "typefill_native/unicode_text.h"

#include <chrono>
#include <optional>

namespace typefill {
namespace {

using namespace std::chrono_literals;
using platform::KeyboardEvent;
using platform::KeyEventSource;

constexpr std::size_t kShortTextCharacters = 20;
constexpr std::size_t kChunkUnits = 20;
constexpr auto kChunkPause = 5000us;
constexpr std::int64_t kGraphemePauseMicros = 7000;
constexpr std::int64_t kGraphemeJitterMicros = 16000;
constexpr const char *kPerCharacterBundle = "com.apple.Safari";

// One key down and up from `source`; `flags` replaces the source's flags when given, `units`
// rides on both events. False when either event cannot be made; nothing is posted then.
bool postKeyPair(KeyEventSource &source, const DeliveryPlatform &platform, std::uint16_t keyCode,
                 std::optional<std::uint64_t> flags, const std::u16string &units = {}) {
  std::optional<KeyboardEvent> down = source.createKeyboardEvent(keyCode, true);
  std::optional<KeyboardEvent> up = source.createKeyboardEvent(keyCode, false);
  if (!down || !up) {
    return false;
  }
  if (flags) {
    down->flags = *flags;
    up->flags = *flags;
  }
  down->unicodeText = units;
  up->unicodeText = units;
  platform.keyEvents->post(*down);
  platform.keyEvents->post(*up);
  return true;
}

bool postTab(KeyEventSource &source, const DeliveryPlatform &platform) {
  if (!postKeyPair(source, platform, platform::keycode::kTab, std::nullopt)) {
    platform.log->write(logline::kNoTab);
    return false;
  }
  return true;
}

bool postShiftReturn(KeyEventSource &source, const DeliveryPlatform &platform) {
  if (!postKeyPair(source, platform, platform::keycode::kReturn, platform::eventflag::kShift)) {
    platform.log->write(logline::kNoShiftReturn);
    return false;
  }
  return true;
}

bool isLineBreak(const std::u16string &s) {
  return s == u"\n" || s == u"\r";
}

// A terminal hands a typed Return to the shell, which runs the line before it as a command:
// there every line break becomes a space, a carriage return with its line feed one space.
std::u16string lineBreaksAsSpaces(const std::u16string &text) {
  std::u16string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      continue; // the line feed that follows gives the space
    }
    result += (text[i] == u'\r' || text[i] == u'\n') ? u' ' : text[i];
  }
  return result;
}

} // namespace

bool PasteIntoCursor::paste(const std::string &text, const DeliveryPlatform &platform) {
  if (text.empty()) {
    return true;
  }
  std::shared_ptr<KeyEventSource> source = platform.keyEvents->createSource();
  if (!source) {
    platform.log->write(logline::kNoEventSource);
    return false;
  }
  std::u16string units = unicode::toUtf16(text);
  if (pasteTargetOf(platform).program.terminal) {
    units = lineBreaksAsSpaces(units);
  }
  if (cursorIsInSafari(platform)) {
    return pastePerGrapheme(units, *source, platform);
  }
  if (unicode::graphemes(units).size() > kShortTextCharacters || containsControlChars(units)) {
    return pasteSmart(units, *source, platform);
  }
  return emitUnicodeBuffer(units, *source, platform);
}

bool PasteIntoCursor::cursorIsInSafari(const DeliveryPlatform &platform) {
  if (!platform.accessibility->isProcessTrusted()) {
    return false;
  }
  // The element under the pointer, not the focused one: that is where the user looks.
  const platform::ScreenPoint pointer =
      platform.keyEvents->pointerLocation().value_or(platform::ScreenPoint{});
  const auto element =
      platform.accessibility->elementAtPosition(float(pointer.x), float(pointer.y));
  if (!element) {
    return false;
  }
  const auto app = platform.runningApplications->byProcessId(element->processId.value_or(0));
  return app && app->bundleIdentifier == kPerCharacterBundle;
}

bool PasteIntoCursor::pastePerGrapheme(const std::u16string &text, KeyEventSource &source,
                                       const DeliveryPlatform &platform) {
  for (const std::u16string &character : unicode::graphemes(text)) {
    if (isLineBreak(character)) {
      if (!postShiftReturn(source, platform)) {
        return false;
      }
    } else if (character == u"\t") {
      if (!postTab(source, platform)) {
        return false;
      }
    } else if (!postKeyPair(source, platform, platform::keycode::kA, std::nullopt, character)) {
      platform.log->write(logline::kNoKeyEvents);
      return false;
    }
    platform.runLoop->runFor(std::chrono::microseconds(
        kGraphemePauseMicros + platform.random->uniformInt(0, kGraphemeJitterMicros)));
  }
  return true;
}

bool PasteIntoCursor::pasteSmart(const std::u16string &text, KeyEventSource &source,
                                 const DeliveryPlatform &platform) {
  std::u16string chunk;
  chunk.reserve(kChunkUnits);
  // Sends the chunk, if it holds anything, and pauses after it.
  auto flushBuffer = [&]() -> bool {
    if (chunk.empty()) {
      return true;
    }
    if (!emitUnicodeBuffer(chunk, source, platform)) {
      return false;
    }
    chunk.clear();
    platform.runLoop->runFor(kChunkPause);
    return true;
  };

  for (const std::u16string &scalar : unicode::scalars(text)) {
    if (scalar == u"\t" || isLineBreak(scalar)) {
      if (!flushBuffer()) {
        return false;
      }
      if (!(scalar == u"\t" ? postTab(source, platform) : postShiftReturn(source, platform))) {
        return false;
      }
      platform.runLoop->runFor(kChunkPause);
      continue;
    }
    // A surrogate pair travels whole: a chunk that has no room for both units goes out first.
    if (chunk.size() + scalar.size() > kChunkUnits && !flushBuffer()) {
      return false;
    }
    chunk += scalar;
    if (chunk.size() == kChunkUnits && !flushBuffer()) {
      return false;
    }
  }
  return flushBuffer();
}

bool PasteIntoCursor::containsControlChars(const std::u16string &text) {
  return text.find_first_of(u"\t\n\r") != std::u16string::npos;
}

bool PasteIntoCursor::emitUnicodeBuffer(const std::u16string &units, KeyEventSource &source,
                                        const DeliveryPlatform &platform) {
  if (!postKeyPair(source, platform, platform::keycode::kA, std::nullopt, units)) {
    platform.log->write(logline::kNoKeyEvents);
    return false;
  }
  return true;
}

} // namespace typefill
