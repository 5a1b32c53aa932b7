#include "keyring_helper.h"

#include <unistd.h>

#include <linux/close_range.h>

#include <cstring>
#include <stdexcept>
#include <utility>

namespace platform::secure_store_detail {

namespace protocol = secure_store_protocol;

// Suspends a caller until its operation has an outcome.
struct KeyringHelper::Settled {
  Operation &operation;
  bool await_ready() const noexcept {
    return !std::holds_alternative<std::monostate>(operation.outcome);
  }
  void await_suspend(std::coroutine_handle<> caller) noexcept { operation.waiter = caller; }
  void await_resume() const noexcept {}
};

// One entry into the helper's state (a call or a signal of the process). The callers of the
// operations settled meanwhile resume when the outermost turn ends, after the state is consistent:
// a resumed caller may destroy this object, which is not touched after that.
class KeyringHelper::Turn {
public:
  explicit Turn(KeyringHelper &helper) : helper_(helper) { ++helper_.turns_; }
  ~Turn() {
    if (--helper_.turns_ > 0) {
      return;
    }
    const auto settled = std::exchange(helper_.settled_, {});
    for (const auto &operation : settled) {
      if (operation->waiter) {
        std::exchange(operation->waiter, {}).resume();
      }
    }
  }
  Turn(const Turn &) = delete;
  Turn &operator=(const Turn &) = delete;

private:
  KeyringHelper &helper_;
};

KeyringHelper::KeyringHelper(QString executable, std::chrono::milliseconds linger)
    : executable_(std::move(executable)) {
  lingering_.setSingleShot(true);
  lingering_.setInterval(linger);
  connect(&lingering_, &QTimer::timeout, this, [this] {
    if (process_ != nullptr && queue_.empty() && !inputClosed_) {
      inputClosed_ = true;
      process_->closeWriteChannel(); // the helper ends
    }
  });
}

KeyringHelper::~KeyringHelper() {
  Turn turn(*this);
  if (process_ != nullptr) {
    process_->disconnect(this);
    process_->kill();
    process_->waitForFinished(-1);
    delete process_;
  }
  // Their callers hear of it rather than waiting for ever.
  failAll("The secure store was closed");
}

QCoro::Task<KeyringHelper::Reply> KeyringHelper::run(std::vector<std::string> request) {
  auto operation = std::make_shared<Operation>();
  operation->request =
      protocol::encodeMessage(std::vector<std::string_view>(request.begin(), request.end()));
  {
    Turn turn(*this);
    queue_.push_back(operation);
    pump();
  }
  co_await Settled{*operation};
  if (auto *failure = std::get_if<std::string>(&operation->outcome)) {
    throw std::runtime_error(*failure);
  }
  co_return std::get<Reply>(std::move(operation->outcome));
}

void KeyringHelper::pump() {
  if (queue_.empty() || headSent_) {
    return;
  }
  if (process_ == nullptr) {
    start();
  }
  if (process_ == nullptr || inputClosed_) {
    return; // it did not start, or the ending helper's end sends the request to a new one
  }
  lingering_.stop();
  headSent_ = true;
  process_->write(queue_.front()->request.data(), qint64(queue_.front()->request.size()));
}

void KeyringHelper::start() {
  process_ = new QProcess();
  process_->setProgram(executable_);
  process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Nothing else of this process reaches the helper: every descriptor above the standard ones is
  // closed at the exec (marked rather than closed here, so that QProcess still hears of a failed
  // exec through its own descriptor).
  process_->setChildProcessModifier([] { ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC); });
  connect(process_, &QProcess::readyReadStandardOutput, this, [this] {
    Turn turn(*this);
    readReplies();
  });
  connect(process_, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
    Turn turn(*this);
    ended(exitCode, status);
  });
  connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) {
      Turn turn(*this);
      failedToStart();
    }
  });
  process_->start(QIODevice::ReadWrite);
}

void KeyringHelper::readReplies() {
  if (process_ == nullptr || discarding_) {
    return;
  }
  replies_.append(process_->readAllStandardOutput().toStdString());
  bool unasked = false;
  while (auto reply = replies_.next()) {
    if (!headSent_) {
      unasked = true;
      break;
    }
    std::string field = reply->size() > 1 ? std::move((*reply)[1]) : std::string();
    settle(queue_.front(), Reply{std::move((*reply)[0]), std::move(field)});
    queue_.pop_front();
    headSent_ = false;
    if (queue_.empty()) {
      lingering_.start();
    } else {
      pump();
    }
  }
  if (replies_.malformed() || unasked) {
    failAll("The keyring helper sent a malformed reply");
    inputClosed_ = true;
    discarding_ = true; // what else it sends is not read
    process_->kill();   // its end starts a new helper for what is asked for meanwhile
  }
}

void KeyringHelper::ended(int exitCode, QProcess::ExitStatus status) {
  readReplies();
  if (headSent_) {
    std::string how;
    if (status == QProcess::CrashExit) {
      // QProcess gives the signal's number as the exit code of a process it ended.
      how = "ended by signal " + std::to_string(exitCode) + " (" + ::strsignal(exitCode) + ")";
    } else if (exitCode != 0) {
      how = "exited with status " + std::to_string(exitCode);
    } else if (replies_.holdsPart()) {
      how = "sent a malformed reply";
    } else {
      how = "ended without replying";
    }
    failAll("The keyring helper " + how);
  }
  drop();
  pump();
}

void KeyringHelper::failedToStart() {
  // QProcess names the call that failed ("execvp: No such file or directory"); the path says
  // more.
  QString reason = process_->errorString();
  for (const QLatin1String call : {QLatin1String("execvp: "), QLatin1String("execve: ")}) {
    if (reason.startsWith(call)) {
      reason.remove(0, call.size());
    }
  }
  failAll("The keyring helper cannot be started: " + executable_.toStdString() + ": " +
          reason.toStdString());
  drop();
}

void KeyringHelper::settle(const std::shared_ptr<Operation> &operation, Outcome outcome) {
  operation->outcome = std::move(outcome);
  settled_.push_back(operation);
}

void KeyringHelper::failAll(const std::string &failure) {
  for (const auto &operation : std::exchange(queue_, {})) {
    settle(operation, failure);
  }
  headSent_ = false;
}

void KeyringHelper::drop() {
  lingering_.stop();
  process_->disconnect(this);
  process_->deleteLater();
  process_ = nullptr;
  inputClosed_ = false;
  headSent_ = false;
  discarding_ = false;
  replies_.clear();
}

} // namespace platform::secure_store_detail
