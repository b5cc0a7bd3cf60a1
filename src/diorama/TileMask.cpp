#include "diorama/TileMask.h"

#include <algorithm>

namespace tidewick {

TileMask::TileMask(QSize pixels, int tile)
    : m_pixels(pixels)
    , m_tile(tile)
    , m_columns((pixels.width() + tile - 1) / tile)
    , m_rows((pixels.height() + tile - 1) / tile)
    , m_tiles(static_cast<std::size_t>(m_columns * m_rows), 0)
    , m_spans(static_cast<std::size_t>(m_rows), {m_columns, -1})
{ }

void TileMask::add(const QRect& rect)
{
    const int left = std::max(rect.left(), 0);
    const int top = std::max(rect.top(), 0);
    const int right = std::min(rect.right(), m_pixels.width() - 1);
    const int bottom = std::min(rect.bottom(), m_pixels.height() - 1);
    if (left > right || top > bottom)
        return;
    const int firstColumn = left / m_tile;
    const int lastColumn = right / m_tile;
    for (int row = top / m_tile; row <= bottom / m_tile; ++row) {
        std::uint8_t* tiles = m_tiles.data() + row * m_columns;
        std::fill(tiles + firstColumn, tiles + lastColumn + 1, std::uint8_t(1));
        auto& [first, last] = m_spans[static_cast<std::size_t>(row)];
        first = std::min(first, firstColumn);
        last = std::max(last, lastColumn);
    }
    ++m_marked;
}

std::vector<QRect> TileMask::rects(int bridged) const
{
    std::vector<QRect> rects;
    std::vector<std::pair<int, int>> runs;
    std::vector<std::pair<int, int>> previous;
    std::size_t previousFirst = 0;
    for (int row = 0; row < m_rows; ++row) {
        runs.clear();
        const auto [first, last] = m_spans[static_cast<std::size_t>(row)];
        const std::uint8_t* tiles = m_tiles.data() + row * m_columns;
        for (int column = first; column <= last; ++column) {
            if (!tiles[column])
                continue;
            if (!runs.empty() && column - runs.back().second <= bridged)
                runs.back().second = column + 1;
            else
                runs.push_back({column, column + 1});
        }
        const int bottom = std::min((row + 1) * m_tile, m_pixels.height()) - 1;
        if (!runs.empty() && runs == previous) {
            for (std::size_t k = previousFirst; k < rects.size(); ++k)
                rects[k].setBottom(bottom);
            continue;
        }
        previousFirst = rects.size();
        for (const auto& [from, to] : runs) {
            rects.push_back(QRect(
                QPoint(from * m_tile, row * m_tile), QPoint(std::min(to * m_tile, m_pixels.width()) - 1, bottom)));
        }
        previous = runs;
    }
    return rects;
}

} // namespace tidewick
