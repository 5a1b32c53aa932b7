#pragma once

#include "typefill/typefill_platform.h"

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"

namespace typefill {

// TypefillPlatform over the channel "typefill". Error replies of the host arrive as
// engine::PlatformException, a host without the channel as engine::MissingPluginException.
class MethodChannelTypefill : public TypefillPlatform {
public:
  explicit MethodChannelTypefill(engine::BinaryMessenger &messenger);

  QCoro::Task<bool> pasteIntoCursor(std::string text) override;
  QCoro::Task<bool> pasteIntoCursorViaClipboard(std::string text) override;


private:
  QCoro::Task<bool> deliver(std::string method, std::string text);

  engine::MethodChannel channel_;
};

} // namespace typefill
