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
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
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

} // namespace

std::string EncoderProcess::executablePath() {
  return besideExecutable(encoder_protocol::kExecutableName);
}

EncoderProcess::EncoderProcess(std::unique_ptr<RecordingFile> file, AudioEncoder encoder,
                               int sampleRate, int channels, int bitRate,
                               const std::string &executable)
    : channels_(channels) {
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
    audioPool()->start([pid = pid_] {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    });
    pid_ = -1;
  }
}

void EncoderProcess::write(std::span<const std::int16_t> samples) {
  readReports(false);
  if (writeFailure_) {
    throw AudioError(*writeFailure_);
  }
  if (input_ < 0) {
    throw AudioError("The recording was already finished");
  }
  const auto *data = reinterpret_cast<const char *>(samples.data());
  std::size_t left = samples.size_bytes();
  while (left > 0) {
    const ssize_t sent = ::send(input_, data, left, MSG_NOSIGNAL);
    if (sent >= 0) {
      data += sent;
      left -= std::size_t(sent);
      continue;
    }
    if (errno == EINTR) {
      continue;
    }
    // The encoder is gone: what it said before it went, else how it ended.
    closeDescriptor(input_);
    readReports(true);
    const std::optional<std::string> ended = reap();
    throw AudioError(writeFailure_ ? *writeFailure_
                                   : "The audio encoder " + ended.value_or("ended early"));
  }
}

void EncoderProcess::finish() {
  if (finished_) {
    return;
  }
  finished_ = true;
  closeDescriptor(input_); // the end of the input: the encoder writes the index
  readReports(true);
  if (fileFinished_) {
    return;
  }
  const std::optional<std::string> ended = reap();
  if (finishFailure_) {
    throw AudioError(*finishFailure_);
  }
  throw AudioError("The recording could not be finished: the audio encoder " +
                   ended.value_or("ended without finishing the file"));
}

void EncoderProcess::readReports(bool untilEnd) {
  while (reports_ >= 0 && !fileFinished_) {
    if (untilEnd) {
      pollfd ready{reports_, POLLIN, 0};
      if (::poll(&ready, 1, -1) < 0 && errno != EINTR) {
        closeDescriptor(reports_);
        return;
      }
    }
    char chunk[1024];
    const ssize_t got = ::read(reports_, chunk, sizeof chunk);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!untilEnd && errno == EAGAIN) {
        return;
      }
      continue;
    }
    if (got <= 0) {
      closeDescriptor(reports_); // the encoder has ended (or its output cannot be read)
      return;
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
}

std::optional<std::string> EncoderProcess::reap() {
  if (pid_ < 0) {
    return ended_;
  }
  int status = 0;
  pid_t result = 0;
  do {
    result = ::waitpid(pid_, &status, 0);
  } while (result < 0 && errno == EINTR);
  pid_ = -1;
  if (result < 0) {
    ended_ = std::string("could not be waited for: ") + std::strerror(errno);
  } else if (WIFSIGNALED(status)) {
    ended_ = "was ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
             ::strsignal(WTERMSIG(status)) + ")";
  } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    ended_ = "exited with status " + std::to_string(WEXITSTATUS(status));
  }
  return ended_;
}

} // namespace platform::audio_detail
