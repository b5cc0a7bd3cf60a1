// The glibc half of MemoryRelease.

#include "platform/MemoryRelease.h"

#include <malloc.h>

namespace tidewick {

void returnFreedMemory()
{
    malloc_trim(0);
}

} // namespace tidewick
