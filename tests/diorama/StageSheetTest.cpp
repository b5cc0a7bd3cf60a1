// The sheet of stages: every theme with one to six islands and none to sixteen visitors, long names
// and emoji, checked by geometry over a few seconds of frames. No two overlays may meet, every overlay
// lies inside the stage's rounded outline and is exactly as large as the view that paints it, every
// figure stands on its own island's ground, and the tags count what stands there.

#include "DioramaFixture.h"

#include "diorama/AppLandmarkTag.h"
#include "diorama/EmptyStateCaption.h"
#include "diorama/FloatingIslandsScene.h"
#include "diorama/PlazaStageLayout.h"
#include "diorama/SpeechBubbleView.h"
#include "diorama/StageBackdrop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace tidewick::test {
namespace {

// Crosses each theme with a few island and visitor counts and checks the layout computed for every
// combination at four moments. A Sheet is one such combination; its counts become islands and
// events, and PlazaStageLayout::frame turns those into a PlazaFrame that the first test checks by
// geometry alone. The painting views are built only to compare their sizes with the sizes the
// layout reserved. A second test uses small hand-made inputs for tag widths and bubble order. No
// state passes from one combination to the next.
struct Sheet
{
    PlazaTheme theme;
    int islands;
    int visitors;
};

// Used as a trace label: all combinations run inside one TEST, so a failed check would otherwise
// not say which one it belongs to.
std::string nameOf(const Sheet& sheet)
{
    return rawValue(sheet.theme).toStdString() + " with " + std::to_string(sheet.islands) + " islands and "
        + std::to_string(sheet.visitors) + " visitors";
}

QList<MonitoredApp> longNamedIslands(int count)
{
    const AppLandmarkStyle landmarks[] {AppLandmarkStyle::bookshop, AppLandmarkStyle::observatory,
        AppLandmarkStyle::arcade, AppLandmarkStyle::rocket, AppLandmarkStyle::studio};
    QList<MonitoredApp> apps;
    for (int i = 0; i < count; ++i) {
        // The sixth island (i = 5) wraps round to the bookshop landmark again but still gets an
        // accent of its own.
        MonitoredApp island = app(QStringLiteral("app-%1").arg(i), allAppAccentColors()[i % 8], landmarks[i % 5]);
        island.name = QStringLiteral("The Extraordinarily Long Island Number %1 🌊").arg(i + 1);
        apps.append(island);
    }
    return apps;
}

// Needs at least one island once count is above zero, because both the first index and the modulo
// rely on it.
QList<PlazaVisitor> visitorsOn(const QList<MonitoredApp>& apps, int count)
{
    const char* names[] {"signup_completed", "$pageview", "feature_used_in_the_dashboard", "checkout_started",
        "cta_clicked", "$pageview", "project_created", "$autocapture"};
    QList<PostHogEvent> events;
    for (int v = 0; v < count; ++v) {
        // Most visitors on the first island, the rest spread, so both a crowd and a sprinkle show.
        const QString island = apps[v % 3 == 0 ? 0 : v % apps.size()].id;
        // The island id inside the visitor id keeps ids readable in failures, and the running
        // number keeps them distinct. The value 1.5 + 2.7 * v runs from 1.5 to 42 over sixteen
        // visitors, so no two share it.
        events.append(event(island + QStringLiteral(":visitor-%1").arg(v), island, QString::fromLatin1(names[v % 8]),
            1.5 + 2.7 * v, QStringLiteral("/docs/a-rather-long-path/%1").arg(v)));
    }
    return PlazaVisitor::buildVisitors(events, 16);
}

std::vector<Sheet> sheets()
{
    // Four island counts times four visitor counts give 16 sheets per theme, and so 64 frames per
    // theme in the test below.
    std::vector<Sheet> all;
    for (const PlazaTheme theme : allPlazaThemes())
        for (const int islands : {1, 2, 4, 6})
            for (const int visitors : {0, 1, 3, 16})
                all.push_back(Sheet {theme, islands, visitors});
    return all;
}

TEST(StageSheet, OverlaysNeverMeetAndStayInsideTheStage)
{
    const QSizeF size(372, 176);
    // The outline depends on the size alone, so one path serves every sheet.
    const QPainterPath outline = StageBackdrop::shape(size);
    for (const Sheet& sheet : sheets()) {
        SCOPED_TRACE(nameOf(sheet));
        const QList<MonitoredApp> apps = longNamedIslands(sheet.islands);
        const QList<PlazaVisitor> visitors = visitorsOn(apps, sheet.visitors);
        // Sheets with fewer than three visitors run without a selection, so both cases are
        // covered.
        const std::optional<QString> selected
            = visitors.size() >= 3 ? std::optional<QString>(visitors[2].id) : std::nullopt;
        // The islands and visitors stay the same while only the time handed to the layout moves
        // on, so each frame is computed directly for its moment.
        for (const double later : {0.0, 1.3, 3.7, 8.2}) {
            SCOPED_TRACE("at +" + std::to_string(later) + " s");
            const PlazaFrame frame = PlazaStageLayout::frame(
                sheet.theme, apps, visitors, selected, size, fixedNow() + secondsToDuration(later), testMetrics());
            // Tags, bubbles and the caption go into one list, so the pair check below also
            // compares overlays of different kinds.
            std::vector<std::pair<std::string, QRectF>> overlays;
            for (const PlazaFrame::Tag& tag : frame.tags) {
                // Built from the tag's own fields, including its width limit and hidden count,
                // since the view must arrive at the size the layout measured without it. QSizeF's
                // == tolerates rounding error.
                const AppLandmarkTag view(
                    tag.emoji, tag.name, tag.count, tag.accent, testTypeface(), tag.maxWidth, tag.hiddenCount);
                EXPECT_EQ(view.size(), tag.size) << "tag " << tag.id.toStdString();
                overlays.emplace_back("tag " + tag.id.toStdString(), tag.rect());
            }
            for (const PlazaFrame::Bubble& bubble : frame.bubbles) {
                const SpeechBubbleView view(bubble.text, bubble.accent, bubble.isSelected, testTypeface());
                EXPECT_EQ(view.size(), bubble.size) << "bubble " << bubble.visitorId.toStdString();
                overlays.emplace_back("bubble " + bubble.visitorId.toStdString(), bubble.rect());
            }
            if (frame.caption) {
                const EmptyStateCaption view(
                    frame.caption->firstLine, frame.caption->secondLine, testTypeface(), size.width());
                EXPECT_EQ(view.size(), frame.caption->size);
                overlays.emplace_back("caption", frame.caption->rect());
            }
            // Checks both directions: a caption on an empty stage, and none as soon as there is a
            // visitor.
            EXPECT_EQ(frame.caption.has_value(), visitors.isEmpty());
            for (std::size_t i = 0; i < overlays.size(); ++i) {
                // The whole rectangle must lie within the path, so a box whose corner pokes out of
                // a rounded corner fails even if its middle is inside.
                EXPECT_TRUE(outline.contains(overlays[i].second)) << overlays[i].first << " leaves the stage";
                // Starting at i + 1 visits each pair once and never compares an overlay with
                // itself. Rectangles that merely share an edge do not count as intersecting.
                for (std::size_t j = i + 1; j < overlays.size(); ++j) {
                    EXPECT_FALSE(overlays[i].second.intersects(overlays[j].second))
                        << overlays[i].first << " meets " << overlays[j].first;
                }
            }
            // Every figure stands on its own island's ground, and each tag counts the figures on its island
            // plus those it says have no room.
            for (const AppPlacement& placement : frame.placements) {
                int standing = 0;
                for (const PosedVisitor& posed : frame.poses) {
                    if (posed.visitor.appId != placement.id)
                        continue;
                    ++standing;
                    const QPointF feet = posed.pose.screenPoint - placement.groundCenter;
                    // The ellipse equation: 0 at the centre, 1 on the rim. Feet at 0.8 of the x
                    // radius and 0.6 of the y radius give 0.64 + 0.36 = 1, which is still on the
                    // ground; the 1e-9 below absorbs rounding there.
                    const double onGround = std::pow(feet.x() / placement.groundRadiusX, 2)
                        + std::pow(feet.y() / placement.groundRadiusY, 2);
                    EXPECT_LE(onGround, 1 + 1e-9) << posed.visitor.id.toStdString() << " is off its ground";
                    if (sheet.theme == PlazaTheme::floatingIslands) {
                        const double R = FloatingIslandsScene::halfWidth(placement);
                        const QPointF d = posed.pose.screenPoint - placement.anchor;
                        // The grass is a diamond around the anchor, 0.44 times as high as it is
                        // wide. With R = 50 its half height is 22, so a point 25 across and 11
                        // down gives 0.5 + 0.5 = 1, just on the edge.
                        EXPECT_LE(std::abs(d.x()) / R + std::abs(d.y()) / (0.44 * R), 1)
                            << posed.visitor.id.toStdString() << " is off the grass";
                    }
                }
                const auto tag = std::find_if(frame.tags.begin(), frame.tags.end(),
                    [&](const PlazaFrame::Tag& t) { return t.id == placement.id; });
                // Fatal, because the next line dereferences the iterator.
                ASSERT_NE(tag, frame.tags.end());
                EXPECT_EQ(standing + tag->hiddenCount, tag->count) << placement.id.toStdString();
            }
            for (const PosedVisitor& posed : frame.poses) {
                // The loop above goes island by island and would silently skip a figure whose
                // island has no placement, so this looks from the figure's side.
                EXPECT_TRUE(std::any_of(frame.placements.begin(), frame.placements.end(),
                    [&](const AppPlacement& p) { return p.id == posed.visitor.appId; }))
                    << posed.visitor.id.toStdString() << " stands on an island not shown";
            }
            if (selected && !frame.bubbles.isEmpty()) {
                // This also requires the selected visitor to have a bubble whenever any bubble is
                // shown.
                EXPECT_EQ(frame.bubbles.back().visitorId, *selected) << "the selected bubble lies on top";
            }
        }
    }
}

TEST(StageSheet, TagsKeepTheirWholeNameWhenThereIsRoomAndShareItWhenNot)
{
    const QSizeF size(372, 176);
    QList<MonitoredApp> apps {app(QStringLiteral("a")), app(QStringLiteral("b"))};
    apps[0].name = QStringLiteral("Docs");
    apps[1].name = QStringLiteral("A very long name for the second island of the street");
    const PlazaFrame two
        = PlazaStageLayout::frame(PlazaTheme::shopStreet, apps, {}, std::nullopt, size, fixedNow(), testMetrics());
    ASSERT_EQ(two.tags.size(), 2);
    // The expected size comes from the same metrics the frame was given, so the check does not
    // depend on one font's pixel widths.
    EXPECT_EQ(two.tags[0].size, testMetrics().tagSize(two.tags[0].emoji, QStringLiteral("Docs"), 0, 0, 132))
        << "a short name is never cut";
    EXPECT_GT(two.tags[1].size.width(), two.tags[0].size.width()) << "the long name takes the room left";

    // Four shops side by side: the freshest visitor's bubble is painted last, over older ones.
    const QList<MonitoredApp> four
        = {app(QStringLiteral("a")), app(QStringLiteral("b")), app(QStringLiteral("c")), app(QStringLiteral("d"))};
    // The newer visitor is listed first yet its bubble must come last, so passing the input order
    // through would fail. Nothing is selected, which leaves freshness to decide.
    const QList<PlazaVisitor> visitors {
        visitor(QStringLiteral("a:new"), QStringLiteral("a"), 11, 1, QStringLiteral("signup_completed")),
        visitor(QStringLiteral("a:old"), QStringLiteral("a"), 12, 9, QStringLiteral("cta_clicked"))};
    const PlazaFrame frame
        = PlazaStageLayout::frame(PlazaTheme::cozyCafe, four, visitors, std::nullopt, size, fixedNow(), testMetrics());
    ASSERT_EQ(frame.bubbles.size(), 2);
    EXPECT_EQ(frame.bubbles.back().visitorId, QStringLiteral("a:new"));
}

} // namespace
} // namespace tidewick::test
