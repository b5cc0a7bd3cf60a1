/*
 * Stacks a capped number of equally tall event rows, paints those in view and works out which
 * areas need repainting as their relative times age. Row positions and the total height come from
 * the same padding, row height and spacing, so scrolling, painting and repaint areas agree. The
 * viewport and scroll offset are not stored: callers pass them in, and changedSince and paint need
 * the same values for the areas to match.
 */
#include "views/EventList.h"

#include "views/EventAccent.h"
#include "paint/PaintLayer.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace tidewick {

namespace {

struct Padding
{
    double side;
    double top;
    double bottom;
};

Padding paddingOf(EventList::Form form)
{
    return form == EventList::Form::feed ? Padding {12, 0, 12} : Padding {12, 2, 14};
}

} // namespace

EventList::EventList(Form form, QList<EventRowView> rows)
    : m_form(form)
    , m_rows(std::move(rows))
{
    // Rows past the cap are dropped from the end, so the first ones given are kept.
    if (m_rows.size() > maximumRows)
        m_rows.erase(m_rows.begin() + maximumRows, m_rows.end());
}

QList<EventRowView> EventList::rowsFor(const QList<PostHogEvent>& events, TimePoint referenceDate,
    const std::optional<PostHogInstance>& instance, const QString& fallbackProjectId)
{
    QList<EventRowView> rows;
    // Capping here avoids building rows that the constructor would drop again.
    const qsizetype count = std::min<qsizetype>(events.size(), maximumRows);
    rows.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const PostHogEvent& event = events.at(i);
        rows.append(EventRowView(event, referenceDate, accentColor(event), instance, fallbackProjectId));
    }
    return rows;
}

double EventList::contentHeight(const QPaintDevice* device) const
{
    const Padding padding = paddingOf(m_form);
    const double rows = static_cast<double>(m_rows.size());
    // There is one gap fewer than there are rows; without the check an empty list would subtract a
    // gap from the padding.
    const double stack = rows > 0 ? rows * EventRowView::height(device) + (rows - 1) * rowSpacing : 0;
    return padding.top + stack + padding.bottom;
}

double EventList::maximumScrollOffset(double viewportHeight, const QPaintDevice* device) const
{
    // Content that fits the viewport gives 0, so there is nothing to scroll.
    return std::max(0.0, contentHeight(device) - viewportHeight);
}

QRectF EventList::rowRect(int index, const QRectF& viewport, double scrollOffset, const QPaintDevice* device) const
{
    if (index < 0 || index >= m_rows.size())
        return {};
    const Padding padding = paddingOf(m_form);
    const double height = EventRowView::height(device);
    // A larger offset moves rows up: with rows 40 high and a spacing of 4, row 2 starts 88 below
    // row 0.
    const double top = viewport.top() + padding.top - scrollOffset + index * (height + rowSpacing);
    return QRectF(viewport.left() + padding.side, top, std::max(0.0, viewport.width() - 2 * padding.side), height);
}

QRegion EventList::changedSince(
    TimePoint paintedDate, const QRectF& viewport, double scrollOffset, const QPaintDevice* device) const
{
    QRegion changed;
    for (int i = 0; i < m_rows.size(); ++i) {
        const QRectF rect = rowRect(i, viewport, scrollOffset, device);
        if (!rect.intersects(viewport))
            continue;
        const EventRowView& row = m_rows.at(i);
        // Recreates the row as of the last paint, so that unchanged time texts cost no repaint.
        const EventRowView painted = row.at(paintedDate);
        if (painted.relativeTimestamp() == row.relativeTimestamp())
            continue;
        const EventRowView::Layout before = painted.layout(rect, device);
        const EventRowView::Layout after = row.layout(rect, device);
        // A new time text can alter what the island and summary texts show, so that difference is
        // passed on to the area calculation.
        const bool rest = before.islandText != after.islandText || before.summaryText != after.summaryText;
        // Both layouts count: the old area has to be cleared and the new one drawn.
        const QRectF area = EventRowView::timeArea(before, rest) | EventRowView::timeArea(after, rest);
        // Rounding outwards takes in pixels that are partly covered.
        changed += area.intersected(viewport).toAlignedRect();
    }
    return changed;
}

void EventList::paint(QPainter& painter, const QRectF& viewport, double scrollOffset) const
{
    if (m_form == Form::feed) {
        paintRows(painter, viewport, scrollOffset);
        return;
    }
    // Under the stage the rows fade out at both ends of the viewport.
    PaintLayer::paint(
        painter, viewport, 1.0, [&](QPainter& layer) { paintRows(layer, viewport, scrollOffset); },
        [&](QPainter& layer) {
            // The gradient is opaque from 4% to 86% of the height, so a viewport 300 high fades
            // over its top 12 and bottom 42.
            QLinearGradient fade(viewport.topLeft(), viewport.bottomLeft());
            fade.setColorAt(0.0, Qt::transparent);
            fade.setColorAt(0.04, Qt::black);
            fade.setColorAt(0.86, Qt::black);
            fade.setColorAt(1.0, Qt::transparent);
            layer.fillRect(viewport, fade);
        });
}

void EventList::paintRows(QPainter& painter, const QRectF& viewport, double scrollOffset) const
{
    const QPaintDevice* device = painter.device();
    painter.save();
    // Intersecting keeps a clip already set on the painter, so a partial repaint skips the rows
    // outside it.
    painter.setClipRect(viewport, Qt::IntersectClip);
    const QRectF visible = painter.clipBoundingRect();
    for (int i = 0; i < m_rows.size(); ++i) {
        const QRectF rect = rowRect(i, viewport, scrollOffset, device);
        if (rect.bottom() < visible.top() || rect.top() > visible.bottom())
            continue;
        m_rows.at(i).paint(painter, rect);
    }
    painter.restore();
}

} // namespace tidewick
