#pragma once

#include <QCoroTask>

namespace runtime {

// Completes on a later turn of the event loop, through a posted event: answers that a caller
// awaits reach it after the call has returned, as a device, a window or a server answers. A
// posted event, not a zero timer, so that a flood of other posted events cannot hold it back for
// ever. Main thread.
QCoro::Task<> nextTurn();

} // namespace runtime
