#include "platform/TrayHostWatcher.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>

namespace tidewick {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

} // namespace

TrayHostWatcher::TrayHostWatcher(QObject* parent)
    : QObject(parent)
    , m_busWatcher(new QDBusServiceWatcher(
          kWatcherService, QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForRegistration, this))
{
    connect(m_busWatcher, &QDBusServiceWatcher::serviceRegistered, this, &TrayHostWatcher::hostAppeared);
    // Watched before it is read, so that a tray starting in between is heard of.
    watchEmbeddingTrays();
    m_embeddingTrayRunning = isEmbeddingTrayRunning();
}

void TrayHostWatcher::embeddingTrayMayHaveChanged()
{
    // A tray handing its selection straight to another needs nothing: Qt's embedded icon follows the
    // tray's announcement by itself. Only a tray where there was none is news.
    const bool running = isEmbeddingTrayRunning();
    const bool appeared = running && !m_embeddingTrayRunning;
    m_embeddingTrayRunning = running;
    if (appeared)
        Q_EMIT hostAppeared();
}

bool TrayHostWatcher::isHostRunning() const
{
    return isNotifierWatcherRunning() || isEmbeddingTrayRunning();
}

bool TrayHostWatcher::isNotifierWatcherRunning()
{
    const QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(kWatcherService).value();
}

} // namespace tidewick
