/*
 * Answers reads and commands that arrive over D-Bus by asking the delegate's client, settings and
 * window controller at the moment of the call. The only figures kept here are the last announced
 * snapshot. Signals from those three objects funnel into announceChanges(), which reads all
 * properties again and broadcasts the ones that differ. Command slots pass straight to the
 * delegate's handlers. The object is built first and published second: until publish() supplies a
 * connected bus, changes update the snapshot and nothing is sent.
 */
#include "shell/instance/BusInterface.h"

#include "client/PostHogClient.h"
#include "core/ConnectionStatus.h"
#include "core/NotchState.h"
#include "notch/NotchPanel.h"
#include "notch/NotchWindowController.h"
#include "settings/SettingsStore.h"
#include "shell/AppDelegate.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMetaObject>
#include <QMetaProperty>

namespace tidewick {

namespace {

// These words are what bus callers compare StatusKind against, so they stay fixed even if an
// enumerator is renamed. With no default label, a compiler can warn about a kind without a word; a
// value outside the enum gives a null string.
QString kindWord(ConnectionStatus::Kind kind)
{
    switch (kind) {
    case ConnectionStatus::Kind::connected:
        return QStringLiteral("connected");
    case ConnectionStatus::Kind::rateLimited:
        return QStringLiteral("rateLimited");
    case ConnectionStatus::Kind::error:
        return QStringLiteral("error");
    case ConnectionStatus::Kind::unconfigured:
        return QStringLiteral("unconfigured");
    case ConnectionStatus::Kind::connecting:
        return QStringLiteral("connecting");
    case ConnectionStatus::Kind::pausedSleeping:
        return QStringLiteral("pausedSleeping");
    case ConnectionStatus::Kind::simulated:
        return QStringLiteral("simulated");
    }
    return {};
}

} // namespace

// The snapshot at the end runs every getter, so the client, the settings, the window controller
// and its panel must all exist by now; panelHidden() dereferences panel() without a check.
BusInterface::BusInterface(AppDelegate* delegate, QObject* parent)
    : QObject(parent)
    , m_delegate(delegate)
{
    // The braced list below deduces a single element type, so only client signals with the same
    // signature can join it. Signals of other classes need a connect of their own.
    PostHogClient* client = m_delegate->client();
    // Every figure is derived from these; announceChanges() sends only what really changed.
    for (const auto signal : {&PostHogClient::connectionStatusChanged, &PostHogClient::activeUserCountChanged,
             &PostHogClient::islandVisitorCountsChanged, &PostHogClient::eventsChanged,
             &PostHogClient::notchStateChanged, &PostHogClient::isPreviewPinnedChanged,
             &PostHogClient::panelHidingChanged})
        connect(client, signal, this, &BusInterface::announceChanges);
    connect(m_delegate->notchWindowController(), &NotchWindowController::steppedAsideChanged, this,
        &BusInterface::announceChanges);
    connect(m_delegate->settings(), &SettingsStore::appsChanged, this, &BusInterface::announceChanges);
    // The change signal also comes when the flag drops, so the flag is read again and only its
    // rise is passed on as an arrival.
    connect(client, &PostHogClient::isArrivalAttentionActiveChanged, this, [this, client] {
        if (client->isArrivalAttentionActive())
            Q_EMIT Arrived(client->activeUserCount());
    });
    // The values at construction count as already announced. Without this, the first change would
    // find every property different from an empty map and send the whole set.
    m_announced = properties();
}

bool BusInterface::publish(QDBusConnection bus)
{
    // Kept because announceChanges() sends its hand-built signal on this same connection. The
    // export flags below cover all slots, so a public slot added to this class also becomes a bus
    // command.
    m_bus = bus;
    return m_bus.registerObject(QString::fromLatin1(objectPath), this,
        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals | QDBusConnection::ExportAllProperties);
}

QString BusInterface::version() const
{
    return QStringLiteral(TIDEWICK_VERSION);
}

QString BusInterface::status() const
{
    return m_delegate->client()->connectionStatus().menuTitle();
}

QString BusInterface::statusKind() const
{
    return kindWord(m_delegate->client()->connectionStatus().kind());
}

bool BusInterface::configured() const
{
    return m_delegate->settings()->isConfigured();
}

int BusInterface::liveCount() const
{
    return m_delegate->client()->activeUserCount();
}

QVariantMap BusInterface::liveCountByIsland() const
{
    // The client's own per-island counts, which the service's count completes when an island is busier
    // than one answer holds; the kept events alone would undercount it.
    const QHash<QString, int> visitors = m_delegate->client()->islandVisitorCounts();
    // The enabled apps decide the keys, and value() yields 0 for an id without an entry. With a
    // and b enabled and counts of a: 3 and c: 2, the result is a: 3 and b: 0, while c is left out.
    QVariantMap counts;
    for (const MonitoredApp& app : m_delegate->settings()->enabledApps())
        counts.insert(app.id, visitors.value(app.id));
    return counts;
}

QVariantMap BusInterface::islandNames() const
{
    // Walks the same enabled apps as liveCountByIsland(), so a caller can match names to counts by
    // key.
    QVariantMap names;
    for (const MonitoredApp& app : m_delegate->settings()->enabledApps())
        names.insert(app.id, app.name);
    return names;
}

QString BusInterface::notchState() const
{
    switch (m_delegate->client()->notchState()) {
    case NotchState::idle:
        return QStringLiteral("idle");
    case NotchState::compact:
        return QStringLiteral("compact");
    case NotchState::expanded:
        return QStringLiteral("expanded");
    }
    return {};
}

bool BusInterface::previewPinned() const
{
    return m_delegate->client()->isPreviewPinned();
}

QString BusInterface::panelHidden() const
{
    // The person's choice is tested first, so a fullscreen window shows up here only once that
    // choice has ended. A choice other than forThirtyMinutes reads as "untilQuiet", so a third one
    // would need its own branch.
    if (const std::optional<HideChoice> hiding = m_delegate->client()->panelHiding())
        return *hiding == HideChoice::forThirtyMinutes ? QStringLiteral("forThirtyMinutes")
                                                       : QStringLiteral("untilQuiet");
    if (m_delegate->notchWindowController()->panel()->isSteppedAside())
        return QStringLiteral("fullscreen");
    return {};
}

qlonglong BusInterface::panelHiddenUntil() const
{
    const std::optional<TimePoint> until = m_delegate->client()->panelHiddenUntil();
    // Fractions are cut down to the whole second: an end at 1000.9 s is reported as 1000.
    return until ? std::chrono::floor<std::chrono::seconds>(until->time_since_epoch()).count() : 0;
}

// Qt exports slots under their exact spelling, and busMethod() returns these same names. Renaming
// a slot on one side alone breaks forwarded commands.
void BusInterface::OpenSettings()
{
    m_delegate->handleOpenSettings();
}

void BusInterface::TogglePreview()
{
    m_delegate->handleTogglePreview();
}

void BusInterface::PollNow()
{
    m_delegate->handlePollNow();
}

void BusInterface::SimulateVisitor()
{
    m_delegate->handleSimulateVisitor();
}

void BusInterface::HideForThirtyMinutes()
{
    m_delegate->handleHidePanel(HideChoice::forThirtyMinutes);
}

void BusInterface::HideUntilQuiet()
{
    m_delegate->handleHidePanel(HideChoice::untilQuiet);
}

void BusInterface::ShowPanel()
{
    m_delegate->handleShowPanel();
}

void BusInterface::Quit()
{
    // The caller's reply goes out first; quitting inside the call would leave it waiting for one.
    QMetaObject::invokeMethod(m_delegate, &AppDelegate::handleQuit, Qt::QueuedConnection);
}

// Reads through the meta-object, so a newly declared Q_PROPERTY takes part in announcements
// without further code. Starting at propertyOffset() leaves out what QObject declares, such as
// objectName.
QVariantMap BusInterface::properties() const
{
    const QMetaObject* meta = metaObject();
    QVariantMap values;
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        values.insert(QString::fromLatin1(meta->property(i).name()), meta->property(i).read(this));
    return values;
}

// One event can trigger several of the connected signals. The first call sends the difference, and
// the later ones find nothing new and stay silent.
void BusInterface::announceChanges()
{
    const QVariantMap current = properties();
    QVariantMap changed;
    for (auto it = current.cbegin(); it != current.cend(); ++it)
        if (m_announced.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    // Stored before the early return, so changes made while the bus is not connected are dropped
    // rather than saved up for later.
    m_announced = current;
    if (changed.isEmpty() || !m_bus.isConnected())
        return;
    // Qt does not send PropertiesChanged for exported properties by itself, so the standard signal
    // is built by hand. Its arguments are the interface, the changed values and the names of
    // invalidated properties; that last list is empty because the new values travel along.
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(objectPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    signal << QString::fromLatin1(interfaceName) << changed << QStringList();
    m_bus.send(signal);
}

} // namespace tidewick
