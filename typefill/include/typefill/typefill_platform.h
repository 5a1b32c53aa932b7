#pragma once

#include <QCoroTask>

#include <memory>
#include <string>

namespace typefill {

// The application's way to the text delivery of the host: an entry of the global service
// registry. The application entry installs a MethodChannelTypefill on the application messenger
// and removes it when that engine ends; a test installs its own.
class TypefillPlatform {
public:
  virtual ~TypefillPlatform() = default;

  // Types `text` at the cursor of the program in front; the host's answer (false when missing).
  virtual QCoro::Task<bool> pasteIntoCursor(std::string text) = 0;
  // Pastes `text` there through the clipboard; the host's answer (false when missing).
  virtual QCoro::Task<bool> pasteIntoCursorViaClipboard(std::string text) = 0;

  // The installed one; throws std::runtime_error when none is installed.
  static std::shared_ptr<TypefillPlatform> installed();
};

} // namespace typefill
