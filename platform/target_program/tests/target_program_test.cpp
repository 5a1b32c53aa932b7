/*
 * Checks that targetProgramOf maps a window's instance and class names to the expected
 * TargetProgram, compared as a whole value. The first test runs a table of rows, down to the empty
 * pair; the second changes the letter case in both names.
 */
#include "platform/target_program/target_program.h"

#include <gtest/gtest.h>

namespace {

using platform::PasteKeys;
using platform::TargetProgram;

// One row: the strings handed to targetProgramOf and the value it must equal. EXPECT_EQ compares
// the whole TargetProgram, so every field must match.
struct Case {
  const char *instance;
  const char *klass;
  TargetProgram expected;
};

// Ctrl+V with the second field false, which is also the answer when nothing is recognized.
constexpr TargetProgram kCtrlV{PasteKeys::ControlV, false};
constexpr TargetProgram kTerminal{PasteKeys::ControlShiftV, true};
constexpr TargetProgram kPrimaryTerminal{PasteKeys::ShiftInsertWithPrimary, true};
constexpr TargetProgram kPrimaryEditor{PasteKeys::ShiftInsertWithPrimary, false};

// The WM_CLASS values as the programs set them.
const Case kCases[] = {
    {"xterm", "XTerm", kPrimaryTerminal},
    {"uxterm", "UXTerm", kPrimaryTerminal},
    // xterm started with -name keeps its class.
    {"work", "XTerm", kPrimaryTerminal},
    {"urxvt", "URxvt", kPrimaryTerminal},
    {"xfce4-terminal", "Xfce4-terminal", {PasteKeys::ControlShiftV, true, true}},
    {"gnome-terminal-server", "Gnome-terminal", kTerminal},
    {"konsole", "konsole", kTerminal},
    {"tilix", "Tilix", kTerminal},
    {"terminator", "Terminator", kTerminal},
    {"Alacritty", "Alacritty", kTerminal},
    {"kitty", "kitty", kTerminal},
    {"st", "st-256color", kTerminal},
    {"gvim", "Gvim", kPrimaryEditor},
    {"emacs", "Emacs", kPrimaryEditor},
    {"libreoffice", "libreoffice-writer", kCtrlV},
    {"soffice", "Soffice", kCtrlV},
    {"chromium", "Chromium", kCtrlV},
    {"Navigator", "firefox-esr", kCtrlV},
    {"mousepad", "Mousepad", kCtrlV},
    {"featherpad", "FeatherPad", kCtrlV},
    {"typefill_target_field_helper", "typefill_target_field_helper", kCtrlV},
    // Terminals nobody listed, by what their names say.
    {"cool-retro-term", "cool-retro-term", kTerminal},
    {"yakuake", "XfConsole", kTerminal},
    {"myterm", "MyTerm", kTerminal},
    // Nothing known: Ctrl+V.
    {"", "", kCtrlV},
    {"gedit", "Gedit", kCtrlV},
};

TEST(TargetProgramTest, WindowClassTellsPasteKeysAndTerminal) {
  for (const Case &c : kCases) {
    // Printing the instance and class names the failing row, since all rows share one test.
    EXPECT_EQ(platform::targetProgramOf(c.instance, c.klass), c.expected)
        << c.instance << " / " << c.klass;
  }
}

TEST(TargetProgramTest, NamesMatchWithoutRegardToCase) {
  // The instance is upper-cased and the class lower-cased, yet xterm's answer comes back.
  EXPECT_EQ(platform::targetProgramOf("XTERM", "xterm"), kPrimaryTerminal);
  EXPECT_EQ(platform::targetProgramOf("KONSOLE", "KONSOLE"), kTerminal);
}

} // namespace
