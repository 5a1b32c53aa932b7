#pragma once

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace testing_support {

// The messages logged through Qt, from any thread, while the object lives (one at a time).
class LoggedMessages {
public:
  LoggedMessages() {
    current_ = this;
    previous_ = qInstallMessageHandler(&LoggedMessages::handle);
  }
  ~LoggedMessages() {
    qInstallMessageHandler(previous_);
    current_ = nullptr;
  }
  LoggedMessages(const LoggedMessages &) = delete;
  LoggedMessages &operator=(const LoggedMessages &) = delete;

  // How many of them contain `text`.
  int countWith(const std::string &text) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::ranges::count_if(messages_, [&](const std::string &message) {
      return message.find(text) != std::string::npos;
    }));
  }

private:
  static void handle(QtMsgType, const QMessageLogContext &, const QString &message) {
    if (LoggedMessages *self = current_.load()) {
      std::lock_guard lock(self->mutex_);
      self->messages_.push_back(message.toStdString());
    }
  }

  static inline std::atomic<LoggedMessages *> current_ = nullptr;
  QtMessageHandler previous_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<std::string> messages_;
};

} // namespace testing_support
