#pragma once

#define UNW_LOCAL_ONLY
#include <libunwind.h>

#include <string>

namespace platform::fatal_signal_handler {

// libunwind's local unwinding calls, loaded at run time with RTLD_LOCAL. Linking the library
// would put its copy of the C++ unwinding ABI (_Unwind_RaiseException, ...) in front of the
// compiler's for the whole process, and its static archive cannot go into a position-independent
// program; loaded locally it serves the crash handler alone, and the program still starts
// without it.
struct Unwinder {
  int (*getContext)(unw_context_t *) = nullptr;
  int (*initLocal)(unw_cursor_t *, unw_context_t *) = nullptr;
  int (*initLocal2)(unw_cursor_t *, unw_context_t *, int) = nullptr;
  int (*step)(unw_cursor_t *) = nullptr;
  int (*getReg)(unw_cursor_t *, unw_regnum_t, unw_word_t *) = nullptr;
  int (*getProcName)(unw_cursor_t *, char *, size_t, unw_word_t *) = nullptr;

  bool usable() const { return initLocal2 && step && getReg && getProcName; }
};

// Loads the library once (main thread, outside any signal handler). Empty pointers and an error
// text in `problem` when it cannot.
const Unwinder &loadUnwinder(std::string &problem);

} // namespace platform::fatal_signal_handler
