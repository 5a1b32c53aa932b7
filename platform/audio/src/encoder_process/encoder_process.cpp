#include "encoder_process.h"

#include "../common/recording_format.h"
#include "../linux/audio_pool.h"
#include "encoder_protocol.h"

#include "platform/paths/beside_executable.h"

#include <QThreadPool>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
extern "C" { // glibc 2.36's header declares it without C linkage for C++
#include <sys/pidfd.h>
}
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <utility>

extern char **environ;

namespace platform::audio_detail {

namespace {

// A report line longer than this is cut: the encoder's messages are a sentence each.
constexpr std::size_t kLongestReport = 4096;

[[noreturn]] void cannotStart(const std::string &detail) {
  throw AudioError("The audio encoder cannot be started: " + detail);
}

// A copy of `descriptor` numbered 10 or above, closed at exec: the child's dup2 onto 0, 1 and 3
// then always makes a fresh descriptor without that flag (a dup2 onto itself would keep it).
int aboveStandardDescriptors(int descriptor) {
  return ::fcntl(descriptor, F_DUPFD_CLOEXEC, 10);
}

void closeDescriptor(int &descriptor) {
  if (descriptor >= 0) {
    ::close(std::exchange(descriptor, -1));
  }
}

// The child's ends of its standard input, standard output and the recording file; closed here
// once the child has its copies.
struct ChildEnds {
  int input = -1;
  int reports = -1;
  int file = -1;
  ~ChildEnds() {
    closeDescriptor(input);
    closeDescriptor(reports);
    closeDescriptor(file);
  }
};

using Clock = std::chrono::steady_clock;

// Waits until `descriptor` is ready for `events` or `deadline` has passed; false on the latter.
bool readyBefore(int descriptor, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd ready{descriptor, events, 0};
    const int result = ::poll(&ready, 1, int(std::max<long long>(left, 0)));
    if (result > 0) {
      return true;
    }
    if (result == 0) {
      return false;
    }
    if (errno != EINTR) {
      return true; // the call that follows tells what is wrong
    }
  }
}

std::string seconds(std::chrono::milliseconds span) {
  const auto tenths = (span.count() + 50) / 100;
  return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") +
         " s";
}

// Waits for `pid` to end until `deadline`, then kills it (a stopped process dies of SIGKILL too)
// and waits for that; its wait status, or -1 with errno set.
int waitForEnd(pid_t pid, Clock::time_point deadline) {
  const int handle = ::pidfd_open(pid, 0);
  if (handle < 0 || !readyBefore(handle, POLLIN, deadline)) {
    ::kill(pid, SIGKILL);
  }
  if (handle >= 0) {
    ::close(handle);
  }
  int status = 0;
  pid_t result = 0;
  do {
    result = ::waitpid(pid, &status, 0);
  } while (result < 0 && errno == EINTR);
  return result < 0 ? -1 : status;
}

} // namespace

std::string EncoderProcess::executablePath() {
  return besideExecutable(encoder_protocol::kExecutableName);
}

EncoderProcess::EncoderProcess(std::unique_ptr<RecordingFile> file, AudioEncoder encoder,
                               int sampleRate, int channels, int bitRate,
                               const std::string &executable, Deadlines deadlines)
    : channels_(channels), deadlines_(deadlines) {
  const std::string path = file->path();
  checkRecordingFormat(sampleRate, channels);
  ChildEnds child;
  int input[2] = {-1, -1};
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0) {
    cannotStart(std::strerror(errno));
  }
  input_ = input[0];
  child.input = aboveStandardDescriptors(input[1]);
  ::close(input[1]);
  int reports[2] = {-1, -1};
  if (::pipe2(reports, O_CLOEXEC) != 0) {
    const int error = errno;
    closeDescriptor(input_);
    cannotStart(std::strerror(error));
  }
  reports_ = reports[0];
  child.reports = aboveStandardDescriptors(reports[1]);
  ::close(reports[1]);
  child.file = aboveStandardDescriptors(file->descriptor());
  file.reset(); // the encoder writes the file from now on
  if (child.input < 0 || child.reports < 0 || child.file < 0) {
    const int error = errno;
    closeDescriptor(input_);
    closeDescriptor(reports_);
    cannotStart(std::strerror(error));
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, child.input, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, child.reports, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, child.file,
                                   encoder_protocol::kRecordingFileDescriptor);
  // Nothing else of this process reaches the encoder, not even a descriptor opened without
  // close-on-exec (a pipe's end held there would keep its reader waiting).
  posix_spawn_file_actions_addclosefrom_np(&actions,
                                           encoder_protocol::kRecordingFileDescriptor + 1);
  // The child starts with no signal blocked, whatever the calling thread blocks.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

  const std::array<std::string, 6> arguments = {
      executable,
      encoder_protocol::encoderName(encoder),
      std::to_string(sampleRate),
      std::to_string(channels),
      std::to_string(bitRate),
      path,
  };
  std::array<char *, arguments.size() + 1> argv{};
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    argv[i] = const_cast<char *>(arguments[i].c_str());
  }
  const int error =
      ::posix_spawn(&pid_, executable.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    pid_ = -1;
    closeDescriptor(input_);
    closeDescriptor(reports_);
    cannotStart(executable + ": " + std::strerror(error));
  }
  ::fcntl(reports_, F_SETFL, ::fcntl(reports_, F_GETFL) | O_NONBLOCK);
}

EncoderProcess::~EncoderProcess() {
  try {
    finish();
  } catch (...) {
    // Released without a finish: the encoder finished what it could.
  }
  closeDescriptor(input_);
  closeDescriptor(reports_);
  if (pid_ >= 0) {
    // The file is finished; the process's end is waited for off the recording's way.
    audioPool()->start(
        [pid = pid_, deadline = Clock::now() + deadlines_.finish] { waitForEnd(pid, deadline); });
    pid_ = -1;
  }
}

void EncoderProcess::write(std::span<const std::int16_t> samples) {
  readReports(std::nullopt);
  if (writeFailure_) {
    throw AudioError(*writeFailure_);
  }
  if (input_ < 0) {
    throw EncoderLost(ended_.value_or("The recording was already finished"));
  }
  const auto *data = reinterpret_cast<const char *>(samples.data());
  std::size_t left = samples.size_bytes();
  Clock::time_point deadline = Clock::now() + deadlines_.handOver;
  while (left > 0) {
    const ssize_t sent = ::send(input_, data, left, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0) {
      data += sent;
      left -= std::size_t(sent);
      deadline = Clock::now() + deadlines_.handOver;
      continue;
    }
    if (errno == EINTR) {
      continue;
    }
    if (errno == EAGAIN) {
      if (!readyBefore(input_, POLLOUT, deadline)) {
        giveUp("took no audio for " + seconds(deadlines_.handOver));
      }
      continue;
    }
    // The encoder is gone: what it said before it went, else how it ended.
    closeDescriptor(input_);
    const Clock::time_point end = Clock::now() + deadlines_.finish;
    readReports(end);
    const std::optional<std::string> ended = reap(end);
    if (writeFailure_) {
      throw AudioError(*writeFailure_);
    }
    ended_ = "The audio encoder " + ended.value_or("ended early");
    throw EncoderLost(*ended_);
  }
}

void EncoderProcess::finish() {
  if (ended_) {
    throw EncoderLost(*ended_);
  }
  if (finished_) {
    return;
  }
  finished_ = true;
  closeDescriptor(input_); // the end of the input: the encoder writes the index
  const Clock::time_point deadline = Clock::now() + deadlines_.finish;
  if (!readReports(deadline)) {
    giveUp("did not finish the file within " + seconds(deadlines_.finish));
  }
  if (fileFinished_) {
    return;
  }
  const std::optional<std::string> ended = reap(deadline);
  if (finishFailure_) {
    throw AudioError(*finishFailure_);
  }
  throw AudioError("The recording could not be finished: the audio encoder " +
                   ended.value_or("ended without finishing the file"));
}

void EncoderProcess::giveUp(const std::string &what) {
  closeDescriptor(input_);
  closeDescriptor(reports_);
  if (pid_ >= 0) {
    ::kill(pid_, SIGKILL);
  }
  reap(Clock::now());
  ended_ = "The audio encoder " + what + " and was ended";
  throw EncoderLost(*ended_);
}

bool EncoderProcess::readReports(std::optional<Clock::time_point> deadline) {
  while (reports_ >= 0 && !fileFinished_) {
    if (deadline && !readyBefore(reports_, POLLIN, *deadline)) {
      return false;
    }
    char chunk[1024];
    const ssize_t got = ::read(reports_, chunk, sizeof chunk);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!deadline && errno == EAGAIN) {
        return true;
      }
      continue;
    }
    if (got <= 0) {
      closeDescriptor(reports_); // the encoder has ended (or its output cannot be read)
      return true;
    }
    received_.append(chunk, std::size_t(got));
    std::size_t lineEnd = 0;
    while ((lineEnd = received_.find('\n')) != std::string::npos) {
      const std::string_view line(received_.data(), lineEnd);
      const std::size_t tab = line.find('\t');
      const std::string_view kind = line.substr(0, tab);
      const std::string message(tab == std::string_view::npos ? "" : line.substr(tab + 1));
      if (kind == encoder_protocol::kWriteFailed && !writeFailure_) {
        writeFailure_ = message;
      } else if (kind == encoder_protocol::kFinishFailed && !finishFailure_) {
        finishFailure_ = message;
      } else if (kind == encoder_protocol::kFinished) {
        fileFinished_ = true;
      }
      received_.erase(0, lineEnd + 1);
    }
    if (received_.size() > kLongestReport) {
      received_.clear();
    }
  }
  return true;
}

std::optional<std::string> EncoderProcess::reap(Clock::time_point deadline) {
  if (pid_ < 0) {
    return std::nullopt;
  }
  const int status = waitForEnd(std::exchange(pid_, -1), deadline);
  if (status < 0) {
    return std::string("could not be waited for: ") + std::strerror(errno);
  }
  if (WIFSIGNALED(status)) {
    return "was ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
           ::strsignal(WTERMSIG(status)) + ")";
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    return "exited with status " + std::to_string(WEXITSTATUS(status));
  }
  return std::nullopt;
}

} // namespace platform::audio_detail
