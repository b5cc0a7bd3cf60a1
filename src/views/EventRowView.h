#pragma once

// One row of the live feed: an icon tile in the event's accent, what happened and where, on which
// island with a short summary of the visitor and how long ago, and an Inspect button that opens the
// visitor in the service's web interface.

#include "core/PostHogEvent.h"
#include "core/PostHogInstance.h"
#include "core/TimePoint.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QUrl>

#include <optional>

class QPainter;
class QPaintDevice;

namespace tidewick {

class EventRowStyles;

class EventRowView
{
public:
    /// Where each part of a row sits, and the texts as they fit.
    struct Layout
    {
        QRectF background;
        QRectF tile;
        QRectF name;
        QRectF path;
        QRectF island;
        QRectF firstSeparator;
        QRectF summary;
        QRectF secondSeparator;
        QRectF time;
        QRectF inspect;
        QString nameText;
        QString pathText;
        QString islandText;
        QString summaryText;
        QString timeText;
    };

    /// A row for `event` whose relative time is measured to `referenceDate`, tinted `accentColor`,
    /// whose Inspect button leads to `replayURL` (disabled without one).
    EventRowView(PostHogEvent event, TimePoint referenceDate, QColor accentColor, std::optional<QUrl> replayURL);

    /// The same, with the Inspect button leading to the event's page on `instance` (as
    /// PostHogEvent::replayURL finds it with `fallbackProjectId`; disabled without an instance). The link is
    /// made only when asked for: rows are built anew for every paint and hit test, and few are inspected.
    EventRowView(PostHogEvent event, TimePoint referenceDate, QColor accentColor,
        const std::optional<PostHogInstance>& instance, QString fallbackProjectId);

    /// This row with its relative time measured to `referenceDate` instead.
    EventRowView at(TimePoint referenceDate) const;

    /// The event shown.
    const PostHogEvent& event() const { return m_event; }
    /// The moment the relative time is measured to.
    TimePoint referenceDate() const { return m_referenceDate; }
    /// The tint of tile, icon and island name.
    const QColor& accentColor() const { return m_accentColor; }
    /// Where Inspect leads, if anywhere.
    const std::optional<QUrl>& replayURL() const;

    /// The relative time of this row's event.
    QString relativeTimestamp() const;

    /// "just now" under 5 s (and for times ahead of the reference), then "42s ago", "3m ago" and "26h
    /// ago"; the seconds between the two instants are truncated toward zero first.
    static QString relativeTimestamp(TimePoint timestamp, TimePoint referenceDate);

    /// Whether the Inspect button can be pressed (there is a link).
    bool isInspectEnabled() const { return replayURL().has_value(); }

    /// The Inspect button's tooltip, which says why it is disabled when it is.
    QString inspectToolTip() const;

    /// The height of every row on `device`.
    static double height(const QPaintDevice* device);

    /// The row laid out in `rect` (the row's full frame, `height()` tall).
    Layout layout(const QRectF& rect, const QPaintDevice* device) const;

    /// What of a row laid out as `layout` its relative time moves with: the time itself, or the whole
    /// second line when `alsoTheRest` (island name and summary, shortened to the room the time leaves).
    static QRectF timeArea(const Layout& layout, bool alsoTheRest);

    /// Draws the row in `rect`.
    void paint(QPainter& painter, const QRectF& rect) const;

private:
    Layout layOut(const QRectF& rect, EventRowStyles& styles, const QString& time) const;

    PostHogEvent m_event;
    TimePoint m_referenceDate;
    QColor m_accentColor;
    std::optional<PostHogInstance> m_instance;
    QString m_fallbackProjectId;
    mutable std::optional<std::optional<QUrl>> m_replayURL; // empty until made
};

} // namespace tidewick
