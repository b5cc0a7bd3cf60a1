// The toolkit's half of MemoryRelease; the allocator's is in the platform's own file.

#include "platform/MemoryRelease.h"

#include <QPixmapCache>
#include <QThreadPool>

namespace tidewick {

void endIdleWorkerThreads()
{
    // Waiting no time at all returns at once while a job runs or waits; otherwise the pool ends its
    // threads, which only wait.
    QThreadPool::globalInstance()->waitForDone(0);
}

void dropRenderedPixmaps()
{
    QPixmapCache::clear();
}

} // namespace tidewick
