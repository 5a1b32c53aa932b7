#pragma once

// Sees the first frame that a process draws into a top-level window on an X display: the X
// server's damage report of the window's first drawing after it was mapped.
#include <QtGlobal>

typedef struct _XDisplay Display;

namespace bench_support {

class FirstFrameWatch {
public:
  // Watches the display's top-level windows from now on. Fails (valid() false, error() says
  // why) without the display or its damage extension.
  explicit FirstFrameWatch(const char *displayName);
  ~FirstFrameWatch();
  FirstFrameWatch(const FirstFrameWatch &) = delete;
  FirstFrameWatch &operator=(const FirstFrameWatch &) = delete;

  bool valid() const { return display_ != nullptr; }
  const char *error() const { return error_; }

  // Reads the events that have arrived; true once a mapped top-level window of `pid` has been
  // drawn into.
  bool drawnBy(qint64 pid);

private:
  Display *display_ = nullptr;
  int damageEvent_ = 0;
  const char *error_ = "";
};

} // namespace bench_support
