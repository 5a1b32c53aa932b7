#pragma once

#include <QCoroTask>

#include <memory>
#include <string>

namespace typefill {

// The application's way to the text delivery of the host. One process-wide instance, which
// tests may replace; by default a MethodChannelTypefill on the application messenger installed
// in the global service registry, made on first use and made again when that messenger is
// removed or replaced (its engine ended), so that it never talks through a messenger that is gone.
class TypefillPlatform {
public:
  virtual ~TypefillPlatform() = default;

  // Types `text` at the cursor of the program in front; the host's answer (false when missing).
  virtual QCoro::Task<bool> pasteIntoCursor(std::string text) = 0;
  // Pastes `text` there through the clipboard; the host's answer (false when missing).
  virtual QCoro::Task<bool> pasteIntoCursorViaClipboard(std::string text) = 0;

  static std::shared_ptr<TypefillPlatform> instance();
  // nullptr goes back to the default.
  static void setInstance(std::shared_ptr<TypefillPlatform> platform);
};

} // namespace typefill
