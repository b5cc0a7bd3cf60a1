#pragma once

// The running program on the session bus: one object with a method per command, the live figures as
// properties (PropertiesChanged says when they change) and a signal when visitors arrive. It is what
// a second start, a desktop shortcut or a status bar talks to. It never carries the API key.

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace tidewick {

class AppDelegate;

class BusInterface : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "dev.tidewick.Tidewick")
    Q_PROPERTY(QString Version READ version CONSTANT)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QString StatusKind READ statusKind)
    Q_PROPERTY(bool Configured READ configured)
    Q_PROPERTY(int LiveCount READ liveCount)
    Q_PROPERTY(QVariantMap LiveCountByIsland READ liveCountByIsland)
    Q_PROPERTY(QVariantMap IslandNames READ islandNames)
    Q_PROPERTY(QString NotchState READ notchState)
    Q_PROPERTY(bool PreviewPinned READ previewPinned)
    Q_PROPERTY(QString PanelHidden READ panelHidden)
    Q_PROPERTY(qlonglong PanelHiddenUntil READ panelHiddenUntil)

public:
    static constexpr const char* serviceName = TIDEWICK_APP_ID;
    static constexpr const char* objectPath = "/dev/tidewick/Tidewick";
    static constexpr const char* interfaceName = "dev.tidewick.Tidewick";

    /// Serves the commands and figures of `delegate`, which must have launched and must outlive this.
    explicit BusInterface(AppDelegate* delegate, QObject* parent = nullptr);

    /// Puts the object on `bus` at objectPath; false when the bus refuses.
    bool publish(QDBusConnection bus);

    QString version() const;
    /// The connection status as the tray menu's first line says it, without the live count.
    QString status() const;
    /// The kind of status as one word: "connected", "rateLimited", "error", "unconfigured", …
    QString statusKind() const;
    bool configured() const;
    /// Distinct visitors active in the last five minutes, over all islands.
    int liveCount() const;
    /// The same count for each enabled island, by island id (islands nobody visits count 0).
    QVariantMap liveCountByIsland() const;
    /// The name of each enabled island, by island id.
    QVariantMap islandNames() const;
    /// "idle", "compact" or "expanded".
    QString notchState() const;
    bool previewPinned() const;
    /// What keeps the panel out of sight: "forThirtyMinutes" or "untilQuiet" while the person's hiding
    /// holds (it outlasts the other), "fullscreen" while it steps aside for a fullscreen window, else "".
    QString panelHidden() const;
    /// When a hiding for 30 minutes ends, in seconds since 1970 (UTC); 0 for any other.
    qlonglong panelHiddenUntil() const;

public Q_SLOTS:
    void OpenSettings();
    void TogglePreview();
    void PollNow();
    void SimulateVisitor();
    void HideForThirtyMinutes();
    void HideUntilQuiet();
    void ShowPanel();
    /// Replies first, then quits.
    void Quit();

Q_SIGNALS:
    /// Someone arrived while nobody was live: the panel shows its arrival cue.
    void Arrived(int liveCount);

private:
    QVariantMap properties() const;
    void announceChanges();

    AppDelegate* m_delegate;
    QDBusConnection m_bus {QString()};
    QVariantMap m_announced;
};

} // namespace tidewick
