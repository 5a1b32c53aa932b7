#pragma once

#include "platform/preferences/preferences_platform.h"

#include <QString>

#include <memory>

namespace platform {

// Preferences kept as one JSON object (key -> text) in one file per operating-system user. The
// file is read on first use and rewritten atomically (write a temporary file, then rename) after
// every change, on a worker thread that handles the calls one by one in call order. The file and
// its folder are private to the user (0600 / 0700).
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
