#pragma once

#include "engine/method_channel.h"

#include <exception>
#include <memory>

namespace typefill {

// Answers a delivery that threw with the error "DELIVERY_FAILED" and the exception's message.
void answerDeliveryFailure(engine::MethodResult &reply, std::exception_ptr failure);

} // namespace typefill
