#pragma once

// The list of the newest live events as rows, in a vertically scrolled viewport: the feed tab's
// content, and, with a fade at both ends, what fills the space under the diorama stage.

#include "core/PostHogEvent.h"
#include "core/PostHogInstance.h"
#include "core/TimePoint.h"
#include "views/EventRowView.h"

#include <QList>
#include <QRectF>
#include <QRegion>

class QPainter;
class QPaintDevice;

namespace tidewick {

class EventList
{
public:
    enum class Form
    {
        feed,
        diorama
    };

    /// At most this many rows are listed; older kept events are not.
    static constexpr int maximumRows = 12;
    /// The gap between rows.
    static constexpr double rowSpacing = 6;

    /// A list of `rows` in `form`.
    EventList(Form form, QList<EventRowView> rows);

    /// The rows for the first (at most 12) of `events`, timed to `referenceDate`, each tinted by its
    /// event kind and linked into `instance` with `fallbackProjectId` (no links without an instance).
    static QList<EventRowView> rowsFor(const QList<PostHogEvent>& events, TimePoint referenceDate,
        const std::optional<PostHogInstance>& instance, const QString& fallbackProjectId);

    /// The rows, newest first.
    const QList<EventRowView>& rows() const { return m_rows; }

    /// The height of all rows with the form's padding.
    double contentHeight(const QPaintDevice* device) const;

    /// How far the content can scroll in a viewport `viewportHeight` tall.
    double maximumScrollOffset(double viewportHeight, const QPaintDevice* device) const;

    /// Row `index`'s frame in a viewport at `viewport` scrolled by `scrollOffset`; it may lie outside the
    /// viewport, and is empty for an index that is not listed.
    QRectF rowRect(int index, const QRectF& viewport, double scrollOffset, const QPaintDevice* device) const;

    /// What changes in `viewport` (scrolled by `scrollOffset`) where the rows were last painted with
    /// their relative times measured to `paintedDate`: the times that read differently, and the second
    /// line of a row whose new time gives its island name and summary another room. A row's other parts
    /// stay as they are, and most rows keep their "3m ago" for a minute.
    QRegion changedSince(
        TimePoint paintedDate, const QRectF& viewport, double scrollOffset, const QPaintDevice* device) const;

    /// Draws the rows that show in `viewport`, scrolled by `scrollOffset`, masked as the form asks.
    void paint(QPainter& painter, const QRectF& viewport, double scrollOffset) const;

private:
    void paintRows(QPainter& painter, const QRectF& viewport, double scrollOffset) const;

    Form m_form;
    QList<EventRowView> m_rows;
};

} // namespace tidewick
