// Test-only program: starts crash reporting into the folder it is given and then ends with a
// real fault of the kind named. Never part of the shipped program.
//   crash_reporting_trigger <folder> <SIGSEGV|SIGABRT|SIGBUS|SIGFPE|SIGILL> <marker text>
#include "platform/crash_reporting/linux_crash_reporting.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Kept where a careless handler could copy it into the report (the test checks it does not).
volatile const char *gMarker = nullptr;

} // namespace

extern "C" __attribute__((noinline, no_sanitize("address", "undefined"))) int
lorvo_crash_test_fault(const char *kind, const char *folder) {
  if (std::strcmp(kind, "SIGSEGV") == 0) {
    volatile std::uintptr_t address = 16;
    *reinterpret_cast<volatile int *>(address) = 1;
  } else if (std::strcmp(kind, "SIGABRT") == 0) {
    std::abort();
  } else if (std::strcmp(kind, "SIGBUS") == 0) {
    // Reading a page of a mapping past the end of its (empty) file.
    char path[1100];
    std::snprintf(path, sizeof(path), "%s/../bus-XXXXXX", folder);
    const int fd = ::mkstemp(path);
    ::unlink(path);
    auto *page = static_cast<volatile char *>(::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
    return page[0];
  } else if (std::strcmp(kind, "SIGFPE") == 0) {
    // Both operands unknown, so the compiler emits a real division (1 / x it would rewrite).
    volatile int numerator = 7;
    volatile int zero = 0;
    return numerator / zero;
  } else if (std::strcmp(kind, "SIGILL") == 0) {
    __builtin_trap();
  }
  return 0;
}

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: crash_reporting_trigger <folder> <signal> <marker>\n");
    return 2;
  }
  QCoreApplication app(argc, argv);
  gMarker = argv[3];
  platform::LinuxCrashReporting reporting({argv[1], QStringLiteral("9.8.7 (42)"), {}});
  bool started = false;
  QCoro::waitFor(reporting.start({}, [&] { started = true; }));
  if (!started) {
    return 3;
  }
  const int result = lorvo_crash_test_fault(argv[2], argv[1]);
  std::fprintf(stderr, "no fault happened (%d)\n", result);
  return 4;
}
