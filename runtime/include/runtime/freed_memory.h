#pragma once

namespace runtime {

// Gives the free pages of the heap back to the system. The C library keeps memory that was freed
// for reuse, in the arena of each thread that allocated it, so a burst of work (a recording and
// its upload) would stay resident while the program idles. Does nothing where the C library has
// no such call.
void returnFreedMemory();

} // namespace runtime
