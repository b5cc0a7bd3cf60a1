#include "paint/SpriteCache.h"

#include "paint/DrawingSurface.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tidewick {

namespace {

std::uint64_t bitsOf(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// One axis of a placement: the whole pixel and the fraction, rounded to `steps` per pixel.
std::pair<int, double> split(double devicePosition, int steps)
{
    double whole = std::floor(devicePosition);
    double fraction = devicePosition - whole;
    if (steps > 0) {
        fraction = std::round(fraction * steps) / steps;
        if (fraction >= 1.0) {
            whole += 1;
            fraction = 0;
        }
    }
    return {static_cast<int>(whole), fraction};
}

// The smallest rectangle holding every pixel of `image` (premultiplied ARGB) that is not fully clear.
QRect paintedBounds(const QImage& image)
{
    int top = -1;
    int bottom = -1;
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int first = 0;
        while (first < image.width() && qAlpha(row[first]) == 0)
            ++first;
        if (first == image.width())
            continue;
        int last = image.width() - 1;
        while (qAlpha(row[last]) == 0)
            --last;
        if (top < 0)
            top = y;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (top < 0)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

SpriteCache::SpriteCache(qsizetype budgetBytes)
    : m_budget(budgetBytes)
{ }

SpriteCache::Placement SpriteCache::place(QPointF point, double deviceScale, int stepsX, int stepsY)
{
    const auto [x, fx] = split(point.x() * deviceScale, stepsX);
    const auto [y, fy] = split(point.y() * deviceScale, stepsY);
    // The exact fractions of still pieces go into the key bit for bit; rounded ones are small integers.
    const std::uint64_t phaseX = stepsX > 0 ? static_cast<std::uint64_t>(std::lround(fx * stepsX)) : bitsOf(fx);
    const std::uint64_t phaseY = stepsY > 0 ? static_cast<std::uint64_t>(std::lround(fy * stepsY)) : bitsOf(fy);
    return Placement {QPoint(x, y), QPointF(fx, fy), phaseX * 0x9e3779b97f4a7c15ull ^ (phaseY + 0x632be59bd9b4e019ull)};
}

std::size_t SpriteCache::KeyHash::operator()(const Key& key) const
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    const std::array<std::uint64_t, 5> parts {key.parts[0], key.parts[1], key.parts[2], key.parts[3], key.phase};
    for (const std::uint64_t part : parts) {
        hash ^= part + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
        hash *= 0x100000001b3ull;
    }
    return static_cast<std::size_t>(hash);
}

SpriteCache::Sprite SpriteCache::render(
    double deviceScale, QPointF fraction, const QRectF& bounds, const std::function<void(DrawingSurface&)>& draw)
{
    // One pixel of room on each side for the antialiased edge.
    const int left = static_cast<int>(std::floor(bounds.left() * deviceScale + fraction.x())) - 1;
    const int top = static_cast<int>(std::floor(bounds.top() * deviceScale + fraction.y())) - 1;
    const int right = static_cast<int>(std::ceil(bounds.right() * deviceScale + fraction.x())) + 1;
    const int bottom = static_cast<int>(std::ceil(bounds.bottom() * deviceScale + fraction.y())) + 1;
    Sprite sprite;
    sprite.offset = QPoint(left, top);
    const QSize size(right - left, bottom - top);
    if (size.isEmpty() || size.width() > 4096 || size.height() > 4096)
        return sprite;
    // Painted through an image of its own over the sprite's pixels, which goes when the painting ends:
    // an image keeps the engine it was painted with for as long as it lives, and that engine's
    // rasteriser state outweighs a small sprite's pixels several times over.
    const QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
    auto* pixels = static_cast<uchar*>(std::malloc(std::size_t(bytesPerLine) * std::size_t(size.height())));
    if (!pixels)
        return sprite;
    {
        QImage canvas(pixels, size.width(), size.height(), bytesPerLine, format);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        painter.translate(fraction.x() - left, fraction.y() - top);
        painter.scale(deviceScale, deviceScale);
        DrawingSurface surface(painter);
        draw(surface);
    }
    sprite.image = QImage(
        pixels, size.width(), size.height(), bytesPerLine, format, [](void* owned) { std::free(owned); }, pixels);
    // Measured bounds are generous (a stroke's whole width on every side, the box of a curve's control
    // points), and every pixel of a sprite is blended wherever it is put down and repainted wherever it
    // moves: the rows and columns left clear are cut off.
    const QRect used = paintedBounds(sprite.image);
    if (used.isEmpty())
        return Sprite {QImage(), sprite.offset, 0, QSize()};
    if (used != sprite.image.rect()) {
        sprite.image = sprite.image.copy(used);
        sprite.offset += used.topLeft();
    }
    sprite.key = sprite.image.cacheKey();
    sprite.size = sprite.image.size();
    return sprite;
}

SpriteCache::Map::iterator SpriteCache::insert(const Key& key, Sprite sprite)
{
    m_bytes += sprite.image.sizeInBytes();
    return m_entries.insert_or_assign(key, Entry {std::move(sprite), m_frame}).first;
}

void SpriteCache::blit(QPainter& painter, const Sprite& sprite, const Placement& placement, double opacity)
{
    if (sprite.image.isNull() || opacity <= 0)
        return;
    painter.setOpacity(std::min(opacity, 1.0));
    painter.drawImage(placement.pixel + sprite.offset, sprite.image);
}

void SpriteCache::endFrame()
{
    m_requests = 0;
    if (m_bytes > m_budget) {
        m_recent.clear();
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (it->second.lastFrame != m_frame) {
                m_bytes -= it->second.sprite.image.sizeInBytes();
                it = m_entries.erase(it);
            } else {
                ++it;
            }
        }
    }
    ++m_frame;
}

void SpriteCache::clear()
{
    // Fresh containers rather than emptied ones, which would keep their capacity: a cache is cleared
    // to give its memory back.
    m_recent = std::vector<Recent>();
    m_requests = 0;
    m_entries = Map();
    m_bytes = 0;
}

} // namespace tidewick
