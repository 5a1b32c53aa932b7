#pragma once

#include "platform/preferences/preferences_platform.h"

#include <QString>

#include <memory>

namespace platform {

// Preferences kept as one JSON object (key -> text) in one file per operating-system user. The
// file is read on first use and rewritten atomically (write a temporary file, then rename) after
// every change, on a worker thread that handles the calls one by one in call order. The file is
// private to the user (0600); a missing folder is made 0700, an existing one is narrowed to the
// user but never made writable (a read-only folder fails the save with that reason).
//
// Entries of the file that are not text are not handed out but are written back unchanged. Only
// a regular file is read, never through a symbolic link (anything else fails every call with the
// reason); a file that is not a JSON object is moved aside to "<file>.broken" (then
// "<file>.broken.2", ...: earlier copies are kept) and the store starts empty. A failed write
// names the system's reason (for example "No space left on device").
class FilePreferences : public PreferencesPlatform {
public:
  explicit FilePreferences(QString filePath);
  ~FilePreferences() override;
  FilePreferences(const FilePreferences &) = delete;
  FilePreferences &operator=(const FilePreferences &) = delete;

  // $XDG_CONFIG_HOME/Lorvo/preferences.json (XDG_CONFIG_HOME defaults to ~/.config).
  static QString defaultFilePath();

  QCoro::Task<std::optional<std::string>> getString(std::string key) override;
  QCoro::Task<> setString(std::string key, std::string value) override;
  QCoro::Task<> remove(std::string key) override;

  const QString &filePath() const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

} // namespace platform
