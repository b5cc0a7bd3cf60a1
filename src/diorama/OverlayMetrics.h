#pragma once

// The sizes of the stage's tags, bubbles and caption as they are laid out in one typeface, remembered by
// content: the stage's layout needs them every frame to keep overlays apart, and laying out text with
// colour emoji is too costly to repeat at the display's rate.

#include "diorama/OverlayKey.h"
#include "paint/Typeface.h"

#include <QHash>
#include <QSizeF>
#include <QString>

namespace tidewick {

class OverlayMetrics
{
public:
    /// Sizes in `typeface` (the desktop's UI font unless one is named).
    explicit OverlayMetrics(Typeface typeface = Typeface());

    /// The typeface the sizes are measured in.
    const Typeface& typeface() const { return m_typeface; }
    /// Measures in `typeface` from now on.
    void setTypeface(const Typeface& typeface);

    /// The size of a name tag kept within `maxWidth`.
    QSizeF tagSize(const QString& emoji, const QString& name, int count, int hiddenCount, double maxWidth);
    /// The size of a speech bubble's capsule.
    QSizeF bubbleSize(const QString& text);
    /// The size of the details card shown while the pointer rests on a figure or tag.
    QSizeF detailSize(const QString& title, const QString& firstLine, const QString& secondLine);
    /// The size of the empty-state caption on a stage `maxWidth` wide.
    QSizeF captionSize(const QString& firstLine, const QString& secondLine, double maxWidth);

private:
    template <typename Measure>
    QSizeF remembered(const OverlayKey& key, Measure&& measure);

    Typeface m_typeface;
    QHash<OverlayKey, QSizeF> m_sizes;
};

} // namespace tidewick
