#pragma once

// The details shown while the pointer rests on a figure or a tag: the island's full name over two
// smaller lines (the visitor's latest event and path; where it is), on a dark rounded card with a
// border in the visitor's or island's colour, in the look of the stage's bubbles.

#include "paint/TextLine.h"
#include "paint/Typeface.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace tidewick {

class HoverDetailView
{
public:
    /// The widest the card grows; longer lines are cut with "…".
    static constexpr double maxWidth = 220;

    /// Lays out the card of `title` over `firstLine` and `secondLine` (either may be empty).
    HoverDetailView(const QString& title, const QString& firstLine, const QString& secondLine, const QColor& accent,
        const Typeface& typeface);

    /// The card's size in points.
    QSizeF size() const { return m_size; }

    /// The lines as shown (cut when too long).
    const QString& shownTitle() const { return m_title.text(); }
    const QString& shownFirstLine() const { return m_first.text(); }
    const QString& shownSecondLine() const { return m_second.text(); }

    /// Paints the card with its top left corner at `topLeft` (stage points).
    void paint(QPainter& painter, QPointF topLeft) const;

private:
    TextLine m_title;
    TextLine m_first;
    TextLine m_second;
    QColor m_accent;
    QSizeF m_size;
};

} // namespace tidewick
