#include "platform/preferences/file_preferences.h"

#include "platform/paths/paths_platform.h"
#include "serial_worker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>
#include <stdexcept>

namespace platform {

// Everything but the worker is touched only by jobs on the worker thread.
struct FilePreferences::Impl {
  explicit Impl(QString path) : filePath(std::move(path)) {}

  QString filePath;
  bool loaded = false;
  std::map<std::string, std::string> values;
  // Last member: destroyed first, so it finishes its jobs while the rest still exists.
  detail::SerialWorker worker;

  void ensureLoaded() {
    if (loaded) {
      return;
    }
    QFile file(filePath);
    if (!file.exists()) {
      loaded = true;
      return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
      throw std::runtime_error("Could not read the preferences file " + filePath.toStdString() +
                               ": " + file.errorString().toStdString());
    }
    const QByteArray bytes = file.readAll();
    file.close();
    const auto json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
      // Keep the unreadable file for inspection and start afresh rather than fail forever.
      const QString aside = filePath + ".broken";
      QFile::remove(aside);
      QFile::rename(filePath, aside);
      std::fprintf(stderr, "Preferences file %s was unreadable; moved it to %s\n",
                   qPrintable(filePath), qPrintable(aside));
    } else {
      for (const auto &[key, value] : json.items()) {
        if (value.is_string()) {
          values[key] = value.get<std::string>();
        }
      }
    }
    loaded = true;
  }

  void save() const {
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!QDir().mkpath(folder)) {
      throw std::runtime_error("Could not create the preferences folder " + folder.toStdString());
    }
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    nlohmann::json json = nlohmann::json::object();
    for (const auto &[key, value] : values) {
      json[key] = value;
    }
    const std::string text = json.dump(2) + "\n";
    // Written to a temporary file beside the target and renamed over it on commit, so that a
    // crash never leaves a half-written preferences file.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)) {
      throw std::runtime_error("Could not write the preferences file " + filePath.toStdString() +
                               ": " + file.errorString().toStdString());
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(text.data(), static_cast<qint64>(text.size()));
    if (!file.commit()) {
      throw std::runtime_error("Could not write the preferences file " + filePath.toStdString() +
                               ": " + file.errorString().toStdString());
    }
  }

  // Applies `change`, saves, and undoes the change in memory when saving fails.
  template <typename Change> void changeAndSave(const std::string &key, Change change) {
    ensureLoaded();
    std::optional<std::string> before;
    if (auto it = values.find(key); it != values.end()) {
      before = it->second;
    }
    change();
    try {
      save();
    } catch (...) {
      if (before) {
        values[key] = *before;
      } else {
        values.erase(key);
      }
      throw;
    }
  }
};

FilePreferences::FilePreferences(QString filePath)
    : impl_(std::make_unique<Impl>(std::move(filePath))) {}

FilePreferences::~FilePreferences() = default;

QString FilePreferences::defaultFilePath() {
  return XdgPaths().configFolder() + "/preferences.json";
}

const QString &FilePreferences::filePath() const {
  return impl_->filePath;
}

QCoro::Task<std::optional<std::string>> FilePreferences::getString(std::string key) {
  Impl *impl = impl_.get();
  // Named awaiters throughout: GCC 12 destroys a lambda temporary inside a co_await expression
  // twice.
  auto job = impl->worker.run([impl, key]() -> std::optional<std::string> {
    impl->ensureLoaded();
    auto it = impl->values.find(key);
    if (it == impl->values.end()) {
      return std::nullopt;
    }
    return it->second;
  });
  co_return co_await job;
}

QCoro::Task<> FilePreferences::setString(std::string key, std::string value) {
  Impl *impl = impl_.get();
  auto job = impl->worker.run(
      [impl, key, value] { impl->changeAndSave(key, [&] { impl->values[key] = value; }); });
  co_await job;
}

QCoro::Task<> FilePreferences::remove(std::string key) {
  Impl *impl = impl_.get();
  auto job = impl->worker.run([impl, key] {
    impl->ensureLoaded();
    if (impl->values.count(key) == 0) {
      return;
    }
    impl->changeAndSave(key, [&] { impl->values.erase(key); });
  });
  co_await job;
}

} // namespace platform
