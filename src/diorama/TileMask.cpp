/*
 * Marks the tiles that rectangles touch and turns the marks back into larger rectangles. Adding
 * sets one byte per tile and widens the row's span of marked columns, so the later search skips
 * what lies outside it. The search reads rows in bands, joins nearby marks into runs, and
 * stretches a band's rectangles downwards while the next band has the same runs. The result covers
 * every marked tile and can cover unmarked ones too.
 */
#include "diorama/TileMask.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tidewick {

// Both counts are rounded up so that a partial tile at the edge has its place: 1000 pixels in
// tiles of 16 give 63 columns. Each row starts with the empty span {columns, -1}, which the first
// mark replaces through min and max. The tile size must be above zero.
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
    // QRect's right and bottom are inclusive, hence the - 1. A rectangle wholly off the image
    // comes out inverted and is dropped.
    const int right = std::min(rect.right(), m_pixels.width() - 1);
    const int bottom = std::min(rect.bottom(), m_pixels.height() - 1);
    if (left > right || top > bottom)
        return;
    const int firstColumn = left / m_tile;
    const int lastColumn = right / m_tile;
    for (int row = top / m_tile; row <= bottom / m_tile; ++row) {
        // A few tiles a row: a loop, not a call to memset.
        std::uint8_t* tiles = m_tiles.data() + row * m_columns;
        for (int column = firstColumn; column <= lastColumn; ++column)
            tiles[column] = 1;
        auto& [first, last] = m_spans[static_cast<std::size_t>(row)];
        first = std::min(first, firstColumn);
        last = std::max(last, lastColumn);
    }
    ++m_marked;
}

std::vector<QRect> TileMask::rects(int bridged, int group) const
{
    // In tiles `group` times as large: each of them marked where any of its own tiles is.
    Q_ASSERT(group > 0 && (group & (group - 1)) == 0);
    // With a power of two, a shift does the division by group: 8 gives 3, and column 21 lands in
    // 2.
    const int shift = std::countr_zero(static_cast<unsigned>(group));
    const int tile = m_tile * group;
    const int columns = (m_columns + group - 1) / group;
    const int bands = (m_rows + group - 1) / group;
    std::vector<std::uint8_t> marked(static_cast<std::size_t>(columns));
    std::vector<QRect> rects;
    std::vector<std::pair<int, int>> runs;
    std::vector<std::pair<int, int>> previous;
    std::size_t previousFirst = 0;
    for (int band = 0; band < bands; ++band) {
        int first = columns;
        int last = -1;
        for (int row = band * group; row < std::min((band + 1) * group, m_rows); ++row) {
            const auto [from, to] = m_spans[static_cast<std::size_t>(row)];
            const std::uint8_t* tiles = m_tiles.data() + row * m_columns;
            for (int column = from; column <= to; ++column) {
                // Eight clear tiles at a time: a row's marked tiles are few and far apart.
                std::uint64_t eight = 0;
                // The eight bytes must end within the span. When all are clear, the 7 here and the
                // loop's own step make 8.
                if (column + 8 <= to + 1) {
                    std::memcpy(&eight, tiles + column, sizeof eight);
                    if (eight == 0) {
                        column += 7;
                        continue;
                    }
                }
                if (!tiles[column])
                    continue;
                const int coarse = column >> shift;
                marked[static_cast<std::size_t>(coarse)] = 1;
                first = std::min(first, coarse);
                last = std::max(last, coarse);
            }
        }
        runs.clear();
        for (int column = first; column <= last; ++column) {
            if (!marked[static_cast<std::size_t>(column)])
                continue;
            marked[static_cast<std::size_t>(column)] = 0; // clear again for the next band
            // The difference is the number of clear columns between: with bridged 2, a run ending
            // before 5 takes in column 7.
            if (!runs.empty() && column - runs.back().second <= bridged)
                runs.back().second = column + 1;
            else
                runs.push_back({column, column + 1});
        }
        const int bottom = std::min((band + 1) * tile, m_pixels.height()) - 1;
        // An empty band also replaces previous, so equal runs on both sides of a gap start new
        // rectangles.
        if (!runs.empty() && runs == previous) {
            for (std::size_t k = previousFirst; k < rects.size(); ++k)
                rects[k].setBottom(bottom);
            continue;
        }
        previousFirst = rects.size();
        for (const auto& [from, to] : runs) {
            rects.push_back(
                QRect(QPoint(from * tile, band * tile), QPoint(std::min(to * tile, m_pixels.width()) - 1, bottom)));
        }
        previous = runs;
    }
    return rects;
}

} // namespace tidewick
