#pragma once

#include <QCoroTask>

#include <string>

namespace typefill {

// Puts a text at the cursor of the program in front, through the installed TypefillPlatform. No
// state: make one wherever it is needed.
class Typefill {
public:
  QCoro::Task<bool> pasteIntoCursor(std::string text) const;
  QCoro::Task<bool> pasteIntoCursorViaClipboard(std::string text) const;
};

} // namespace typefill
