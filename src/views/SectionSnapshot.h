#pragma once

// The expanded section as one picture, for the frames in which it only slides and fades: while the
// panel opens or closes nothing in it changes but where it stands and how much of it shows, and its
// texts, flags and stage cost several times the rest of such a frame to draw. The picture is put down
// pixel for pixel, its place rounded to whole pixels, so it looks as the section drawn in place would;
// what it shows is the caller's to track.

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>

#include <functional>

namespace tidewick {

class SectionSnapshot
{
public:
    using Drawing = std::function<void(QPainter&)>;

    /// Draws the picture anew: `draw` (in points) limited to `area` at `deviceScale` pixels per point.
    void render(const QRectF& area, double deviceScale, const Drawing& draw);

    /// Puts the picture down on `painter` with the top left corner of the area it was drawn from at
    /// `topLeft` (in `painter`'s coordinates), at `opacity`.
    void paint(QPainter& painter, QPointF topLeft, double opacity) const;

    bool isEmpty() const { return m_image.isNull(); }

    /// Lets the picture go.
    void clear() { m_image = QImage(); }

private:
    QImage m_image;
};

} // namespace tidewick
