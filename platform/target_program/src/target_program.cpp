#include "platform/target_program/target_program.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace platform {
namespace {

std::string lowered(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

struct KnownProgram {
  // The lowered class name, or the lowered instance name where the class says too little.
  std::string_view name;
  TargetProgram program;
};

constexpr TargetProgram kTerminal{PasteKeys::ControlShiftV, true};
// Terminals in which no key pastes the clipboard; Shift+Insert pastes PRIMARY.
constexpr TargetProgram kPrimaryTerminal{PasteKeys::ShiftInsertWithPrimary, true};
constexpr TargetProgram kProgram{PasteKeys::ControlV, false};

// Matched against the class name first, then against the instance name.
constexpr std::array kKnownPrograms{
    KnownProgram{"xterm", kPrimaryTerminal},
    KnownProgram{"uxterm", kPrimaryTerminal},
    KnownProgram{"urxvt", kPrimaryTerminal},
    KnownProgram{"rxvt", kPrimaryTerminal},
    KnownProgram{"xfce4-terminal", {PasteKeys::ControlShiftV, true, true}},
    KnownProgram{"gnome-terminal", kTerminal},
    KnownProgram{"gnome-terminal-server", kTerminal},
    KnownProgram{"konsole", kTerminal},
    KnownProgram{"tilix", kTerminal},
    KnownProgram{"terminator", kTerminal},
    KnownProgram{"alacritty", kTerminal},
    KnownProgram{"kitty", kTerminal},
    KnownProgram{"st", kTerminal},
    KnownProgram{"st-256color", kTerminal},
    KnownProgram{"lxterminal", kTerminal},
    KnownProgram{"mate-terminal", kTerminal},
    KnownProgram{"qterminal", kTerminal},
    KnownProgram{"terminology", kTerminal},
    KnownProgram{"sakura", kTerminal},
    KnownProgram{"guake", kTerminal},
    KnownProgram{"tilda", kTerminal},
    KnownProgram{"org.wezfurlong.wezterm", kTerminal},
    // In Insert mode Ctrl+V inserts the next key literally; Shift+Insert pastes PRIMARY.
    KnownProgram{"gvim", {PasteKeys::ShiftInsertWithPrimary, false}},
    // Ctrl+V scrolls; Shift+Insert yanks the clipboard.
    KnownProgram{"emacs", {PasteKeys::ShiftInsertWithPrimary, false}},
    KnownProgram{"libreoffice", kProgram},
    KnownProgram{"soffice", kProgram},
    KnownProgram{"chromium", kProgram},
    KnownProgram{"google-chrome", kProgram},
    KnownProgram{"firefox", kProgram},
    KnownProgram{"firefox-esr", kProgram},
};

const TargetProgram *knownProgram(const std::string &name) {
  for (const KnownProgram &known : kKnownPrograms) {
    if (known.name == name) {
      return &known.program;
    }
  }
  return nullptr;
}

// LibreOffice names each module's window "libreoffice-writer", "libreoffice-calc", ...
bool isLibreOfficeModule(const std::string &name) {
  return name.starts_with("libreoffice-");
}

bool soundsLikeTerminal(const std::string &name) {
  return name.find("term") != std::string::npos || name.find("console") != std::string::npos;
}

} // namespace

TargetProgram targetProgramOf(std::string_view instanceName, std::string_view className) {
  const std::string klass = lowered(className);
  const std::string instance = lowered(instanceName);
  for (const std::string *name : {&klass, &instance}) {
    if (const TargetProgram *known = knownProgram(*name)) {
      return *known;
    }
  }
  if (isLibreOfficeModule(klass) || isLibreOfficeModule(instance)) {
    return kProgram;
  }
  if (soundsLikeTerminal(klass) || soundsLikeTerminal(instance)) {
    return kTerminal;
  }
  return kProgram;
}

} // namespace platform
