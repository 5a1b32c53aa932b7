#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

namespace platform::audio_detail {

// A library beside the executable that is loaded at its first use (RTLD_NOW | RTLD_LOCAL, never
// closed: what it made runs its code) and exports one C function returning a table whose first
// member is the table's version. A library that cannot be loaded is tried once; its reason is
// logged and thrown as AudioError "<Title> could not be loaded: <reason>" at every call.
// Any thread.
class VersionedModule {
public:
  struct Kind {
    std::string title;     // "The audio module": starts the error
    const char *entryName; // the exported function
    int version;           // the table's version this program needs
    // Calls the exported function found at `symbol` and returns its table.
    const void *(*callEntry)(void *symbol);
    int (*versionOf)(const void *table);
  };

  VersionedModule(std::string path, Kind kind);

  // The table, loaded at the first call.
  const void *table();

  const std::string &path() const { return path_; }
  // Whether the load has been tried (and has succeeded or failed).
  bool tried() const;

private:
  std::string path_;
  Kind kind_;
  mutable std::mutex mutex_;
  const void *table_ = nullptr;
  std::optional<std::string> failure_;
};

// The Kind of a module whose entry returns `const Entry *`, `Entry` starting with `int version`.
template <class Entry>
VersionedModule::Kind versionedModuleKind(std::string title, const char *entryName, int version) {
  static_assert(std::is_standard_layout_v<Entry>);
  return VersionedModule::Kind{
      std::move(title), entryName, version,
      [](void *symbol) -> const void * { return reinterpret_cast<const Entry *(*)()>(symbol)(); },
      [](const void *table) { return static_cast<const Entry *>(table)->version; }};
}

} // namespace platform::audio_detail
