#pragma once

// A visitor's speech bubble: one line of white text on a dark capsule with a border in the visitor's
// colour (strong while selected) and a soft drop shadow under the whole bubble.

#include "paint/TextLine.h"
#include "paint/Typeface.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace tidewick {

class SpeechBubbleView
{
public:
    /// The blur of the shadow (a Gaussian of this standard deviation, in points).
    static constexpr double shadowRadius = 3;
    /// How far the shadow lies below the bubble.
    static constexpr double shadowOffsetY = 1;
    /// How far (points) the shadow can reach beyond the bubble on each side.
    static constexpr double shadowMargin = 9;

    /// Lays out the bubble saying `text`.
    SpeechBubbleView(const QString& text, const QColor& accent, bool isSelected, const Typeface& typeface);

    /// The capsule's size in points.
    QSizeF size() const { return m_size; }

    /// The opacity of the border: 0.95 when selected, 0.45 otherwise.
    double borderOpacity() const { return m_isSelected ? 0.95 : 0.45; }

    /// Paints the capsule, border and text (no shadow) with the capsule's top left at `topLeft`.
    void paintBody(QPainter& painter, QPointF topLeft) const;

    /// The whole bubble, shadow included, as an image at `deviceScale` pixels per point whose top left
    /// lies marginPixels(deviceScale) pixels above and left of the capsule's.
    QImage render(double deviceScale) const;

    /// The room (whole pixels) the shadow takes on each side of a rendered bubble.
    static int marginPixels(double deviceScale);

private:
    TextLine m_text;
    QColor m_accent;
    bool m_isSelected;
    QSizeF m_size;
};

} // namespace tidewick
