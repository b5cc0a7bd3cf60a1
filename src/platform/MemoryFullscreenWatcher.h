#pragma once

// A fullscreen watcher that knows only what it is told: where the platform cannot see other programs'
// windows it is never told anything, and tests set it by hand.

#include "platform/FullscreenWatcher.h"

namespace tidewick {

class MemoryFullscreenWatcher : public FullscreenWatcher
{
    Q_OBJECT

public:
    using FullscreenWatcher::FullscreenWatcher;

    /// Over every window while set.
    bool isFullscreenOver(const QWindow* window) const override;

    /// Says that a fullscreen window became active (true) or is no longer (false).
    void setFullscreen(bool fullscreen);

private:
    bool m_fullscreen = false;
};

} // namespace tidewick
