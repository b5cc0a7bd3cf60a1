// The toolkit's half of MemoryRelease; the allocator's is in the platform's own file.

#include "platform/MemoryRelease.h"

#include <QPixmapCache>

namespace tidewick {

void dropRenderedPixmaps()
{
    QPixmapCache::clear();
}

} // namespace tidewick
