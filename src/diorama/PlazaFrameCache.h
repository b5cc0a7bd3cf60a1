#pragma once

// Paints stage frames like PlazaFramePainter, pixel for pixel within the sub-pixel rounding of moving
// pieces, at a fraction of the cost: what does not change from frame to frame (the backdrop and still
// ground, the still parts of each landmark, figure parts that depend only on the visitor, the laid-out
// tags, bubbles and caption) is rendered once and put down as pixels; only what moves in shape is drawn
// again each frame.

#include "core/PlazaTheme.h"
#include "paint/Typeface.h"
#include "diorama/OverlayKey.h"
#include "diorama/PlazaFrame.h"
#include "diorama/SceneItem.h"
#include "paint/SpriteCache.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QSizeF>
#include <QString>

#include <array>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tidewick {

class TileMask;

class PlazaFrameCache
{
public:
    /// A cache whose overlays use `typeface` and whose sprites stay within `budgetBytes`.
    explicit PlazaFrameCache(Typeface typeface = Typeface(), qsizetype budgetBytes = SpriteCache::defaultBudget);

    /// The typeface of the overlays.
    const Typeface& typeface() const { return m_typeface; }

    /// Changes the overlays' typeface, dropping what was laid out in the old one.
    void setTypeface(const Typeface& typeface);

    /// Paints `frame` into `target` (PlazaFramePainter::pixelSize() large, premultiplied ARGB, treated as
    /// 1 pixel per unit) at `deviceScale` pixels per point.
    void paint(QImage& target, const PlazaFrame& frame, double deviceScale);

    /// Like paint(), for a `target` that keeps the frame this last painted into it: paints only where the
    /// new frame differs and returns that region (device pixels; all of it for a new target, size,
    /// density or underlay). Most of a running stage stands still from one frame to the next. With an
    /// opaque `underlay`, the corners outside the stage's outline show it, and the target is opaque.
    QRegion paintChanges(QImage& target, const PlazaFrame& frame, double deviceScale, const QColor& underlay = {});

    /// The bytes of pixels the cache holds.
    qsizetype bytes() const;

    /// Drops everything cached.
    void clear();

private:
    // A laid-out tag, bubble or caption: its pixels, its size in points, and the room (pixels) its
    // image has beyond that size on each side; once cached, its pixels' key and size, as a sprite has.
    struct OverlayEntry
    {
        QImage image;
        QSizeF size;
        int margin = 0;
        std::uint64_t lastFrame = 0;
        qint64 key = 0;
        QSize pixels;
    };

    struct Backdrop
    {
        PlazaTheme theme = PlazaTheme::floatingIslands;
        QSizeF size;
        double scale = 0;
        QImage image;
        std::array<QRect, 6> maskRects {};
        std::array<QImage, 6> masks;
        std::vector<std::pair<QRect, QImage>> border;
    };

    // One piece of a frame as it goes over the backdrop: pixels at a whole-pixel position and an opacity,
    // or (for the few pieces drawn afresh each frame) a drawing in stage points; `rect` is its reach.
    struct Placed
    {
        // A sprite's or overlay's pixels, which stay where they are until the frame is painted (both
        // caches keep their entries in place and let go only of those the frame did not use); a kept
        // frame's pieces are only compared, by key, never drawn.
        const QImage* image = nullptr;
        qint64 imageKey = 0; // the image's cache key, which tells its pixels apart
        QPoint at;
        double opacity = 1;
        int level = 256; // the opacity in the 256ths it is blended at
        QRect rect;
        std::function<void(DrawingSurface&)> drawing;
    };

    bool prepare(QImage& target, const PlazaFrame& frame, double scale);
    void compose(QImage& target, double scale, const TileMask* changed);
    static std::vector<QRect> changes(const std::vector<Placed>& before, const std::vector<Placed>& after);
    void put(const SpriteCache::Sprite& sprite, const SpriteCache::Placement& placement, double opacity = 1.0);
    void putImage(const QImage& image, qint64 key, QSize size, QPoint at, double opacity);
    void putDrawing(double scale, std::function<void(DrawingSurface&)> draw);

    bool ensureBackdrop(const PlazaFrame& frame, double scale, QSize pixels);
    void paintItem(const PlazaFrame& frame, const SceneItem& item, double scale);
    void paintStars(const PlazaFrame& frame, double maxYFraction, double scale);
    void paintClouds(const PlazaFrame& frame, double scale);
    void paintIsland(const PlazaFrame& frame, int index, double scale);
    void paintFireflies(const PlazaFrame& frame, int index, double scale);
    void paintShop(const PlazaFrame& frame, int index, double scale);
    void paintTable(const PlazaFrame& frame, int index, double scale);
    void paintFigure(const PlazaFrame& frame, int index, double scale);
    void paintOverlays(const PlazaFrame& frame, double scale);
    const OverlayEntry& overlay(const OverlayKey& key, const std::function<OverlayEntry()>& render);

    // Draws with the stage's own coordinates (points) for the pieces drawn afresh every frame.
    template <typename Draw>
    static void drawInPoints(QPainter& painter, double scale, Draw&& draw);

    Typeface m_typeface;
    SpriteCache m_sprites;
    double m_spriteScale = 0;
    Backdrop m_backdrop;
    std::unordered_map<OverlayKey, OverlayEntry, OverlayKey::Hash> m_overlays; // whose entries stay in place
    qsizetype m_overlayBytes = 0;
    std::uint64_t m_frame = 0;
    std::vector<Placed> m_pieces; // of the frame being painted
    std::vector<Placed> m_shown; // of the frame paintChanges() last left in its target
    qint64 m_shownTarget = 0; // that target's pixels
    QColor m_underlay; // of the frame being painted: what its corners show, if opaque
    QColor m_shownUnderlay; // of the target's frame
};

} // namespace tidewick
