/*
 * Opens the desktop's settings for a permission pane. A fixed table names, per desktop, the
 * program and arguments for each pane, and SettingsLauncher tries them in an order shaped by
 * XDG_CURRENT_DESKTOP. Finding, starting and logging go through the functions of an Environment,
 * so they can be replaced; processEnvironment fills them from the running process.
 */
#include "settings_launcher.h"

#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <sstream>

namespace platform {

Q_LOGGING_CATEGORY(lcPermissions, "lorvo.platform.permissions")
namespace {

// Used only in the log line when nothing could be opened; input monitoring is reported as the
// keyboard settings.
const char *paneName(SettingsPane pane) {
  switch (pane) {
  case SettingsPane::Accessibility:
    return "accessibility";
  case SettingsPane::InputMonitoring:
    return "keyboard";
  }
  return "unknown";
}

// Splits on ':' and drops empty parts: "ubuntu:GNOME" gives ubuntu and GNOME, and "::" gives none.
std::vector<std::string> desktopsOf(const std::string &currentDesktop) {
  std::vector<std::string> names;
  std::istringstream parts(currentDesktop);
  std::string name;
  while (std::getline(parts, name, ':')) {
    if (!name.empty()) {
      names.push_back(name);
    }
  }
  return names;
}

} // namespace

const std::vector<SettingsProgram> &settingsProgramsFor(SettingsPane pane) {
  // Typing and pasting into other programs is what the accessibility grant stands for; the
  // key listener is what input monitoring stands for, so its pane is the keyboard's.
  static const std::vector<SettingsProgram> accessibility = {
      {"GNOME", "gnome-control-center", {"universal-access"}},
      {"KDE", "systemsettings", {"kcm_access"}},
      {"XFCE", "xfce4-accessibility-settings", {}},
  };
  static const std::vector<SettingsProgram> keyboard = {
      {"GNOME", "gnome-control-center", {"keyboard"}},
      {"KDE", "systemsettings", {"kcm_keyboard"}},
      {"XFCE", "xfce4-keyboard-settings", {}},
  };
  return pane == SettingsPane::Accessibility ? accessibility : keyboard;
}

SettingsLauncher::Environment SettingsLauncher::processEnvironment() {
  Environment environment;
  environment.currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toStdString();
  environment.findExecutable = [](const std::string &program) {
    return QStandardPaths::findExecutable(QString::fromStdString(program)).toStdString();
  };
  environment.start = [](const std::string &path, const std::vector<std::string> &arguments) {
    QStringList list;
    for (const std::string &argument : arguments) {
      list << QString::fromStdString(argument);
    }
    // startDetached runs the program with the given arguments and no shell, and answers whether it
    // started.
    return QProcess::startDetached(QString::fromStdString(path), list);
  };
  environment.log = [](const std::string &line) { qCInfo(lcPermissions, "%s", line.c_str()); };
  return environment;
}

SettingsLauncher::SettingsLauncher(Environment environment)
    : environment_(std::move(environment)) {}

bool SettingsLauncher::open(SettingsPane pane) const {
  const std::vector<SettingsProgram> &programs = settingsProgramsFor(pane);
  std::vector<const SettingsProgram *> order;
  // Programs of the listed desktops come first, in the order the variable lists them; a name with
  // no entry, like ubuntu, adds nothing.
  for (const std::string &desktop : desktopsOf(environment_.currentDesktop)) {
    for (const SettingsProgram &program : programs) {
      if (program.desktop == desktop) {
        order.push_back(&program);
      }
    }
  }
  // Then every program of the pane follows as a fallback, so one may be tried twice: with KDE and
  // the keyboard pane, the order is systemsettings, gnome-control-center, systemsettings,
  // xfce4-keyboard-settings.
  for (const SettingsProgram &program : programs) {
    order.push_back(&program);
  }
  for (const SettingsProgram *program : order) {
    const std::string path = environment_.findExecutable(program->program);
    // The first program found on PATH that starts ends the search.
    if (!path.empty() && environment_.start(path, program->arguments)) {
      return true;
    }
  }
  environment_.log(std::string("Permissions: no settings program for the ") + paneName(pane) +
                   " settings was found; nothing was opened");
  return false;
}

} // namespace platform
