#pragma once

#include <QString>

#include <memory>

namespace platform {

// Where the program keeps its files. Main thread only.
class PathsPlatform {
public:
  virtual ~PathsPlatform() = default;
  // The application's library folder: database and recording files ("$XDG_DATA_HOME/Lorvo").
  virtual QString libraryFolder() const = 0;
  // The application's configuration folder: preferences ("$XDG_CONFIG_HOME/Lorvo").
  virtual QString configFolder() const = 0;
};

// The XDG base folders (XDG_DATA_HOME defaults to ~/.local/share, XDG_CONFIG_HOME to
// ~/.config; a relative value is ignored, as the XDG rules say). Folders are not created here.
class XdgPaths : public PathsPlatform {
public:
  QString libraryFolder() const override;
  QString configFolder() const override;
};

// Fixed folders below one root ("<root>/data/Lorvo", "<root>/config/Lorvo"), for tests and
// LORVO_PLATFORM=sim.
class FixedPaths : public PathsPlatform {
public:
  explicit FixedPaths(QString root) : root_(std::move(root)) {}
  QString libraryFolder() const override;
  QString configFolder() const override;

private:
  QString root_;
};

// The application folder below an XDG base: "$<variable>/Lorvo", or "$HOME/<fallback>/Lorvo"
// when the variable is unset, empty or relative.
QString xdgApplicationFolder(const char *variable, const char *fallbackBelowHome);

// The backend that LORVO_PLATFORM selects. XdgPaths in both modes: the test main already points
// the XDG variables at a private folder.
std::shared_ptr<PathsPlatform> makeXdgPathsPlatform();

} // namespace platform
