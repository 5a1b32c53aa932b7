#pragma once

#include "secure_store_protocol.h"

#include <QCoroTask>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform::secure_store_detail {

// The secure store's keyring helper (`lorvo_secure_store`), started when an operation is asked
// for and no helper runs. Requests run one at a time, in the order they were asked for; one
// helper serves those asked for while it runs or lingers, and its input is closed (so it ends)
// once none has been asked for during `linger` after the last reply. When the helper cannot be
// started, ends without replying or sends a malformed reply, every request waiting for it fails
// with a message saying so; the next request starts a new helper. The destructor ends a running
// helper and waits for its end; operations still waiting then fail ("The secure store was closed").
// Main thread only.
class KeyringHelper : public QObject {
public:
  // The helper's reply: its kind (a protocol reply kind) and its field, if the kind has one.
  struct Reply {
    std::string kind;
    std::string field;
  };

  KeyringHelper(QString executable, std::chrono::milliseconds linger);
  ~KeyringHelper() override;

  // Sends `request` (the kind first) and answers the helper's reply; a failure of the helper
  // itself is a std::runtime_error.
  QCoro::Task<Reply> run(std::vector<std::string> request);

private:
  // A reply, or the helper's failure.
  using Outcome = std::variant<std::monostate, Reply, std::string>;
  struct Operation {
    std::string request; // encoded
    Outcome outcome;
    std::coroutine_handle<> waiter; // its caller, once suspended
  };
  struct Settled;
  class Turn;

  // Sends the queue's first request, starting a helper if none runs.
  void pump();
  void start();
  void readReplies();
  void ended(int exitCode, QProcess::ExitStatus status);
  void failedToStart();
  void settle(const std::shared_ptr<Operation> &operation, Outcome outcome);
  // Gives every queued operation `failure`.
  void failAll(const std::string &failure);
  // Forgets the helper (it has ended or has not started).
  void drop();

  QString executable_;
  // Closes an idle helper's input once it has lingered.
  QTimer lingering_;
  QProcess *process_ = nullptr;
  bool inputClosed_ = false; // the helper has been told to end
  bool headSent_ = false;    // the queue's first request went to the helper
  bool discarding_ = false;  // the helper sent nonsense and is being ended
  std::deque<std::shared_ptr<Operation>> queue_;
  secure_store_protocol::MessageReader replies_{secure_store_protocol::replyFields};
  // Operations settled during the current turn, whose callers resume at its end.
  std::vector<std::shared_ptr<Operation>> settled_;
  int turns_ = 0;
};

} // namespace platform::secure_store_detail
