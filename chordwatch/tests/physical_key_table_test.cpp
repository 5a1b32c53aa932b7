/*
 * Checks PhysicalKeyboardHelper's mapping from macOS key codes to PhysicalKey usages and names,
 * and PhysicalKey text. It also checks HotkeyEvent::fromMap with its exact error messages,
 * HotkeyEvent equality, hashing and text, and Hotkey::isActive and containsPhysicalKey.
 * Parameterized tables give the expected result for each input. A sweep over codes 0 to 127 checks
 * the mapping as a whole, for duplicate usages and missing names.
 */
#include "chordwatch/models/hotkey.h"
#include "chordwatch/models/hotkey_event.h"
#include "chordwatch/utils/physical_keyboard_helper.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace chordwatch {
namespace {

using engine::Value;
using engine::ValueMap;

// A usage of nullopt means the code must map to no key. The name only labels failures and is not a
// test name, so repeats such as "unnamed" are allowed.
struct CodeCase {
  std::int64_t macKeyCode;
  std::optional<std::uint32_t> usage;
  const char *name;
};

class PhysicalKeyTable : public testing::TestWithParam<CodeCase> {};

TEST_P(PhysicalKeyTable, GivesTheKeyAtThePositionOfTheCode) {
  const CodeCase &c = GetParam();
  const std::optional<PhysicalKey> key = PhysicalKeyboardHelper::fromPlatformKeyCode(c.macKeyCode);
  // Presence is compared first, so a code that wrongly maps to no key fails here before the usage
  // is read.
  ASSERT_EQ(key.has_value(), c.usage.has_value()) << c.name;
  if (key) {
    EXPECT_EQ(key->usage, *c.usage) << c.name;
  }
}

// The codes of the channel's table up to 65 and those that the hotkey keys produce above it.
INSTANTIATE_TEST_SUITE_P(
    MacKeyCodes, PhysicalKeyTable,
    testing::Values(
        CodeCase{0, 0x70004, "A"}, CodeCase{1, 0x70016, "S"}, CodeCase{2, 0x70007, "D"},
        CodeCase{3, 0x70009, "F"}, CodeCase{4, 0x7000B, "H"}, CodeCase{5, 0x7000A, "G"},
        CodeCase{6, 0x7001D, "Z"}, CodeCase{7, 0x7001B, "X"}, CodeCase{8, 0x70006, "C"},
        CodeCase{9, 0x70019, "V"}, CodeCase{10, 0x70064, "ISO key left of Z"},
        CodeCase{11, 0x70005, "B"}, CodeCase{12, 0x70014, "Q"}, CodeCase{13, 0x7001A, "W"},
        CodeCase{14, 0x70008, "E"}, CodeCase{15, 0x70015, "R"}, CodeCase{16, 0x7001C, "Y"},
        CodeCase{17, 0x70017, "T"}, CodeCase{18, 0x7001E, "1"}, CodeCase{19, 0x7001F, "2"},
        CodeCase{20, 0x70020, "3"}, CodeCase{21, 0x70021, "4"}, CodeCase{22, 0x70023, "6"},
        CodeCase{23, 0x70022, "5"}, CodeCase{24, 0x7002E, "="}, CodeCase{25, 0x70026, "9"},
        CodeCase{26, 0x70024, "7"}, CodeCase{27, 0x7002D, "minus"}, CodeCase{28, 0x70025, "8"},
        CodeCase{29, 0x70027, "0"}, CodeCase{30, 0x70030, "]"}, CodeCase{31, 0x70012, "O"},
        CodeCase{32, 0x70018, "U"}, CodeCase{33, 0x7002F, "["}, CodeCase{34, 0x7000C, "I"},
        CodeCase{35, 0x70013, "P"}, CodeCase{36, 0x70028, "Return"}, CodeCase{37, 0x7000F, "L"},
        CodeCase{38, 0x7000D, "J"}, CodeCase{39, 0x70034, "quote"}, CodeCase{40, 0x7000E, "K"},
        CodeCase{41, 0x70033, "semicolon"}, CodeCase{42, 0x70031, "backslash"},
        CodeCase{43, 0x70036, "comma"}, CodeCase{44, 0x70038, "slash"}, CodeCase{45, 0x70011, "N"},
        CodeCase{46, 0x70010, "M"}, CodeCase{47, 0x70037, "period"}, CodeCase{48, 0x7002B, "Tab"},
        CodeCase{49, 0x7002C, "Space"}, CodeCase{50, 0x70035, "grave"},
        CodeCase{51, 0x7002A, "Backspace"}, CodeCase{52, std::nullopt, "no key"},
        CodeCase{53, 0x70029, "Escape"}, CodeCase{54, 0x700E7, "right Command"},
        CodeCase{55, 0x700E3, "left Command"}, CodeCase{56, 0x700E1, "left Shift"},
        CodeCase{57, 0x70039, "Caps Lock"}, CodeCase{58, 0x700E2, "left Option"},
        CodeCase{59, 0x700E0, "left Control"}, CodeCase{60, 0x700E5, "right Shift"},
        CodeCase{61, 0x700E6, "right Option"}, CodeCase{62, 0x700E4, "right Control"},
        CodeCase{63, 0xFF0003, "fn"}, CodeCase{64, 0x7006C, "F17"},
        CodeCase{65, 0x70063, "keypad decimal point"}, CodeCase{67, 0x70055, "keypad *"},
        CodeCase{69, 0x70057, "keypad +"}, CodeCase{75, 0x70054, "keypad /"},
        CodeCase{78, 0x70056, "keypad minus"}, CodeCase{79, 0x7006D, "F18"},
        CodeCase{82, 0x70062, "keypad 0"}, CodeCase{89, 0x7005F, "keypad 7"},
        CodeCase{91, 0x70060, "keypad 8"}, CodeCase{92, 0x70061, "keypad 9"},
        CodeCase{96, 0x7003E, "F5"}, CodeCase{97, 0x7003F, "F6"}, CodeCase{98, 0x70040, "F7"},
        CodeCase{99, 0x7003C, "F3"}, CodeCase{100, 0x70041, "F8"}, CodeCase{101, 0x70042, "F9"},
        CodeCase{103, 0x70044, "F11"}, CodeCase{105, 0x70068, "F13"}, CodeCase{107, 0x70069, "F14"},
        CodeCase{109, 0x70043, "F10"}, CodeCase{111, 0x70045, "F12"}, CodeCase{113, 0x7006A, "F15"},
        CodeCase{115, 0x7004A, "Home"}, CodeCase{116, 0x7004B, "Page Up"},
        CodeCase{117, 0x7004C, "forward Delete"}, CodeCase{118, 0x7003D, "F4"},
        CodeCase{119, 0x7004D, "End"}, CodeCase{120, 0x7003B, "F2"},
        CodeCase{121, 0x7004E, "Page Down"}, CodeCase{122, 0x7003A, "F1"},
        CodeCase{123, 0x70050, "left arrow"}, CodeCase{124, 0x7004F, "right arrow"},
        CodeCase{125, 0x70051, "down arrow"}, CodeCase{126, 0x70052, "up arrow"},
        CodeCase{66, std::nullopt, "unnamed"}, CodeCase{108, std::nullopt, "unnamed"},
        CodeCase{127, std::nullopt, "past the table"},
        CodeCase{65535, std::nullopt, "largest code"}, CodeCase{-1, std::nullopt, "negative"}));

// Walks every code from 0 to 127. Each code that maps to a key must give a usage no other code
// gives, and a non-empty name.
TEST(PhysicalKeyTableShape, NoTwoCodesShareAKeyAndEveryKeyHasAName) {
  std::map<std::uint32_t, std::int64_t> seen;
  for (std::int64_t code = 0; code < 128; ++code) {
    if (auto key = PhysicalKeyboardHelper::fromPlatformKeyCode(code)) {
      // On a collision, emplace returns the entry already stored, so the message can name both
      // codes.
      auto [it, inserted] = seen.emplace(key->usage, code);
      EXPECT_TRUE(inserted) << "usage of " << code << " also from " << it->second;
      EXPECT_FALSE(PhysicalKeyboardHelper::nameOf(*key).empty()) << code;
    }
  }
  // At least 110 of the 128 codes must map to a key.
  EXPECT_GE(seen.size(), 110u);
}

TEST(PhysicalKeyText, NamesTheUsageAndTheKey) {
  // The usage is printed as 0x plus eight lowercase hex digits, followed by the key's name when it
  // has one. A usage without a name, such as 0x00070099, prints the number alone.
  EXPECT_EQ(physical_keys::kMetaRight.toString(), "PhysicalKey(0x000700e7 Meta Right)");
  EXPECT_EQ(PhysicalKey{0x00070099}.toString(), "PhysicalKey(0x00070099)");
}

// When event is set, the map must parse to it. Otherwise fromMap must throw
// HotkeyEventFormatError, and error is the exact message.
struct MapCase {
  const char *name;
  Value map;
  std::optional<HotkeyEvent> event;
  std::string error;
};

class HotkeyEventFromMap : public testing::TestWithParam<MapCase> {};

TEST_P(HotkeyEventFromMap, ReadsTheKeyAndTheTypeOrFails) {
  const MapCase &c = GetParam();
  if (c.event) {
    EXPECT_EQ(HotkeyEvent::fromMap(c.map), *c.event);
    return;
  }
  // A map meant to fail that parses instead counts as a failure. Any exception other than
  // HotkeyEventFormatError ends the test as well.
  try {
    HotkeyEvent::fromMap(c.map);
    ADD_FAILURE() << "no failure";
  } catch (const HotkeyEventFormatError &error) {
    EXPECT_EQ(std::string(error.what()), c.error);
  }
}

// The order of entries in the map does not matter (see "up"). A missing type is reported as "(not
// a text)". The key must be an integer: "54" as text and 54.0 are both rejected. Code 52 is not an
// error; it parses to an event with no key.
INSTANTIATE_TEST_SUITE_P(
    Maps, HotkeyEventFromMap,
    testing::Values(MapCase{"down", Value(ValueMap{{"key", 54}, {"type", "down"}}),
                            HotkeyEvent{physical_keys::kMetaRight, HotkeyEventType::down}, ""},
                    MapCase{"up", Value(ValueMap{{"type", "up"}, {"key", 0}}),
                            HotkeyEvent{physical_keys::kKeyA, HotkeyEventType::up}, ""},
                    MapCase{"repeat", Value(ValueMap{{"key", 0}, {"type", "repeat"}}),
                            HotkeyEvent{physical_keys::kKeyA, HotkeyEventType::repeat}, ""},
                    MapCase{"code_without_a_key", Value(ValueMap{{"key", 52}, {"type", "down"}}),
                            HotkeyEvent{std::nullopt, HotkeyEventType::down}, ""},
                    MapCase{"unknown_type", Value(ValueMap{{"key", 0}, {"type", "press"}}),
                            std::nullopt, "Unknown HotkeyEventType: press"},
                    MapCase{"type_missing", Value(ValueMap{{"key", 0}}), std::nullopt,
                            "Unknown HotkeyEventType: (not a text)"},
                    MapCase{"key_as_text", Value(ValueMap{{"key", "54"}, {"type", "down"}}),
                            std::nullopt, "The key of a hotkey event must be an integer"},
                    MapCase{"key_as_double", Value(ValueMap{{"key", 54.0}, {"type", "down"}}),
                            std::nullopt, "The key of a hotkey event must be an integer"},
                    MapCase{"not_a_map", Value(engine::ValueList{54, "down"}), std::nullopt,
                            "A hotkey event must be a map"}),
    [](const auto &info) { return std::string(info.param.name); });

// Events are equal only when both the key and the type match, and a missing key differs from any
// key. Equal events hash alike. The four distinct values used here must give four distinct hashes.
// A missing key prints as null.
TEST(HotkeyEventValue, EqualityHashAndText) {
  const HotkeyEvent down{physical_keys::kMetaRight, HotkeyEventType::down};
  const HotkeyEvent up{physical_keys::kMetaRight, HotkeyEventType::up};
  const HotkeyEvent otherKey{physical_keys::kMetaLeft, HotkeyEventType::down};
  const HotkeyEvent noKey{std::nullopt, HotkeyEventType::down};
  EXPECT_EQ(down, (HotkeyEvent{physical_keys::kMetaRight, HotkeyEventType::down}));
  EXPECT_NE(down, up);
  EXPECT_NE(down, otherKey);
  EXPECT_NE(down, noKey);
  std::hash<HotkeyEvent> hash;
  EXPECT_EQ(hash(down), hash(HotkeyEvent{physical_keys::kMetaRight, HotkeyEventType::down}));
  EXPECT_EQ(std::set<std::size_t>({hash(down), hash(up), hash(otherKey), hash(noKey)}).size(), 4u);
  EXPECT_EQ(down.toString(), "HotkeyEvent(key: PhysicalKey(0x000700e7 Meta Right), type: down)");
  EXPECT_EQ(noKey.toString(), "HotkeyEvent(key: null, type: down)");
}

// The combination is active when pressed holds all its keys, as the cases below spell out.
struct ActiveCase {
  const char *name;
  PhysicalKeySet combination;
  PhysicalKeySet pressed;
  bool active;
};

class HotkeyIsActive : public testing::TestWithParam<ActiveCase> {};

// Besides isActive, each key of the combination must be reported as contained. kFn is in none of
// these combinations, so it must never be.
TEST_P(HotkeyIsActive, WhenEveryKeyOfTheCombinationIsPressed) {
  const Hotkey hotkey{GetParam().combination};
  EXPECT_EQ(hotkey.isActive(GetParam().pressed), GetParam().active);
  for (const PhysicalKey &key : GetParam().combination) {
    EXPECT_TRUE(hotkey.containsPhysicalKey(key));
  }
  EXPECT_FALSE(hotkey.containsPhysicalKey(physical_keys::kFn));
}

using namespace physical_keys;
// Extra pressed keys do not matter (single_with_others), but the other side's key does
// (single_other_side). A pair counts only when both of its keys are pressed.
INSTANTIATE_TEST_SUITE_P(
    Combinations, HotkeyIsActive,
    testing::Values(ActiveCase{"single_pressed", {kMetaRight}, {kMetaRight}, true},
                    ActiveCase{"single_with_others", {kMetaRight}, {kKeyA, kMetaRight}, true},
                    ActiveCase{"single_other_side", {kMetaRight}, {kMetaLeft}, false},
                    ActiveCase{"pair_complete", {kControlLeft, kKeyA}, {kKeyA, kControlLeft}, true},
                    ActiveCase{"pair_half", {kControlLeft, kKeyA}, {kControlLeft}, false},
                    ActiveCase{"nothing_pressed", {kControlLeft}, {}, false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace chordwatch
