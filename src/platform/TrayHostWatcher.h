#pragma once

// Whether the desktop has a tray to show the program's icon in, and when one appears: a
// StatusNotifierWatcher on the session bus (the trays of KDE, of GNOME's extensions, of most panels
// today) or, on X11, an embedding tray (XEmbed). Qt settles once per process which kind of tray icon it
// makes, at the first icon, so an icon made before any tray exists can never reach a watcher that starts
// later: the shell makes its icon when this says a tray is there.

#include <QObject>
#include <QTimer>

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

    QDBusServiceWatcher* m_busWatcher;
    // An embedding tray announces itself to clients that watch the root window; looking now and then is
    // simpler, and only happens while no tray at all is there.
    QTimer m_embeddingLook;
    bool m_embeddingTrayRunning = false;
};

} // namespace tidewick
