#include "keyring_helper.h"

#include "runtime/next_turn.h"

#include <QRandomGenerator>

#include <unistd.h>

#include <linux/close_range.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <utility>

namespace platform::secure_store_detail {

namespace protocol = secure_store_protocol;

namespace {

// How long the store's end waits for a killed helper to be reaped. A killed process ends at once
// unless the kernel holds it (a stuck file system); then it is left to the system.
constexpr int kReapMilliseconds = 2000;

std::string spoken(std::chrono::milliseconds span) {
  if (span.count() % 1000 == 0) {
    return std::to_string(span.count() / 1000) + " s";
  }
  return std::to_string(span.count()) + " ms";
}

void killAndReap(QProcess *process) {
  process->disconnect();
  process->kill();
  if (!process->waitForFinished(kReapMilliseconds)) {
    std::fprintf(stderr, "The keyring helper %lld did not end when killed\n",
                 static_cast<long long>(process->processId()));
  }
  delete process;
}

} // namespace

KeyringHelper::KeyringHelper(QString executable, Timing timing)
    : executable_(std::move(executable)), timing_(timing),
      // Ids that no helper can know before it reads its request.
      nextId_(QRandomGenerator::global()->generate64()) {}

KeyringHelper::~KeyringHelper() {
  // The running helper and those still ending.
  for (QProcess *process : findChildren<QProcess *>(Qt::FindDirectChildrenOnly)) {
    killAndReap(process);
  }
  process_ = nullptr;
  // Their callers hear of it rather than waiting for ever.
  failAll("The secure store was closed");
}

QCoro::Task<KeyringHelper::Reply> KeyringHelper::run(std::vector<std::string> request) {
  auto operation = std::make_shared<Operation>();
  char id[17];
  std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(nextId_++));
  operation->id = id;
  request.insert(request.begin() + 1, operation->id);
  operation->request =
      protocol::encodeMessage(std::vector<std::string_view>(request.begin(), request.end()));
  engine::OneShotResult<Reply> result = operation->result;
  queue_.push_back(std::move(operation));
  pump();
  if (result.isDone()) {
    // Failed within the call (the helper could not be started): its caller hears of it on a
    // later turn all the same.
    QCoro::Task<> later = runtime::nextTurn();
    co_await std::move(later);
  }
  // Only the result is touched after this: the helper may be gone by then.
  QCoro::Task<Reply> waiting = result.wait();
  Reply reply = co_await std::move(waiting);
  co_return reply;
}

void KeyringHelper::pump() {
  if (queue_.empty() || headSent_) {
    return;
  }
  if (process_ == nullptr) {
    start();
  }
  if (process_ == nullptr) {
    return; // it did not start
  }
  headSent_ = true;
  const std::string &request = queue_.front()->request;
  process_->write(request.data(), qint64(request.size()));
  timer_.cancel();
  timer_ = runtime::Clock::current().singleShot(timing_.answer, this, [this] {
    refuse("The keyring helper did not answer within " + spoken(timing_.answer));
  });
}

void KeyringHelper::start() {
  process_ = new QProcess(this);
  process_->setProgram(executable_);
  process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Nothing else of this process reaches the helper: every descriptor above the standard ones is
  // closed at the exec (marked rather than closed here, so that QProcess still hears of a failed
  // exec through its own descriptor).
  process_->setChildProcessModifier([] { ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC); });
  connect(process_, &QProcess::readyReadStandardOutput, this, &KeyringHelper::readReplies);
  connect(process_, &QProcess::finished, this, &KeyringHelper::ended);
  connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) {
      failedToStart();
    }
  });
  process_->start(QIODevice::ReadWrite);
}

void KeyringHelper::readReplies() {
  replies_.append(process_->readAllStandardOutput().toStdString());
  while (auto reply = replies_.next()) {
    // Every reply kind has the id first, so a well-formed reply has it.
    if (!headSent_ || (*reply)[1] != queue_.front()->id) {
      refuse("The keyring helper sent a reply to another request");
      return;
    }
    std::string field = reply->size() > 2 ? std::move((*reply)[2]) : std::string();
    queue_.front()->result.complete(Reply{std::move((*reply)[0]), std::move(field)});
    queue_.pop_front();
    headSent_ = false;
    timer_.cancel();
    if (queue_.empty()) {
      timer_ = runtime::Clock::current().singleShot(timing_.linger, this, [this] { closeInput(); });
    } else {
      pump();
    }
  }
  if (replies_.malformed()) {
    refuse("The keyring helper sent a malformed reply");
  }
}

void KeyringHelper::ended(int exitCode, QProcess::ExitStatus status) {
  readReplies();
  if (process_ == nullptr) {
    return; // what it sent last was refused
  }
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

void KeyringHelper::closeInput() {
  if (process_ != nullptr && queue_.empty()) {
    process_->closeWriteChannel(); // the helper ends
    retire(false);
  }
}

void KeyringHelper::refuse(const std::string &failure) {
  failAll(failure);
  retire(true);
}

void KeyringHelper::failAll(const std::string &failure) {
  const auto error = std::make_exception_ptr(std::runtime_error(failure));
  for (const auto &operation : std::exchange(queue_, {})) {
    operation->result.fail(error);
  }
  headSent_ = false;
}

void KeyringHelper::retire(bool kill) {
  QProcess *ending = process_;
  drop();
  connect(ending, &QProcess::finished, ending, &QObject::deleteLater);
  connect(ending, &QProcess::errorOccurred, ending, [ending](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) {
      ending->deleteLater();
    }
  });
  if (kill) {
    ending->kill();
    return;
  }
  // A helper that does not end once its input is closed is ended.
  runtime::Clock::current().singleShot(timing_.exit, ending, [ending] { ending->kill(); });
}

void KeyringHelper::drop() {
  timer_.cancel();
  process_->disconnect(this);
  if (process_->state() == QProcess::NotRunning) {
    process_->deleteLater();
  }
  process_ = nullptr;
  headSent_ = false;
  replies_.clear();
}

} // namespace platform::secure_store_detail
