/*
 * Turns a list of logical keys into the text shown for a hotkey, in German or English. Modifier
 * keys are matched against a fixed table that gives a word per language and a side suffix. Any
 * other key takes its text from logicalKeyLabel, and a key with an empty label adds nothing.
 * Modifier texts come first and the rest follow, each group in input order, joined by " + ".
 */
#include "blocs/hotkey/parse_hotkey.h"

#include <optional>

namespace lorvo_app {
namespace {

// either marks the key that stands for both sides, so it gets no suffix.
enum class Side { either, left, right };

// One row per modifier key: its word in each language and the side added to the word.
struct ModifierText {
  LogicalKeyId key;
  const char *german;
  const char *english;
  Side side;
};

// The key caps of a PC keyboard: the Command keys of the key table are its Super keys.
constexpr ModifierText kModifiers[] = {
    {logical_keys::kMeta, "Super", "Super", Side::either},
    {logical_keys::kMetaLeft, "Super", "Super", Side::left},
    {logical_keys::kMetaRight, "Super", "Super", Side::right},
    {logical_keys::kControl, "Strg", "Ctrl", Side::either},
    {logical_keys::kControlLeft, "Strg", "Ctrl", Side::left},
    {logical_keys::kControlRight, "Strg", "Ctrl", Side::right},
    {logical_keys::kShift, "Umschalt", "Shift", Side::either},
    {logical_keys::kShiftLeft, "Umschalt", "Shift", Side::left},
    {logical_keys::kShiftRight, "Umschalt", "Shift", Side::right},
    {logical_keys::kAlt, "Alt", "Alt", Side::either},
    {logical_keys::kAltLeft, "Alt", "Alt", Side::left},
    {logical_keys::kAltRight, "Alt", "Alt", Side::right},
};

// Scans the table and answers from the first row whose key matches, for example kControlLeft in
// English gives "Ctrl (Left)". A key with no row gives nullopt, which makes parseHotkey fall back
// to the key's label.
std::optional<std::string> modifierText(LogicalKeyId key, HotkeyTextLanguage language) {
  for (const ModifierText &modifier : kModifiers) {
    if (modifier.key != key) {
      continue;
    }
    const bool german = language == HotkeyTextLanguage::german;
    // Any language other than german gets the English word.
    const std::string name = german ? modifier.german : modifier.english;
    switch (modifier.side) {
    case Side::either:
      return name;
    case Side::left:
      return name + (german ? " (Links)" : " (Left)");
    case Side::right:
      return name + (german ? " (Rechts)" : " (Right)");
    }
  }
  return std::nullopt;
}

} // namespace

// Duplicates are kept. For {'a', kControlLeft} the modifiers hold "Strg (Links)" and the others
// "A", giving "Strg (Links) + A". An empty list gives "".
std::string parseHotkey(const std::vector<LogicalKeyId> &keys, HotkeyTextLanguage language) {
  std::vector<std::string> modifiers;
  std::vector<std::string> others;
  for (LogicalKeyId key : keys) {
    if (std::optional<std::string> text = modifierText(key, language)) {
      modifiers.push_back(std::move(*text));
    } else if (std::string label = logicalKeyLabel(key); !label.empty()) {
      others.push_back(std::move(label));
    }
  }
  std::string text;
  // Walking pointers to the two lists puts the modifiers first without copying them. The separator
  // goes only before a piece that follows another, so the text never starts or ends with " + ".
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
