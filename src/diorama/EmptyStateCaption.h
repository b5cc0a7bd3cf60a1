#pragma once

// The caption the stage shows while nobody visits: a bold first line saying why the scene is empty and
// a quieter second line, centred on a dark capsule.

#include "paint/TextLine.h"
#include "paint/Typeface.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace tidewick {

class EmptyStateCaption
{
public:
    /// Lays out the two lines, each shortened to `maxWidth` points when given.
    EmptyStateCaption(
        const QString& firstLine, const QString& secondLine, const Typeface& typeface, double maxWidth = -1);

    /// The caption's size in points.
    QSizeF size() const { return m_size; }

    /// Paints the caption with its top left corner at `topLeft`.
    void paint(QPainter& painter, QPointF topLeft) const;

private:
    TextLine m_first;
    TextLine m_second;
    QSizeF m_size;
};

} // namespace tidewick
