/*
 * Draws a whole stage frame afresh into an image, back to front: backdrop, scene, tags, bubbles,
 * caption, hover detail, border, then a mask that trims the result. Drawing is in stage points
 * under a painter scaled by the device scale, except bubbles and mask, which go down as device
 * pixels. The target should come from makeTarget() with the frame's size and the same scale.
 */
#include "diorama/PlazaFramePainter.h"

#include "diorama/AppLandmarkTag.h"
#include "paint/DrawingSurface.h"
#include "diorama/EmptyStateCaption.h"
#include "diorama/HoverDetailView.h"
#include "diorama/PlazaScene.h"
#include "diorama/SpeechBubbleView.h"
#include "diorama/StageBackdrop.h"

#include <QPainter>

#include <cmath>

namespace tidewick {

QSize PlazaFramePainter::pixelSize(QSizeF size, double deviceScale)
{
    // Partial pixels round up, so 33.4 points at scale 2.5 (83.5) take 84 pixels. The small
    // subtraction keeps a product like 200.0000000001 at 200 instead of 201.
    return QSize(std::max(0, static_cast<int>(std::ceil(size.width() * deviceScale - 1e-6))),
        std::max(0, static_cast<int>(std::ceil(size.height() * deviceScale - 1e-6))));
}

QImage PlazaFramePainter::makeTarget(QSizeF size, double deviceScale)
{
    QImage image(pixelSize(size, deviceScale), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QPointF PlazaFramePainter::overlayTopLeft(QPointF center, QSizeF overlaySize, double deviceScale)
{
    const QPointF raw = center - QPointF(overlaySize.width() / 2, overlaySize.height() / 2);
    if (deviceScale <= 0)
        return raw;
    // Snaps to whole device pixels: centre 10.25 with width 5 gives 7.75, which at scale 2 is
    // 15.5, rounded to 16, so 8 points.
    return QPointF(std::round(raw.x() * deviceScale) / deviceScale, std::round(raw.y() * deviceScale) / deviceScale);
}

void PlazaFramePainter::paint(QImage& target, const PlazaFrame& frame, const Typeface& typeface, double deviceScale)
{
    target.fill(Qt::transparent);
    if (target.isNull() || deviceScale <= 0)
        return;
    QPainter painter(&target);
    painter.scale(deviceScale, deviceScale);
    DrawingSurface surface(painter);

    StageBackdrop::paintBackdrop(surface, frame.theme, frame.size);
    PlazaScene::paint(surface, frame);

    for (const PlazaFrame::Tag& tag : frame.tags) {
        const AppLandmarkTag view(tag.emoji, tag.name, tag.count, tag.accent, typeface, tag.maxWidth, tag.hiddenCount);
        view.paint(painter, overlayTopLeft(tag.center, view.size(), deviceScale));
    }
    for (const PlazaFrame::Bubble& bubble : frame.bubbles) {
        const SpeechBubbleView view(bubble.text, bubble.accent, bubble.isSelected, typeface);
        const QImage image = view.render(deviceScale);
        const QPointF topLeft = overlayTopLeft(bubble.center, view.size(), deviceScale);
        const int margin = SpeechBubbleView::marginPixels(deviceScale);
        painter.save();
        // The bubble image is already at device resolution, so the painter's scale would enlarge
        // it twice. Its margin is subtracted so that the bubble's body, not the image's edge,
        // lands on the snapped corner.
        painter.resetTransform();
        painter.setOpacity(bubble.opacity);
        painter.drawImage(QPoint(static_cast<int>(std::lround(topLeft.x() * deviceScale)) - margin,
                              static_cast<int>(std::lround(topLeft.y() * deviceScale)) - margin),
            image);
        painter.restore();
    }
    if (frame.caption) {
        const EmptyStateCaption caption(
            frame.caption->firstLine, frame.caption->secondLine, typeface, frame.size.width());
        caption.paint(painter, overlayTopLeft(frame.caption->center, caption.size(), deviceScale));
    }
    if (frame.detail) {
        const PlazaFrame::Detail& d = *frame.detail;
        const HoverDetailView detail(d.title, d.firstLine, d.secondLine, d.accent, typeface);
        detail.paint(painter, overlayTopLeft(d.center, detail.size(), deviceScale));
    }
    StageBackdrop::paintBorder(surface, frame.size);

    painter.resetTransform();
    painter.setOpacity(1);
    // Keeps what is painted only in proportion to the mask's alpha, so this must follow all other
    // drawing.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, StageBackdrop::mask(frame.size, target.size(), deviceScale));
}

} // namespace tidewick
