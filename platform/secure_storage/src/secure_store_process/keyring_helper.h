#pragma once

#include "secure_store_protocol.h"

#include "engine/async.h"
#include "runtime/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QProcess>
#include <QString>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace platform::secure_store_detail {

// The secure store's keyring helper (`lorvo_secure_store`), started when an operation is asked
// for and no helper runs. Requests run one at a time, in the order they were asked for; one
// helper serves those asked for while it runs or lingers, and its input is closed (so it ends)
// once none has been asked for during `timing.linger` after the last reply.
//
// Every wait on a helper has a deadline, measured on `runtime::Clock::current()`: a request that
// has no reply within `timing.answer` of being sent, and a helper that has not ended within
// `timing.exit` of its input being closed, are killed (and reaped as they end). When the helper
// cannot be started, ends without replying, sends a malformed reply or one that does not carry
// the id of the request it was sent (so a reply sent before its request is refused), or does not
// answer in time, every request waiting for it fails with a message saying so, and the helper is
// killed; the next request starts a new helper at once, while the old one ends on its own time.
// Callers always resume on a later turn of the event loop. The destructor kills the running and
// the ending helpers and reaps them; operations still waiting then fail ("The secure store was
// closed"). Main thread only.
class KeyringHelper : public QObject {
public:
  struct Timing {
    std::chrono::milliseconds linger;
    std::chrono::milliseconds answer;
    std::chrono::milliseconds exit;
  };
  // The helper's reply: its kind (a protocol reply kind) and its field, if the kind has one.
  struct Reply {
    std::string kind;
    std::string field;
  };

  KeyringHelper(QString executable, Timing timing);
  ~KeyringHelper() override;

  // Sends `request` (the kind, then its fields; the request id is added here) and answers the
  // helper's reply; a failure of the helper itself is a std::runtime_error.
  QCoro::Task<Reply> run(std::vector<std::string> request);

private:
  struct Operation {
    std::string id;
    std::string request; // encoded, with its id
    engine::OneShotResult<Reply> result;
  };

  // Sends the queue's first request, starting a helper if none runs.
  void pump();
  void start();
  void readReplies();
  void ended(int exitCode, QProcess::ExitStatus status);
  void failedToStart();
  void closeInput();
  // Fails every waiting operation with `failure` and kills the helper.
  void refuse(const std::string &failure);
  // Gives every queued operation `failure`.
  void failAll(const std::string &failure);
  // Lets the running helper end on its own (`kill`: at once, else within the exit deadline) and
  // forgets it; it is reaped when it ends.
  void retire(bool kill);
  // Forgets the helper (it has ended or has not started).
  void drop();

  QString executable_;
  Timing timing_;
  QProcess *process_ = nullptr;
  bool headSent_ = false; // the queue's first request went to the helper
  std::deque<std::shared_ptr<Operation>> queue_;
  secure_store_protocol::MessageReader replies_{secure_store_protocol::replyFields};
  // The deadline of the request sent, or the linger of an idle helper.
  runtime::TimerHandle timer_;
  std::uint64_t nextId_;
};

} // namespace platform::secure_store_detail
