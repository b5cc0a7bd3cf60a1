// The painters of the notch views, drawn into images at pixel ratios 1 and 2 and probed where the
// pixels carry meaning: the container's shape, the pulse dot, the walking figure, an event row and the
// section's sliding picture.

#include "core/AppAccentColor.h"
#include "views/ContainerGeometry.h"
#include "views/ContainerPainter.h"
#include "views/EventRowStyles.h"
#include "views/EventRowView.h"
#include "views/LivePulseDot.h"
#include "views/MiniWalkingStickFigure.h"
#include "views/SectionSnapshot.h"
#include "views/ViewsFixture.h"
#include "paint/PaintLayer.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace tidewick::test {
namespace {

// The backing store holds size × dpr pixels, so 40 × 40 at ratio 2 becomes 80 × 80, while painters
// on it keep working in logical units because the ratio is set on the image. Callers can therefore
// use the same coordinates at both ratios.
QImage canvas(QSizeF size, double dpr, QColor fill = Qt::transparent)
{
    QImage image((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    // A new QImage has undefined contents, so the fill has to come before painting. With the
    // transparent default, an alpha of 0 in a later probe means that nothing was drawn there.
    image.fill(fill);
    return image;
}

// The painter lives only for this call. Its destructor ends painting before the function returns,
// so callers may read, compare or refill the image straight afterwards.
void paintOn(QImage& image, const std::function<void(QPainter&)>& draw)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
}

TEST(ContainerPainter, BlackInsideTransparentOutsideTheCorners)
{
    struct Case
    {
        const char* name;
        NotchState state;
        NotchGeometry geometry;
        // Set for the cases with a hardware notch, where the top corner must be filled; without a
        // notch the top corners are rounded and the same probe must find nothing.
        bool squareTop;
    };
    const std::vector<Case> cases {
        {"compact beside a notch", NotchState::compact, hardwareNotch(), true},
        {"expanded beside a notch", NotchState::expanded, hardwareNotch(), true},
        {"compact without a notch", NotchState::compact, noNotch(), false},
        {"idle without a notch", NotchState::idle, noNotch(), false},
    };
    for (double dpr : {1.0, 2.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(dpr));
            const ContainerGeometry g = ContainerGeometry::forState(c.state, c.geometry);
            // The rectangle starts 10 from the left but at y 0, so its top edge is the image's own
            // edge. The canvas adds 10 on the right and below as well, which leaves room for the
            // probes just outside the shape.
            const QRectF rect(10, 0, g.size.width(), g.size.height());
            QImage image = canvas(QSizeF(rect.width() + 20, rect.height() + 10), dpr);
            ContainerDecoration decoration = ContainerDecoration::plain(c.state == NotchState::expanded);
            // Without this the shadow would leave alpha outside the outline, and the checks for
            // exactly 0 beyond the edges could not hold.
            decoration.shadowColor = Qt::transparent;
            ContainerPainter painter;
            paintOn(image, [&](QPainter& p) { painter.paint(p, rect, g.topRadius, g.bottomRadius, decoration); });

            EXPECT_EQ(pixelAt(image, rect.center()), QColor(Qt::black));
            // An offset of 0.25 stays within the outermost device pixel at both ratios: x 10.25
            // falls in pixel 10 at ratio 1 and in pixel 20 at ratio 2. A rounded corner leaves
            // that pixel wholly empty.
            EXPECT_EQ(pixelAt(image, QPointF(rect.left() + 0.25, rect.bottom() - 0.25)).alpha(), 0);
            EXPECT_EQ(pixelAt(image, QPointF(rect.right() - 0.25, rect.bottom() - 0.25)).alpha(), 0);
            const QColor topLeft = pixelAt(image, QPointF(rect.left() + 0.25, 0.25));
            if (c.squareTop) {
                EXPECT_EQ(topLeft.alpha(), 255) << "the top continues the notch";
                // The border may tint this pixel, but by no more than white at 0.14 over black,
                // which is 35.7 and rounds to 36.
                EXPECT_LE(topLeft.red(), std::lround(0.14 * 255));
            } else {
                EXPECT_EQ(topLeft.alpha(), 0);
            }
            EXPECT_EQ(pixelAt(image, QPointF(rect.left() - 1, rect.center().y())).alpha(), 0);
            // The border lies inside the edge: faint white just inside the bottom, nothing just outside.
            const QColor border = pixelAt(image, QPointF(rect.center().x(), rect.bottom() - 0.3));
            // Full alpha with a red level above 8 tells a translucent white line over the black
            // fill from a border that replaces the fill or is missing.
            EXPECT_EQ(border.alpha(), 255);
            EXPECT_GT(border.red(), 8);
            EXPECT_EQ(pixelAt(image, QPointF(rect.center().x(), rect.bottom() + 0.5)).alpha(), 0);
        }
    }
}

TEST(ContainerPainter, ShadowFallsAroundTheShapeOnly)
{
    const QRectF rect(30, 0, 200, 34);
    // The canvas leaves 30 on each side and 46 below the shape, so the far probe at 40 below the
    // bottom, y 74, still lies inside the image.
    QImage image = canvas(QSizeF(260, 80), 2);
    ContainerPainter painter;
    paintOn(image, [&](QPainter& p) { painter.paint(p, rect, 0, 14, ContainerDecoration::plain(false)); });
    const QColor below = pixelAt(image, QPointF(rect.center().x(), rect.bottom() + 4));
    EXPECT_GT(below.alpha(), 10);
    // The shadow colour's strength bounds what can show: 0.28 × 255 is about 71, and blurring
    // spreads that alpha out, so a point 4 below the edge has to stay under it while remaining
    // visible.
    EXPECT_LT(below.alpha(), 0.28 * 255);
    EXPECT_EQ(below.red(), 0);
    EXPECT_EQ(pixelAt(image, QPointF(rect.center().x(), rect.bottom() + 40)).alpha(), 0);
}

TEST(ContainerPainter, TheShadowFadesInBelowTheTopTheContainerHangsFrom)
{
    // Here the container starts at y 30 instead of at the image's edge, so there are rows above
    // its top in which a shadow could wrongly appear.
    const QRectF rect(40, 30, 200, 120);
    QImage image = canvas(QSizeF(280, 200), 2);
    ContainerPainter painter;
    paintOn(image, [&](QPainter& p) { painter.paint(p, rect, 20, 20, ContainerDecoration::plain(true)); });
    for (double x : {rect.left() - 6, rect.center().x(), rect.right() + 6})
        EXPECT_EQ(pixelAt(image, QPointF(x, rect.top() - 1)).alpha(), 0) << "nothing above the top at x " << x;
    // Beside the container it deepens smoothly from nothing at the top: no row steps past its neighbours.
    int previous = 0;
    // A step of 0.5 is one device row at ratio 2, and the start at 0.25 puts each sample mid-row.
    // The walk covers 80 rows, from y 30.25 to 69.75.
    for (double y = rect.top() + 0.25; y < rect.top() + 40; y += 0.5) {
        const int alpha = pixelAt(image, QPointF(rect.left() - 6, y)).alpha();
        EXPECT_GE(alpha, previous) << "at y " << y;
        EXPECT_LE(alpha - previous, 3) << "at y " << y;
        previous = alpha;
    }
    // The loop alone would also pass if there were no shadow at all, since an alpha of 0 never
    // falls or jumps. This check rules that out.
    EXPECT_GT(previous, 20) << "the side shadow shows further down";
}

// The picture put down slid and faded shows what drawing the same group in place would, for slides that
// land on whole pixels, from the painter's coordinates inside an enclosing layer as the view uses it.
TEST(SectionSnapshot, SlidAndFadedItLooksAsTheGroupDrawnInPlace)
{
    // The area fits inside the enclosing layer (x 5 to 155, y 20 to 100) when it is not slid. Slid
    // by -20 it starts at y 14 and by -41 at y -7, so those cases also cover a picture cut off by
    // the layer's top.
    const QRectF area(13, 34, 120, 60);
    const auto draw = [&](QPainter& p) {
        p.fillRect(area.adjusted(10, 4, -60, -40), QColor(40, 200, 90));
        p.setBrush(QColor(255, 255, 255, 140));
        p.setPen(Qt::NoPen);
        p.drawEllipse(area.center(), 30.3, 12.6); // overlaps the rectangle: a group, not two fades
        p.setPen(Qt::white);
        p.drawText(area.adjusted(6, 30, 0, 0), QStringLiteral("Pageview 12s ago"));
    };
    for (double dpr : {1.0, 2.0}) {
        SectionSnapshot snapshot;
        // One rendering serves all six combinations of slide and opacity at this ratio, so
        // painting the snapshot must leave its picture unchanged.
        snapshot.render(area, dpr, draw);
        // The last slide is -41 at ratio 1 and -40.5 at ratio 2, which is -81 device pixels: an
        // odd number there, yet still whole, so no resampling blurs the picture.
        for (const double slide : {0.0, -20.0, -41.0 + 0.5 * (dpr - 1.0)}) {
            for (const double opacity : {1.0, 0.35}) {
                SCOPED_TRACE(::testing::Message() << "slide " << slide << " opacity " << opacity << " at " << dpr);
                const auto inLayer = [&](const std::function<void(QPainter&)>& content) {
                    QImage image = canvas(QSizeF(160, 110), dpr, Qt::black);
                    paintOn(image, [&](QPainter& p) {
                        PaintLayer::paint(p, QRectF(5, 20, 150, 80), 1.0, content,
                            [](QPainter& m) { m.fillRect(QRectF(5, 20, 150, 80), Qt::black); });
                    });
                    return image;
                };
                const QImage direct = inLayer([&](QPainter& p) {
                    // The layer's bounds move with the slide and the painter is translated by the
                    // same amount, so draw can keep using the coordinates of the unmoved area.
                    PaintLayer::paint(p, area.translated(0, slide), opacity, [&](QPainter& q) {
                        q.translate(0, slide);
                        draw(q);
                    });
                });
                const QImage slid
                    = inLayer([&](QPainter& p) { snapshot.paint(p, area.topLeft() + QPointF(0, slide), opacity); });
                const ImageDifference d = difference(direct, slid, 2);
                ASSERT_TRUE(d.sameSize);
                // Two levels of difference are allowed for rounding, as the two routes blend the
                // translucent parts separately.
                EXPECT_LE(d.maxLevels, 2);
            }
        }
    }
}

TEST(LivePulseDot, StaticDotHasSevenPointCoreOverNinePointGlow)
{
    // Centred half way into a pixel, so the core's edge (radius 3.5) and the glow's (4.5) fall on pixel
    // boundaries at both ratios.
    const QPointF centre(20.5, 20.5);
    for (double dpr : {1.0, 2.0}) {
        SCOPED_TRACE(dpr);
        QImage image = canvas(QSizeF(40, 40), dpr);
        LivePulseDot dot;
        paintOn(image, [&](QPainter& p) { dot.paint(p, centre, 0, true, 0); });
        const QColor green = LivePulseDot::baseColor(true);
        EXPECT_TRUE(near(pixelAt(image, centre), green, 1));
        EXPECT_TRUE(near(pixelAt(image, centre + QPointF(0, 2.0)), green, 1)) << "inside the core";
        // With the centre at 20.5 the band showing only glow runs from 24 to 25. The probe at 24.1
        // falls in pixel 24 at ratio 1 and in pixel 48 (24 to 24.5) at ratio 2, both entirely
        // inside the band.
        QColor glow = pixelAt(image, centre + QPointF(0, 3.6));
        EXPECT_NEAR(glow.alphaF(), 0.38 * 0.82, 0.025) << "the glow alone";
        // Opacity was checked above, so it is removed here to compare hue alone. The wider
        // tolerance is needed because at an alpha near 79 one premultiplied step is worth about 3
        // levels once divided out.
        glow.setAlpha(255);
        EXPECT_TRUE(near(glow, green, 6));
        EXPECT_EQ(pixelAt(image, centre + QPointF(0, 5.0)).alpha(), 0);
    }
}

TEST(LivePulseDot, ArrivalCueAddsARingAndAGlowingCore)
{
    const QColor amber = LivePulseDot::baseColor(false);
    // Each image gets a fresh dot, and the two calls differ only in the attention value, so
    // whatever differs between the pictures comes from the cue.
    auto draw = [&](double attention) {
        QImage image = canvas(QSizeF(40, 40), 2);
        LivePulseDot dot;
        paintOn(image, [&](QPainter& p) { dot.paint(p, QPointF(20, 20), 0.5, false, attention); });
        return image;
    };
    const QImage quiet = draw(0);
    const QImage cue = draw(1);
    // Half way through a swing the ring is 1.275 × 14 wide: radius 8.9.
    const QColor ring = cue.pixelColor(2 * 20, static_cast<int>(2 * (20 + 8.9)));
    EXPECT_GT(ring.alphaF(), 0.35);
    EXPECT_GT(ring.redF(), 0.9);
    EXPECT_LT(ring.blueF(), 0.35);
    // pixelColor takes device pixels, hence the doubling by hand: 2 × 28.9 truncates to row 57,
    // which spans radius 8.5 to 9 and so touches the ring's edge at 8.9.
    EXPECT_EQ(quiet.pixelColor(2 * 20, static_cast<int>(2 * (20 + 8.9))).alpha(), 0);
    // The core grows to 8 (radius 4) and casts a glow beyond the glow circle.
    EXPECT_TRUE(near(pixelAt(cue, QPointF(20, 20 + 3.8)), amber, 2));
    EXPECT_GT(pixelAt(cue, QPointF(20 + 10.5, 20)).alpha(), pixelAt(quiet, QPointF(20 + 10.5, 20)).alpha());
}

TEST(MiniWalkingStickFigure, StandsStillUnlessWalkingAndEveryHopTouchesTheGround)
{
    auto draw = [](long long step, bool walking) {
        QImage image = canvas(MiniWalkingStickFigure::size, 2);
        paintOn(image, [&](QPainter& p) {
            MiniWalkingStickFigure::paint(p, QRectF(QPointF(0, 0), MiniWalkingStickFigure::size), step, walking);
        });
        return image;
    };
    EXPECT_EQ(draw(0, false), draw(2, false));
    // Step 2 has to lie inside a hop for this to hold, because a walking figure on a landing step
    // looks the same as a standing one.
    EXPECT_NE(draw(2, true), draw(2, false));
    // Each hop rises to its top half-way and lands on the standing pose at its first step, the same
    // poses hop after hop.
    const int hop = MiniWalkingStickFigure::stepsPerHop;
    // Five hops are walked so that a drift building up from one hop to the next would show, not
    // just a wrong first hop.
    for (long long step = 0; step < 5 * hop; ++step) {
        SCOPED_TRACE(step);
        const double lift = MiniWalkingStickFigure::lift(step, true);
        EXPECT_EQ(lift, MiniWalkingStickFigure::lift(step + hop, true));
        if (step % hop == 0)
            EXPECT_EQ(draw(step, true), draw(step, false)) << "on the ground";
        else
            EXPECT_GT(lift, 0);
        EXPECT_LE(lift, MiniWalkingStickFigure::lift(hop / 2, true));
    }
    // Standing: the body's green reaches down to the base line (h − 1 = 13).
    const QImage standing = draw(0, false);
    EXPECT_TRUE(near(pixelAt(standing, QPointF(6, 12.25)), QColor::fromRgbF(0.42f, 0.92f, 0.66f), 2));
    EXPECT_TRUE(near(pixelAt(standing, QPointF(6, 5)), QColor::fromRgbF(1.0f, 0.92f, 0.85f), 2)) << "head";
}

// The empty subclass only gives these tests their own suite name; the clock they read comes from
// ViewsFixture.
class EventRow : public ViewsFixture
{ };

TEST_F(EventRow, InspectIsDimmedAndDisabledWithoutALink)
{
    const PostHogEvent e = event(QStringLiteral("a"), QStringLiteral("v"), 12);
    const QColor accent = QColor::fromRgbF(0.36f, 0.72f, 1.0f);
    const EventRowView linked(
        e, m_clock.now(), accent, e.replayURL(PostHogInstance::cloud(PostHogHost::us), QString()));
    // This row differs from the linked one only in having no URL, so the missing link alone must
    // switch off the button and change its tooltip.
    const EventRowView unlinked(e, m_clock.now(), accent, std::nullopt);
    EXPECT_TRUE(linked.isInspectEnabled());
    EXPECT_EQ(linked.inspectToolTip(), QStringLiteral("Open visitor profile in PostHog"));
    EXPECT_FALSE(unlinked.isInspectEnabled());
    EXPECT_EQ(unlinked.inspectToolTip(), QStringLiteral("Configure a PostHog project in Settings to inspect visitors"));
    EXPECT_EQ(linked.relativeTimestamp(), QStringLiteral("12s ago"));

    for (double dpr : {1.0, 2.0}) {
        SCOPED_TRACE(dpr);
        auto draw = [&](const EventRowView& row) {
            QImage image = canvas(QSizeF(372, 60), dpr, Qt::black);
            paintOn(image, [&](QPainter& p) { row.paint(p, QRectF(0, 0, 372, EventRowView::height(&image))); });
            return image;
        };
        const QImage on = draw(linked);
        const QImage off = draw(unlinked);
        // The linked row's layout is used to probe both images, which relies on the capsule
        // sitting in the same place whether or not it is enabled.
        const EventRowView::Layout layout = linked.layout(QRectF(0, 0, 372, EventRowView::height(&on)), &on);
        // Capsule fill just inside its left end: white 0.14 over the row's white 0.06 over black, or
        // white 0.05 over it when disabled.
        const QPointF capsule(layout.inspect.left() + 4, layout.inspect.center().y());
        // Worked out, the row gives 15.3 and the enabled capsule 15.3 + 0.14 × 239.7, about 48.9.
        // The disabled one comes to about 27.3, so a tolerance of 2 cannot confuse them.
        EXPECT_NEAR(pixelAt(on, capsule).red(), 0.06 * 255 + 0.14 * (255 - 0.06 * 255), 2);
        EXPECT_NEAR(pixelAt(off, capsule).red(), 0.06 * 255 + 0.05 * (255 - 0.06 * 255), 2);
        // The row background and the tile in the accent at 0.16.
        EXPECT_NEAR(pixelAt(on, QPointF(layout.background.center().x(), 4)).red(), 0.06 * 255, 1.5);
        // Blue is probed because the accent's blue channel is full, which lets the tile be
        // computed like a white overlay: 15.3 + 0.16 × 239.7, about 53.7.
        const QColor tile = pixelAt(on, layout.tile.topLeft() + QPointF(3, 14));
        EXPECT_NEAR(tile.blue(), 0.06 * 255 + 0.16 * (255 - 0.06 * 255), 2);
    }
}

// A row's summary starts with a flag, which the row puts down from a picture and measures on its own:
// drawn, measured and shortened, the summary comes out exactly as the whole text would, wherever it
// falls within a pixel, at any pixel ratio.
TEST(EventRowStyles, SummaryWithItsFlagLooksAndMeasuresAsTheWholeText)
{
    using Text = EventRowStyles::Text;
    const QStringList summaries {PostHogEvent::flagEmoji(QStringLiteral("us")) + QStringLiteral(" US \u00B7 Mac OS X"),
        PostHogEvent::flagEmoji(QStringLiteral("jp")) + QStringLiteral(" JP \u00B7 Android"),
        PostHogEvent::flagEmoji(QStringLiteral("??")) + QStringLiteral(" ?? \u00B7 Linux")};
    for (const double dpr : {1.0, 1.25, 2.0}) {
        QImage whole = canvas(QSizeF(160, 30), dpr, QColor(15, 15, 15));
        // The copy has the same size, ratio and pixels as the first image, so one styles object
        // fetched for the first serves both.
        QImage parts = whole;
        EventRowStyles& styles = EventRowStyles::on(&whole);
        const TextStyle& style = styles.style(Text::summary, &whole);
        for (const QString& summary : summaries) {
            SCOPED_TRACE(::testing::Message() << summary.toStdString() << " at " << dpr);
            EXPECT_EQ(styles.width(Text::summary, summary), style.width(summary));
            // The widths run from 20 to just past the full text in uneven steps, covering heavy
            // cuts, cuts close to the end and no cut at all.
            for (double room = 20; room < style.width(summary) + 4; room += 3.7)
                EXPECT_EQ(styles.elided(Text::summary, summary, room, Qt::ElideRight),
                    style.elided(summary, room, Qt::ElideRight))
                    << room;
            // The position (3.3, 12.37) comes back after a different fraction has been drawn, so a
            // picture kept for one fraction must not be reused for another.
            for (const QPointF at : {QPointF(3, 12), QPointF(3.3, 12.37), QPointF(7.71, 14.5), QPointF(3.3, 12.37)}) {
                whole.fill(QColor(15, 15, 15));
                parts.fill(QColor(15, 15, 15));
                paintOn(whole, [&](QPainter& p) { style.draw(p, at.x(), at.y(), summary); });
                paintOn(
                    parts, [&](QPainter& p) { styles.draw(p, Text::summary, style.color(), at.x(), at.y(), summary); });
                // Equality is exact here, with no tolerance, so the flag must land on the same
                // pixels with the same antialiasing as in the whole text.
                EXPECT_EQ(whole, parts) << at.x() << ", " << at.y();
            }
        }
    }
}

TEST_F(EventRow, LongPathIsShortenedInTheMiddleWhileTheNameKeepsItsWidth)
{
    PostHogEvent e = event(QStringLiteral("a"), QStringLiteral("v"), 0, QStringLiteral("signup_completed"));
    e.pathname = QStringLiteral("/docs/getting-started/installation/linux/desktop/troubleshooting/pricing");
    const EventRowView row(e, m_clock.now(), Qt::green, std::nullopt);
    // Nothing is painted on this image; it only stands for the device whose metrics the layout
    // uses.
    QImage device = canvas(QSizeF(10, 10), 1);
    const EventRowView::Layout layout = row.layout(QRectF(0, 0, 372, EventRowView::height(&device)), &device);
    EXPECT_EQ(layout.nameText, QStringLiteral("Signup Completed"));
    const QStringList parts = layout.pathText.split(QChar(0x2026));
    // Exactly two parts means exactly one ellipsis. The size is asserted rather than expected
    // because the checks below index both parts.
    ASSERT_EQ(parts.size(), 2) << layout.pathText.toStdString();
    EXPECT_GE(parts[0].size(), 3);
    EXPECT_GE(parts[1].size(), 3);
    EXPECT_TRUE(e.pathname->startsWith(parts[0]));
    EXPECT_TRUE(e.pathname->endsWith(parts[1]));
    // The path must end at least 24 before the capsule (10 + 4 + 10); the 0.01 absorbs
    // floating-point error.
    EXPECT_LE(layout.path.right(), layout.inspect.left() - 10 - 4 - 10 + 0.01);
    EXPECT_GT(layout.path.left(), layout.name.right());
    EXPECT_EQ(layout.summaryText, QStringLiteral("🇺🇸 US · Mac OS X"));
    EXPECT_EQ(layout.timeText, QStringLiteral("just now"));
}

} // namespace
} // namespace tidewick::test
