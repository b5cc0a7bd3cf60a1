#include "diorama/PlazaFrameCache.h"

#include "core/AppAccentColor.h"
#include "diorama/AppLandmarkTag.h"
#include "diorama/CozyCafeScene.h"
#include "paint/DrawingSurface.h"
#include "paint/PixelBlend.h"
#include "paint/Shading.h"
#include "diorama/EmptyStateCaption.h"
#include "diorama/HoverDetailView.h"
#include "diorama/FloatingIslandsScene.h"
#include "diorama/HoodiePalette.h"
#include "diorama/PeepPainter.h"
#include "diorama/PlazaFramePainter.h"
#include "diorama/PlazaScene.h"
#include "diorama/ShopStreetScene.h"
#include "diorama/SpeechBubbleView.h"
#include "diorama/StageBackdrop.h"
#include "diorama/TileMask.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tidewick {

namespace {

// Sub-pixel positions per pixel for pieces that move: a quarter pixel keeps an edge within an eighth of a
// pixel of where it belongs, and the sprites of a bobbing island within a few megabytes.
constexpr int steps = 4;
constexpr int exact = 0;
// The tiles (pixels) a frame's changes are painted in; the tiles (of those) it sends its changes in, and
// the gaps between them it bridges (of those tiles).
constexpr int paintedTile = 8;
constexpr int sentTiles = 2;
constexpr int sentGap = 3;
// Arm poses per point of a hand's lift: a quarter of a point keeps a hand within an eighth of a point of
// where it belongs, and each arm of a figure within thirteen poses.
constexpr double armLevelsPerPoint = 4;
// Opacity steps of pieces that fade: within a level of 255 of the exact opacity.
constexpr double opacityLevels = 128;

// `opacity` in those steps, as a whole number of them.
std::int64_t opacityStep(double opacity)
{
    return static_cast<std::int64_t>(std::lround(std::clamp(opacity, 0.0, 1.0) * opacityLevels));
}

enum class Piece : std::uint64_t
{
    star = 1,
    cloud,
    islandStill,
    pebble,
    landmarkGlow,
    fireflyHalo,
    fireflyCore,
    shopGlow,
    shopBody,
    tableStill,
    steam,
    shadow,
    ring,
    foot,
    body,
    arm,
};

std::uint64_t bits(double value)
{
    std::uint64_t result = 0;
    std::memcpy(&result, &value, sizeof result);
    return result;
}

std::uint64_t colorBits(const QColor& color)
{
    return static_cast<std::uint64_t>(color.rgba64());
}

SpriteCache::Key key(Piece piece, std::uint64_t a = 0, std::uint64_t b = 0, std::uint64_t c = 0)
{
    return SpriteCache::Key {{static_cast<std::uint64_t>(piece), a, b, c}};
}

// A placement of `slot` with its anchor at the origin, for the pieces drawn relative to it.
AppPlacement atOrigin(const AppPlacement& slot)
{
    AppPlacement moved = slot;
    moved.anchor = QPointF(0, 0);
    return moved;
}

std::uint64_t islandLook(const AppPlacement& slot)
{
    return static_cast<std::uint64_t>(slot.app.accent) | static_cast<std::uint64_t>(slot.app.landmark) << 8
        | static_cast<std::uint64_t>(slot.isLit()) << 16;
}

// Copies the backdrop into the frame. Sixteen bytes at a time rather than with memcpy: the same speed on
// the machine, and a count under callgrind (which steps through a string copy byte by byte) that
// reflects it.
void copyPixels(QImage& target, const QImage& source)
{
    const auto bytes = static_cast<std::size_t>(std::min(target.sizeInBytes(), source.sizeInBytes()));
    uchar* to = target.bits();
    const uchar* from = source.constBits();
#if defined(__SSE2__)
    std::size_t i = 0;
    for (; i + 64 <= bytes; i += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 48));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 16), b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 32), c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 48), d);
    }
    std::memcpy(to + i, from + i, bytes - i);
#else
    std::memcpy(to, from, bytes);
#endif
}

// Copies the pixels of `rects` (within both images, which are of one size) from `source` into `target`.
void copyPixels(QImage& target, const QImage& source, const std::vector<QRect>& rects)
{
    uchar* const to = target.bits();
    const uchar* const from = source.constBits();
    const qsizetype stride = target.bytesPerLine();
    for (const QRect& rect : rects) {
        const std::size_t bytes = static_cast<std::size_t>(rect.width()) * 4;
        qsizetype at = rect.top() * stride + rect.left() * 4;
        for (int y = rect.top(); y <= rect.bottom(); ++y, at += stride)
            std::memcpy(to + at, from + at, bytes);
    }
}

// Whether two rectangles share a pixel; inline, as it runs for every changed piece.
bool meet(const QRect& a, const QRect& b)
{
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

} // namespace

PlazaFrameCache::PlazaFrameCache(Typeface typeface, qsizetype budgetBytes)
    : m_typeface(std::move(typeface))
    , m_sprites(budgetBytes)
{ }

void PlazaFrameCache::setTypeface(const Typeface& typeface)
{
    if (typeface == m_typeface)
        return;
    m_typeface = typeface;
    m_overlays.clear();
    m_overlayBytes = 0;
}

qsizetype PlazaFrameCache::bytes() const
{
    return m_sprites.bytes() + m_overlayBytes + m_backdrop.image.sizeInBytes();
}

void PlazaFrameCache::clear()
{
    // New containers, not emptied ones: those would keep their capacity.
    m_sprites.clear();
    m_overlays = decltype(m_overlays)();
    m_overlayBytes = 0;
    m_backdrop = Backdrop();
    m_pieces = std::vector<Placed>();
    m_shown = std::vector<Placed>();
}

template <typename Draw>
void PlazaFrameCache::drawInPoints(QPainter& painter, double scale, Draw&& draw)
{
    painter.save();
    painter.setOpacity(1);
    painter.scale(scale, scale);
    DrawingSurface surface(painter);
    draw(surface);
    painter.restore();
}

bool PlazaFrameCache::ensureBackdrop(const PlazaFrame& frame, double scale, QSize pixels)
{
    Backdrop& b = m_backdrop;
    if (!b.image.isNull() && b.theme == frame.theme && b.size == frame.size && b.scale == scale
        && b.image.size() == pixels)
        return false;
    b = Backdrop();
    b.theme = frame.theme;
    b.size = frame.size;
    b.scale = scale;
    b.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    b.image.fill(Qt::transparent);
    {
        QPainter painter(&b.image);
        painter.scale(scale, scale);
        DrawingSurface surface(painter);
        StageBackdrop::paintBackdrop(surface, frame.theme, frame.size);
        // The ground of the street and the café never changes, and nothing drawn before it in the scene
        // reaches it (the street's stars stay above the kerb), so it is part of the backdrop.
        if (frame.theme == PlazaTheme::shopStreet)
            ShopStreetScene::drawStreet(surface, frame.size);
        else if (frame.theme == PlazaTheme::cozyCafe)
            CozyCafeScene::drawFloor(surface, frame.size);
    }
    // The clip to the stage's outline only changes pixels near the corners (and along a right or bottom
    // edge that ends mid-pixel), so only those are masked each frame.
    const QImage mask = StageBackdrop::mask(frame.size, pixels, scale);
    const int w = pixels.width();
    const int h = pixels.height();
    const int c = StageBackdrop::cornerPixels(scale);
    if (2 * c >= w || 2 * c >= h) {
        b.maskRects[0] = QRect(0, 0, w, h);
    } else {
        b.maskRects[0] = QRect(0, 0, c, c);
        b.maskRects[1] = QRect(w - c, 0, c, c);
        b.maskRects[2] = QRect(0, h - c, c, c);
        b.maskRects[3] = QRect(w - c, h - c, c, c);
        if (std::abs(frame.size.width() * scale - w) > 1e-6)
            b.maskRects[4] = QRect(w - 1, c, 1, h - 2 * c);
        if (std::abs(frame.size.height() * scale - h) > 1e-6)
            b.maskRects[5] = QRect(c, h - 1, w - 2 * c, 1);
    }
    for (std::size_t i = 0; i < b.maskRects.size(); ++i) {
        if (!b.maskRects[i].isEmpty())
            b.masks[i] = mask.copy(b.maskRects[i]);
    }

    // The border lies over everything but only along the edges: it is put down piece by piece, the corner
    // squares and thin strips along the straight edges between them.
    QImage border(pixels, QImage::Format_ARGB32_Premultiplied);
    border.fill(Qt::transparent);
    {
        QPainter painter(&border);
        painter.scale(scale, scale);
        DrawingSurface surface(painter);
        StageBackdrop::paintBorder(surface, frame.size);
    }
    const int e = static_cast<int>(std::ceil(StageBackdrop::borderWidth * scale)) + 1;
    std::vector<QRect> pieces;
    if (2 * c >= w || 2 * c >= h) {
        pieces.push_back(QRect(0, 0, w, h));
    } else {
        pieces = {b.maskRects[0], b.maskRects[1], b.maskRects[2], b.maskRects[3], QRect(c, 0, w - 2 * c, e),
            QRect(c, h - e, w - 2 * c, e), QRect(0, c, e, h - 2 * c), QRect(w - e, c, e, h - 2 * c)};
    }
    for (const QRect& piece : pieces)
        b.border.push_back({piece, border.copy(piece)});
    return true;
}

bool PlazaFrameCache::prepare(QImage& target, const PlazaFrame& frame, double scale)
{
    ++m_frame;
    const QSize pixels = PlazaFramePainter::pixelSize(frame.size, scale);
    bool fresh = false;
    if (target.size() != pixels || target.format() != QImage::Format_ARGB32_Premultiplied) {
        target = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        fresh = true;
    }
    if (target.isNull() || scale <= 0)
        return false;
    // Sprites are pixels at one density; another density (the window moved to another screen) starts afresh.
    if (scale != m_spriteScale) {
        m_sprites.clear();
        m_spriteScale = scale;
        fresh = true;
    }
    if (ensureBackdrop(frame, scale, pixels))
        fresh = true;
    if (fresh)
        m_shown.clear();
    m_pieces.clear();
    for (const SceneItem& item : PlazaScene::items(frame))
        paintItem(frame, item, scale);
    paintOverlays(frame, scale);
    return true;
}

void PlazaFrameCache::paint(QImage& target, const PlazaFrame& frame, double scale)
{
    if (!prepare(target, frame, scale))
        return;
    copyPixels(target, m_backdrop.image);
    compose(target, scale, nullptr);
}

QRegion PlazaFrameCache::paintChanges(QImage& target, const PlazaFrame& frame, double scale, const QColor& underlay)
{
    if (!prepare(target, frame, scale))
        return {};
    m_underlay = underlay.isValid() && underlay.alpha() == 255 ? underlay : QColor();
    const QRect all(QPoint(0, 0), target.size());
    QRegion region;
    if (m_shown.empty() || m_shownTarget != target.cacheKey() || m_shownUnderlay != m_underlay) {
        copyPixels(target, m_backdrop.image);
        compose(target, scale, nullptr);
        region = QRegion(all);
    } else {
        const std::vector<QRect> changed = changes(m_shown, m_pieces);
        if (!changed.empty()) {
            // Painted in small tiles, each changed piece about where it was and is: pixels put down by hand
            // cost little more than their blend. Sent in larger ones, with short gaps between them
            // bridged: each rectangle costs the display server a request of its own. What lies in the
            // larger tiles beyond the small ones is as it was.
            TileMask painted(target.size(), paintedTile);
            for (const QRect& rect : changed)
                painted.add(rect);
            copyPixels(target, m_backdrop.image, painted.rects());
            compose(target, scale, &painted);
            const std::vector<QRect> rects = painted.rects(sentGap, sentTiles);
            region.setRects(rects.data(), static_cast<int>(rects.size()));
        }
    }
    // Swapped rather than moved, so that the next frame's pieces go into storage already grown to size.
    std::swap(m_shown, m_pieces);
    m_shownTarget = target.cacheKey();
    m_shownUnderlay = m_underlay;
    m_underlay = QColor(); // paint() leaves the corners clear
    return region;
}

// What differs between two frames' pieces: where a piece came, went, moved, changed its pixels or its
// opacity, or now lies in another order among the others, as the reaches of those pieces then and now.
// Drawings (the few pieces drawn afresh) count as changed every frame.
std::vector<QRect> PlazaFrameCache::changes(const std::vector<Placed>& before, const std::vector<Placed>& after)
{
    const auto same = [](const Placed& a, const Placed& b) {
        return !a.drawing && !b.drawing && a.at == b.at && a.opacity == b.opacity && a.imageKey == b.imageKey;
    };
    std::vector<QRect> changed;
    // Most frames have the same pieces as the last, in the same order, some of them moved or faded: those
    // are compared place by place, and what stayed keeps its order among the rest.
    if (before.size() == after.size()) {
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (same(before[i], after[i]))
                continue;
            // A piece that moved a little is marked once, over where it was and is.
            const QRect& was = before[i].rect;
            const QRect& is = after[i].rect;
            if (meet(was, is)) {
                changed.push_back(QRect(QPoint(std::min(was.left(), is.left()), std::min(was.top(), is.top())),
                    QPoint(std::max(was.right(), is.right()), std::max(was.bottom(), is.bottom()))));
            } else {
                changed.push_back(was);
                changed.push_back(is);
            }
        }
        return changed;
    }
    const auto hash = [](const Placed& p) { return qHashMulti(0, p.imageKey, p.at.x(), p.at.y(), p.opacity); };
    std::unordered_multimap<std::size_t, std::size_t> earlier;
    earlier.reserve(before.size());
    for (std::size_t j = 0; j < before.size(); ++j) {
        if (!before[j].drawing)
            earlier.emplace(hash(before[j]), j);
    }
    std::vector<bool> keptBefore(before.size(), false);
    std::vector<std::size_t> orderAfter;
    std::vector<std::size_t> matchOf(after.size(), 0);
    for (std::size_t i = 0; i < after.size(); ++i) {
        bool kept = false;
        if (!after[i].drawing) {
            const auto [first, last] = earlier.equal_range(hash(after[i]));
            for (auto it = first; it != last; ++it) {
                if (!keptBefore[it->second] && same(before[it->second], after[i])) {
                    keptBefore[it->second] = kept = true;
                    matchOf[i] = it->second;
                    earlier.erase(it);
                    break;
                }
            }
        }
        if (kept)
            orderAfter.push_back(i);
        else
            changed.push_back(after[i].rect);
    }
    std::vector<std::size_t> orderBefore;
    for (std::size_t j = 0; j < before.size(); ++j) {
        if (keptBefore[j])
            orderBefore.push_back(j);
        else
            changed.push_back(before[j].rect);
    }
    // Kept pieces whose order among the kept ones changed are drawn again too (one may now cover another).
    for (std::size_t k = 0; k < orderAfter.size(); ++k) {
        if (matchOf[orderAfter[k]] != orderBefore[k])
            changed.push_back(after[orderAfter[k]].rect);
    }
    return changed;
}

// Puts this frame's pieces, the border and the outline's mask over the backdrop already in `target`;
// with `changed`, only in its marked tiles. Pixels go down by hand, piece after piece, each only its
// parts in marked tiles: a painter's drawImage() costs several hundred instructions of set-up each
// time, more than such a part's blend.
void PlazaFrameCache::compose(QImage& target, double scale, const TileMask* changed)
{
    const PixelBlend::Rows rows = PixelBlend::Rows::of(target);
    auto blend = [&](const QImage& image, const QRect& rect, int level) {
        const auto put = [&](const QRect& part) {
            PixelBlend::sourceOver(rows, part.topLeft(), image, part.translated(-rect.topLeft()), level);
        };
        if (changed)
            changed->forEachPart(rect, put);
        else
            put(rect);
    };
    std::optional<QPainter> painter; // for the few pieces drawn afresh, begun only when one is reached
    for (const Placed& piece : m_pieces) {
        if (!piece.drawing) {
            blend(*piece.image, piece.rect, piece.level);
            continue;
        }
        QRegion clip;
        if (changed) {
            changed->forEachPart(piece.rect, [&](const QRect& part) { clip += part; });
            if (clip.isEmpty())
                continue;
        }
        if (!painter) {
            painter.emplace(&target);
            painter->setRenderHint(QPainter::Antialiasing);
        }
        if (changed)
            painter->setClipRegion(clip);
        drawInPoints(*painter, scale, piece.drawing);
        painter->setClipping(false);
    }
    painter.reset();
    for (const auto& [rect, image] : m_backdrop.border)
        blend(image, rect, 256);
    for (std::size_t i = 0; i < m_backdrop.maskRects.size(); ++i) {
        const QRect& masked = m_backdrop.maskRects[i];
        if (masked.isEmpty())
            continue;
        const auto mask = [&](const QRect& part) {
            PixelBlend::destinationIn(rows, part.topLeft(), m_backdrop.masks[i], part.translated(-masked.topLeft()));
            // Only the masked pixels can be less than opaque, so the underlay goes beneath those alone.
            if (m_underlay.isValid())
                PixelBlend::fillBehind(rows, part, m_underlay.rgba());
        };
        if (changed)
            changed->forEachPart(masked, mask);
        else
            mask(masked);
    }
    m_sprites.endFrame();
}

void PlazaFrameCache::put(const SpriteCache::Sprite& sprite, const SpriteCache::Placement& placement, double opacity)
{
    putImage(sprite.image, sprite.key, sprite.size, placement.pixel + sprite.offset, opacity);
}

void PlazaFrameCache::putImage(const QImage& image, qint64 key, QSize size, QPoint at, double opacity)
{
    if (size.isEmpty() || opacity <= 0)
        return;
    // Opacities in steps a little finer than the eye tells apart: a piece that fades or twinkles slowly
    // then keeps its pixels for several frames in a row instead of being painted again on each.
    const double level = static_cast<double>(opacityStep(opacity)) / opacityLevels;
    if (level <= 0)
        return;
    m_pieces.push_back(Placed {&image, key, at, level, PixelBlend::opacityLevel(level), QRect(at, size), {}});
}

void PlazaFrameCache::putDrawing(double scale, std::function<void(DrawingSurface&)> draw)
{
    // Its reach in pixels: the antialiased edge adds up to a pixel, the rounding out another.
    const QRectF points = DrawingSurface::measure(draw);
    const QRect reach = QRectF(points.topLeft() * scale, points.size() * scale).toAlignedRect().adjusted(-2, -2, 2, 2);
    m_pieces.push_back(Placed {nullptr, 0, QPoint(), 1, 256, reach, std::move(draw)});
}

void PlazaFrameCache::paintItem(const PlazaFrame& frame, const SceneItem& item, double scale)
{
    switch (item.kind) {
    case SceneItem::Kind::nightStars:
        paintStars(frame, item.maxYFraction, scale);
        break;
    case SceneItem::Kind::driftingClouds:
        paintClouds(frame, scale);
        break;
    case SceneItem::Kind::streetGround:
    case SceneItem::Kind::cafeFloor:
        break; // part of the backdrop
    case SceneItem::Kind::floatingIsland:
        paintIsland(frame, item.index, scale);
        break;
    case SceneItem::Kind::islandFireflies:
        paintFireflies(frame, item.index, scale);
        break;
    case SceneItem::Kind::miniShop:
        paintShop(frame, item.index, scale);
        break;
    case SceneItem::Kind::cafeTable:
        paintTable(frame, item.index, scale);
        break;
    case SceneItem::Kind::figure:
        paintFigure(frame, item.index, scale);
        break;
    case SceneItem::Kind::burst: {
        // Drawn afresh: a burst shows for a fraction of a second when someone comes or goes.
        const PlazaFrame::Burst burst = frame.bursts[item.index];
        putDrawing(scale, [burst](DrawingSurface& s) { PeepPainter::drawBurst(s, burst.center, burst.progress); });
        break;
    }
    }
}

void PlazaFrameCache::paintStars(const PlazaFrame& frame, double maxYFraction, double scale)
{
    const auto& stars = FloatingIslandsScene::stars();
    for (int i = 0; i < static_cast<int>(stars.size()); ++i) {
        if (stars[static_cast<std::size_t>(i)].yFraction > maxYFraction)
            continue;
        const QRectF rect = FloatingIslandsScene::starRect(frame.size, i);
        const auto at = SpriteCache::place(rect.topLeft(), scale, exact, exact);
        const auto& sprite = m_sprites.get(key(Piece::star, bits(rect.width()), bits(rect.height())), at, scale,
            [&](DrawingSurface& s) { s.fillEllipse(QRectF(QPointF(0, 0), rect.size()), Qt::white); });
        put(sprite, at, FloatingIslandsScene::starOpacity(i, frame.time));
    }
}

void PlazaFrameCache::paintClouds(const PlazaFrame& frame, double scale)
{
    for (int i = 0; i < static_cast<int>(FloatingIslandsScene::clouds().size()); ++i) {
        const auto at
            = SpriteCache::place(FloatingIslandsScene::cloudCenter(frame.size, i, frame.time), scale, steps, exact);
        const auto& sprite = m_sprites.get(key(Piece::cloud, static_cast<std::uint64_t>(i)), at, scale,
            [&](DrawingSurface& s) { FloatingIslandsScene::drawCloud(s, i, QPointF(0, 0)); });
        put(sprite, at);
    }
}

void PlazaFrameCache::paintIsland(const PlazaFrame& frame, int index, double scale)
{
    const AppPlacement& slot = frame.placements[index];
    const double R = FloatingIslandsScene::halfWidth(slot);
    // Everything but the pebbles, the pennant and the landmark glow moves only with the bob.
    const auto at = SpriteCache::place(slot.anchor, scale, exact, steps);
    const AppPlacement still = atOrigin(slot);
    const auto& island = m_sprites.get(key(Piece::islandStill, bits(R), islandLook(slot)), at, scale,
        [&](DrawingSurface& s) { FloatingIslandsScene::drawIslandStill(s, still); });
    put(island, at);

    const double bob = FloatingIslandsScene::pebbleBob(slot.index, frame.time);
    for (int pebble = 0; pebble < 3; ++pebble) {
        const QRectF rect = FloatingIslandsScene::pebbleRect(slot.anchor, R, pebble, bob);
        const auto pebbleAt = SpriteCache::place(rect.topLeft(), scale, steps, steps);
        const QRectF local(QPointF(0, 0), rect.size());
        const auto& sprite = m_sprites.get(key(Piece::pebble, static_cast<std::uint64_t>(pebble)), pebbleAt, scale,
            [&](DrawingSurface& s) { s.fillEllipse(local, FloatingIslandsScene::pebbleColor(pebble)); });
        put(sprite, pebbleAt);
    }

    const QPointF landmark = FloatingIslandsScene::landmarkPoint(slot.anchor, R);
    if (slot.app.landmark == AppLandmarkStyle::arcade) {
        const QColor accent = color(slot.app.accent);
        putDrawing(scale, [landmark, accent, time = frame.time](DrawingSurface& s) {
            FloatingIslandsScene::drawPennant(s, landmark, accent, time);
        });
    }
    if (slot.isLit()) {
        const QRectF rect = FloatingIslandsScene::landmarkGlowRect(landmark);
        const auto glowAt = SpriteCache::place(rect.topLeft(), scale, exact, steps);
        // Faint and fading, so its opacity steps go into the sprite: a blend at an opacity of its own costs
        // the raster engine several times a plain one.
        const QColor shadow = roofShadow(slot.app.accent);
        const QRectF local(QPointF(0, 0), rect.size());
        const std::int64_t step = opacityStep(FloatingIslandsScene::landmarkGlowOpacity(frame.time));
        const auto& sprite
            = m_sprites.get(key(Piece::landmarkGlow, colorBits(shadow), static_cast<std::uint64_t>(step)), glowAt,
                scale, [&](DrawingSurface& s) {
                    s.fillEllipse(local, Shading::withOpacity(shadow, static_cast<double>(step) / opacityLevels));
                });
        put(sprite, glowAt);
    }
}

void PlazaFrameCache::paintFireflies(const PlazaFrame& frame, int index, double scale)
{
    const AppPlacement& slot = frame.placements[index];
    for (int k = 0; k < 4; ++k) {
        const auto fly = FloatingIslandsScene::firefly(slot, k, frame.time);
        // Their glow's opacity steps go into the sprites, as the landmark glow's do: sixteen small pieces
        // that move every frame, each blended at an opacity of its own, were a tenth of a running frame.
        const auto at = SpriteCache::place(fly.center, scale, steps, steps);
        const std::int64_t haloStep = opacityStep(0.4 * fly.glow);
        const std::int64_t coreStep = opacityStep(fly.glow);
        const auto& halo = m_sprites.get(
            key(Piece::fireflyHalo, static_cast<std::uint64_t>(haloStep)), at, scale, [&](DrawingSurface& s) {
                FloatingIslandsScene::drawFireflyHalo(s, QPointF(0, 0), static_cast<double>(haloStep) / opacityLevels);
            });
        put(halo, at);
        const auto& core = m_sprites.get(
            key(Piece::fireflyCore, static_cast<std::uint64_t>(coreStep)), at, scale, [&](DrawingSurface& s) {
                FloatingIslandsScene::drawFireflyCore(s, QPointF(0, 0), static_cast<double>(coreStep) / opacityLevels);
            });
        put(core, at);
    }
}

void PlazaFrameCache::paintShop(const PlazaFrame& frame, int index, double scale)
{
    const AppPlacement& slot = frame.placements[index];
    const AppPlacement still = atOrigin(slot);
    const auto at = SpriteCache::place(slot.anchor, scale, exact, exact);
    if (slot.isLit()) {
        const auto& glow = m_sprites.get(
            key(Piece::shopGlow), at, scale, [&](DrawingSurface& s) { ShopStreetScene::drawShopGlow(s, still); });
        put(glow, at);
        putDrawing(scale, [slot, time = frame.time](DrawingSurface& s) { ShopStreetScene::drawSmoke(s, slot, time); });
    }
    const auto& body = m_sprites.get(key(Piece::shopBody, islandLook(slot)), at, scale,
        [&](DrawingSurface& s) { ShopStreetScene::drawShopBody(s, still); });
    put(body, at);
}

void PlazaFrameCache::paintTable(const PlazaFrame& frame, int index, double scale)
{
    const AppPlacement& slot = frame.placements[index];
    const AppPlacement still = atOrigin(slot);
    const auto at = SpriteCache::place(slot.anchor, scale, exact, exact);
    const auto& table = m_sprites.get(key(Piece::tableStill, islandLook(slot)), at, scale,
        [&](DrawingSurface& s) { CozyCafeScene::drawTableStill(s, still); });
    put(table, at);
    if (!slot.isLit())
        return;
    const auto [c1, c2] = CozyCafeScene::cups(slot.anchor);
    for (const auto& [cup, offset] : {std::pair {c1, 0.0}, std::pair {c2, 0.5}}) {
        const QRectF rect = CozyCafeScene::steamRect(cup, offset, frame.time);
        const auto steamAt = SpriteCache::place(rect.topLeft(), scale, steps, steps);
        const QRectF local(QPointF(0, 0), rect.size());
        const auto& sprite = m_sprites.get(
            key(Piece::steam), steamAt, scale, [&](DrawingSurface& s) { s.fillEllipse(local, Qt::white); });
        put(sprite, steamAt, CozyCafeScene::steamOpacity(offset, frame.time));
    }
}

void PlazaFrameCache::paintFigure(const PlazaFrame& frame, int index, double scale)
{
    const PosedVisitor& posed = frame.poses[index];
    const PeepPose& pose = posed.pose;
    const QColor hoodie = HoodiePalette::colorFor(posed.visitor.seed);
    const PeepPainter::Step step = PeepPainter::step(pose);
    const QPointF feet = pose.screenPoint;
    const double by = feet.y() - pose.hopOffset - step.bob;
    const bool selected = frame.isSelected(posed.visitor.id);

    if (pose.hopOffset == 0) {
        const auto at = SpriteCache::place(feet, scale, steps, steps);
        const auto& shadow = m_sprites.get(
            key(Piece::shadow), at, scale, [](DrawingSurface& s) { PeepPainter::drawShadow(s, QPointF(0, 0), 0); });
        put(shadow, at);
    }
    if (pose.hopOffset != 0) {
        putDrawing(scale, [feet, hop = pose.hopOffset](DrawingSurface& s) { PeepPainter::drawShadow(s, feet, hop); });
    }
    if (selected) {
        const auto at = SpriteCache::place(feet, scale, steps, steps);
        const auto& ring = m_sprites.get(key(Piece::ring, colorBits(hoodie)), at, scale,
            [&](DrawingSurface& s) { PeepPainter::drawSelectionRing(s, QPointF(0, 0), hoodie); });
        put(ring, at);
    }
    const auto [leftFoot, rightFoot] = PeepPainter::footRects(feet.x(), by, step.swing);
    for (const QRectF& foot : {leftFoot, rightFoot}) {
        const auto at = SpriteCache::place(foot.topLeft(), scale, steps, steps);
        const QRectF local(QPointF(0, 0), foot.size());
        const auto& sprite
            = m_sprites.get(key(Piece::foot), at, scale, [&](DrawingSurface& s) { PeepPainter::drawFoot(s, local); });
        put(sprite, at);
    }
    // Hoodie and head go down together: the arms, drawn between them by design, never reach the head.
    const bool closed = PeepPainter::eyesClosed(pose);
    const auto at = SpriteCache::place(QPointF(feet.x(), by), scale, steps, steps);
    const std::uint64_t look = static_cast<std::uint64_t>(HoodiePalette::indexFor(posed.visitor.seed))
        | static_cast<std::uint64_t>(pose.hatStyle & 3) << 8 | static_cast<std::uint64_t>(pose.facingRight) << 16
        | static_cast<std::uint64_t>(closed) << 17;
    const auto& body = m_sprites.get(key(Piece::body, look), at, scale, [&](DrawingSurface& s) {
        PeepPainter::drawHoodie(s, 0, 0, hoodie);
        PeepPainter::drawHead(s, 0, 0, hoodie, pose.hatStyle, pose.facingRight, closed);
    });
    put(body, at);

    // Stroking the arms afresh was most of a running stage's cost; their poses are few once the hands'
    // lift is rounded, so they are sprites too, placed with the body, one per arm to keep them small.
    for (const bool left : {true, false}) {
        const PeepPainter::Arm arm = PeepPainter::arm(pose, step.swing, frame.time, left);
        const auto level = static_cast<std::int64_t>(std::lround(arm.lift * armLevelsPerPoint));
        const double lift = static_cast<double>(level) / armLevelsPerPoint;
        const std::uint64_t armLook = static_cast<std::uint64_t>(HoodiePalette::indexFor(posed.visitor.seed))
            | static_cast<std::uint64_t>(arm.raised) << 8 | static_cast<std::uint64_t>(left) << 9;
        const auto& sprite = m_sprites.get(key(Piece::arm, armLook, static_cast<std::uint64_t>(level)), at, scale,
            [&](DrawingSurface& s) { PeepPainter::drawArm(s, 0, 0, hoodie, lift, arm.raised, left); });
        put(sprite, at);
    }

    if (pose.isCheering && posed.visitor.isCelebratory()) {
        putDrawing(scale,
            [x = feet.x(), by, time = frame.time](DrawingSurface& s) { PeepPainter::drawSparkles(s, x, by, time); });
    }
}

const PlazaFrameCache::OverlayEntry& PlazaFrameCache::overlay(
    const OverlayKey& key, const std::function<OverlayEntry()>& render)
{
    auto it = m_overlays.find(key);
    if (it == m_overlays.end()) {
        OverlayEntry entry = render();
        m_overlayBytes += entry.image.sizeInBytes();
        entry.key = entry.image.cacheKey();
        entry.pixels = entry.image.size();
        it = m_overlays.emplace(key, std::move(entry)).first;
    }
    it->second.lastFrame = m_frame;
    return it->second;
}

void PlazaFrameCache::paintOverlays(const PlazaFrame& frame, double scale)
{
    // Tags and the caption are drawn with a pixel of room around them, for their antialiased edges.
    auto withMargin = [scale](QSizeF size, const std::function<void(QPainter&)>& paint) {
        OverlayEntry entry;
        entry.size = size;
        entry.image = QImage(static_cast<int>(std::ceil(size.width() * scale)) + 2,
            static_cast<int>(std::ceil(size.height() * scale)) + 2, QImage::Format_ARGB32_Premultiplied);
        entry.image.fill(Qt::transparent);
        entry.margin = 1;
        QPainter p(&entry.image);
        p.translate(1, 1);
        p.scale(scale, scale);
        paint(p);
        return entry;
    };
    auto putOverlay = [&](const OverlayEntry& entry, QPointF center, double opacity) {
        const QPointF topLeft = PlazaFramePainter::overlayTopLeft(center, entry.size, scale);
        putImage(entry.image, entry.key, entry.pixels,
            QPoint(static_cast<int>(std::lround(topLeft.x() * scale)) - entry.margin,
                static_cast<int>(std::lround(topLeft.y() * scale)) - entry.margin),
            opacity);
    };

    for (const PlazaFrame::Tag& tag : frame.tags) {
        const OverlayKey id {'t', tag.emoji, tag.name, QString(), static_cast<qint64>(tag.accent.rgba64()),
            static_cast<qint64>(tag.count) << 32 | static_cast<quint32>(tag.hiddenCount), tag.maxWidth, scale};
        const OverlayEntry& entry = overlay(id, [&] {
            const AppLandmarkTag view(
                tag.emoji, tag.name, tag.count, tag.accent, m_typeface, tag.maxWidth, tag.hiddenCount);
            return withMargin(view.size(), [&](QPainter& p) { view.paint(p, QPointF(0, 0)); });
        });
        putOverlay(entry, tag.center, 1);
    }
    for (const PlazaFrame::Bubble& bubble : frame.bubbles) {
        const OverlayKey id {'b', bubble.text, QString(), QString(), static_cast<qint64>(bubble.accent.rgba64()),
            bubble.isSelected, 0, scale};
        const OverlayEntry& entry = overlay(id, [&] {
            const SpeechBubbleView view(bubble.text, bubble.accent, bubble.isSelected, m_typeface);
            return OverlayEntry {view.render(scale), view.size(), SpeechBubbleView::marginPixels(scale), 0, 0, QSize()};
        });
        putOverlay(entry, bubble.center, bubble.opacity);
    }
    if (frame.caption) {
        const PlazaFrame::Caption& caption = *frame.caption;
        const OverlayKey id {'c', caption.firstLine, caption.secondLine, QString(), 0, 0, frame.size.width(), scale};
        const OverlayEntry& entry = overlay(id, [&] {
            const EmptyStateCaption view(caption.firstLine, caption.secondLine, m_typeface, frame.size.width());
            return withMargin(view.size(), [&](QPainter& p) { view.paint(p, QPointF(0, 0)); });
        });
        putOverlay(entry, caption.center, 1);
    }

    if (frame.detail) {
        const PlazaFrame::Detail& d = *frame.detail;
        const OverlayKey id {
            'd', d.title, d.firstLine, d.secondLine, static_cast<qint64>(d.accent.rgba64()), 0, 0, scale};
        const OverlayEntry& entry = overlay(id, [&] {
            const HoverDetailView view(d.title, d.firstLine, d.secondLine, d.accent, m_typeface);
            return withMargin(view.size(), [&](QPainter& p) { view.paint(p, QPointF(0, 0)); });
        });
        putOverlay(entry, d.center, 1);
    }

    // Laid-out overlays that have not been shown for a while are let go, so a long session of changing
    // names and counts does not pile them up.
    if (m_overlays.size() > 96) {
        for (auto it = m_overlays.begin(); it != m_overlays.end();) {
            if (it->second.lastFrame != m_frame) {
                m_overlayBytes -= it->second.image.sizeInBytes();
                it = m_overlays.erase(it);
            } else {
                ++it;
            }
        }
    }
}

} // namespace tidewick
