#pragma once

// The canvas of the stage: the scene of the frame's theme, painted step by step in the theme's order,
// with the figures in their hoodie colours, selected and celebrating as the frame says.

#include "paint/DrawingSurface.h"
#include "diorama/PlazaFrame.h"
#include "diorama/SceneItem.h"

#include <QList>

namespace tidewick {

class PlazaScene
{
public:
    /// The painting order of the frame's scene.
    static QList<SceneItem> items(const PlazaFrame& frame);

    /// Paints the whole scene of the frame.
    static void paint(DrawingSurface& surface, const PlazaFrame& frame);

    /// Paints one step of the scene.
    static void paintItem(DrawingSurface& surface, const PlazaFrame& frame, const SceneItem& item);

    /// Figure steps for every pose, sorted by height on the stage (further up first; ties keep visitor order).
    static QList<SceneItem> figuresByDepth(const PlazaFrame& frame);

    /// Paints the figure of the frame's pose `index`.
    static void drawFigure(DrawingSurface& surface, const PlazaFrame& frame, int index);
};

} // namespace tidewick
