/*
 * Backs settings-window tests by running a real window and client against an in-process simulator,
 * with timers on virtual time. A test seeds projects, keys and events, shows the window, then
 * drives it by typing or clicking and waits for each run to end. For polling, settlePolling()
 * records when the next poll is due, and pollingRestarted() compares the current due time with
 * that record, so the two must be called in that order around an edit.
 */
#include "settings_ui/SettingsViewFixture.h"

#include "support/StandInOptions.h"

#include <QLineEdit>
#include <QUuid>

#include <cmath>

namespace tidewick {

// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of
// FeedbackBanner. The error flag wins when both flags are set.
void PrintTo(const FeedbackBanner& banner, std::ostream* os)
{
    *os << (banner.isError     ? "error banner \""
            : banner.isWarning ? "warning banner \""
                               : "banner \"")
        << banner.message.toStdString() << '"';
    if (!banner.detail.isEmpty())
        *os << " detail \"" << banner.detail.toStdString() << '"';
}

namespace test {

SettingsViewFixture::SettingsViewFixture()
    : m_sim(standInOptions(m_clock))
{ }

SettingsViewFixture::~SettingsViewFixture() = default;

void SettingsViewFixture::SetUp()
{
    ASSERT_TRUE(m_sim.start(0));
    // The simulator's base URL is read only once it has started.
    m_session.addRoute(QStringLiteral("us.posthog.com"), QUrl(QString::fromStdString(m_sim.baseUrl())));
    addKey(apiKey);
}

void SettingsViewFixture::TearDown()
{
    // The window holds raw pointers to the client, the store and the scheduler, so it goes first,
    // before polling and the simulator are stopped.
    m_view.reset();
    m_client.stopPolling();
    m_sim.releaseDelayedAnswers();
    m_sim.stop();
}

void SettingsViewFixture::addProject(std::int64_t id, const std::string& name)
{
    m_sim.addProject(sim::SimProject(id, name));
}

void SettingsViewFixture::addEvents(std::int64_t project, int count)
{
    for (int i = 0; i < count; ++i) {
        sim::SimEvent e;
        e.projectId = project;
        e.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        e.event = "$pageview";
        // Event i lies 10 + i seconds back: three events are 10, 11 and 12 seconds old, and 50
        // reach back 59 seconds.
        e.timestamp = m_clock.now() - secondsToDuration(10.0 + i);
        e.distinctId = "visitor-" + std::to_string(project) + "-" + std::to_string(i);
        e.properties = {{"$host", "shop.example.com"}, {"$pathname", "/pricing"}, {"$virt_is_bot", false}};
        m_sim.events().add(e);
    }
}

void SettingsViewFixture::addKey(const QString& key, std::vector<std::string> scopes)
{
    m_sim.addKey(sim::PersonalApiKey(key.toStdString(), std::move(scopes)));
}

MonitoredApp SettingsViewFixture::configureIsland(std::int64_t project, const QString& name)
{
    return m_settings.addApp(name, QString::number(project));
}

void SettingsViewFixture::showView()
{
    // The login item is taken from m_loginItem at this moment, so a test that wants another must
    // set it before this call.
    m_view = std::make_unique<SettingsView>(&m_settings, &m_client, &m_scheduler, &m_urlOpener, m_loginItem);
    m_view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
}

QString SettingsViewFixture::shownText(const QAbstractButton* button)
{
    QString text = button->text();
    return text.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

void SettingsViewFixture::typeApiKey(const QString& text)
{
    QTest::keyClicks(widget<QLineEdit>(QStringLiteral("apiKeyField")), text);
}

void SettingsViewFixture::runFlowFrom(const QString& name)
{
    QAbstractButton* start = button(name);
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(start->isVisible() && start->isEnabled()) << name.toStdString() << " cannot be clicked";
    QTest::mouseClick(start, Qt::LeftButton);
    // The run must be marked busy by the time the click returns. Without this check, the wait
    // below would pass at once for a click that did nothing.
    ASSERT_TRUE(m_view->isBusy()) << "clicking " << name.toStdString() << " started no run";
    ASSERT_TRUE(waitFor([this] { return !m_view->isBusy(); }));
}

void SettingsViewFixture::settlePolling()
{
    // A restart still waiting for the pause after earlier edits would otherwise come later and unasked.
    letEditsPause();
    // The loop is at rest when exactly one timer is pending. The extra second moves the clock off
    // the start of that wait, so a fresh wait of equal length ends later: a 60-second wait begun
    // at 0 is due at 60, one begun at 1 is due at 61.
    m_client.startPolling();
    ASSERT_TRUE(waitFor([this] { return m_scheduler.pendingCount() == 1; }));
    m_scheduler.advanceBy(1);
    m_settledDeadline = m_clock.now() + secondsToDuration(m_scheduler.secondsUntilNext().value_or(0));
}

void SettingsViewFixture::letEditsPause()
{
    m_scheduler.advanceBy(SettingsView::restartPauseSeconds);
}

bool SettingsViewFixture::pollingRestarted() const
{
    // Anything but one pending timer means the recorded wait is gone. A missing record also counts
    // as a restart.
    if (m_scheduler.pendingCount() != 1 || !m_settledDeadline)
        return true;
    // The same wait, however far virtual time has moved on since (within the scheduler's microsecond).
    const TimePoint deadline = m_clock.now() + secondsToDuration(*m_scheduler.secondsUntilNext());
    // An undisturbed wait keeps its due time: 59 seconds left at 1 and 50 left at 10 both give 60.
    // The tolerance absorbs rounding in the two sums.
    return std::abs(secondsBetween(deadline, *m_settledDeadline)) > 2e-6;
}

std::size_t SettingsViewFixture::projectListRequests() const
{
    std::size_t count = 0;
    for (const auto& request : m_sim.requests()) {
        // Only the exact path counts, so requests below a single project are left out.
        if (request.path == "/api/projects/")
            ++count;
    }
    return count;
}

} // namespace test
} // namespace tidewick
