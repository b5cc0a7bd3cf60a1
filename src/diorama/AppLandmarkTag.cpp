/*
 * The constructor lays out each piece of text once and fixes the tag's size; paint() then places
 * the pieces from left to right using the same widths, gaps and padding. Both follow the sequence
 * emoji, name, badge, "+N", so a change to the spacing in one needs the same change in the other,
 * or the content no longer fills the frame. The name is laid out last, in whatever width the fixed
 * pieces leave.
 */
#include "diorama/AppLandmarkTag.h"

#include "paint/ContinuousCorners.h"
#include "paint/DrawingSurface.h"

#include <QPainter>

#include <algorithm>

namespace tidewick {

namespace {

constexpr double spacing = 4;
constexpr double padX = 6.5;
constexpr double padY = 2.5;
constexpr double badgePadX = 4.5;
constexpr double badgePadY = 0.5;
constexpr double borderWidth = 0.75;

TextLine badgeText(int count, const Typeface& typeface)
{
    return TextLine(QString::number(count), TextStyle(typeface.font(8.5, QFont::Bold), Qt::black));
}

} // namespace

// The name starts as an empty placeholder, since its width limit is known only after the other
// pieces are measured.
AppLandmarkTag::AppLandmarkTag(const QString& emoji, const QString& name, int count, const QColor& accent,
    const Typeface& typeface, double maxWidth, int hiddenCount)
    : m_emoji(emoji, TextStyle(typeface.font(9, QFont::Normal), Qt::white))
    , m_name(QString(), TextStyle(QFont(), QColor()))
    , m_accent(accent)
    , m_count(count)
{
    if (count >= 1)
        m_badge = badgeText(count, typeface);
    const double badgeWidth = m_badge ? m_badge->width() + 2 * badgePadX : 0;
    double fixed = 2 * padX + m_emoji.width() + spacing;
    if (m_badge)
        fixed += spacing + badgeWidth;
    const TextStyle nameStyle(typeface.font(9, QFont::DemiBold), Shading::white(0.92));
    if (hiddenCount >= 1) {
        // The island's name matters more than how many of its visitors have no figure: the "+N" shows only
        // where it costs the name nothing.
        TextLine more(
            QStringLiteral("+%1").arg(hiddenCount), TextStyle(typeface.font(8.5, QFont::Bold), Shading::white(0.75)));
        const double withMore = fixed + spacing + more.width();
        // With 132 allowed, 50 fixed and 12 for the "+N", withMore is 66: a name of 60 keeps the
        // "+N", while one of 70 drops it and then fits whole in the remaining 82.
        if (withMore + TextLine(name, nameStyle).width() <= maxWidth) {
            m_more = std::move(more);
            fixed = withMore;
        }
    }
    // When emoji and badge alone exceed maxWidth, the name gets width 0 instead of a negative one.
    m_name = TextLine(name, nameStyle, std::max(maxWidth - fixed, 0.0));
    double rowHeight = std::max(m_emoji.height(), m_name.height());
    if (m_badge)
        rowHeight = std::max(rowHeight, m_badge->height() + 2 * badgePadY);
    m_size = QSizeF(fixed + m_name.width(), rowHeight + 2 * padY);
}

void AppLandmarkTag::paint(QPainter& painter, QPointF topLeft) const
{
    painter.save();
    DrawingSurface surface(painter);
    const QRectF frame(topLeft, m_size);
    surface.fill(ContinuousCorners::capsule(frame), Shading::black(0.66));
    // Insetting by half the border keeps a stroke centred on the path inside the frame.
    const double inset = borderWidth / 2;
    surface.stroke(ContinuousCorners::capsule(frame.adjusted(inset, inset, -inset, -inset)),
        Shading::color(Shading::withOpacity(m_accent, borderOpacity())), borderWidth);
    const double centreY = frame.center().y();
    double x = frame.left() + padX;
    m_emoji.draw(painter, x, centreY);
    x += m_emoji.width() + spacing;
    m_name.draw(painter, x, centreY);
    x += m_name.width() + spacing;
    if (m_badge) {
        const QRectF badge(x, centreY - m_badge->height() / 2 - badgePadY, m_badge->width() + 2 * badgePadX,
            m_badge->height() + 2 * badgePadY);
        surface.fill(ContinuousCorners::capsule(badge), m_accent);
        m_badge->draw(painter, x + badgePadX, centreY);
        x += badge.width() + spacing;
    }
    if (m_more)
        m_more->draw(painter, x, centreY);
    painter.restore();
}

} // namespace tidewick
