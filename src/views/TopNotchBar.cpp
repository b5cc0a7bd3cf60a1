/*
 * Lays out and paints the compact bar: dot, figure and count on the left wing, the latest event or
 * a waiting text on the right. layout() computes every frame from the bar and a Content, and both
 * paint() and paintContent() go through it. The dot and figure take their frames from
 * indicatorFrames(), which indicatorArea() uses too, so the area to repaint matches what is drawn.
 * Their resting and walking poses come from the sprite cache m_poses, unless the painter's
 * transform rules that out.
 */
#include "views/TopNotchBar.h"

#include "core/AppAccentColor.h"
#include "paint/DrawingSurface.h"
#include "paint/Shading.h"
#include "views/EventAccent.h"
#include "views/MiniWalkingStickFigure.h"
#include "views/ShortName.h"
#include "views/SymbolPainter.h"
#include "paint/TextStyle.h"

#include <QPainter>

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <tuple>

namespace tidewick {

namespace {

constexpr double kWingPadding = 14;
constexpr double kSpacing = 5;
constexpr double kMarkerDot = 6;
constexpr double kMarkerSymbolSize = 10;

// The resting dot's poses: its breathing in steps, and where its glow can reach without the cue (a
// glow of at most 1.35 × 12 points, plus its antialiased edge).
constexpr int kDotLevels = 32;
// Relative to the dot's centre, because the cached pose is painted around the origin.
const QRectF kRestingDotBounds(-9.5, -9.5, 19, 19);

// Multiplies the colour's own alpha: 0.62 at opacity 0.5 becomes 0.31.
QColor faded(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
    return color;
}

struct Styles
{
    // Opacity affects only the colours, so layout() can measure with the default while
    // paintContent() draws faded.
    explicit Styles(const QPaintDevice* device, double opacity = 1)
        : count(12, QFont::DemiBold, faded(Shading::white(1), opacity), device)
        , live(10.5, QFont::Medium, faded(Shading::white(0.62), opacity), device)
        , waiting(11, QFont::Medium, faded(Shading::white(0.45), opacity), device)
        , name(11, QFont::Medium, faded(Shading::white(0.9), opacity), device)
    { }
    TextStyle count;
    TextStyle live;
    TextStyle waiting;
    TextStyle name;
};

// Only the vertical position is centred; x is the left edge.
QRectF centredBox(double x, double centreY, double width, double height)
{
    return QRectF(x, centreY - height / 2.0, width, height);
}

} // namespace

// Without a latest event only the count is filled in and island is ignored. With one, either
// islandColor or the symbol fields are set, and layout() and paintContent() choose the marker by
// whether islandColor has a value.
TopNotchBar::Content TopNotchBar::Content::make(
    int activeUserCount, const std::optional<PostHogEvent>& latest, const std::optional<MonitoredApp>& island)
{
    Content content;
    content.count = activeUserCount;
    if (!latest)
        return content;
    content.isWaiting = false;
    // This limits the name by characters; layout() may shorten it further to fit the wing's width.
    content.name = shortName(latest->displayName());
    if (island) {
        content.islandColor = color(island->accent);
    } else {
        content.symbolName = latest->symbolName();
        content.symbolColor = accentColor(*latest);
    }
    return content;
}

// Depends on the bar alone, not on the content, so the indicators hold still while the text beside
// them changes.
std::pair<QRectF, QRectF> TopNotchBar::indicatorFrames(const QRectF& bar)
{
    const double cy = bar.center().y();
    const QRectF dot = centredBox(bar.left() + kWingPadding, cy, LivePulseDot::frameSize, LivePulseDot::frameSize);
    const QRectF figure = centredBox(
        dot.right() + kSpacing, cy, MiniWalkingStickFigure::size.width(), MiniWalkingStickFigure::size.height());
    return {dot, figure};
}

QRect TopNotchBar::indicatorArea(const QRectF& bar, bool isWalking)
{
    const auto [dot, figure] = indicatorFrames(bar);
    const double reach = LivePulseDot::reach;
    QRectF area(dot.center().x() - reach, dot.center().y() - reach, 2 * reach, 2 * reach);
    // A figure at rest is drawn the same every time, so only a walking one needs its frame repainted
    // (with a pixel around it for the antialiased edge).
    if (isWalking)
        area |= figure.adjusted(-1, -1, 1, 1);
    // Rounds outward to whole units, so no partly covered edge is left unpainted.
    return area.toAlignedRect();
}

// The left wing is placed from left to right; the right wing from its trailing edge inward, so the
// name ends at the same padding whatever its length.
TopNotchBar::Layout TopNotchBar::layout(
    const QRectF& bar, double centreWidth, const Content& content, const QPaintDevice* device)
{
    const Styles styles(device);
    const double cy = bar.center().y();
    Layout layout;

    std::tie(layout.dot, layout.figure) = indicatorFrames(bar);
    double x = layout.figure.right() + kSpacing;
    const QString count = QString::number(content.count);
    layout.count = centredBox(x, cy, styles.count.width(count), styles.count.lineHeight());
    x = layout.count.right() + kSpacing;
    const QString live = QStringLiteral("live");
    layout.live = centredBox(x, cy, styles.live.width(live), styles.live.lineHeight());

    layout.centre = centredBox(bar.center().x() - centreWidth / 2.0, cy, centreWidth, bar.height());

    const double trailing = bar.right() - kWingPadding;
    // Zero when the centre is wider than the bar, which leaves the name no room.
    const double wing = std::max(0.0, (bar.width() - centreWidth) / 2.0);
    if (content.isWaiting) {
        const QString waiting = QStringLiteral("Waiting");
        const double width = styles.waiting.width(waiting);
        layout.waiting = centredBox(trailing - width, cy, width, styles.waiting.lineHeight());
        // nameText, name and marker stay at their defaults here, so they mean nothing for waiting
        // content.
        return layout;
    }
    const double markerSide = content.islandColor ? kMarkerDot : SymbolPainter::side(kMarkerSymbolSize);
    // For a bar of 400 with a centre of 200, the wing is 100; an island dot leaves 100 − 14 − 6 −
    // 5 = 75 for the name.
    const double room = std::max(0.0, wing - kWingPadding - markerSide - kSpacing);
    layout.nameText = styles.name.elided(content.name, room, Qt::ElideRight);
    const double nameWidth = styles.name.width(layout.nameText);
    layout.name = centredBox(trailing - nameWidth, cy, nameWidth, styles.name.lineHeight());
    // Placed from the width of the shortened text, so the marker keeps close to a short name
    // instead of standing at the wing's inner end.
    layout.marker = centredBox(layout.name.left() - kSpacing - markerSide, cy, markerSide, markerSide);
    return layout;
}

void TopNotchBar::paint(QPainter& painter, const QRectF& bar, double centreWidth, bool hasHardwareNotch,
    const Content& content, const Content* previous, double fade, const Indicators& indicators)
{
    // Only the centre frame is used from this layout; paintContent() makes its own for each
    // content, since names differ in width.
    const Layout shared = layout(bar, centreWidth, content, painter.device());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // The same poses as the resting frames draw, so a full paint and a resting one never differ.
    if (indicators.isDrawn)
        paintIndicators(painter, bar, indicators);

    fade = std::clamp(fade, 0.0, 1.0);
    // At fade 0.25 the previous content is drawn at 0.75 and the new one over it at 0.25. Without
    // a previous content the new one is drawn in full, whatever the fade.
    if (previous && fade < 1.0) {
        paintContent(painter, bar, centreWidth, *previous, 1.0 - fade);
        paintContent(painter, bar, centreWidth, content, fade);
    } else {
        paintContent(painter, bar, centreWidth, content, 1.0);
    }

    if (!hasHardwareNotch) {
        const TextStyle mark(10, QFont::DemiBold, Shading::white(0.55), painter.device());
        const QString title = QStringLiteral("Tidewick");
        const double symbolSide = SymbolPainter::side(10);
        // Symbol, gap of 4 and title are centred as one group.
        const double width = symbolSide + 4 + mark.width(title);
        const double x = shared.centre.center().x() - width / 2.0;
        const double cy = shared.centre.center().y();
        SymbolPainter::paint(painter, QStringLiteral("waveform.path.ecg"), 10, QColor::fromRgbF(0.98f, 0.65f, 0.18f),
            centredBox(x, cy, symbolSide, symbolSide));
        mark.draw(painter, x + symbolSide + 4, cy, title);
    }
    painter.restore();
}

// Draws the indicators from cached pictures placed on the device's pixel grid, and the dot
// directly while an attention cue runs.
void TopNotchBar::paintIndicators(QPainter& painter, const QRectF& bar, const Indicators& indicators)
{
    const auto [dot, figure] = indicatorFrames(bar);
    const QTransform toDevice = painter.deviceTransform();
    // Cached poses are upright and have one scale, so rotation, shear, perspective or unequal
    // scaling must be drawn directly.
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() != toDevice.m22()) {
        paintIndicatorsDirectly(painter, dot, figure, indicators);
        return;
    }
    const double scale = toDevice.m11();
    const auto pose = [&](std::uint64_t kind, int step, bool healthy, const QRectF& bounds, auto draw) {
        // Kind 0 is the dot and 1 the figure. The exact bits of the scale are part of the key, so
        // a pose made for one density isn't reused at another.
        const SpriteCache::Key key {
            {kind, static_cast<std::uint64_t>(step), healthy ? 1u : 0u, std::bit_cast<std::uint64_t>(scale)}};
        // Placed in device pixels already, so at a scale of one.
        const SpriteCache::Placement at
            = SpriteCache::place(toDevice.map(kind == 0 ? dot.center() : figure.topLeft()), 1.0, 0, 0);
        return std::pair(
            m_poses.get(key, at, scale, bounds, [&](DrawingSurface& surface) { draw(surface.painter()); }), at);
    };

    // A pose for each step of the hop; standing is the hop's step on the ground.
    const int phase = indicators.isWalking ? MiniWalkingStickFigure::phase(indicators.figureStep) : 0;
    // Starts at the origin, since the pose's place in the bar is given separately by
    // figure.topLeft().
    const QRectF figureFrame(QPointF(), MiniWalkingStickFigure::size);
    const auto [figureSprite, figureAt] = pose(1, phase, true, figureFrame, [&](QPainter& p) {
        MiniWalkingStickFigure::paint(p, figureFrame, indicators.figureStep, indicators.isWalking);
    });
    std::optional<std::pair<SpriteCache::Sprite, SpriteCache::Placement>> dotSprite;
    if (indicators.attention <= 0) {
        // Steps of 1/32 of a swing are finer than a pixel of the glow's growth or a step of its fading.
        const int level = static_cast<int>(std::lround(std::clamp(indicators.pulse, 0.0, 1.0) * kDotLevels));
        const bool healthy = indicators.isHealthy;
        // Painted from the rounded level, not from the pulse itself, so the picture depends only
        // on its key: pulse 0.51 gives level 16 and is drawn as 0.5.
        dotSprite = pose(0, level, healthy, kRestingDotBounds,
            [&](QPainter& p) { m_dot.paint(p, QPointF(), level / static_cast<double>(kDotLevels), healthy, 0); });
    }
    m_poses.endFrame();

    painter.save();
    if (!dotSprite) {
        // The cue's ring and core are short-lived; they are drawn afresh.
        painter.setRenderHint(QPainter::Antialiasing);
        // Must come before the world transform is replaced, as dot.center() is in the bar's
        // coordinates.
        m_dot.paint(painter, dot.center(), indicators.pulse, indicators.isHealthy, indicators.attention);
    }
    // Put down in device pixels, whatever the painter's own transform.
    const double opacity = painter.opacity();
    // The inner product is the mapping that remains after the world transform; setting its inverse
    // makes the whole chain the identity, so one unit is one device pixel.
    painter.setWorldTransform((painter.worldTransform().inverted() * toDevice).inverted());
    if (dotSprite)
        SpriteCache::blit(painter, dotSprite->first, dotSprite->second, opacity);
    SpriteCache::blit(painter, figureSprite, figureAt, opacity);
    painter.restore();
}

// Uses the exact pulse and the bar's own coordinates, with no rounding to levels or pixels.
void TopNotchBar::paintIndicatorsDirectly(
    QPainter& painter, const QRectF& dot, const QRectF& figure, const Indicators& indicators)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    m_dot.paint(painter, dot.center(), indicators.pulse, indicators.isHealthy, indicators.attention);
    MiniWalkingStickFigure::paint(painter, figure, indicators.figureStep, indicators.isWalking);
    painter.restore();
}

// Fades by way of the colours and leaves the painter's opacity alone. Each call lays out its own
// content, so both sides of a crossfade keep their proper positions.
void TopNotchBar::paintContent(
    QPainter& painter, const QRectF& bar, double centreWidth, const Content& content, double opacity)
{
    if (opacity <= 0)
        return;
    const Styles styles(painter.device(), opacity);
    const Layout at = layout(bar, centreWidth, content, painter.device());
    const double cy = bar.center().y();
    styles.count.draw(painter, at.count.left(), cy, QString::number(content.count));
    styles.live.draw(painter, at.live.left(), cy, QStringLiteral("live"));
    if (content.isWaiting) {
        styles.waiting.draw(painter, at.waiting.left(), cy, QStringLiteral("Waiting"));
        return;
    }
    if (content.islandColor) {
        // Without this the ellipse would be outlined with the pen left by the text above; the
        // name's draw() sets its own pen again.
        painter.setPen(Qt::NoPen);
        painter.setBrush(faded(*content.islandColor, opacity));
        painter.drawEllipse(at.marker);
    } else {
        SymbolPainter::paint(
            painter, content.symbolName, kMarkerSymbolSize, faded(content.symbolColor, opacity), at.marker);
    }
    styles.name.draw(painter, at.name.left(), cy, at.nameText);
}

} // namespace tidewick
