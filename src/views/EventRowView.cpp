#include "views/EventRowView.h"

#include "paint/Shading.h"
#include "paint/ContinuousCorners.h"
#include "views/SymbolPainter.h"
#include "paint/TextStyle.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace tidewick {

namespace {

constexpr double kHorizontalPadding = 10;
constexpr double kVerticalPadding = 8;
constexpr double kSpacing = 10;
constexpr double kMinimumSpacer = 4;
constexpr double kTile = 28;
constexpr double kLineSpacing = 2;
constexpr double kItemSpacing = 6;
constexpr double kInspectHorizontalPadding = 8;
constexpr double kInspectVerticalPadding = 5;
constexpr double kInspectLabelSpacing = 3;
constexpr double kInspectSymbolSize = 8;

const QString kSeparator = QStringLiteral("·");

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

struct Styles
{
    Styles(const QPaintDevice* device, const QColor& accent, bool enabled)
        : name(12, QFont::DemiBold, Shading::white(1), device)
        , path(11, QFont::Normal, Shading::white(0.58), device, Typeface::Design::monospaced)
        , island(9.5, QFont::DemiBold, accent, device)
        , separator(Typeface::bodyPixelSize, QFont::Normal, Shading::white(0.3), device)
        , summary(10, QFont::Medium, Shading::white(0.48), device)
        , time(10, QFont::Medium, Shading::white(0.45), device)
        , inspect(10, QFont::DemiBold, enabled ? Shading::white(1) : Shading::white(0.35), device)
    { }
    TextStyle name;
    TextStyle path;
    TextStyle island;
    TextStyle separator;
    TextStyle summary;
    TextStyle time;
    TextStyle inspect;

    double firstLine() const { return std::max(name.lineHeight(), path.lineHeight()); }
    double secondLine() const
    {
        return std::max({island.lineHeight(), separator.lineHeight(), summary.lineHeight(), time.lineHeight()});
    }
};

QRectF box(double x, double centreY, double width, double height)
{
    return QRectF(x, centreY - height / 2.0, width, height);
}

} // namespace

EventRowView::EventRowView(
    PostHogEvent event, TimePoint referenceDate, QColor accentColor, std::optional<QUrl> replayURL)
    : m_event(std::move(event))
    , m_referenceDate(referenceDate)
    , m_accentColor(accentColor)
    , m_replayURL(std::move(replayURL))
{ }

QString EventRowView::relativeTimestamp() const
{
    return relativeTimestamp(m_event.timestamp, m_referenceDate);
}

QString EventRowView::relativeTimestamp(TimePoint timestamp, TimePoint referenceDate)
{
    // duration_cast truncates toward zero, as the rule asks (4.9 s is 4, −0.5 s is 0).
    const std::int64_t s = std::chrono::duration_cast<std::chrono::seconds>(referenceDate - timestamp).count();
    if (s < 5)
        return QStringLiteral("just now");
    if (s < 60)
        return QString::number(s) + QStringLiteral("s ago");
    if (s < 3600)
        return QString::number(s / 60) + QStringLiteral("m ago");
    return QString::number(s / 3600) + QStringLiteral("h ago");
}

QString EventRowView::inspectToolTip() const
{
    return isInspectEnabled() ? QStringLiteral("Open visitor profile in PostHog")
                              : QStringLiteral("Configure a PostHog project in Settings to inspect visitors");
}

double EventRowView::height(const QPaintDevice* device)
{
    const Styles styles(device, Qt::white, true);
    const double texts = styles.firstLine() + kLineSpacing + styles.secondLine();
    return std::max(kTile, texts) + 2 * kVerticalPadding;
}

EventRowView::Layout EventRowView::layout(const QRectF& rect, const QPaintDevice* device) const
{
    const Styles styles(device, m_accentColor, isInspectEnabled());
    Layout layout;
    layout.background = rect;
    const double cy = rect.center().y();
    const QRectF content = rect.adjusted(kHorizontalPadding, kVerticalPadding, -kHorizontalPadding, -kVerticalPadding);

    layout.tile = box(content.left(), cy, kTile, kTile);

    const QString inspectText = QStringLiteral("Inspect");
    const double symbolSide = SymbolPainter::side(kInspectSymbolSize);
    const double labelHeight = std::max(symbolSide, styles.inspect.lineHeight());
    const double inspectWidth
        = kInspectHorizontalPadding * 2 + symbolSide + kInspectLabelSpacing + styles.inspect.width(inspectText);
    layout.inspect = box(content.right() - inspectWidth, cy, inspectWidth, labelHeight + 2 * kInspectVerticalPadding);

    // Tile, texts, spacer and button sit 10 apart; the spacer keeps at least 4.
    const double textsLeft = layout.tile.right() + kSpacing;
    const double textsRoom = std::max(0.0, layout.inspect.left() - kSpacing - kMinimumSpacer - kSpacing - textsLeft);
    const double firstHeight = styles.firstLine();
    const double secondHeight = styles.secondLine();
    const double textsTop = cy - (firstHeight + kLineSpacing + secondHeight) / 2.0;
    const double firstCentre = textsTop + firstHeight / 2.0;
    const double secondCentre = textsTop + firstHeight + kLineSpacing + secondHeight / 2.0;

    // First line: the name keeps its width; the path gives way, shortened in its middle.
    layout.nameText = styles.name.elided(m_event.displayName(), textsRoom, Qt::ElideRight);
    const double nameWidth = styles.name.width(layout.nameText);
    layout.name = box(textsLeft, firstCentre, nameWidth, styles.name.lineHeight());
    const double pathRoom = textsRoom - nameWidth - kItemSpacing;
    layout.pathText = pathRoom > 0 ? styles.path.elided(m_event.displayPath(), pathRoom, Qt::ElideMiddle) : QString();
    layout.path = box(
        layout.name.right() + kItemSpacing, firstCentre, styles.path.width(layout.pathText), styles.path.lineHeight());

    // Second line: separators and the time keep their width; island name and summary share the rest,
    // each keeping what it needs when the other leaves room.
    layout.timeText = relativeTimestamp();
    const double separatorWidth = styles.separator.width(kSeparator);
    const double timeWidth = styles.time.width(layout.timeText);
    const double shared = std::max(0.0, textsRoom - timeWidth - 2 * separatorWidth - 4 * kItemSpacing);
    const double islandNatural = styles.island.width(m_event.appName);
    const double summaryNatural = styles.summary.width(m_event.metadataSummary());
    const double islandRoom = std::min(islandNatural, std::max(shared / 2.0, shared - summaryNatural));
    const double summaryRoom = std::min(summaryNatural, shared - islandRoom);
    layout.islandText = styles.island.elided(m_event.appName, islandRoom, Qt::ElideRight);
    layout.summaryText = styles.summary.elided(m_event.metadataSummary(), summaryRoom, Qt::ElideRight);

    double x = textsLeft;
    layout.island = box(x, secondCentre, styles.island.width(layout.islandText), styles.island.lineHeight());
    x = layout.island.right() + kItemSpacing;
    layout.firstSeparator = box(x, secondCentre, separatorWidth, styles.separator.lineHeight());
    x = layout.firstSeparator.right() + kItemSpacing;
    layout.summary = box(x, secondCentre, styles.summary.width(layout.summaryText), styles.summary.lineHeight());
    x = layout.summary.right() + kItemSpacing;
    layout.secondSeparator = box(x, secondCentre, separatorWidth, styles.separator.lineHeight());
    x = layout.secondSeparator.right() + kItemSpacing;
    layout.time = box(x, secondCentre, timeWidth, styles.time.lineHeight());
    return layout;
}

void EventRowView::paint(QPainter& painter, const QRectF& rect) const
{
    const QPaintDevice* device = painter.device();
    const Styles styles(device, m_accentColor, isInspectEnabled());
    const Layout at = layout(rect, device);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillPath(ContinuousCorners::roundedRect(at.background, 11, 11), Shading::white(0.06));

    painter.fillPath(ContinuousCorners::roundedRect(at.tile, 7, 7), withOpacity(m_accentColor, 0.16));
    SymbolPainter::paint(painter, m_event.symbolName(), 12, m_accentColor, at.tile);

    // Only the texts that reach the area being painted: a list tick repaints just the relative times
    // that changed, and the summary's flag is a colour glyph whose bitmap is decoded again each time it
    // is drawn, even where the clip then throws it away.
    const QRectF visible = painter.hasClipping() ? painter.clipBoundingRect() : rect;
    const auto draw = [&](const TextStyle& style, const QRectF& box, const QString& text) {
        if (box.intersects(visible))
            style.draw(painter, box.left(), box.center().y(), text);
    };
    draw(styles.name, at.name, at.nameText);
    draw(styles.path, at.path, at.pathText);
    draw(styles.island, at.island, at.islandText);
    draw(styles.separator, at.firstSeparator, kSeparator);
    draw(styles.summary, at.summary, at.summaryText);
    draw(styles.separator, at.secondSeparator, kSeparator);
    draw(styles.time, at.time, at.timeText);

    QPainterPath capsule;
    capsule.addRoundedRect(at.inspect, at.inspect.height() / 2.0, at.inspect.height() / 2.0);
    painter.fillPath(capsule, isInspectEnabled() ? Shading::white(0.14) : Shading::white(0.05));
    const double symbolSide = SymbolPainter::side(kInspectSymbolSize);
    const double labelLeft = at.inspect.left() + kInspectHorizontalPadding;
    const double cy = at.inspect.center().y();
    SymbolPainter::paint(painter, QStringLiteral("arrow.up.right"), kInspectSymbolSize, styles.inspect.color(),
        box(labelLeft, cy, symbolSide, symbolSide));
    styles.inspect.draw(painter, labelLeft + symbolSide + kInspectLabelSpacing, cy, QStringLiteral("Inspect"));
    painter.restore();
}

} // namespace tidewick
