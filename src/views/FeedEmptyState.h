#pragma once

// What the feed tab shows before any event arrived: a quiet antenna and two lines of help.

#include <QRectF>

class QPainter;

namespace tidewick {

class FeedEmptyState
{
public:
    /// Draws the empty state centred in `area`.
    static void paint(QPainter& painter, const QRectF& area);
};

} // namespace tidewick
