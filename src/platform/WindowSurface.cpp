/*
 * Lends out a backing store's image for direct writing and flushes it; send() may leave a marker
 * pending, which the next pixels() call waits for once.
 */
#include "platform/WindowSurface.h"

#include <QBackingStore>
#include <QPaintDevice>
#include <QWindow>

namespace tidewick {

QImage* WindowSurface::pixels(QBackingStore* store)
{
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    // The cast below relies on this check.
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    if (m_markerPending) {
        awaitDisplayMarker(m_marker);
        m_markerPending = false;
    }
    return static_cast<QImage*>(device);
}

void WindowSurface::send(QBackingStore* store, QWindow* window, const QRegion& region)
{
    store->flush(region, window);
    m_markerPending = sendDisplayMarker(&m_marker);
}

} // namespace tidewick
