// The connect-and-import flow end to end: real widgets, real HTTP to the stand-in, the banner's exact texts.

#include "settings_ui/SettingsViewFixture.h"

#include "settings_ui/BannerRow.h"
#include "settings_ui/ElidedLabel.h"
#include "settings_ui/GeneralTab.h"
#include "settings_ui/IslandRow.h"
#include "settings_ui/IslandsTab.h"
#include "settings_ui/WrappingLabel.h"
#include "sim/SimFault.h"
#include "sim/SimResponse.h"
#include "support/LogCapture.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include <chrono>

namespace tidewick::test {

namespace {

using namespace std::chrono_literals;

class ConnectFlowTest : public SettingsViewFixture
{ };

// Joins name and project id, for example "Shop#101", and keeps the list order. Comparing two such
// lists therefore checks names, ids, order and count at once.
QStringList namesOf(const QList<MonitoredApp>& apps)
{
    QStringList names;
    for (const MonitoredApp& app : apps)
        names << app.name + QLatin1Char('#') + app.projectId;
    return names;
}

TEST_F(ConnectFlowTest, NewUserGoesFromEmptySettingsToALivePanel)
{
    // The event counts differ per project, so the total of 5 + 4 + 3 = 12 can only appear when the
    // events of the three islands are added up.
    addProject(shopProject, "Shop");
    addProject(blogProject, "Blog");
    addProject(docsProject, "Docs");
    addEvents(shopProject, 5);
    addEvents(blogProject, 4);
    addEvents(docsProject, 3);
    // Capturing starts before the view exists and before the key is typed, so a key logged at any
    // later step of this test would be found by the last check.
    LogCapture logs;
    showView();

    m_view->setSelectedTab(SettingsTab::islands);
    EXPECT_TRUE(m_view->islandsTab()->showsEmptyState());
    // Importing needs a key while adding by hand does not, so the empty state offers only the
    // manual way at this point.
    EXPECT_FALSE(button(QStringLiteral("importButton"))->isVisible()) << "offered before there is a key";
    EXPECT_TRUE(button(QStringLiteral("addManuallyButton"))->isVisible());

    m_view->setSelectedTab(SettingsTab::general);
    // The pointer is kept for the whole test: the same button changes its text, loses it during
    // the run and gets a new one afterwards.
    QAbstractButton* connect = button(QStringLiteral("connectButton"));
    EXPECT_EQ(shownText(connect), QStringLiteral("Connect & Import Projects"));
    EXPECT_FALSE(connect->isEnabled());
    typeApiKey(apiKey);
    EXPECT_EQ(m_settings.apiKey(), apiKey);
    EXPECT_TRUE(connect->isEnabled());
    m_view->setSelectedTab(SettingsTab::islands);
    // Typing the key on the General tab has to reach the Islands tab as well; the import button
    // appears there without the view being rebuilt.
    EXPECT_TRUE(button(QStringLiteral("importButton"))->isVisible());
    m_view->setSelectedTab(SettingsTab::general);

    QTest::mouseClick(connect, Qt::LeftButton);
    // These checks run straight after the click, without waiting, so the busy state must be set
    // while the click is handled and not when the first answer arrives.
    EXPECT_TRUE(m_view->isBusy());
    EXPECT_FALSE(connect->isEnabled());
    EXPECT_TRUE(connect->text().isEmpty());
    EXPECT_TRUE(widget<QProgressBar>(QStringLiteral("connectSpinner"))->isVisible());
    ASSERT_TRUE(waitFor([this] { return !m_view->isBusy(); }));

    // Three projects were new, hence "Imported 3", and 12 is the sum over the islands. The fields
    // not named here keep their defaults.
    const FeedbackBanner expected {.message = QStringLiteral("Imported 3 · Connected to 3 islands (12 live)")};
    EXPECT_EQ(m_view->feedback(), expected);
    EXPECT_EQ(widget<WrappingLabel>(QStringLiteral("feedbackText"), m_view->generalTab())->text(), expected.message);
    EXPECT_TRUE(widget<QWidget>(QStringLiteral("feedbackRow"), m_view->generalTab())->isVisible());
    EXPECT_FALSE(widget<QProgressBar>(QStringLiteral("connectSpinner"))->isVisible());
    EXPECT_EQ(namesOf(m_settings.apps()),
        QStringList({QStringLiteral("Shop#101"), QStringLiteral("Blog#202"), QStringLiteral("Docs#303")}));
    // With islands present the button offers a test and sync instead of a first import.
    EXPECT_EQ(shownText(connect), QStringLiteral("Test & Sync Projects"));
    EXPECT_TRUE(connect->isEnabled());
    EXPECT_EQ(widget<QLabel>(QStringLiteral("islandCount"))->text(), QStringLiteral("3 islands"));

    // The panel has what it needs: a connected client that polls and shows the visitors.
    EXPECT_EQ(m_client.connectionStatus().kind(), ConnectionStatus::Kind::connected);
    EXPECT_TRUE(m_client.isPolling());
    EXPECT_EQ(m_client.events().size(), 12);
    EXPECT_EQ(m_client.activeUserCount(), 12);
    EXPECT_EQ(m_client.notchState(), NotchState::compact);

    EXPECT_FALSE(logs.all().contains(apiKey)) << "the key reached the log";
}

TEST_F(ConnectFlowTest, ResyncAddsNothingAndNeverRunsTwiceAtOnce)
{
    addProject(shopProject, "Shop");
    // The island has the project's id but a name of its own. The import must recognise it by the
    // id, or it would add a second island or rename this one.
    configureIsland(shopProject, QStringLiteral("My Shop"));
    m_settings.setApiKey(apiKey);
    showView();
    m_view->setSelectedTab(SettingsTab::islands);

    // The delay is far longer than the test needs. It holds the run open until
    // releaseDelayedAnswers(), so the busy state can be examined without a race.
    m_sim.queueFault(sim::SimFault::slow(30s));
    QTest::mouseClick(button(QStringLiteral("syncButton")), Qt::LeftButton);
    ASSERT_TRUE(m_view->isBusy());
    ASSERT_TRUE(m_sim.waitForDelayedAnswers(1, 10s));
    EXPECT_FALSE(button(QStringLiteral("syncButton"))->isEnabled());
    EXPECT_FALSE(button(QStringLiteral("connectButton"))->isEnabled());
    // The start buttons are disabled now and would swallow a click, so the second start is made by
    // a direct call. It must have no effect, which the single project list request below proves.
    m_view->connectAndSync();
    m_sim.releaseDelayedAnswers();
    ASSERT_TRUE(waitFor([this] { return !m_view->isBusy(); }));

    EXPECT_EQ(projectListRequests(), 1u);
    // Nothing was added, so the "Imported" part is missing, and a single island takes the
    // singular.
    const FeedbackBanner expected {.message = QStringLiteral("Connected to 1 island (0 live)")};
    EXPECT_EQ(m_view->feedback(), expected);
    EXPECT_EQ(namesOf(m_settings.apps()), QStringList({QStringLiteral("My Shop#101")})) << "the island kept its name";

    // The banner of the last run goes away while the next one runs, and comes back when it ends.
    QSignalSpy feedbackChanges(m_view.get(), &SettingsView::feedbackChanged);
    m_sim.queueFault(sim::SimFault::slow(30s));
    QTest::mouseClick(button(QStringLiteral("syncButton")), Qt::LeftButton);
    EXPECT_EQ(m_view->feedback(), std::nullopt);
    ASSERT_TRUE(m_sim.waitForDelayedAnswers(1, 10s));
    m_sim.releaseDelayedAnswers();
    ASSERT_TRUE(waitFor([this] { return !m_view->isBusy(); }));
    EXPECT_EQ(m_view->feedback(), expected);
    // The spy was created after the first run, so it counts two changes: the old banner cleared at
    // the start and the new one set at the end. The same text coming back still counts as a
    // change.
    EXPECT_EQ(feedbackChanges.count(), 2);
}

TEST_F(ConnectFlowTest, ImportFailureWithoutIslandsSaysWhatToDoNext)
{
    m_settings.setApiKey(apiKey);
    showView();
    m_sim.queueFault(sim::SimFault::raw(500, "<b>down</b>", {}, "text/html"));

    runFlowFrom(QStringLiteral("connectButton"));

    // The message has three parts: what failed, the cause with the HTTP status, and the manual way
    // out. The HTML body of the answer appears nowhere in it.
    const FeedbackBanner expected {.isError = true,
        .message
        = QStringLiteral("Could not auto-import projects. PostHog is having trouble (HTTP 500). Tidewick keeps "
                         "trying. Or add an island manually in the Islands tab.")};
    EXPECT_EQ(m_view->feedback(), expected);
    EXPECT_EQ(widget<WrappingLabel>(QStringLiteral("feedbackText"), m_view->generalTab())->text(), expected.message);
    EXPECT_TRUE(m_settings.apps().isEmpty());
    EXPECT_EQ(m_client.connectionStatus().kind(), ConnectionStatus::Kind::unconfigured) << "no test ran";
}

TEST_F(ConnectFlowTest, ARefusedProjectListIsNotASuccessEvenWhenTheIslandsConnect)
{
    const QString queryOnlyKey = QStringLiteral("phx_query_only");
    // This key may run queries but not list projects, so one run meets both a refusal and a
    // working connection.
    addKey(queryOnlyKey, {"query:read"});
    addProject(shopProject, "Shop");
    addProject(blogProject, "Blog");
    addEvents(shopProject, 2);
    configureIsland(shopProject, QStringLiteral("Shop"));
    m_settings.setApiKey(queryOnlyKey);
    showView();

    runFlowFrom(QStringLiteral("connectButton"));

    // The outcome is a warning, not an error: the island connects with its 2 events, and the
    // refused list is added to the same message.
    const FeedbackBanner expected {.message
        = QStringLiteral("Connected to 1 island (2 live), but the project list could not be read. The key "
                         "lacks the project:read scope. Add it to the key in PostHog, or create a key with it."),
        .detail = QStringLiteral("API key missing required scope 'project:read'"),
        .isWarning = true};
    EXPECT_EQ(m_view->feedback(), expected);
    EXPECT_EQ(widget<WrappingLabel>(QStringLiteral("feedbackDetail"), m_view->generalTab())->text(), expected.detail);
    // Blog exists on the account but cannot be seen with this key, so Shop remains the only
    // island.
    EXPECT_EQ(m_settings.apps().size(), 1) << "nothing could be imported";
}

TEST_F(ConnectFlowTest, FailedConnectionTestShowsItsErrorInBannerAndStatusRow)
{
    addProject(shopProject, "Shop");
    configureIsland(shopProject, QStringLiteral("Shop"));
    m_settings.setApiKey(apiKey);
    showView();
    // Naming the project aims the fault at the connection test, so the project list can still be
    // read and the failure comes from the second step of the run.
    m_sim.queueFault(sim::SimFault::raw(403, "denied"), shopProject);

    runFlowFrom(QStringLiteral("connectButton"));

    const QString message = QStringLiteral("PostHog did not accept the key. Check the key and the region.");
    EXPECT_EQ(m_view->feedback(), FeedbackBanner({.isError = true, .message = message}));
    EXPECT_EQ(m_client.connectionStatus(), ConnectionStatus::error(message));
    EXPECT_EQ(widget<ElidedLabel>(QStringLiteral("statusText"))->text(), QStringLiteral("Error: ") + message);
}

TEST_F(ConnectFlowTest, AccountWithoutProjectsPointsToTheManualAdd)
{
    m_settings.setApiKey(apiKey);
    showView();
    m_view->setSelectedTab(SettingsTab::islands);

    runFlowFrom(QStringLiteral("importButton"));

    EXPECT_EQ(m_view->feedback(),
        FeedbackBanner({.message = QStringLiteral("No projects found on this account. Add an island manually in the "
                                                  "Islands tab.")}));
    EXPECT_TRUE(m_view->islandsTab()->showsEmptyState());
    // The run succeeded but left no islands, so the button keeps its first-time text.
    EXPECT_EQ(shownText(button(QStringLiteral("connectButton"))), QStringLiteral("Connect & Import Projects"));
}

TEST_F(ConnectFlowTest, TheOutcomeShowsOnTheTabWhereTheRunStarted)
{
    addProject(shopProject, "Shop");
    addProject(blogProject, "Blog");
    m_settings.setApiKey(apiKey);
    showView();
    BannerRow* islandsBanner = m_view->islandsTab()->banner();
    auto* generalBanner = widget<BannerRow>(QStringLiteral("feedbackRow"));

    m_view->setSelectedTab(SettingsTab::islands);
    runFlowFrom(QStringLiteral("importButton"));
    const QString imported = QStringLiteral("Imported 2 · Connected to 2 islands (0 live)");
    EXPECT_TRUE(islandsBanner->isVisible());
    EXPECT_EQ(islandsBanner->message(), imported);
    // A widget on a tab that is not selected is never visible, so the General tab has to be
    // selected before this check can mean anything.
    m_view->setSelectedTab(SettingsTab::general);
    EXPECT_FALSE(generalBanner->isVisible()) << "told where nobody looked";

    runFlowFrom(QStringLiteral("connectButton"));
    EXPECT_EQ(generalBanner->message(), QStringLiteral("Connected to 2 islands (0 live)"));
    EXPECT_TRUE(generalBanner->isVisible());
    // isHidden() is used because isVisible() would be false anyway while the General tab is in
    // front. It tells whether the banner itself was hidden.
    EXPECT_TRUE(islandsBanner->isHidden()) << "the Islands tab still shows the earlier run";

    // A sync from the Islands tab ends the offer to bring a removed island back: the import brings its
    // project back as a new island.
    m_view->setSelectedTab(SettingsTab::islands);
    QTest::mouseClick(
        widget<QAbstractButton>(QStringLiteral("removeButton"), m_view->islandsTab()->rows().at(0)), Qt::LeftButton);
    // This must hold first, otherwise the later check that the action button is gone would pass
    // without proving anything.
    ASSERT_TRUE(islandsBanner->actionButton()->isVisible());
    runFlowFrom(QStringLiteral("syncButton"));
    // Two islands minus the removed one leaves one; the import adds its project again, which gives
    // "Imported 1" and 2 connected.
    EXPECT_EQ(islandsBanner->message(), QStringLiteral("Imported 1 · Connected to 2 islands (0 live)"));
    EXPECT_FALSE(islandsBanner->actionButton()->isVisible());
}

// Every kind of failure a connection test can meet, as the person sees it in the banner, the status row
// and (through the same status) the tray: a next step, the service's own words at most in the smaller
// line, never its raw JSON or HTML.
TEST_F(ConnectFlowTest, EachFailureSaysWhatHappenedAndWhatToDoNext)
{
    // One row of the table: the fault to inject and the message and detail it must lead to. An
    // empty detail means there is no smaller line to show.
    struct Case
    {
        const char* name;
        sim::SimFault fault;
        QString message;
        QString detail;
    };
    const QString keyRefused = QStringLiteral("PostHog did not accept the key. Check the key and the region.");
    const Case cases[] = {
        {"offline", sim::SimFault::dropped(), QStringLiteral("Cannot reach PostHog. Check your internet connection."),
            {}},
        {"401", sim::SimFault::respond(sim::SimResponse::notAuthenticated()), keyRefused,
            QStringLiteral("Authentication credentials were not provided.")},
        {"403 authentication", sim::SimFault::respond(sim::SimResponse::invalidKey()), keyRefused,
            QStringLiteral("Personal API key found in request Authorization header is invalid.")},
        {"403 permission", sim::SimFault::respond(sim::SimResponse::missingScope("query:read")),
            QStringLiteral(
                "The key lacks the query:read scope. Add it to the key in PostHog, or create a key with it."),
            QStringLiteral("API key missing required scope 'query:read'")},
        {"429", sim::SimFault::throttled("120"),
            QStringLiteral("PostHog is limiting requests for now. Polling resumes in 120 s."), {}},
        {"500", sim::SimFault::serviceError(500),
            QStringLiteral("PostHog is having trouble (HTTP 500). Tidewick keeps trying."),
            QStringLiteral("A server error occurred.")},
        {"HTML", sim::SimFault::serviceError(502),
            QStringLiteral("PostHog is having trouble (HTTP 502). Tidewick keeps trying."), {}},
        {"time-out", sim::SimFault::slow(5s), QStringLiteral("The request timed out."), {}},
        {"bad JSON", sim::SimFault::invalidJson(),
            QStringLiteral(
                "PostHog's answer could not be read. Tidewick keeps trying; check the region if this goes on."),
            {}},
    };
    addProject(shopProject, "Shop");
    configureIsland(shopProject, QStringLiteral("Shop"));
    m_settings.setApiKey(apiKey);
    // The limit lies well below the 5 s of the slow fault, so that case ends in a time-out after
    // 300 ms.
    m_session.setRequestTimeout(300ms);
    showView();
    // The cases share one view and client, so each run also has to replace the error of the run
    // before it. The case after "429" expects its own message, so a run started by hand must not
    // wait out the 120 s.
    for (const Case& c : cases) {
        // Adds the case name to any failure reported in this pass of the loop.
        SCOPED_TRACE(c.name);
        m_sim.queueFault(c.fault, shopProject);
        runFlowFrom(QStringLiteral("connectButton"));

        // Stops the test when there is no banner, because the next lines dereference the optional.
        ASSERT_TRUE(m_view->feedback());
        EXPECT_TRUE(m_view->feedback()->isError);
        EXPECT_EQ(m_view->feedback()->message, c.message);
        EXPECT_EQ(m_view->feedback()->detail, c.detail);
        EXPECT_EQ(widget<WrappingLabel>(QStringLiteral("feedbackText"), m_view->generalTab())->text(), c.message);
        EXPECT_EQ(widget<ElidedLabel>(QStringLiteral("statusText"))->text(), QStringLiteral("Error: ") + c.message);
        // The expected texts were just compared with the real ones, so looking for "{" and "<"
        // here also guards the table against a row that accepts raw JSON or HTML.
        for (const QString& shown : {c.message, c.detail}) {
            EXPECT_FALSE(shown.contains(QLatin1Char('{')) || shown.contains(QLatin1Char('<'))) << shown.toStdString();
        }
    }
}

TEST_F(ConnectFlowTest, KeyOfBlanksKeepsEveryStartButtonDisabled)
{
    // With an island configured, the blank key is the only thing left that can keep the buttons
    // disabled.
    configureIsland(shopProject, QStringLiteral("Shop"));
    showView();
    typeApiKey(QStringLiteral("   "));
    EXPECT_EQ(m_settings.apiKey(), QStringLiteral("   ")) << "the key is kept as typed";
    EXPECT_FALSE(button(QStringLiteral("connectButton"))->isEnabled());
    EXPECT_FALSE(button(QStringLiteral("syncButton"))->isEnabled());
    // Sets the key directly instead of typing it, so the buttons must follow the stored value too,
    // and tabs and line breaks count as blanks.
    m_settings.setApiKey(QStringLiteral(" \t\n "));
    EXPECT_FALSE(button(QStringLiteral("connectButton"))->isEnabled());
    EXPECT_FALSE(button(QStringLiteral("syncButton"))->isEnabled());

    // Removing the only island brings back the empty state, which is where the import button
    // belongs.
    m_settings.removeApp(m_settings.apps().first().id);
    QAbstractButton* import = button(QStringLiteral("importButton"));
    // isVisibleTo() asks whether the button would show if the Islands tab did, so the answer does
    // not depend on the selected tab.
    EXPECT_FALSE(import->isVisibleTo(m_view->islandsTab()));
    // One character that is not a blank is enough; the buttons do not judge the form of the key.
    typeApiKey(QStringLiteral("x"));
    EXPECT_TRUE(button(QStringLiteral("connectButton"))->isEnabled());
    EXPECT_TRUE(import->isVisibleTo(m_view->islandsTab()));
    EXPECT_TRUE(import->isEnabled());
}

} // namespace

} // namespace tidewick::test
