#pragma once

// The name tag of an island on the stage: its landmark's emoji, its name and, while it has visitors, a
// count badge in its colour (followed, where the name keeps its room, by "+N" for visitors without a
// figure on the stage), on a dark capsule whose border is strong while visited and faint otherwise.

#include "paint/TextLine.h"
#include "paint/Typeface.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

namespace tidewick {

class AppLandmarkTag
{
public:
    /// The widest a tag grows with room to spare; a longer name is cut short with "…" rather than wrapped.
    static constexpr double naturalMaxWidth = 132;

    /// Lays out the tag of an island named `name` with `count` visitors, `hiddenCount` of them not shown,
    /// its name cut to keep the tag within `maxWidth` (wider only when not even emoji and badge fit); the
    /// "+N" is left out rather than cut the name.
    AppLandmarkTag(const QString& emoji, const QString& name, int count, const QColor& accent, const Typeface& typeface,
        double maxWidth = naturalMaxWidth, int hiddenCount = 0);

    /// The tag's size in points.
    QSizeF size() const { return m_size; }

    /// The name as shown (shortened when too long).
    const QString& shownName() const { return m_name.text(); }

    /// Whether the count badge shows.
    bool hasBadge() const { return m_badge.has_value(); }

    /// Whether the "+N" of visitors without a figure shows.
    bool showsHiddenCount() const { return m_more.has_value(); }

    /// The opacity of the border: 0.65 with visitors, 0.22 without.
    double borderOpacity() const { return m_count >= 1 ? 0.65 : 0.22; }

    /// Paints the tag with its top left corner at `topLeft` (stage points).
    void paint(QPainter& painter, QPointF topLeft) const;

private:
    TextLine m_emoji;
    TextLine m_name;
    std::optional<TextLine> m_badge;
    std::optional<TextLine> m_more;
    QColor m_accent;
    int m_count;
    QSizeF m_size;
};

} // namespace tidewick
