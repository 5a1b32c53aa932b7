#pragma once

#include <functional>
#include <memory>
#include <mutex>

class QObject;

namespace engine {

// Runs posted tasks on the main thread, one per turn of the event loop, in the order they were
// posted. Posting is safe from any thread. After `close()` posts are refused, and tasks still
// queued are destroyed without running.
class MainThreadQueue {
public:
  MainThreadQueue();
  ~MainThreadQueue();
  MainThreadQueue(const MainThreadQueue &) = delete;
  MainThreadQueue &operator=(const MainThreadQueue &) = delete;

  // Returns false, destroying `task` at once, when the queue is closed.
  bool post(std::function<void()> task);
  void close();

private:
  std::mutex mutex_;
  QObject *receiver_ = nullptr;
};

} // namespace engine
