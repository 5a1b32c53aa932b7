#pragma once

#include "runtime/clock.h"
#include "runtime/lifetime.h"

#include <QAbstractScrollArea>
#include <QPointer>

#include <chrono>
#include <memory>

namespace lorvo_app {

// The scroll position of one recording list: the list attaches its scroll area, and the
// dictation moves it. Offsets are the vertical scroll bar's value. Animations run on the
// application clock. Main thread.
class ScrollController {
public:
  void attach(QAbstractScrollArea *area) { area_ = area; }
  bool hasClients() const { return !area_.isNull(); }
  QAbstractScrollArea *area() const { return area_; }

  // Moves to `offset` over `duration` with an ease-out curve (cubic).
  void animateTo(int offset, std::chrono::milliseconds duration);

private:
  QPointer<QAbstractScrollArea> area_;
  std::unique_ptr<runtime::Lifetime> animation_;
};

} // namespace lorvo_app
