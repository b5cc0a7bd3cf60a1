// The stage in the expanded panel's diorama tab: it shows the active visitors while the tab is at rest
// (and animates only then), a click on a figure selects it and puts its latest event in a row under the
// stage, and the theme is the settings store's, followed as it changes.

#include "views/ViewsFixture.h"

#include "diorama/PlazaStageView.h"
#include "settings/KeychainHelper.h"

#include <QTest>

#include <gtest/gtest.h>

namespace tidewick::test {
namespace {

using Control = NotchView::Control;

class NotchStage : public ViewsFixture
{
public:
    void expandWithVisitors()
    {
        m_settings.setApps({island(QStringLiteral("app-1"), QStringLiteral("101"))});
        makeView();
        m_client.ingest({event(QStringLiteral("e1"), QStringLiteral("ann"), 3),
                            event(QStringLiteral("e2"), QStringLiteral("bob"), 4, QStringLiteral("cta_clicked"))},
            false);
        m_client.toggleExpandedFromNotch();
        ASSERT_EQ(m_client.notchState(), NotchState::expanded);
        settle();
    }

    QPoint figureMiddle(const QString& id) const
    {
        for (const PosedVisitor& posed : m_view->stage()->currentFrame().poses) {
            if (posed.visitor.id == id)
                return (posed.pose.screenPoint - QPointF(0, 10)).toPoint();
        }
        ADD_FAILURE() << "no figure for " << id.toStdString();
        return {};
    }
};

TEST_F(NotchStage, TheDioramaTabShowsTheActiveVisitorsOnALiveStage)
{
    expandWithVisitors();
    PlazaStageView* stage = m_view->stage();
    ASSERT_TRUE(stage->isVisible());
    EXPECT_TRUE(stage->isAnimating());
    EXPECT_EQ(stage->height(), PlazaStageView::stageHeight);
    EXPECT_EQ(stage->theme(), PlazaTheme::floatingIslands);
    ASSERT_EQ(stage->visitors().size(), 2);
    EXPECT_EQ(stage->visitors()[0].id, QStringLiteral("app-1:ann"));
    EXPECT_EQ(stage->currentFrame().placements.size(), 1);
    // The tags count the client's own figure for each island.
    EXPECT_EQ(stage->islandVisitorCounts(), m_client.islandVisitorCounts());
    EXPECT_EQ(stage->islandVisitorCounts().value(QStringLiteral("app-1")), 2);
    // A theme chosen in the settings shows on the open stage at once.
    m_settings.setPlazaTheme(PlazaTheme::cozyCafe);
    EXPECT_EQ(stage->theme(), PlazaTheme::cozyCafe);
    EXPECT_EQ(stage->currentFrame().theme, PlazaTheme::cozyCafe);

    click(m_view->controlRect(Control::feedPill).center());
    settle();
    EXPECT_FALSE(stage->isVisible());
    EXPECT_FALSE(stage->isAnimating());
    click(m_view->controlRect(Control::islandsPill).center());
    settle();
    EXPECT_TRUE(stage->isAnimating());

    m_client.collapseToIdle();
    settle();
    EXPECT_FALSE(stage->isVisible());
    // One wake-up lets go of the stage's pixels; after it nothing ticks.
    m_scheduler.advanceBy(PlazaStageView::releaseAfterSeconds);
    EXPECT_EQ(stage->cachedBytes(), 0);
    EXPECT_EQ(m_scheduler.pendingCount(), 0u) << "nothing ticks once the panel is idle";
}

TEST_F(NotchStage, ASelectedVisitorsLatestEventShowsUnderTheStage)
{
    // The links go to the instance chosen, not to a cloud region.
    m_settings.setSelfHostedAddress(QStringLiteral("http://127.0.0.1:8010"));
    const PostHogInstance instance = m_settings.instance().value();
    expandWithVisitors();
    PlazaStageView* stage = m_view->stage();
    QTest::mouseClick(stage, Qt::LeftButton, {}, figureMiddle(QStringLiteral("app-1:bob")));
    ASSERT_EQ(stage->selectedVisitorID(), QStringLiteral("app-1:bob"));
    EXPECT_EQ(m_client.notchState(), NotchState::expanded) << "the stage takes its own clicks";

    // One row, for bob's latest event, whose Inspect opens bob's page.
    EXPECT_TRUE(m_view->controlRect(Control::inspectButton, 1).isEmpty());
    const QRectF inspect = m_view->controlRect(Control::inspectButton, 0);
    ASSERT_FALSE(inspect.isEmpty());
    EXPECT_GT(inspect.top(), m_view->stage()->geometry().bottom());
    click(inspect.center());
    ASSERT_EQ(m_opener.opened.size(), 1);
    const PostHogEvent bob = m_client.events()[1];
    EXPECT_EQ(m_opener.opened[0], bob.replayURL(instance, m_settings.primaryProjectId()));
    EXPECT_EQ(m_opener.opened[0].authority(), QStringLiteral("127.0.0.1:8010"));

    // The selection is the view's: set from outside, it shows the other visitor's row.
    stage->setSelectedVisitorID(QStringLiteral("app-1:ann"));
    click(m_view->controlRect(Control::inspectButton, 0).center());
    ASSERT_EQ(m_opener.opened.size(), 2);
    EXPECT_EQ(m_opener.opened[1], m_client.events()[0].replayURL(instance, m_settings.primaryProjectId()));

    // A second click on the figure lets it go, and the list of events is back.
    stage->setSelectedVisitorID(QStringLiteral("app-1:bob"));
    QTest::mouseClick(stage, Qt::LeftButton, {}, figureMiddle(QStringLiteral("app-1:bob")));
    EXPECT_EQ(stage->selectedVisitorID(), std::nullopt);
    EXPECT_FALSE(m_view->controlRect(Control::inspectButton, 1).isEmpty());
}

TEST_F(NotchStage, VisitorsLeaveTheStageAsTheirEventsAgeOut)
{
    expandWithVisitors();
    PlazaStageView* stage = m_view->stage();
    stage->setSelectedVisitorID(QStringLiteral("app-1:ann"));
    ASSERT_EQ(stage->visitors().size(), 2);
    // Idle meanwhile, so that five minutes of virtual time do not take 18 000 frames.
    m_client.collapseToIdle();
    settle(301);
    m_client.toggleExpandedFromNotch(); // idle to compact
    m_client.toggleExpandedFromNotch(); // compact to expanded
    ASSERT_EQ(m_client.notchState(), NotchState::expanded);
    settle();
    EXPECT_TRUE(stage->visitors().isEmpty());
    // The selection stays; with its visitor gone the row gives way to the list.
    EXPECT_EQ(stage->selectedVisitorID(), QStringLiteral("app-1:ann"));
    EXPECT_FALSE(m_view->controlRect(Control::inspectButton, 1).isEmpty());
}

TEST(NotchStageTheme, TheStoredThemeIsTheStagesFromTheStart)
{
    for (const auto& [raw, theme] :
        {std::pair {"street", PlazaTheme::shopStreet}, std::pair {"cafe", PlazaTheme::cozyCafe},
            std::pair {"islands", PlazaTheme::floatingIslands}, std::pair {"Cafe", PlazaTheme::floatingIslands}}) {
        auto preferences = std::make_shared<MemoryPreferenceDomain>();
        preferences->setString(QStringLiteral("tidewick.plaza.theme"), QString::fromLatin1(raw));
        ManualClock clock;
        ManualScheduler scheduler(clock);
        SettingsStore settings(preferences,
            KeychainHelper(QStringLiteral("dev.tidewick.test"), QStringLiteral("posthog-personal-api-key"),
                std::make_shared<MemorySecretBackend>()),
            nullptr);
        HttpSession session;
        NullSleepWakeMonitor sleepWake;
        PostHogClient client(&settings, &session, &clock, &scheduler, &sleepWake);
        NotchWindowModel windowModel;
        RecordingUrlOpener opener;
        NotchView view(&client, &settings, &windowModel, &clock, &scheduler, &opener);
        EXPECT_EQ(view.stage()->theme(), theme) << raw;
    }
}

} // namespace
} // namespace tidewick::test
