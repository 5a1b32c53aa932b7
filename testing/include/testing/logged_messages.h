#pragma once

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <iterator>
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

  // All of them, in the order logged.
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  // Those that contain `text`.
  std::vector<std::string> with(const std::string &text) const {
    std::vector<std::string> found;
    std::ranges::copy_if(lines(), std::back_inserter(found), [&](const std::string &message) {
      return message.find(text) != std::string::npos;
    });
    return found;
  }
  // How many of them contain `text`.
  int countWith(const std::string &text) const { return static_cast<int>(with(text).size()); }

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
