/*
 * Opens libunwind once with dlopen and fills an Unwinder's function pointers by looking up each
 * call's exported name. The first call does the loading; every later call returns the same static
 * Unwinder and copies out the same problem text, which stays empty when the library opened and the
 * calls that usable() checks were all found.
 */
#include "unwinder.h"

#include <dlfcn.h>

namespace platform::fatal_signal_handler {

namespace {

#define LORVO_UNW_NAME_TEXT(name) #name
// Two steps so the argument is macro-expanded before it is stringized: libunwind.h maps names like
// unw_step to the prefixed symbols, and dlsym must be given the expanded name.
#define LORVO_UNW_NAME(name) LORVO_UNW_NAME_TEXT(name)

template <typename Function> void find(void *library, const char *name, Function &out) {
  out = reinterpret_cast<Function>(::dlsym(library, name));
}

} // namespace

const Unwinder &loadUnwinder(std::string &problem) {
  static Unwinder unwinder;
  static std::string loadProblem;
  static bool loaded = false;
  // The flag is set before loading, so a failed load is not retried; later calls get the stored
  // problem text.
  if (!loaded) {
    loaded = true;
    void *library = ::dlopen("libunwind.so.8", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char *error = ::dlerror();
      loadProblem = std::string("libunwind cannot be loaded: ") + (error ? error : "unknown");
    } else {
      // The library's exported names carry its architecture prefix (e.g. _ULx86_64_step).
      find(library, LORVO_UNW_NAME(unw_tdep_getcontext), unwinder.getContext);
      find(library, LORVO_UNW_NAME(unw_init_local), unwinder.initLocal);
      find(library, LORVO_UNW_NAME(unw_init_local2), unwinder.initLocal2);
      find(library, LORVO_UNW_NAME(unw_step), unwinder.step);
      find(library, LORVO_UNW_NAME(unw_get_reg), unwinder.getReg);
      find(library, LORVO_UNW_NAME(unw_get_proc_name), unwinder.getProcName);
      // getContext and initLocal may stay null here; only initLocal2, step, getReg and getProcName
      // decide whether the load counts as usable.
      if (!unwinder.usable()) {
        loadProblem = "libunwind lacks the calls of local unwinding";
      }
    }
  }
  problem = loadProblem;
  return unwinder;
}

} // namespace platform::fatal_signal_handler
