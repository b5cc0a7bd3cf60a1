#pragma once

// Hears, on X11, when a screen selection changes hands: taken, given up, or left by an owner that went
// away. That is how an embedding tray (_NET_SYSTEM_TRAY_S<screen>) or a compositing manager
// (_NET_WM_CM_S<screen>) announces itself to clients that did not start it. The XFixes extension
// tells of each change on Qt's own connection, so nothing has to look now and then.

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>

#include <cstdint>

struct xcb_connection_t;

namespace tidewick {

class SelectionOwnerWatcher : public QObject, private QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    /// Watches the selection `prefix` followed by the number of each screen from now on. Off the xcb
    /// platform, or on a server without XFixes, it watches nothing and never signals.
    explicit SelectionOwnerWatcher(const char* prefix, QObject* parent = nullptr);
    ~SelectionOwnerWatcher() override;

    /// Whether the window system tells this watcher of changes.
    bool isWatching() const { return !m_selections.isEmpty(); }

Q_SIGNALS:
    /// One of the selections changed hands; its owner may be a new one or none.
    void ownerChanged();

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    xcb_connection_t* m_connection = nullptr;
    std::uint8_t m_firstEvent = 0;
    QList<std::uint32_t> m_selections;
};

} // namespace tidewick
