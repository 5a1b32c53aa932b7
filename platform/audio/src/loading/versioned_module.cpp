/*
 * Loads a versioned shared library on demand and caches the outcome. table() runs the load once
 * under the mutex and afterwards either returns the cached table or rethrows the cached failure
 * text. tried() reports whether either outcome is stored.
 */
#include "versioned_module.h"

#include "platform/audio/audio_types.h"

#include <QLoggingCategory>

#include <dlfcn.h>

namespace platform::audio_detail {
namespace {

Q_LOGGING_CATEGORY(lcModules, "lorvo.platform.audio.module")

} // namespace

VersionedModule::VersionedModule(std::string path, Kind kind)
    : path_(std::move(path)), kind_(std::move(kind)) {}

bool VersionedModule::tried() const {
  std::lock_guard lock(mutex_);
  return table_ != nullptr || failure_.has_value();
}

const void *VersionedModule::table() {
  std::lock_guard lock(mutex_);
  if (table_ != nullptr) {
    return table_;
  }
  if (!failure_) {
    std::string reason;
    // dlerror() is per thread; the lock keeps two first uses from loading twice.
    void *handle = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    void *symbol = nullptr;
    if (handle == nullptr) {
      const char *error = dlerror();
      reason = error != nullptr ? error : path_ + " cannot be opened";
    } else if (symbol = dlsym(handle, kind_.entryName); symbol == nullptr) {
      reason = path_ + " has no entry " + kind_.entryName;
    } else if (const void *found = kind_.callEntry(symbol);
               found == nullptr || kind_.versionOf(found) != kind_.version) {
      reason = path_ + " is version " +
               (found ? std::to_string(kind_.versionOf(found)) : std::string("none")) +
               ", this Lorvo needs version " + std::to_string(kind_.version);
    } else {
      table_ = found;
      qCInfo(lcModules, "Loaded %s", path_.c_str());
      return table_;
    }
    failure_ = kind_.title + " could not be loaded: " + reason;
    qCWarning(lcModules, "%s", failure_->c_str());
  }
  // Reached on the failing first call and again on every later call after a failure.
  throw AudioError(*failure_);
}

} // namespace platform::audio_detail
