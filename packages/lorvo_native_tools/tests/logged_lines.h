/*
 * Captures every Qt log message as text for as long as one instance lives, so tests can search
 * what was logged. The constructor makes the instance the target of a static handler and installs
 * that handler, and the destructor reinstalls the previous handler.
 */
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <string>
#include <vector>

namespace lorvo_native_tools {

// The lines logged through Qt while the object lives. Main thread only.
class LoggedLines {
public:
  // current_ is set before the handler is installed, so no message arriving right after
  // installation finds it null.
  LoggedLines() {
    current_ = this;
    previous_ = qInstallMessageHandler(&LoggedLines::handle);
  }
  ~LoggedLines() {
    qInstallMessageHandler(previous_);
    current_ = nullptr;
  }
  LoggedLines(const LoggedLines &) = delete;
  LoggedLines &operator=(const LoggedLines &) = delete;

  // The lines that hold `text`.
  std::vector<std::string> with(const std::string &text) const {
    std::vector<std::string> found;
    // Lines keep their logged order; an empty `text` matches every line, since find of an empty
    // string returns 0.
    std::copy_if(lines_.begin(), lines_.end(), std::back_inserter(found),
                 [&](const std::string &line) { return line.find(text) != std::string::npos; });
    return found;
  }

private:
  // Message type and context are ignored; only the message text is stored.
  static void handle(QtMsgType, const QMessageLogContext &, const QString &message) {
    if (current_ != nullptr) {
      current_->lines_.push_back(message.toStdString());
    }
  }

  static inline LoggedLines *current_ = nullptr;
  QtMessageHandler previous_ = nullptr;
  std::vector<std::string> lines_;
};

} // namespace lorvo_native_tools
