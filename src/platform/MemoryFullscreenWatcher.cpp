/*
 * Answers for every window with one flag and emits changed() only when setFullscreen() really
 * alters it.
 */
#include "platform/MemoryFullscreenWatcher.h"

namespace tidewick {

bool MemoryFullscreenWatcher::isFullscreenOver(const QWindow*) const
{
    return m_fullscreen;
}

void MemoryFullscreenWatcher::setFullscreen(bool fullscreen)
{
    if (fullscreen == m_fullscreen)
        return;
    m_fullscreen = fullscreen;
    Q_EMIT changed();
}

} // namespace tidewick
