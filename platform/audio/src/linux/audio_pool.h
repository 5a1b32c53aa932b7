#pragma once

class QThreadPool;

namespace platform::audio_detail {

// Opening and closing devices, server connections and files blocks; it runs here, never on the
// main thread. Kept for the whole run (not destroyed at exit, so no job outlives its pool).
QThreadPool *audioPool();

} // namespace platform::audio_detail
