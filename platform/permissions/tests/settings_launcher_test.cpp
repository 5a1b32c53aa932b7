/*
 * Checks which settings program SettingsLauncher picks and starts. The parameterised cases replace
 * the process environment with lambdas: one that finds programs from a set under /usr/bin, and one
 * that records each start and fails it when the program's base name is listed as failing. A final
 * test uses the real environment, with a shell script on PATH that records the arguments it
 * received.
 */
#include "settings_launcher.h"

#include "testing/event_loop.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace {

using platform::SettingsLauncher;
using platform::SettingsPane;

// One scenario: the desktop value, which programs are installed, which of them fail to start, the
// pane asked for, and the command line expected last.
struct LaunchCase {
  const char *name;
  std::string desktop;
  // Names without a path; findExecutable turns "systemsettings" into "/usr/bin/systemsettings".
  std::set<std::string> installed;
  std::set<std::string> failing; // installed, but they do not start
  SettingsPane pane;
  // The started program and its arguments; empty when nothing starts.
  std::vector<std::string> started;
};

class Launches : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(Launches, PickTheDesktopsProgramThenAnyInstalledOne) {
  const LaunchCase &test = GetParam();
  std::vector<std::vector<std::string>> starts;
  std::vector<std::string> lines;
  SettingsLauncher::Environment environment;
  environment.currentDesktop = test.desktop;
  environment.findExecutable = [&](const std::string &program) {
    // An installed name gets a fixed /usr/bin path; anything else gets the empty string, which
    // means not installed.
    return test.installed.count(program) ? "/usr/bin/" + program : std::string();
  };
  environment.start = [&](const std::string &path, const std::vector<std::string> &arguments) {
    std::vector<std::string> call{path};
    call.insert(call.end(), arguments.begin(), arguments.end());
    starts.push_back(call);
    // The base name is the part after the last '/'; with no '/', rfind gives npos and npos + 1
    // wraps to 0, so the whole path is used.
    return test.failing.count(path.substr(path.rfind('/') + 1)) == 0;
  };
  environment.log = [&](const std::string &line) { lines.push_back(line); };

  const bool opened = SettingsLauncher(environment).open(test.pane);

  // Success must match whether the case expects a start; failed starts count only as attempts.
  EXPECT_EQ(opened, !test.started.empty());
  if (test.started.empty()) {
    // When nothing starts, exactly one log line appears, and it names the pane, "accessibility" or
    // "keyboard".
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(
        lines[0].find(test.pane == SettingsPane::Accessibility ? "accessibility" : "keyboard"),
        std::string::npos)
        << lines[0];
  } else {
    ASSERT_FALSE(starts.empty());
    // Only the last start is compared, because failed starts come before it; for
    // AFailedStartTriesTheNext the recorded starts are gnome-control-center and then
    // xfce4-accessibility-settings.
    EXPECT_EQ(starts.back(), test.started);
    EXPECT_TRUE(lines.empty());
  }
}

// Example: "ubuntu:GNOME" is a colon-separated list that contains GNOME, so gnome-control-center
// is started with "keyboard". Under KDE, systemsettings wins even though gnome-control-center is
// also installed. LXQt has no program of its own, so the only installed one,
// xfce4-keyboard-settings, is started with no arguments.
INSTANTIATE_TEST_SUITE_P(
    Settings, Launches,
    ::testing::Values(LaunchCase{"Gnome",
                                 "GNOME",
                                 {"gnome-control-center", "systemsettings"},
                                 {},
                                 SettingsPane::Accessibility,
                                 {"/usr/bin/gnome-control-center", "universal-access"}},
                      LaunchCase{"GnomeKeyboard",
                                 "ubuntu:GNOME",
                                 {"gnome-control-center"},
                                 {},
                                 SettingsPane::InputMonitoring,
                                 {"/usr/bin/gnome-control-center", "keyboard"}},
                      LaunchCase{"KdeBeforeGnome",
                                 "KDE",
                                 {"gnome-control-center", "systemsettings"},
                                 {},
                                 SettingsPane::Accessibility,
                                 {"/usr/bin/systemsettings", "kcm_access"}},
                      LaunchCase{"UnknownDesktopTakesAnyInstalled",
                                 "LXQt",
                                 {"xfce4-keyboard-settings"},
                                 {},
                                 SettingsPane::InputMonitoring,
                                 {"/usr/bin/xfce4-keyboard-settings"}},
                      LaunchCase{"AFailedStartTriesTheNext",
                                 "GNOME",
                                 {"gnome-control-center", "xfce4-accessibility-settings"},
                                 {"gnome-control-center"},
                                 SettingsPane::Accessibility,
                                 {"/usr/bin/xfce4-accessibility-settings"}},
                      LaunchCase{
                          "NothingInstalled", "GNOME", {}, {}, SettingsPane::Accessibility, {}},
                      LaunchCase{"NothingStarts",
                                 "",
                                 {"systemsettings"},
                                 {"systemsettings"},
                                 SettingsPane::InputMonitoring,
                                 {}}),
    [](const auto &info) { return std::string(info.param.name); });

// The real process start: a stand-in settings program on PATH records the arguments it got.
TEST(SettingsLauncher, StartsTheProgramWithoutAShell) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString program = folder.filePath("gnome-control-center");
  {
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // printf writes each argument on its own line. The file is written under a temporary name and
    // then renamed, so once ".arguments" exists it is complete.
    script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.arguments.tmp\"\n"
                 "mv \"$0.arguments.tmp\" \"$0.arguments\"\n");
    script.close();
    // Owner-only read, write and execute, enough for the launcher's PATH lookup and start to run
    // it.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  const QByteArray path = qgetenv("PATH");
  const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
  // The stand-in comes first; the tools its script uses stay reachable.
  qputenv("PATH", folder.path().toLocal8Bit() + ":/usr/bin:/bin");
  qputenv("XDG_CURRENT_DESKTOP", "GNOME");
  // processEnvironment reads PATH and XDG_CURRENT_DESKTOP, so both are set before this call and
  // restored after it.
  const bool opened =
      SettingsLauncher(SettingsLauncher::processEnvironment()).open(SettingsPane::Accessibility);
  // Restored before the ASSERT, which would return early and leave both variables changed.
  qputenv("PATH", path);
  qputenv("XDG_CURRENT_DESKTOP", desktop);
  ASSERT_TRUE(opened);

  QFile arguments(program + ".arguments");
  // The program starts detached, so the test polls for the file instead of waiting on a process.
  ASSERT_TRUE(
      testing_support::waitUntil([&] { return arguments.exists(); }, std::chrono::seconds(20)));
  ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
  // Exactly one argument reached the program, unchanged by any shell.
  EXPECT_EQ(arguments.readAll(), QByteArray("universal-access\n"));
}

} // namespace
