/*
 * Turns one event into a drawn row: it words the event's age, makes the link of the Inspect
 * button, places the parts and paints them. Geometry and painting share one path, since paint()
 * takes every box and shortened text from layout(), which looks in the store that EventRowStyles
 * keeps for the device and runs layOut() only when nothing is remembered there. Colours stay out
 * of the layout and are chosen while painting. The link is worked out at most once per row and
 * kept in a mutable member, so const calls such as the tooltip or a paint may fill it.
 */
#include "views/EventRowView.h"

#include "paint/Shading.h"
#include "paint/ContinuousCorners.h"
#include "views/EventRowStyles.h"
#include "views/SymbolPainter.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace tidewick {

namespace {

// Padding and tile size feed both height() and layOut(), so a change here moves the row's height
// and its contents together.
constexpr double kHorizontalPadding = 10;
constexpr double kVerticalPadding = 8;
constexpr double kSpacing = 10;
constexpr double kMinimumSpacer = 4;
constexpr double kTile = 28;
constexpr double kLineSpacing = 2;
constexpr double kItemSpacing = 6;
// layOut() sizes the button with these and paint() places the symbol and label with them again;
// both sums have to stay in step.
constexpr double kInspectHorizontalPadding = 8;
constexpr double kInspectVerticalPadding = 5;
constexpr double kInspectLabelSpacing = 3;
constexpr double kInspectSymbolSize = 8;
constexpr double kRowRadius = 11;

const QString kSeparator = QStringLiteral("·");
const QString kInspect = QStringLiteral("Inspect");

// Replaces the colour's alpha instead of scaling it, so a half transparent accent would also come
// out at exactly `opacity`.
QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

// Places by left edge and vertical centre, which lets parts of different heights share a line:
// centre 23 and height 28 give a top of 9.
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

EventRowView::EventRowView(PostHogEvent event, TimePoint referenceDate, QColor accentColor,
    const std::optional<PostHogInstance>& instance, QString fallbackProjectId)
    : m_event(std::move(event))
    , m_referenceDate(referenceDate)
    , m_accentColor(accentColor)
    , m_instance(instance)
    , m_fallbackProjectId(std::move(fallbackProjectId))
{
    // Fills the outer optional with an empty inner one, meaning "decided: no link". An empty outer
    // one means "not made yet" and lets replayURL() dereference the instance, so it may stay empty
    // only when there is an instance.
    if (!m_instance)
        m_replayURL.emplace();
}

EventRowView EventRowView::at(TimePoint referenceDate) const
{
    // The copy takes along a link already made; that holds because the link doesn't depend on the
    // reference date.
    EventRowView row(*this);
    row.m_referenceDate = referenceDate;
    return row;
}

const std::optional<QUrl>& EventRowView::replayURL() const
{
    if (!m_replayURL)
        m_replayURL = m_event.replayURL(*m_instance, m_fallbackProjectId);
    return *m_replayURL;
}

QString EventRowView::relativeTimestamp() const
{
    return relativeTimestamp(m_event.timestamp, m_referenceDate);
}

QString EventRowView::relativeTimestamp(TimePoint timestamp, TimePoint referenceDate)
{
    // duration_cast truncates toward zero, as the rule asks (4.9 s is 4, −0.5 s is 0).
    const std::int64_t s = std::chrono::duration_cast<std::chrono::seconds>(referenceDate - timestamp).count();
    // A timestamp ahead of the reference gives a negative count and ends here too.
    if (s < 5)
        return QStringLiteral("just now");
    if (s < 60)
        return QString::number(s) + QStringLiteral("s ago");
    // Whole units are cut off, not rounded: 3599 s reads "59m ago" and 3600 s "1h ago". There is
    // no unit above hours, so 93600 s reads "26h ago".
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
    const EventRowStyles& styles = EventRowStyles::on(device);
    const double texts = styles.firstLine() + kLineSpacing + styles.secondLine();
    // The tile sets the least height: text lines of 15 and 13 make 15 + 2 + 13 = 30, more than 28,
    // so the row is 30 + 16 = 46 tall.
    return std::max(kTile, texts) + 2 * kVerticalPadding;
}

EventRowView::Layout EventRowView::layout(const QRectF& rect, const QPaintDevice* device) const
{
    EventRowStyles& styles = EventRowStyles::on(device);
    const QString time = relativeTimestamp();
    // The time's wording is part of the key, not the reference date, so ticks that leave the
    // wording alone find the same layout. Anything else that layOut() comes to depend on must join
    // the key, or stale layouts are returned.
    return styles.layout(m_event, time, rect, [&] { return layOut(rect, styles, time); });
}

EventRowView::Layout EventRowView::layOut(const QRectF& rect, EventRowStyles& styles, const QString& time) const
{
    using Text = EventRowStyles::Text;
    Layout layout;
    layout.background = rect;
    const double cy = rect.center().y();
    const QRectF content = rect.adjusted(kHorizontalPadding, kVerticalPadding, -kHorizontalPadding, -kVerticalPadding);

    layout.tile = box(content.left(), cy, kTile, kTile);

    const double symbolSide = SymbolPainter::side(kInspectSymbolSize);
    const double labelHeight = std::max(symbolSide, styles.style(Text::inspect).lineHeight());
    const double inspectWidth
        = kInspectHorizontalPadding * 2 + symbolSide + kInspectLabelSpacing + styles.width(Text::inspect, kInspect);
    // height() does not count the button. With 10 of padding, a label line above 18 makes it
    // taller than the 28 tile.
    layout.inspect = box(content.right() - inspectWidth, cy, inspectWidth, labelHeight + 2 * kInspectVerticalPadding);

    // Tile, texts, spacer and button sit 10 apart; the spacer keeps at least 4.
    const double textsLeft = layout.tile.right() + kSpacing;
    // In a row from 0 to 320 with a button 70 wide, the texts start at 48 and the button at 240,
    // leaving 240 - 10 - 4 - 10 - 48 = 168. A row too narrow gives 0, not a negative room.
    const double textsRoom = std::max(0.0, layout.inspect.left() - kSpacing - kMinimumSpacer - kSpacing - textsLeft);
    const double firstHeight = styles.firstLine();
    const double secondHeight = styles.secondLine();
    const double textsTop = cy - (firstHeight + kLineSpacing + secondHeight) / 2.0;
    const double firstCentre = textsTop + firstHeight / 2.0;
    const double secondCentre = textsTop + firstHeight + kLineSpacing + secondHeight / 2.0;
    const auto lineHeight = [&](Text text) { return styles.style(text).lineHeight(); };

    // First line: the name keeps its width; the path gives way, shortened in its middle.
    layout.nameText = styles.elided(Text::name, m_event.displayName(), textsRoom, Qt::ElideRight);
    // Measured on the shortened name, so the path follows what is shown.
    const double nameWidth = styles.width(Text::name, layout.nameText);
    layout.name = box(textsLeft, firstCentre, nameWidth, lineHeight(Text::name));
    const double pathRoom = textsRoom - nameWidth - kItemSpacing;
    layout.pathText
        = pathRoom > 0 ? styles.elided(Text::path, m_event.displayPath(), pathRoom, Qt::ElideMiddle) : QString();
    layout.path = box(layout.name.right() + kItemSpacing, firstCentre, styles.width(Text::path, layout.pathText),
        lineHeight(Text::path));

    // Second line: separators and the time keep their width; island name and summary share the rest,
    // each keeping what it needs when the other leaves room.
    layout.timeText = time;
    const QString summary = m_event.metadataSummary();
    const double separatorWidth = styles.width(Text::separator, kSeparator);
    const double timeWidth = styles.width(Text::time, layout.timeText);
    // Four gaps lie between the five parts. With 168 of room, a time of 40 and separators of 3,
    // 168 - 40 - 6 - 24 = 98 is shared.
    const double shared = std::max(0.0, textsRoom - timeWidth - 2 * separatorWidth - 4 * kItemSpacing);
    const double islandNatural = styles.width(Text::island, m_event.appName);
    const double summaryNatural = styles.width(Text::summary, summary);
    // Sharing 98, an island of 60 and a summary of 80 get 49 each. With a summary of 30 the island
    // may take up to 68, so it keeps its 60 and the summary its 30.
    const double islandRoom = std::min(islandNatural, std::max(shared / 2.0, shared - summaryNatural));
    const double summaryRoom = std::min(summaryNatural, shared - islandRoom);
    layout.islandText = styles.elided(Text::island, m_event.appName, islandRoom, Qt::ElideRight);
    layout.summaryText = styles.elided(Text::summary, summary, summaryRoom, Qt::ElideRight);

    // Each part starts after the shown width of the one before, so the time follows the summary
    // and is not aligned to the button.
    double x = textsLeft;
    layout.island = box(x, secondCentre, styles.width(Text::island, layout.islandText), lineHeight(Text::island));
    x = layout.island.right() + kItemSpacing;
    layout.firstSeparator = box(x, secondCentre, separatorWidth, lineHeight(Text::separator));
    x = layout.firstSeparator.right() + kItemSpacing;
    layout.summary = box(x, secondCentre, styles.width(Text::summary, layout.summaryText), lineHeight(Text::summary));
    x = layout.summary.right() + kItemSpacing;
    layout.secondSeparator = box(x, secondCentre, separatorWidth, lineHeight(Text::separator));
    x = layout.secondSeparator.right() + kItemSpacing;
    layout.time = box(x, secondCentre, timeWidth, lineHeight(Text::time));
    return layout;
}

QRectF EventRowView::timeArea(const Layout& layout, bool alsoTheRest)
{
    if (!alsoTheRest)
        return layout.time;
    // A pixel around for what the glyphs draw beyond their boxes; the line's texts sit well inside the
    // row's padding, clear of its rounded corners, so the row behind them is one plain fill.
    return (layout.island | layout.firstSeparator | layout.summary | layout.secondSeparator | layout.time)
        .adjusted(-1, -1, 1, 1);
}

void EventRowView::paint(QPainter& painter, const QRectF& rect) const
{
    using Text = EventRowStyles::Text;
    // Only what reaches the area being painted: a list tick repaints just the relative times that
    // changed, and every text drawn is shaped again (the summary's flag, a colour glyph, has its bitmap
    // decoded again to be measured) even where the clip then throws it away.
    const QRectF visible = painter.hasClipping() ? painter.clipBoundingRect() & rect : rect;
    if (visible.isEmpty())
        return;
    const auto reaches = [&](const QRectF& box) { return box.intersects(visible); };
    const QPaintDevice* device = painter.device();
    const Layout at = layout(rect, device);
    // Fetched after layout(), which calls on() itself: a reference from before that call would no
    // longer be guaranteed to last.
    EventRowStyles& styles = EventRowStyles::on(device);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Clear of the rounded corners and the edges, the background is one plain fill.
    const double reach = ContinuousCorners::reachPerRadius * kRowRadius + 1;
    const QRectF around = visible.adjusted(-1, -1, 1, 1);
    // The first test is the full-height band between the corners' columns, the second the
    // full-width band between the corners' rows. The extra pixel in `around` covers partly touched
    // edge pixels, and the painter's clip cuts off what lies beyond it.
    if (at.background.adjusted(reach, 1, -reach, -1).contains(around)
        || at.background.adjusted(1, reach, -1, -reach).contains(around))
        painter.fillRect(around, Shading::white(0.06));
    else
        painter.fillPath(ContinuousCorners::roundedRect(at.background, kRowRadius, kRowRadius), Shading::white(0.06));

    if (reaches(at.tile)) {
        painter.fillPath(ContinuousCorners::roundedRect(at.tile, 7, 7), withOpacity(m_accentColor, 0.16));
        SymbolPainter::paint(painter, m_event.symbolName(), 12, m_accentColor, at.tile);
    }

    // The box decides whether a text is drawn at all; an empty box intersects nothing, so a path
    // without room is skipped.
    const auto draw = [&](Text text, const QRectF& box, const QString& shown, const QColor& color) {
        if (reaches(box))
            styles.draw(painter, text, color, box.left(), box.center().y(), shown);
    };
    const auto colorOf = [&](Text text) { return styles.style(text).color(); };
    draw(Text::name, at.name, at.nameText, colorOf(Text::name));
    draw(Text::path, at.path, at.pathText, colorOf(Text::path));
    draw(Text::island, at.island, at.islandText, m_accentColor);
    draw(Text::separator, at.firstSeparator, kSeparator, colorOf(Text::separator));
    draw(Text::summary, at.summary, at.summaryText, colorOf(Text::summary));
    draw(Text::separator, at.secondSeparator, kSeparator, colorOf(Text::separator));
    draw(Text::time, at.time, at.timeText, colorOf(Text::time));

    if (reaches(at.inspect)) {
        QPainterPath capsule;
        capsule.addRoundedRect(at.inspect, at.inspect.height() / 2.0, at.inspect.height() / 2.0);
        // Asking whether the button is enabled may make the link, so a repaint that misses the
        // button doesn't pay for it.
        painter.fillPath(capsule, isInspectEnabled() ? Shading::white(0.14) : Shading::white(0.05));
        const QColor label = isInspectEnabled() ? Shading::white(1) : Shading::white(0.35);
        const double symbolSide = SymbolPainter::side(kInspectSymbolSize);
        const double labelLeft = at.inspect.left() + kInspectHorizontalPadding;
        const double cy = at.inspect.center().y();
        SymbolPainter::paint(painter, QStringLiteral("arrow.up.right"), kInspectSymbolSize, label,
            box(labelLeft, cy, symbolSide, symbolSide));
        styles.draw(painter, Text::inspect, label, labelLeft + symbolSide + kInspectLabelSpacing, cy, kInspect);
    }
    painter.restore();
}

} // namespace tidewick
