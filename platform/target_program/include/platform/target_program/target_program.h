#pragma once

#include <string>
#include <string_view>

namespace platform {

// How a clipboard paste reaches a program: the keys that paste the clipboard there, or none.
enum class PasteKeys {
  // Ctrl+V: most programs (GTK, Qt, browsers, office programs).
  ControlV,
  // Ctrl+Shift+V: terminals, where Ctrl+V goes to the program in the terminal.
  ControlShiftV,
  // No key pastes the clipboard, but Shift+Insert pastes the PRIMARY selection: the text is put
  // on PRIMARY too (and PRIMARY restored afterwards like the clipboard).
  ShiftInsertWithPrimary,
  // No key pastes safely: the text is typed instead.
  TypeInstead,
};

// What a program in front is, as far as text delivery cares.
struct TargetProgram {
  PasteKeys pasteKeys = PasteKeys::ControlV;
  // A terminal emulator: what it receives goes to a shell or another program that reads keys,
  // where a typed Return runs a command.
  bool terminal = false;
  // Reads the text twice: once to check it, and again to paste it, at once when it is safe, or
  // after asking the user about a text with line breaks, once they confirm (seconds later, or
  // never): the text has to stay on the clipboard until the second read.
  bool readsTextTwice = false;

  bool operator==(const TargetProgram &) const = default;
};

// A window's WM_CLASS: the instance name (the program's name as started, `-name` of X
// toolkits) and the class name.
struct WindowClass {
  std::string instanceName;
  std::string className;

  bool operator==(const WindowClass &) const = default;
};

// The program behind a window class. Known programs by name (case-insensitive); any other
// class whose name says it is a terminal ("term", "console", "tty") counts as a terminal that
// pastes with Ctrl+Shift+V; everything else pastes with Ctrl+V.
TargetProgram targetProgramOf(std::string_view instanceName, std::string_view className);
inline TargetProgram targetProgramOf(const WindowClass &windowClass) {
  return targetProgramOf(windowClass.instanceName, windowClass.className);
}

} // namespace platform
