// The glibc half of MemoryRelease.

#include "platform/MemoryRelease.h"

#include <malloc.h>

namespace tidewick {

void configureAllocator()
{
    // glibc maps blocks from 128 KB up on their own, but raises that threshold to the size of every
    // such block freed (up to 32 MB): after the first frame image is let go, all later ones come from
    // the heap. Fixing the threshold keeps it where it starts.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // Every thread that allocates gets an arena of its own, up to eight per core, and keeps it after
    // the thread ends: the toolkit's image workers alone left a dozen of 20-30 KB resident each, and the
    // event, bus and font threads their own. They allocate little and rarely at once (small blocks come
    // from each thread's own cache without a lock), so they share one arena besides the main heap.
    mallopt(M_ARENA_MAX, 2);
}

void returnFreedMemory()
{
    malloc_trim(0);
}

} // namespace tidewick
