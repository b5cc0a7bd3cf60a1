// The continuous-corner outline that the panel's container and every rounded shape of the stage share.

#include "paint/ContinuousCorners.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tidewick::test {
namespace {

TEST(ContinuousCorners, CornersEaseInEarlierThanCircularOnesAndBecomeCapsules)
{
    const QRectF rect(0, 0, 200, 100);
    const QPainterPath continuous = ContinuousCorners::roundedRect(rect, 22);
    QPainterPath circular;
    circular.addRoundedRect(rect, 22, 22);
    // Just inside the top edge where a circular corner starts, the continuous corner has already begun
    // to curve away; on the diagonal both pass through the same point.
    const QPointF nearEdge(200 - 22, 0.1);
    EXPECT_TRUE(circular.contains(nearEdge));
    EXPECT_FALSE(continuous.contains(nearEdge));
    EXPECT_TRUE(continuous.contains(QPointF(100, 0.1)));
    const double diagonal = 22 * (1 - std::sqrt(0.5));
    EXPECT_TRUE(continuous.contains(QPointF(200 - diagonal - 0.05, diagonal + 0.05)));
    EXPECT_FALSE(continuous.contains(QPointF(200 - diagonal + 0.05, diagonal - 0.05)));
    // The corner reaches no further along the edge than its stated reach.
    EXPECT_TRUE(continuous.contains(QPointF(200 - 22 * ContinuousCorners::reachPerRadius - 0.05, 0.02)));

    // A radius of half the height leaves round ends, not pinched ones.
    for (const QRectF& bar : {QRectF(0, 0, 100, 34), QRectF(0, 0, 34, 100)}) {
        SCOPED_TRACE(bar.width());
        const QPainterPath capsule = ContinuousCorners::capsule(bar);
        const double half = std::min(bar.width(), bar.height()) / 2;
        EXPECT_TRUE(capsule.contains(QPointF(0.3, half)));
        EXPECT_TRUE(capsule.contains(QPointF(half, 0.3)));
        EXPECT_FALSE(capsule.contains(QPointF(3, 3)));
        const double onCircle = half * (1 - std::sqrt(0.5));
        EXPECT_TRUE(capsule.contains(QPointF(onCircle + 0.1, onCircle + 0.1)));
        EXPECT_TRUE(QRectF(bar).adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(capsule.boundingRect()));
    }

    EXPECT_TRUE(ContinuousCorners::roundedRect(QRectF(), 10).isEmpty());
    const QPainterPath oversized = ContinuousCorners::roundedRect(QRectF(0, 0, 20, 10), 50);
    EXPECT_TRUE(QRectF(0, 0, 20, 10).adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(oversized.boundingRect()));
}

TEST(ContinuousCorners, TopAndBottomCornersTakeTheirOwnRadii)
{
    // The panel beside a hardware notch: square on top, rounded below.
    const QRectF rect(0, 0, 300, 34);
    const QPainterPath path = ContinuousCorners::roundedRect(rect, 0, 14);
    EXPECT_TRUE(path.contains(QPointF(0.2, 0.2)));
    EXPECT_TRUE(path.contains(QPointF(299.8, 0.2)));
    EXPECT_FALSE(path.contains(QPointF(0.5, 33.5)));
    EXPECT_FALSE(path.contains(QPointF(299.5, 33.5)));

    // Large radii share the short sides in proportion instead of overlapping.
    const QPainterPath tall = ContinuousCorners::roundedRect(QRectF(0, 0, 200, 30), 20, 10);
    EXPECT_TRUE(QRectF(0, 0, 200, 30).adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(tall.boundingRect()));
    EXPECT_TRUE(tall.contains(QPointF(100, 15)));

    // An inset outline lies inside the outline it came from, a border's width from its edge.
    const QPainterPath outer = ContinuousCorners::roundedRect(rect, 0, 14);
    const QPainterPath inner = ContinuousCorners::inset(rect, 0, 14, 1);
    EXPECT_TRUE(outer.contains(inner));
    EXPECT_FALSE(inner.contains(QPointF(150, 33.5)));
    EXPECT_TRUE(inner.contains(QPointF(150, 32.5)));
}

} // namespace
} // namespace tidewick::test
