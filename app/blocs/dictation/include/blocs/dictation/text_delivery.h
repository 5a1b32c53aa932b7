#pragma once

#include <QCoroTask>

#include <string>

namespace lorvo_app {

// The ways a transcript reaches the user. Main thread. A paste call that cannot start (no way to
// the host) throws before it returns its task.
class TextDelivery {
public:
  virtual ~TextDelivery() = default;
  // Puts the text on the system clipboard as plain text; throws std::runtime_error when the
  // clipboard refuses it.
  virtual void setClipboardText(const std::string &text) = 0;
  // Pastes the text at the cursor through the clipboard; true when it was taken.
  virtual QCoro::Task<bool> pasteIntoCursorViaClipboard(std::string text) = 0;
  // Types the text at the cursor; true when it was typed.
  virtual QCoro::Task<bool> pasteIntoCursor(std::string text) = 0;
};

// The running program's: the pasteboard service and the typing service installed at the
// time of each call.
class SystemTextDelivery : public TextDelivery {
public:
  void setClipboardText(const std::string &text) override;
  QCoro::Task<bool> pasteIntoCursorViaClipboard(std::string text) override;
  QCoro::Task<bool> pasteIntoCursor(std::string text) override;
};

} // namespace lorvo_app
