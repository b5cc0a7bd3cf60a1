#pragma once

// Whether the active window is a fullscreen one (a video, a presentation) over the notch panel's place,
// and when that may have changed. A panel kept above every window would otherwise sit on top of it.

#include <QObject>

#include <memory>

class QWindow;

namespace tidewick {

class FullscreenWatcher : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// Whether the active window is fullscreen and covers the top centre of `window`, so that it fills
    /// the screen `window` shows on.
    virtual bool isFullscreenOver(const QWindow* window) const = 0;

Q_SIGNALS:
    /// The active window, its fullscreen state or its frame changed: ask again.
    void changed();
};

/// The watcher of the running platform: the window manager's hints on X11, one that never sees a
/// fullscreen window elsewhere.
std::unique_ptr<FullscreenWatcher> createFullscreenWatcher();

} // namespace tidewick
