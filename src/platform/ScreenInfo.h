#pragma once

// The measurements of one screen in the program's own screen space: points, origin at the bottom-left
// corner of the primary screen, y growing upwards. A rectangle's y() is therefore its bottom edge and
// y() + height() its top edge; QRectF is used only as a plain origin-plus-size holder here.

#include <QMetaType>
#include <QRectF>
#include <QString>

#include <optional>

class QDebug;

namespace tidewick {

struct ScreenInfo
{
    /// The platform's name for the screen (the output or monitor name on X11): what a choice of screen keeps.
    QString name;
    /// The whole screen.
    QRectF frame;
    /// The screen minus the desktop's panels (top bar, dock).
    QRectF visibleFrame;
    /// Height of the camera housing at the top edge; 0 on screens without one.
    double topInset = 0;
    /// The usable strip left of the camera housing, when the screen has one.
    std::optional<QRectF> auxiliaryTopLeftArea;
    /// The usable strip right of the camera housing, when the screen has one.
    std::optional<QRectF> auxiliaryTopRightArea;

    bool operator==(const ScreenInfo&) const = default;
};

/// Writes every measurement, for readable test failures and debug output.
QDebug operator<<(QDebug debug, const ScreenInfo& screen);

} // namespace tidewick

Q_DECLARE_METATYPE(tidewick::ScreenInfo)
