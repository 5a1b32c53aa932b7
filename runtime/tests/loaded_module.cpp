// A module that the test loads at run time, as the host loads the application library. It uses
// the runtime only through its own calls, so what it sees is what a loaded library sees.
#include "runtime/clock.h"
#include "runtime/delivery_queue.h"
#include "runtime/tasks.h"

#include <QtGlobal>

#include <chrono>
#include <stdexcept>
#include <string>

extern "C" {

Q_DECL_EXPORT long long lorvo_runtime_module_steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             runtime::Clock::current().steadyNow().time_since_epoch())
      .count();
}

// Installs a handler that hands each failure's name and text to `record`.
Q_DECL_EXPORT void lorvo_runtime_module_install_handler(void (*record)(const char *what,
                                                                       const char *message)) {
  runtime::setUncaughtErrorHandler([record](std::exception_ptr error, const std::string &what) {
    record(what.c_str(), runtime::describeError(error).c_str());
  });
}

Q_DECL_EXPORT void lorvo_runtime_module_restore_default_handler() {
  runtime::setUncaughtErrorHandler(nullptr);
}

// Starts a detached task that fails with `message`.
Q_DECL_EXPORT void lorvo_runtime_module_fail_detached(const char *message) {
  runtime::fireAndForget(
      [](std::string text) -> QCoro::Task<> {
        throw std::runtime_error(text);
        co_return;
      }(message),
      "the module's task");
}

Q_DECL_EXPORT void lorvo_runtime_module_queue_delivery(void (*deliver)()) {
  runtime::detail::enqueueDelivery([deliver] { deliver(); });
}

} // extern "C"
