/*
 * Makes events and islands with predictable fields for the client tests and records the notch
 * state after each announced change, so a test can compare whole values.
 */
#include "client/ClientFixture.h"

namespace tidewick::test {

ClientFixture::ClientFixture()
{
    QObject::connect(
        &m_client, &PostHogClient::notchStateChanged, [this] { m_heardStates.push_back(m_client.notchState()); });
}

PostHogEvent ClientFixture::event(
    const QString& uuid, const QString& visitor, double secondsAgo, const QString& appId) const
{
    PostHogEvent e;
    // Both ids carry the app id, so uuid "first" is "app-1:first" on one island and "app-2:first"
    // on another, and the two stay distinct.
    e.id = appId + QLatin1Char(':') + uuid;
    e.appId = appId;
    e.appName = QStringLiteral("Shop");
    e.projectId = QStringLiteral("101");
    e.eventName = QStringLiteral("$pageview");
    e.timestamp = m_clock.now() - secondsToDuration(secondsAgo);
    e.distinctId = appId + QLatin1Char(':') + visitor;
    return e;
}

MonitoredApp ClientFixture::island(const QString& id, const QString& projectId, const QString& hostFilter)
{
    MonitoredApp app;
    app.id = id;
    app.name = QStringLiteral("Island ") + id;
    app.projectId = projectId;
    app.hostFilter = hostFilter;
    app.isEnabled = true;
    return app;
}

void ClientFixture::arriveOneVisitor()
{
    m_client.ingest({event(QStringLiteral("first"), QStringLiteral("v1"), 0)}, false);
    // A failed ASSERT returns from this helper only; the calling test runs on.
    ASSERT_EQ(m_client.notchState(), NotchState::compact);
    ASSERT_EQ(m_client.activeUserCount(), 1);
}

QStringList ClientFixture::idsOf(const QList<PostHogEvent>& events)
{
    QStringList ids;
    for (const PostHogEvent& e : events)
        ids << e.id;
    return ids;
}

} // namespace tidewick::test
