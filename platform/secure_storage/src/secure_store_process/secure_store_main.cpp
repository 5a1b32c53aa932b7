// lorvo_secure_store: runs the secure store's keyring operations with QtKeychain over the Secret
// Service, from the requests on standard input, replying on standard output (see
// secure_store_protocol.h). The store runs it for a burst of operations, so that libsecret and
// GLib's libraries live only as long as the burst.

#include "secure_store_protocol.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <qt6keychain/keychain.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace protocol = platform::secure_store_protocol;

// Runs `job` (set up by the caller) to its end. The plaintext fallback of QtKeychain is switched
// off, so a missing keyring is an error rather than a secret written to a settings file.
void runJob(QKeychain::Job &job) {
  job.setAutoDelete(false);
  job.setInsecureFallback(false);
  bool finished = false;
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
    finished = true;
    loop.quit();
  });
  job.start();
  if (!finished) {
    loop.exec();
  }
}

// The reply to one well-formed request (the kind first, then its id, which the reply carries).
std::string serve(const std::vector<std::string> &request) {
  const std::string &kind = request[0];
  const std::string &id = request[1];
  const QString service = QString::fromStdString(request[2]);
  const QString key = QString::fromStdString(request[3]);
  const auto failed = [&id](const QKeychain::Job &job) {
    return protocol::encodeMessage({protocol::kFailed, id, job.errorString().toStdString()});
  };
  if (kind == protocol::kRead) {
    QKeychain::ReadPasswordJob job(service);
    job.setKey(key);
    runJob(job);
    if (job.error() == QKeychain::EntryNotFound) {
      return protocol::encodeMessage({protocol::kAbsent, id});
    }
    if (job.error() != QKeychain::NoError) {
      return failed(job);
    }
    const std::string value = job.textData().toStdString();
    return protocol::encodeMessage({protocol::kValue, id, value});
  }
  if (kind == protocol::kWrite) {
    QKeychain::WritePasswordJob job(service);
    job.setKey(key);
    job.setTextData(QString::fromStdString(request[4]));
    runJob(job);
    return job.error() == QKeychain::NoError ? protocol::encodeMessage({protocol::kDone, id})
                                             : failed(job);
  }
  QKeychain::DeletePasswordJob job(service);
  job.setKey(key);
  runJob(job);
  return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound
             ? protocol::encodeMessage({protocol::kDone, id})
             : failed(job);
}

bool writeAll(const std::string &bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    written += std::size_t(n);
  }
  return true;
}

} // namespace

int main(int argc, char **argv) {
  // A store that went away gets no reply; the helper ends at its next read.
  ::signal(SIGPIPE, SIG_IGN);
  QCoreApplication application(argc, argv);
  protocol::MessageReader requests(protocol::requestFields);
  char chunk[4096];
  for (;;) {
    while (auto request = requests.next()) {
      if (!writeAll(serve(*request))) {
        return 0; // nobody reads the replies any more
      }
    }
    if (requests.malformed()) {
      std::fprintf(stderr, "%s: malformed request\n", protocol::kExecutableName);
      return 2;
    }
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      std::perror(protocol::kExecutableName);
      return 1;
    }
    if (got == 0) {
      if (requests.holdsPart()) {
        std::fprintf(stderr, "%s: the input ended within a request\n", protocol::kExecutableName);
        return 2;
      }
      return 0;
    }
    requests.append(std::string_view(chunk, std::size_t(got)));
  }
}
