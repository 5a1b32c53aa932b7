#pragma once

#include "platform/permissions/permissions_platform.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

// A settings program that shows one pane, with its fixed arguments.
struct SettingsProgram {
  std::string desktop; // as in XDG_CURRENT_DESKTOP ("GNOME", "KDE", "XFCE")
  std::string program;
  std::vector<std::string> arguments;
};

// The known programs for `pane`, in the order they are tried.
const std::vector<SettingsProgram> &settingsProgramsFor(SettingsPane pane);

// Opens a settings pane with the program of the running desktop, or else with the first known
// program that is installed. Programs start detached, without a shell, with fixed arguments.
class SettingsLauncher {
public:
  struct Environment {
    // XDG_CURRENT_DESKTOP: desktop names separated by colons.
    std::string currentDesktop;
    // The absolute path of an installed program; empty when it is not installed.
    std::function<std::string(const std::string &program)> findExecutable;
    // Starts a program detached; false when it could not be started.
    std::function<bool(const std::string &path, const std::vector<std::string> &arguments)> start;
    std::function<void(const std::string &line)> log;
  };

  // The environment of this process: PATH lookup, QProcess::startDetached, qInfo.
  static Environment processEnvironment();

  explicit SettingsLauncher(Environment environment);

  // True when a program was started.
  bool open(SettingsPane pane) const;

private:
  Environment environment_;
};

} // namespace platform
