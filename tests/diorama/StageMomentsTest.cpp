// Arrivals and departures on the running stage, on virtual time: a newcomer walks in from its island's
// edge to the spot it would have had anyway, a visitor who goes waves where it stands, walks off to the
// edge and vanishes in a burst, and the selected visitor stays put until it is let go.

#include "DioramaFixture.h"

#include "diorama/PlazaStageLayout.h"
#include "diorama/PlazaStageView.h"
#include "diorama/StageMoments.h"
#include "platform/ManualClock.h"
#include "platform/ManualScheduler.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tidewick::test {
namespace {

class StageMomentsTest : public testing::TestWithParam<PlazaTheme>
{
protected:
    StageMomentsTest()
        : clock(fixedNow())
        , scheduler(clock)
        , view(&clock, &scheduler)
    {
        view.resize(372, 176);
        view.setTypeface(testTypeface());
        view.setTheme(GetParam());
        view.setApps(apps);
        view.setVisitors({stayer});
        view.show();
        scheduler.advanceBy(StageMoments::walkInSeconds + 0.1); // the first visitor has come and rests
    }

    const PosedVisitor* figure(const QString& id) const
    {
        for (const PosedVisitor& posed : view.currentFrame().poses) {
            if (posed.visitor.id == id)
                return &posed;
        }
        return nullptr;
    }

    // Where the figure of `v` would stand in the current frame were nothing coming or going.
    QPointF restingSpot(const PlazaVisitor& v) const
    {
        const PlazaFrame& frame = view.currentFrame();
        const auto poses = PlazaStageLayout::computePeepPoses(
            GetParam(), {v}, frame.placements, frame.size, frame.time, clock.now());
        return poses.isEmpty() ? QPointF()
                               : PlazaStageLayout::snapToPixels(poses[0].pose.screenPoint, view.devicePixelRatioF());
    }

    // How far `point` lies out on the ground of `visitor`'s island: 1 on its edge, 0 at its centre.
    double groundReach(QPointF point, const QString& appId) const
    {
        for (const AppPlacement& p : view.currentFrame().placements) {
            if (p.id == appId) {
                const QPointF d = point - p.groundCenter;
                return std::hypot(d.x() / p.groundRadiusX, d.y() / p.groundRadiusY);
            }
        }
        ADD_FAILURE() << "no island " << appId.toStdString();
        return 0;
    }

    bool hasBubble(const QString& id) const
    {
        const auto& bubbles = view.currentFrame().bubbles;
        return std::any_of(
            bubbles.begin(), bubbles.end(), [&](const PlazaFrame::Bubble& b) { return b.visitorId == id; });
    }

    ManualClock clock;
    ManualScheduler scheduler;
    mutable PlazaStageView view;
    QList<MonitoredApp> apps {app(QStringLiteral("a")), app(QStringLiteral("b"))};
    PlazaVisitor stayer = visitor(QStringLiteral("b:stayer"), QStringLiteral("b"), 4242, 40);
};

TEST_P(StageMomentsTest, ANewcomerWalksInFromItsIslandsEdgeToItsOwnSpot)
{
    const PlazaVisitor newcomer = visitor(QStringLiteral("a:new"), QStringLiteral("a"), 917, 0);
    EXPECT_TRUE(view.currentFrame().bursts.isEmpty()) << "nothing moves while nobody comes or goes";
    view.setVisitors({newcomer, stayer});

    const PosedVisitor* arriving = figure(newcomer.id);
    ASSERT_NE(arriving, nullptr) << "it shows at once";
    EXPECT_NEAR(groundReach(arriving->pose.screenPoint, QStringLiteral("a")), 1, 0.02) << "on its island's edge";
    ASSERT_EQ(view.currentFrame().bursts.size(), 1);
    EXPECT_EQ(view.currentFrame().bursts[0].center, arriving->pose.screenPoint);
    EXPECT_FALSE(hasBubble(newcomer.id)) << "it says hello once it is there";
    EXPECT_EQ(figure(stayer.id)->pose.screenPoint, restingSpot(stayer)) << "the others keep their places";

    // Half way it walks (legs swinging) and is nearer its spot than the edge was.
    const double startDistance = std::hypot(arriving->pose.screenPoint.x() - restingSpot(newcomer).x(),
        arriving->pose.screenPoint.y() - restingSpot(newcomer).y());
    scheduler.advanceBy(StageMoments::walkInSeconds / 2);
    const PeepPose half = figure(newcomer.id)->pose;
    const QPointF rest = restingSpot(newcomer);
    const double halfDistance = std::hypot(half.screenPoint.x() - rest.x(), half.screenPoint.y() - rest.y());
    EXPECT_GT(halfDistance, 1);
    EXPECT_LT(halfDistance, startDistance);
    EXPECT_GT(half.speed, 2.2);
    EXPECT_TRUE(view.currentFrame().bursts.isEmpty()) << "the burst is over";

    scheduler.advanceBy(StageMoments::walkInSeconds / 2 + 0.05);
    EXPECT_EQ(figure(newcomer.id)->pose.screenPoint, restingSpot(newcomer)) << "then strolls as ever";
    EXPECT_TRUE(hasBubble(newcomer.id));
}

TEST_P(StageMomentsTest, AVisitorWhoGoesWavesWalksOffAndVanishesInABurst)
{
    const QPointF where = figure(stayer.id)->pose.screenPoint;
    view.setVisitors({});

    // Waving where it stood, one hand up, not walking.
    double elapsed = 0;
    for (const double at : {0.0, StageMoments::waveSeconds / 2, StageMoments::waveSeconds - 0.05}) {
        SCOPED_TRACE("waving at +" + std::to_string(at) + " s");
        scheduler.advanceBy(at - elapsed);
        elapsed = at;
        const PosedVisitor* leaving = figure(stayer.id);
        ASSERT_NE(leaving, nullptr);
        EXPECT_TRUE(leaving->pose.isWaving);
        EXPECT_NEAR(leaving->pose.screenPoint.x(), where.x(), 1e-9);
        EXPECT_LE(leaving->pose.speed, 2.2);
        EXPECT_FALSE(hasBubble(stayer.id));
    }
    // Walking off towards the edge of its island.
    scheduler.advanceBy(0.05 + StageMoments::walkOffSeconds / 2);
    const PosedVisitor* walking = figure(stayer.id);
    ASSERT_NE(walking, nullptr) << "still in sight on its way out";
    EXPECT_FALSE(walking->pose.isWaving);
    EXPECT_GT(walking->pose.speed, 2.2);
    EXPECT_GT(groundReach(walking->pose.screenPoint, QStringLiteral("b")), groundReach(where, QStringLiteral("b")));

    // Gone at the edge, in a burst; then nothing is left.
    scheduler.advanceBy(StageMoments::walkOffSeconds / 2 + 0.05);
    EXPECT_EQ(figure(stayer.id), nullptr);
    ASSERT_EQ(view.currentFrame().bursts.size(), 1);
    EXPECT_NEAR(groundReach(view.currentFrame().bursts[0].center, QStringLiteral("b")), 1, 0.02);
    scheduler.advanceBy(StageMoments::burstSeconds);
    EXPECT_TRUE(view.currentFrame().bursts.isEmpty());
    EXPECT_TRUE(view.currentFrame().poses.isEmpty());
}

TEST_P(StageMomentsTest, TheSelectedVisitorKeepsItsPlaceUntilItIsLetGo)
{
    view.setSelectedVisitorID(stayer.id);
    view.setVisitors({});
    scheduler.advanceBy(StageMoments::waveSeconds + StageMoments::walkOffSeconds + 1);
    const PosedVisitor* held = figure(stayer.id);
    ASSERT_NE(held, nullptr) << "its events aged out, but someone is looking at it";
    EXPECT_FALSE(held->pose.isWaving);
    EXPECT_EQ(held->pose.screenPoint, restingSpot(stayer)) << "strolling its own loop as before";
    EXPECT_TRUE(hasBubble(stayer.id));

    // Let go, it leaves like anyone else.
    view.setSelectedVisitorID(std::nullopt);
    scheduler.advanceBy(view.frameInterval());
    ASSERT_NE(figure(stayer.id), nullptr);
    EXPECT_TRUE(figure(stayer.id)->pose.isWaving);
    scheduler.advanceBy(StageMoments::waveSeconds + StageMoments::walkOffSeconds + StageMoments::burstSeconds);
    EXPECT_EQ(figure(stayer.id), nullptr);

    // A figure picked out on its way out stays too.
    view.setVisitors({stayer});
    scheduler.advanceBy(StageMoments::walkInSeconds + 0.1);
    view.setVisitors({});
    scheduler.advanceBy(StageMoments::waveSeconds + 0.2);
    view.setSelectedVisitorID(stayer.id);
    scheduler.advanceBy(StageMoments::walkOffSeconds + 1);
    EXPECT_NE(figure(stayer.id), nullptr);
}

INSTANTIATE_TEST_SUITE_P(EveryTheme, StageMomentsTest, testing::ValuesIn(allPlazaThemes()),
    [](const testing::TestParamInfo<PlazaTheme>& info) { return rawValue(info.param).toStdString(); });

} // namespace
} // namespace tidewick::test
