#pragma once

// A rectangle in screen points (origin plus size) that compares exactly: geometry decisions such as
// "did the screen change" must not be hidden by QRectF's fuzzy comparison.

#include <QMetaType>

class QDebug;

namespace tidewick {

struct Rect
{
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    /// The far edge in y, y + height (the top in a y-up space).
    double maxY() const { return y + height; }
    /// The horizontal centre.
    double midX() const { return x + width / 2; }

    bool operator==(const Rect&) const = default;
};

/// Writes origin and size, for readable debug output.
QDebug operator<<(QDebug debug, const Rect& rect);

} // namespace tidewick

Q_DECLARE_METATYPE(tidewick::Rect)
