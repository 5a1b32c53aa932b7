#include "runtime/freed_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace runtime {

void returnFreedMemory() {
#if defined(__GLIBC__)
  // Every arena, not only the main one; keeps no extra room at the top of the heap.
  malloc_trim(0);
#endif
}

} // namespace runtime
