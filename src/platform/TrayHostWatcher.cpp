#include "platform/TrayHostWatcher.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>

namespace tidewick {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
constexpr int kEmbeddingLookMs = 2000;

} // namespace

TrayHostWatcher::TrayHostWatcher(QObject* parent)
    : QObject(parent)
    , m_busWatcher(new QDBusServiceWatcher(
          kWatcherService, QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForRegistration, this))
    , m_embeddingTrayRunning(isEmbeddingTrayRunning())
{
    connect(m_busWatcher, &QDBusServiceWatcher::serviceRegistered, this, &TrayHostWatcher::hostAppeared);
    m_embeddingLook.setInterval(kEmbeddingLookMs);
    connect(&m_embeddingLook, &QTimer::timeout, this, [this] {
        const bool running = isEmbeddingTrayRunning();
        const bool appeared = running && !m_embeddingTrayRunning;
        m_embeddingTrayRunning = running;
        if (appeared)
            Q_EMIT hostAppeared();
    });
    m_embeddingLook.start();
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
