// The entry of the encoding module: a recording encoded from its spool with FFmpeg's encoder.
#include "encoding_module_entry.h"

#include "../linux/audio_file_encoder.h"
#include "../linux/sample_spool.h"

#include <exception>

namespace {

using platform::audio_detail::AudioFileEncoder;

// Runs the whole encode in this process: any exception, from opening the file to writing the
// index, becomes the returned message, and nullopt means the file was finished.
std::optional<std::string> encodeSpool(const std::string &spool, const std::string &path,
                                       const platform::RecordConfig &config) {
  try {
    AudioFileEncoder encoder(path, config.encoder, config.sampleRate, config.numChannels,
                             config.bitRate);
    // The spool is handed over in chunks of sixteen encoder frames of interleaved samples, each
    // passed straight to write().
    platform::audio_detail::readSpool(
        spool, encoder.frameSamples() * 16,
        [&](std::span<const std::int16_t> samples) { encoder.write(samples); });
    encoder.finish();
  } catch (const std::exception &error) {
    return std::string(error.what());
  }
  return std::nullopt;
}

// Static, so the pointer returned below stays valid while the module is loaded; it carries
// kVersion for the loader to compare.
const platform::encoding_module::Entry kEntry{platform::encoding_module::kVersion, &encodeSpool};

} // namespace

extern "C" __attribute__((visibility("default"))) const platform::encoding_module::Entry *
lorvo_encoding_module_entry() {
  return &kEntry;
}
