/*
 * Builds the display text of a hotkey. Keys found in a fixed modifier table become side-marked
 * modifier texts; the rest get labels from logicalKeyLabel. The two groups are then joined with
 * the modifiers first.
 */
#include "hotkey/parse_hotkey.h"

#include <optional>

namespace lorvo_app {
namespace {

enum class Side { either, left, right };

struct ModifierText {
  LogicalKeyId key;
  const char *symbol;
  Side side;
};

// The either-side, left and right forms of a modifier share one symbol; only the side suffix
// differs.
constexpr ModifierText kModifiers[] = {
    {logical_keys::kMeta, "⌘", Side::either},
    {logical_keys::kMetaLeft, "⌘", Side::left},
    {logical_keys::kMetaRight, "⌘", Side::right},
    {logical_keys::kControl, "Ctrl", Side::either},
    {logical_keys::kControlLeft, "Ctrl", Side::left},
    {logical_keys::kControlRight, "Ctrl", Side::right},
    {logical_keys::kShift, "Shift", Side::either},
    {logical_keys::kShiftLeft, "Shift", Side::left},
    {logical_keys::kShiftRight, "Shift", Side::right},
    {logical_keys::kAlt, "Alt", Side::either},
    {logical_keys::kAltLeft, "Alt", Side::left},
    {logical_keys::kAltRight, "Alt", Side::right},
};

// Scans linearly for the key's row. It returns nullopt for any key that is not one of these twelve
// modifier ids, which sends that key down the label path.
std::optional<std::string> modifierText(LogicalKeyId key, HotkeyTextLanguage language) {
  for (const ModifierText &modifier : kModifiers) {
    if (modifier.key != key) {
      continue;
    }
    const bool german = language == HotkeyTextLanguage::german;
    switch (modifier.side) {
    case Side::either:
      return std::string(modifier.symbol);
    case Side::left:
      return std::string(modifier.symbol) + (german ? " (Links)" : " (Left)");
    case Side::right:
      return std::string(modifier.symbol) + (german ? " (Rechts)" : " (Right)");
    }
  }
  return std::nullopt;
}

} // namespace

std::string parseHotkey(const std::vector<LogicalKeyId> &keys, HotkeyTextLanguage language) {
  std::vector<std::string> modifiers;
  std::vector<std::string> others;
  for (LogicalKeyId key : keys) {
    // Modifiers keep their input order, not the table's: [right Shift, Meta, 'x'] in English gives
    // "Shift (Right) + ⌘ + X".
    if (std::optional<std::string> text = modifierText(key, language)) {
      modifiers.push_back(std::move(*text));
    } else if (std::string label = logicalKeyLabel(key); !label.empty()) {
      others.push_back(std::move(label));
    }
  }
  std::string text;
  // Walking both groups in one loop puts the separator only between pieces, so the text never
  // starts or ends with " + ".
  for (const std::vector<std::string> *part : {&modifiers, &others}) {
    for (const std::string &piece : *part) {
      if (!text.empty()) {
        text += " + ";
      }
      text += piece;
    }
  }
  return text;
}

} // namespace lorvo_app
