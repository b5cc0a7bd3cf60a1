#include "platform/QtNetworkMonitor.h"

#include "platform/Logger.h"

#include <QNetworkInformation>
#include <QTimer>

namespace tidewick {

namespace {

bool isOnlineReachability(QNetworkInformation::Reachability reachability)
{
    // Unknown is what a backend says before it knows: believed up, like having no backend at all.
    return reachability == QNetworkInformation::Reachability::Online
        || reachability == QNetworkInformation::Reachability::Unknown;
}

} // namespace

QtNetworkMonitor::QtNetworkMonitor(QObject* parent)
    : NetworkMonitor(parent)
{
    // Loading the backend loads its plugin and asks NetworkManager over the system bus, milliseconds
    // the launch need not wait for: nothing reads the network's state before a wake-up or a failed poll.
    QTimer::singleShot(0, this, &QtNetworkMonitor::loadBackend);
}

void QtNetworkMonitor::loadBackend()
{
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        Logger(QStringLiteral("PostHogClient"))
            .info(QStringLiteral("Network reachability unavailable; polling does not wait for the network."));
        return;
    }
    QNetworkInformation* information = QNetworkInformation::instance();
    m_online = isOnlineReachability(information->reachability());
    connect(information, &QNetworkInformation::reachabilityChanged, this,
        [this](QNetworkInformation::Reachability reachability) { follow(isOnlineReachability(reachability)); });
}

void QtNetworkMonitor::follow(bool online)
{
    const bool cameBack = online && !m_online;
    m_online = online;
    if (cameBack)
        Q_EMIT cameOnline();
}

} // namespace tidewick
