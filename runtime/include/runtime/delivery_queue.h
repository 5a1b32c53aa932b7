#pragma once

#include <functional>
#include <string>

namespace runtime::detail {

// The one FIFO of value deliveries of the event loop. Entries queued while the publishing code
// runs are handed out after it has returned to the loop, in the order they were queued; entries
// queued by a delivery join the end of the same run. An exception thrown by an entry goes to the
// uncaught-error handler. Main thread only.
void enqueueDelivery(std::function<void()> delivery);

// Number of deliveries waiting (for tests and diagnostics).
std::size_t pendingDeliveries();

} // namespace runtime::detail
