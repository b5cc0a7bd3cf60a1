/*
 * Lays out three text lines at construction and fixes the card's size from them, so painting only
 * has to place them. The constructor and paint() go through the lines in the same order, with the
 * same gaps, and both skip empty ones. A change to the spacing in one needs the same change in the
 * other, or the text no longer fits the card.
 */
#include "diorama/HoverDetailView.h"

#include "paint/ContinuousCorners.h"
#include "paint/DrawingSurface.h"

#include <QPainter>

#include <algorithm>

namespace tidewick {

namespace {

constexpr double padX = 7;
constexpr double padY = 4.5;
constexpr double lineGap = 1.5;
constexpr double radius = 6;
constexpr double borderWidth = 0.85;
// 220 less 7 on each side leaves 206 points for text.
constexpr double lineWidth = HoverDetailView::maxWidth - 2 * padX;

} // namespace

HoverDetailView::HoverDetailView(const QString& title, const QString& firstLine, const QString& secondLine,
    const QColor& accent, const Typeface& typeface)
    : m_title(title, TextStyle(typeface.font(9.5, QFont::DemiBold), Shading::white(0.95)), lineWidth)
    , m_first(firstLine, TextStyle(typeface.font(8.5, QFont::Normal), Shading::white(0.78)), lineWidth)
    , m_second(secondLine, TextStyle(typeface.font(8.5, QFont::Normal), Shading::white(0.55)), lineWidth)
    , m_accent(accent)
{
    double height = m_title.height();
    for (const TextLine* line : {&m_first, &m_second}) {
        if (!line->text().isEmpty())
            height += lineGap + line->height();
    }
    m_size = QSizeF(std::max({m_title.width(), m_first.width(), m_second.width()}) + 2 * padX, height + 2 * padY);
}

void HoverDetailView::paint(QPainter& painter, QPointF topLeft) const
{
    painter.save();
    DrawingSurface surface(painter);
    const QRectF frame(topLeft, m_size);
    surface.fill(ContinuousCorners::roundedRect(frame, radius), Shading::black(0.88));
    // A stroke straddles its path, so moving it in by half its width, 0.425, keeps the border
    // inside the card; the radius shrinks to 5.575 to match.
    const double inset = borderWidth / 2;
    surface.stroke(ContinuousCorners::roundedRect(frame.adjusted(inset, inset, -inset, -inset), radius - inset),
        Shading::color(Shading::withOpacity(m_accent, 0.7)), borderWidth);
    const double x = frame.left() + padX;
    double y = frame.top() + padY;
    m_title.draw(painter, x, y + m_title.height() / 2);
    y += m_title.height();
    for (const TextLine* line : {&m_first, &m_second}) {
        if (line->text().isEmpty())
            continue;
        y += lineGap;
        line->draw(painter, x, y + line->height() / 2);
        y += line->height();
    }
    painter.restore();
}

} // namespace tidewick
