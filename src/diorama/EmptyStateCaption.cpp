/*
 * Lays out two lines of text on construction and paints them later from the stored sizes. The
 * padding and gap that make up the total size are used again to place the lines, so the two
 * calculations must stay in step.
 */
#include "diorama/EmptyStateCaption.h"

#include "paint/ContinuousCorners.h"
#include "paint/DrawingSurface.h"

#include <QPainter>

#include <algorithm>

namespace tidewick {

namespace {

constexpr double lineGap = 3;
constexpr double padX = 10;
constexpr double padY = 5;

// A negative limit means none and is passed on as -1. Otherwise the padding comes off: 100 leaves
// 80, while 15 gives 0 rather than -5, which would read as no limit.
double lineWidth(double maxWidth)
{
    return maxWidth < 0 ? -1 : std::max(maxWidth - 2 * padX, 0.0);
}

} // namespace

EmptyStateCaption::EmptyStateCaption(
    const QString& firstLine, const QString& secondLine, const Typeface& typeface, double maxWidth)
    : m_first(firstLine, TextStyle(typeface.font(10.5, QFont::DemiBold), Shading::white(0.68)), lineWidth(maxWidth))
    , m_second(secondLine, TextStyle(typeface.font(9, QFont::Normal), Shading::white(0.4)), lineWidth(maxWidth))
{
    m_size = QSizeF(std::max(m_first.width(), m_second.width()) + 2 * padX,
        m_first.height() + lineGap + m_second.height() + 2 * padY);
}

void EmptyStateCaption::paint(QPainter& painter, QPointF topLeft) const
{
    painter.save();
    DrawingSurface surface(painter);
    const QRectF frame(topLeft, m_size);
    surface.fill(ContinuousCorners::capsule(frame), Shading::black(0.45));
    const double cx = frame.center().x();
    const double firstCentre = frame.top() + padY + m_first.height() / 2;
    const double secondCentre = frame.top() + padY + m_first.height() + lineGap + m_second.height() / 2;
    m_first.draw(painter, cx - m_first.width() / 2, firstCentre);
    m_second.draw(painter, cx - m_second.width() / 2, secondCentre);
    painter.restore();
}

} // namespace tidewick
