#include "client/SimFixture.h"

#include "support/StandInOptions.h"

#include <QTest>
#include <QUrl>
#include <QUuid>

namespace tidewick::test {

SimFixture::SimFixture()
    : m_sim(standInOptions(m_clock))
{ }

void SimFixture::SetUp()
{
    // A failed start leaves SetUp here, so no route is made from a server that is not running.
    ASSERT_TRUE(m_sim.start(0));
    addProject(shopProject, "Shop");
    addProject(blogProject, "Blog");
    sim::PersonalApiKey key;
    key.value = apiKey.toStdString();
    m_sim.addKey(key);
    m_session.addRoute(QStringLiteral("us.posthog.com"), QUrl(QString::fromStdString(m_sim.baseUrl())));
    m_settings.setApiKey(apiKey);
}

void SimFixture::TearDown()
{
    // Polling ends first, and held answers are let go before the server stops, so none is still
    // held at that point.
    m_client.stopPolling();
    m_sim.releaseDelayedAnswers();
    m_sim.stop();
}

void SimFixture::addProject(std::int64_t id, const std::string& name)
{
    sim::SimProject project;
    project.id = id;
    project.name = name;
    m_sim.addProject(project);
}

std::string SimFixture::addSimEvent(
    std::int64_t project, const std::string& visitor, double secondsAgo, const std::string& host)
{
    sim::SimEvent e;
    e.projectId = project;
    e.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    e.event = "$pageview";
    // A negative secondsAgo stamps the event ahead of the clock: -59.5 puts it 59.5 seconds after
    // now, which lets a test place arrivals before a later poll.
    e.timestamp = m_clock.now() - secondsToDuration(secondsAgo);
    e.distinctId = visitor;
    e.properties = {{"$host", host}, {"$pathname", "/pricing"}, {"$virt_is_bot", false}};
    m_sim.events().add(e);
    return e.uuid;
}

void SimFixture::watchShopOnly()
{
    m_settings.setApps({island(QStringLiteral("app-shop"), QString::number(shopProject))});
}

void SimFixture::watchBoth()
{
    m_settings.setApps({island(QStringLiteral("app-shop"), QString::number(shopProject)),
        island(QStringLiteral("app-blog"), QString::number(blogProject))});
}

PostHogClient::EventsResult SimFixture::fetch(const MonitoredApp& app, const QString& key)
{
    std::optional<PostHogClient::EventsResult> result;
    m_client.fetchRecentEvents(PostHogInstance::cloud(PostHogHost::us), app, key, m_settings.ignoredEventNames(),
        [&result](PostHogClient::EventsResult r) { result = std::move(r); });
    EXPECT_TRUE(waitFor([&result] { return result.has_value(); }));
    // A timed-out wait is recorded above but does not leave the function, so an empty result
    // becomes a transport error here.
    return result.value_or(PostHogClient::EventsResult::failure(FetchError::transport(0, QStringLiteral("no answer"))));
}

void SimFixture::pollAndWait()
{
    bool done = false;
    m_client.pollOnce([&done] { done = true; });
    EXPECT_TRUE(waitFor([&done] { return done; }));
}

bool SimFixture::waitForRequests(std::size_t count)
{
    return waitFor([this, count] { return m_sim.requests().size() >= count; });
}

} // namespace tidewick::test
