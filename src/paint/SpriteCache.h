#pragma once

// Pre-rendered pieces of the stage ("sprites") kept from frame to frame. A piece that moves is rendered
// once for each of a few sub-pixel offsets of its anchor, so putting it down is a plain blend of pixels
// at a whole-pixel position, never a resampling; a piece that stands still gets its exact offset. The
// cache keeps what the recent frames used within a memory budget.

#include "paint/DrawingSurface.h"

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRectF>

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

class QPainter;

namespace tidewick {

class SpriteCache
{
public:
    // What a sprite shows; the fields are free-form numbers chosen by the caller.
    struct Key
    {
        std::array<std::uint64_t, 4> parts {};
        // Set by get() from the placement's sub-pixel offset.
        std::uint64_t phase = 0;
        bool operator==(const Key&) const = default;
    };

    // A rendered piece: its pixels and where their top left lies from the anchor's whole pixel; also its
    // pixels' key and size, read with the sprite itself rather than from the image's own data elsewhere
    // in memory, for the many pieces of a frame that are only compared.
    struct Sprite
    {
        QImage image;
        QPoint offset;
        qint64 key = 0;
        QSize size;
    };

    // Where a sprite goes: the anchor's whole pixel and its sub-pixel offset, as used for the key.
    struct Placement
    {
        QPoint pixel;
        QPointF fraction;
        std::uint64_t phaseKey = 0;
    };

    /// The default memory budget: 12 MiB of pixels.
    static constexpr qsizetype defaultBudget = 12 * 1024 * 1024;

    /// A cache that keeps at most `budgetBytes` of pixels once a frame ends.
    explicit SpriteCache(qsizetype budgetBytes = defaultBudget);

    /// Where an anchor at `point` (stage points) lands at `deviceScale`, its sub-pixel offset rounded to
    /// `steps` positions per pixel on each axis (0: kept exact, for pieces that do not move).
    static Placement place(QPointF point, double deviceScale, int stepsX, int stepsY);

    /// The sprite for `key` at `placement`, rendered by `draw` (which paints with its anchor at the stage
    /// origin, within `bounds` around it) when it is not cached yet.
    template <typename Draw>
    const Sprite& get(Key key, const Placement& placement, double deviceScale, const QRectF& bounds, Draw&& draw)
    {
        return lookup(key, placement, [&] { return render(deviceScale, placement.fraction, bounds, draw); });
    }

    /// The same, for a `draw` made of the drawing surface's own operations: its bounds are measured from
    /// the drawing itself when it is rendered, so a piece that changes shape can never be cut off.
    template <typename Draw>
    const Sprite& get(Key key, const Placement& placement, double deviceScale, Draw&& draw)
    {
        return lookup(key, placement,
            [&] { return render(deviceScale, placement.fraction, DrawingSurface::measure(draw), draw); });
    }

    /// Puts `sprite` down on `painter` (device pixels, no transform) at `placement`, at `opacity`.
    static void blit(QPainter& painter, const Sprite& sprite, const Placement& placement, double opacity = 1.0);

    /// Ends a frame: when over budget, drops every sprite the frame did not use.
    void endFrame();

    /// Drops everything.
    void clear();

    /// The bytes of pixels held.
    qsizetype bytes() const { return m_bytes; }

    /// The number of sprites held.
    std::size_t count() const { return m_entries.size(); }

    /// Renders a sprite of `bounds` (points, around an anchor at the origin) with the anchor at
    /// `fraction` of a pixel, without caching it.
    static Sprite render(
        double deviceScale, QPointF fraction, const QRectF& bounds, const std::function<void(DrawingSurface&)>& draw);

private:
    struct KeyHash
    {
        std::size_t operator()(const Key& key) const;
    };
    struct Entry
    {
        Sprite sprite;
        std::uint64_t lastFrame = 0;
    };

    using Map = std::unordered_map<Key, Entry, KeyHash>;
    Map::iterator insert(const Key& key, Sprite sprite);

    // The sprites the n-th request of the last frames got, the latest few. A running stage asks for its
    // pieces in the same order frame after frame, and a piece that moves or sways steps through a few
    // sprites again and again: comparing the key with those is cheaper than hashing it and walking the
    // map's scattered nodes.
    struct Recent
    {
        static constexpr std::size_t size = 4;
        std::array<Key, size> keys {};
        std::array<Entry*, size> entries {};
        std::size_t next = 0;
    };

    template <typename Render>
    const Sprite& lookup(Key key, const Placement& placement, Render&& render)
    {
        key.phase = placement.phaseKey;
        const std::size_t n = m_requests++;
        if (n >= m_recent.size())
            m_recent.resize(n + 1);
        Recent& recent = m_recent[n];
        for (std::size_t k = 0; k < Recent::size; ++k) {
            if (recent.entries[k] && recent.keys[k] == key) {
                recent.entries[k]->lastFrame = m_frame;
                return recent.entries[k]->sprite;
            }
        }
        auto it = m_entries.find(key);
        if (it == m_entries.end())
            it = insert(key, render());
        it->second.lastFrame = m_frame;
        recent.keys[recent.next] = key;
        recent.entries[recent.next] = &it->second;
        recent.next = (recent.next + 1) % Recent::size;
        return it->second.sprite;
    }

    qsizetype m_budget;
    qsizetype m_bytes = 0;
    std::uint64_t m_frame = 1;
    Map m_entries;
    std::vector<Recent> m_recent; // by request within a frame; cleared whenever an entry goes
    std::size_t m_requests = 0; // this frame's so far
};

} // namespace tidewick
