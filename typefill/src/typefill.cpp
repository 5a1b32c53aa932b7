#include "typefill/typefill.h"

#include "typefill/typefill_platform.h"

namespace typefill {

QCoro::Task<bool> Typefill::pasteIntoCursor(std::string text) const {
  // Held for the whole call, so that a replaced instance lives until its answer.
  std::shared_ptr<TypefillPlatform> platform = TypefillPlatform::installed();
  co_return co_await platform->pasteIntoCursor(std::move(text));
}

QCoro::Task<bool> Typefill::pasteIntoCursorViaClipboard(std::string text) const {
  std::shared_ptr<TypefillPlatform> platform = TypefillPlatform::installed();
  co_return co_await platform->pasteIntoCursorViaClipboard(std::move(text));
}

} // namespace typefill
