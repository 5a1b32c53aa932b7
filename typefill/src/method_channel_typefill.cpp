/*
 * The client end of the channel "typefill". Both public methods send the text under the key "text"
 * to the method of the same name and await the host's answer as a boolean.
 */
#include "typefill/method_channel_typefill.h"

#include <stdexcept>

namespace typefill {

MethodChannelTypefill::MethodChannelTypefill(engine::BinaryMessenger &messenger)
    : channel_("typefill", messenger) {}

QCoro::Task<bool> MethodChannelTypefill::pasteIntoCursor(std::string text) {
  return deliver("pasteIntoCursor", std::move(text));
}

QCoro::Task<bool> MethodChannelTypefill::pasteIntoCursorViaClipboard(std::string text) {
  return deliver("pasteIntoCursorViaClipboard", std::move(text));
}

QCoro::Task<bool> MethodChannelTypefill::deliver(std::string method, std::string text) {
  engine::ValueMap arguments;
  arguments.set("text", std::move(text));
  const engine::Value answer = co_await channel_.call(method, std::move(arguments));
  // Anything but a boolean, a missing answer included, counts as false.
  const bool *delivered = answer.ifBool();
  // ifBool yields null for any non-boolean answer, and that gives false here.
  co_return delivered != nullptr &&*delivered;
}

} // namespace typefill
