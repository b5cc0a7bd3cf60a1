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
}

void returnFreedMemory()
{
    malloc_trim(0);
}

} // namespace tidewick
