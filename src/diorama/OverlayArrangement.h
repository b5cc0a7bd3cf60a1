#pragma once

// Where the stage's overlays go so that none covers another and all stay inside the stage: tags are cut
// to the room their neighbours leave, the caption moves clear of the tags, and bubbles are nudged off
// tags and each other (the least important left out when no place is free), the selected and the
// freshest painted last. Only where things go changes; how they look is the overlays' own.

#include "diorama/OverlayMetrics.h"
#include "diorama/PlazaFrame.h"

#include <QRectF>

namespace tidewick {

class OverlayArrangement
{
public:
    /// Room (points) kept between two overlays.
    static constexpr double gap = 2;
    /// Room kept between an overlay and the stage's edge, clear of its rounded corners.
    static constexpr double edgeMargin = 4;

    /// Arranges the tags, caption and bubbles of `frame` in place, measuring them with `metrics`.
    static void arrange(PlazaFrame& frame, OverlayMetrics& metrics);

    /// Puts `detail` on the stage of `frame` beside its target, clear of the tags where there is room,
    /// and leaves out the bubbles and caption it would cover: while the pointer rests, it comes first.
    static void placeDetail(PlazaFrame& frame, PlazaFrame::Detail detail, OverlayMetrics& metrics);

private:
    static void fitTags(PlazaFrame& frame, OverlayMetrics& metrics);
    static void placeCaption(PlazaFrame& frame, OverlayMetrics& metrics);
    static void placeBubbles(PlazaFrame& frame, OverlayMetrics& metrics);
};

} // namespace tidewick
