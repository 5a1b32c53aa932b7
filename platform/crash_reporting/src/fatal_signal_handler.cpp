/*
 * Installs a handler for a fixed set of fatal signals that writes one crash report per process
 * into a set folder and then hands the signal on to the action that was there before. install
 * copies the folder and version into fixed buffers, loads and warms up the unwinder, and gives the
 * thread an alternate stack before registering. Everything the handler touches is static, so at
 * crash time it only formats into preallocated buffers and makes system calls. The report is
 * written to a partial file and renamed to its final name when complete. uninstall puts the
 * earlier actions back.
 */
#include "fatal_signal_handler.h"

#include "signal_safe_format.h"
#include "unwinder.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::fatal_signal_handler {

namespace {

using crash_format::FixedText;

constexpr std::size_t kSignalCount = std::size(kSignals);
// Backtraces stop after this many frames, even if the stack goes deeper.
constexpr int kMaxFrames = 64;

// Everything the handler uses is set up before it can run; it allocates nothing.
struct HandlerState {
  // Folder paths of 1024 characters or more are rejected by install, so the stored text always
  // ends in a zero.
  char folder[1024] = {};
  // Longer versions are cut to 127 characters, so the stored text always ends in a zero.
  char version[128] = {};
  // The action each signal had before install, at the same index as in kSignals.
  struct sigaction previous[kSignalCount] = {};
  bool installed = false;
  const Unwinder *unwinder = nullptr;
};
// Written only by install and uninstall; the handler only reads it.
HandlerState gState;
// Set by the first handler to run, and cleared again on each fresh install.
std::atomic<bool> gHandling{false};

// The alternate stack lets the handler run after a stack overflow.
alignas(16) char gAlternateStack[256 * 1024];
// Text of /proc/self/maps at the time of the crash (module paths of the backtrace).
char gMaps[1024 * 1024];
// Static buffers keep large objects off whatever stack the handler runs on, and avoid any
// allocation at crash time.
char gLine[4096];
char gPath[1200];
char gPartialPath[1200];
char gProcedure[512];

// Loops until everything is written, because write may take only part of the data or be
// interrupted. Any other error drops the rest silently, since there is nowhere to report it.
void writeAll(int fd, const char *data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

// The line is cleared after writing, so the same buffer is reused for the next line.
void writeLine(int fd, FixedText &line) {
  line.text("\n");
  writeAll(fd, line.data(), line.size());
  line.clear();
}

// Reads at most sizeof(gMaps) bytes. A longer maps text is cut, and addresses beyond the cut get
// no module. Returns 0 if the file cannot be opened.
std::size_t readMaps() {
  const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return 0;
  }
  std::size_t size = 0;
  while (size < sizeof(gMaps)) {
    const ssize_t count = ::read(fd, gMaps + size, sizeof(gMaps) - size);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      break;
    }
    size += static_cast<std::size_t>(count);
  }
  ::close(fd);
  return size;
}

// When libunwind could not be loaded or initialised, the report says so in one line rather than
// failing.
void writeBacktrace(int fd, void *context, FixedText &line) {
  line.text("backtrace:");
  writeLine(fd, line);
  const Unwinder &unwinder = *gState.unwinder;
  if (!unwinder.usable()) {
    line.text("  unavailable (libunwind is missing)");
    writeLine(fd, line);
    return;
  }
  unw_cursor_t cursor;
  // The context of a SA_SIGINFO handler is the crashing thread's machine state at the signal.
  const int initialized =
      unwinder.initLocal2(&cursor, static_cast<unw_context_t *>(context), UNW_INIT_SIGNAL_FRAME);
  if (initialized != 0) {
    line.text("  unavailable (").decimal(initialized).text(")");
    writeLine(fd, line);
    return;
  }
  // The maps are read only once unwinding has begun, so module lookup uses the mappings at the
  // time of the crash.
  const std::size_t mapsSize = readMaps();
  for (int frame = 0; frame < kMaxFrames; ++frame) {
    unw_word_t ip = 0;
    // A zero instruction pointer, or a failure to read it, ends the trace.
    if (unwinder.getReg(&cursor, UNW_REG_IP, &ip) != 0 || ip == 0) {
      break;
    }
    line.text("#").decimal(frame).text(" ").hex(ip);
    unw_word_t offset = 0;
    if (unwinder.getProcName(&cursor, gProcedure, sizeof(gProcedure), &offset) == 0) {
      line.text(" ").text(gProcedure).text("+").hex(offset);
    }
    crash_format::Mapping mapping;
    if (crash_format::findExecutableMapping(gMaps, mapsSize, ip, mapping)) {
      line.text(" (");
      if (mapping.pathLength > 0) {
        line.text(mapping.path, mapping.pathLength);
      } else {
        line.text("anonymous");
      }
      // Gives the offset within the module's file: for ip 0x401234 in a mapping starting at
      // 0x400000 with file offset 0x1000, it prints +0x2234.
      line.text("+").hex(ip - mapping.start + mapping.fileOffset).text(")");
    }
    writeLine(fd, line);
    // A step result of zero or below means there is no caller frame, or the unwind failed.
    if (unwinder.step(&cursor) <= 0) {
      break;
    }
  }
}

// Names the report after the seconds, process id and thread id, so crashes of different processes
// or threads get different files.
void writeReport(int signal, const siginfo_t *info, void *context) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const pid_t pid = ::getpid();

  FixedText path(gPath, sizeof(gPath));
  path.text(gState.folder).text("/").text(kReportPrefix).decimal(now.tv_sec).text("-").decimal(pid);
  path.text("-").decimal(static_cast<std::int64_t>(::syscall(SYS_gettid))).text(kReportSuffix);
  FixedText partial(gPartialPath, sizeof(gPartialPath));
  partial.text(gPath).text(kPartialSuffix);
  // A cut path would name the wrong file, so no report is written then.
  if (path.truncated() || partial.truncated()) {
    return;
  }
  // O_EXCL fails if the partial file already exists, and O_NOFOLLOW refuses a symbolic link in the
  // last component. The file is created readable and writable by the user only.
  const int fd =
      ::open(gPartialPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
  if (fd < 0) {
    return;
  }
  FixedText line(gLine, sizeof(gLine));
  line.text("Lorvo crash report");
  writeLine(fd, line);
  line.text("kind: fatal");
  writeLine(fd, line);
  line.text("version: ").text(gState.version);
  writeLine(fd, line);
  line.text("time: ").utcTime(now.tv_sec);
  writeLine(fd, line);
  const char *name = crash_format::signalName(signal);
  line.text("signal: ")
      .text(name != nullptr ? name : "unknown")
      .text(" (")
      .decimal(signal)
      .text(")");
  writeLine(fd, line);
  if (info != nullptr) {
    line.text("code: ").decimal(info->si_code);
    writeLine(fd, line);
    // The address line is written for every listed signal except SIGABRT.
    if (signal != SIGABRT) {
      line.text("address: ").hex(reinterpret_cast<std::uintptr_t>(info->si_addr));
      writeLine(fd, line);
    }
  }
  // After fsync, the rename gives the report its final name only once it is complete on disk. A
  // crash midway leaves only the partial file.
  writeBacktrace(fd, context, line);
  ::fsync(fd);
  ::close(fd);
  ::rename(gPartialPath, gPath);
}

// Returns -1 for a signal that is not in kSignals.
int indexOf(int signal) {
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    if (kSignals[i] == signal) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void handleFatalSignal(int signal, siginfo_t *info, void *context) {
  // errno is saved and restored so the handler's system calls do not change it for the code that
  // runs after.
  const int savedErrno = errno;
  const int index = indexOf(signal);
  // One report per process: a second crash (inside the handler, or on another thread at the
  // same time) goes straight on to the earlier action.
  if (!gHandling.exchange(true)) {
    writeReport(signal, info, context);
  }
  // The earlier action is put back only for a signal in the table, before the re-raise hands the
  // signal on to it.
  if (index >= 0) {
    ::sigaction(signal, &gState.previous[index], nullptr);
  }
  errno = savedErrno;
  // The signal is blocked while the handler runs, so it is delivered to the earlier action as
  // soon as the handler returns. A fault of the program itself would also repeat on return.
  ::raise(signal);
}

// libunwind sets itself up on its first use; do that now, outside any signal handler.
void warmUpUnwinder(const Unwinder &unwinder) {
  // Returns early when libunwind is not usable or lacks the two calls needed here.
  if (!unwinder.usable() || !unwinder.getContext || !unwinder.initLocal) {
    return;
  }
  unw_context_t context;
  unw_cursor_t cursor;
  // One lookup and one step of the current frame make libunwind do its setup now; the results are
  // thrown away.
  if (unwinder.getContext(&context) == 0 && unwinder.initLocal(&cursor, &context) == 0) {
    unw_word_t offset = 0;
    unwinder.getProcName(&cursor, gProcedure, sizeof(gProcedure), &offset);
    unwinder.step(&cursor);
  }
}

// An alternate stack this thread already has is kept, and the handler then runs on it.
void useAlternateStack() {
  stack_t current{};
  if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) {
    return; // someone (e.g. a sanitizer) gave this thread one already
  }
  stack_t stack{};
  stack.ss_sp = gAlternateStack;
  stack.ss_size = sizeof(gAlternateStack);
  ::sigaltstack(&stack, nullptr);
}

} // namespace

// Returns nullopt on success, or a text describing why install failed.
std::optional<std::string> install(const std::string &folder, const std::string &version) {
  // A folder that does not fit with its closing zero is refused before any state changes.
  if (folder.empty() || folder.size() >= sizeof(gState.folder)) {
    return "the report folder's path is empty or too long";
  }
  std::memset(gState.folder, 0, sizeof(gState.folder));
  std::memcpy(gState.folder, folder.data(), folder.size());
  std::memset(gState.version, 0, sizeof(gState.version));
  std::memcpy(gState.version, version.data(), std::min(version.size(), sizeof(gState.version) - 1));
  // A repeated install only replaces the folder and version. Handlers, unwinder and the saved
  // earlier actions stay as they were.
  if (gState.installed) {
    return std::nullopt;
  }
  std::string unwinderProblem;
  gState.unwinder = &loadUnwinder(unwinderProblem);
  warmUpUnwinder(*gState.unwinder);
  useAlternateStack();
  struct sigaction action {};
  action.sa_sigaction = &handleFatalSignal;
  // SA_ONSTACK runs the handler on the alternate stack, and SA_SIGINFO gives it the siginfo and
  // the machine context it reads.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    // If a registration fails, the signals registered so far get their earlier actions back, so
    // none are left half-installed.
    if (::sigaction(kSignals[i], &action, &gState.previous[i]) != 0) {
      const int error = errno;
      for (std::size_t j = 0; j < i; ++j) {
        ::sigaction(kSignals[j], &gState.previous[j], nullptr);
      }
      return std::string("cannot install the signal handler: ") + std::strerror(error);
    }
  }
  gState.installed = true;
  // Cleared so a fresh install can report again even if an earlier handler had already run.
  gHandling = false;
  return std::nullopt;
}

// Does nothing unless installed. Otherwise every signal gets the action saved by install back.
void uninstall() {
  if (!gState.installed) {
    return;
  }
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    ::sigaction(kSignals[i], &gState.previous[i], nullptr);
  }
  gState.installed = false;
}

bool isInstalled() {
  return gState.installed;
}

} // namespace platform::fatal_signal_handler
