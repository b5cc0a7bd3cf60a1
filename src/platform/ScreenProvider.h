#pragma once

// The screens the panel can sit on, measured in the program's y-up space, plus the one conversion
// between that space and Qt's top-left-origin global space. Logic code sees only y-up rectangles;
// whatever places real windows or reads the real pointer converts here.

#include "platform/ScreenInfo.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QRectF>

#include <optional>

namespace tidewick {

class ScreenProvider : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// The screens in the platform's order; empty when none is known.
    virtual QList<ScreenInfo> screens() const = 0;

    /// Index into screens() of the primary screen, as the desktop's display settings name it, if there is one.
    virtual std::optional<qsizetype> primaryScreenIndex() const = 0;

    /// The primary screen's rectangle in Qt's global space: its bottom-left corner is the y-up origin.
    virtual QRectF primaryScreenQtGeometry() const = 0;

    /// The mouse pointer's position in y-up points (the centre of the pixel under it).
    virtual QPointF pointerLocation() const = 0;

    /// A y-up rectangle in Qt's global space, on whole points as windows need them.
    QRect toQtGeometry(const QRectF& yUp) const;

    /// A rectangle of Qt's global space in y-up points.
    QRectF fromQtGeometry(const QRectF& qt) const;

    /// A point of Qt's global space in y-up points.
    QPointF fromQtPoint(const QPointF& qt) const;

Q_SIGNALS:
    /// A screen was added or removed, or one changed its size, position or usable area.
    void screensChanged();
};

} // namespace tidewick
