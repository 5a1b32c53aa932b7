/*
 * Tests where XdgPaths and FixedPaths put the folders: with the XDG variable set, ending in a
 * slash, unset, empty or relative, and below a fixed root.
 */
#include "platform/paths/paths_platform.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
public:
  // The old value is copied into a std::string because a later setenv may invalidate what getenv
  // pointed to.
  ScopedEnv(const char *name, std::optional<std::string> value) : name_(name) {
    if (const char *old = std::getenv(name)) {
      old_ = old;
    }
    value ? setenv(name, value->c_str(), 1) : unsetenv(name);
  }
  // A variable that was unset is unset again rather than set to empty.
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
  const char *name_;
  std::optional<std::string> old_;
};

TEST(XdgPathsTest, ApplicationFoldersFollowTheXdgVariables) {
  const QString home = QDir::homePath();
  struct Case {
    std::optional<std::string> value;
    QString expected;
  };
  const Case cases[] = {
      {"/tmp/xdg-data", "/tmp/xdg-data/Lorvo"},        {"/tmp/xdg-data/", "/tmp/xdg-data/Lorvo"},
      {std::nullopt, home + "/.local/share/Lorvo"},    {"", home + "/.local/share/Lorvo"},
      {"relative/data", home + "/.local/share/Lorvo"},
  };
  // Each case sets the variable within its own iteration, and the ScopedEnv destructor restores it
  // before the next.
  for (const auto &c : cases) {
    ScopedEnv env("XDG_DATA_HOME", c.value);
    EXPECT_EQ(platform::XdgPaths().libraryFolder(), c.expected) << c.value.value_or("<unset>");
  }
  ScopedEnv config("XDG_CONFIG_HOME", "/tmp/xdg-config");
  EXPECT_EQ(platform::XdgPaths().configFolder(), "/tmp/xdg-config/Lorvo");
  // Destroyed in reverse order: noConfig puts back /tmp/xdg-config, then config puts back the
  // value from before the test.
  ScopedEnv noConfig("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(platform::XdgPaths().configFolder(), home + "/.config/Lorvo");
}

TEST(FixedPathsTest, FoldersBelowTheRoot) {
  platform::FixedPaths paths("/root/of/test");
  EXPECT_EQ(paths.libraryFolder(), "/root/of/test/data/Lorvo");
  EXPECT_EQ(paths.configFolder(), "/root/of/test/config/Lorvo");
}

} // namespace
