/*
 * Encodes a spooled recording into a file through the encoding module's encodeSpool. The module is
 * loaded once per process by a function-local static, and any failure message the module returns
 * is thrown as AudioError.
 */
#include "spool_encoding.h"

#include "../encoding_module/encoding_module_entry.h"
#include "../loading/versioned_module.h"

#include "platform/paths/beside_executable.h"

namespace platform::audio_detail {

void encodeSpoolInProcess(const std::string &spool, const std::string &path,
                          const RecordConfig &config) {
  static VersionedModule module(
      besideExecutable("liblorvo_audio_encoding.so"),
      versionedModuleKind<encoding_module::Entry>(
          "The audio encoding module", encoding_module::kEntryName, encoding_module::kVersion));
  const auto &entry = *static_cast<const encoding_module::Entry *>(module.table());
  if (const std::optional<std::string> failure = entry.encodeSpool(spool, path, config)) {
    throw AudioError(*failure);
  }
}

} // namespace platform::audio_detail
