#pragma once

// Whether the desktop has a tray to show the program's icon in, and when one appears: a
// StatusNotifierWatcher on the session bus (the trays of KDE, of GNOME's extensions, of most panels
// today) or, on X11, an embedding tray (XEmbed). Qt settles once per process which kind of tray icon it
// makes, at the first icon, so an icon made before any tray exists can never reach a watcher that starts
// later: the shell makes its icon when this says a tray is there. Both kinds are heard of as they
// start, from the bus and from the window system; nothing looks now and then.

#include <QObject>

class QDBusServiceWatcher;

namespace tidewick {

class TrayHostWatcher : public QObject
{
    Q_OBJECT

public:
    /// Starts watching at once.
    explicit TrayHostWatcher(QObject* parent = nullptr);

    /// Whether some tray is running now.
    bool isHostRunning() const;

Q_SIGNALS:
    /// A tray started (a watcher took its name on the bus, or an embedding tray appeared), also when one
    /// was running before and restarted.
    void hostAppeared();

private:
    static bool isNotifierWatcherRunning();
    /// Whether an embedding tray owns its selection on the X display; false off X11.
    static bool isEmbeddingTrayRunning();
    /// Calls embeddingTrayMayHaveChanged() whenever the window system says an embedding tray's selection
    /// changed hands; does nothing off X11.
    void watchEmbeddingTrays();
    void embeddingTrayMayHaveChanged();

    QDBusServiceWatcher* m_busWatcher;
    bool m_embeddingTrayRunning = false;
};

} // namespace tidewick
