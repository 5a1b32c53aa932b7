#include "typefill_native/delivery_failure.h"

#include <stdexcept>

namespace typefill {

void answerDeliveryFailure(engine::MethodResult &reply, std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception &error) {
    reply.error("DELIVERY_FAILED", error.what());
  } catch (...) {
    reply.error("DELIVERY_FAILED", "The delivery failed");
  }
}

} // namespace typefill
