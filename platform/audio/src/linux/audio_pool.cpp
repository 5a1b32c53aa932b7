/*
 * Creates one shared thread pool, capped at four threads, on first call and never deletes it.
 */
#include "audio_pool.h"

#include <QThreadPool>

namespace platform::audio_detail {

QThreadPool *audioPool() {
  static QThreadPool *pool = [] {
    auto *created = new QThreadPool;
    created->setMaxThreadCount(4);
    return created;
  }();
  return pool;
}

} // namespace platform::audio_detail
