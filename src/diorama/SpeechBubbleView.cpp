/*
 * Measures a line of text once, on construction, and paints a capsule sized to it. Rendering draws
 * the capsule's mask, blurs it, tints it into a translucent shadow and only then paints the body
 * on top. Mask and body share one size and one position, apart from the shadow's offset downwards.
 */
#include "diorama/SpeechBubbleView.h"

#include "paint/ContinuousCorners.h"
#include "paint/DrawingSurface.h"
#include "paint/ShadowBlur.h"

#include <QPainter>

#include <cmath>

namespace tidewick {

namespace {

constexpr double padX = 5.5;
constexpr double padY = 2;
constexpr double borderWidth = 0.85;

} // namespace

SpeechBubbleView::SpeechBubbleView(const QString& text, const QColor& accent, bool isSelected, const Typeface& typeface)
    : m_text(text, TextStyle(typeface.font(8.5, QFont::DemiBold), Qt::white))
    , m_accent(accent)
    , m_isSelected(isSelected)
{
    m_size = QSizeF(m_text.width() + 2 * padX, m_text.height() + 2 * padY);
}

void SpeechBubbleView::paintBody(QPainter& painter, QPointF topLeft) const
{
    painter.save();
    DrawingSurface surface(painter);
    const QRectF frame(topLeft, m_size);
    surface.fill(ContinuousCorners::capsule(frame), Shading::black(0.84));
    // A stroke straddles its path, so moving the path in by half the width keeps the border within
    // the capsule.
    const double inset = borderWidth / 2;
    surface.stroke(ContinuousCorners::capsule(frame.adjusted(inset, inset, -inset, -inset)),
        Shading::color(Shading::withOpacity(m_accent, borderOpacity())), borderWidth);
    m_text.draw(painter, frame.left() + padX, frame.center().y());
    painter.restore();
}

int SpeechBubbleView::marginPixels(double deviceScale)
{
    return static_cast<int>(std::ceil(shadowMargin * deviceScale));
}

QImage SpeechBubbleView::render(double deviceScale) const
{
    const int margin = marginPixels(deviceScale);
    const QSize pixels(static_cast<int>(std::ceil(m_size.width() * deviceScale)) + 2 * margin,
        static_cast<int>(std::ceil(m_size.height() * deviceScale)) + 2 * margin);
    // Checked before the margin is divided by the scale. Beyond 4096 pixels a side nothing is
    // rendered and the caller gets a null image.
    if (deviceScale <= 0 || pixels.isEmpty() || pixels.width() > 4096 || pixels.height() > 4096)
        return {};
    const QPointF body(margin / deviceScale, margin / deviceScale);

    QImage shadow(pixels, QImage::Format_Alpha8);
    shadow.fill(0);
    {
        // The block ends this painter before the blur works on the image's pixels.
        QPainter mask(&shadow);
        mask.setRenderHint(QPainter::Antialiasing);
        mask.scale(deviceScale, deviceScale);
        mask.fillPath(ContinuousCorners::capsule(QRectF(body + QPointF(0, shadowOffsetY), m_size)), Qt::black);
    }
    ShadowBlur::blur(shadow, shadowRadius * deviceScale);

    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    constexpr int shadowAlpha = 102; // black at opacity 0.4
    // Each pixel is written, so the image needs no clearing. Black has no colour to premultiply;
    // full coverage gives (255 * 102 + 127) / 255 = 102, the 127 rounding to nearest.
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar* coverage = shadow.constScanLine(y);
        auto* target = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            target[x] = qRgba(0, 0, 0, (coverage[x] * shadowAlpha + 127) / 255);
    }
    QPainter painter(&image);
    painter.scale(deviceScale, deviceScale);
    paintBody(painter, body);
    return image;
}

} // namespace tidewick
