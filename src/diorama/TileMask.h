#pragma once

// Which square tiles of an image have changed from one frame to the next: the frame cache marks the
// reach of every piece that came, went or moved, then paints only within the marked tiles and sends
// only those.

#include <QRect>
#include <QSize>

#include <cstdint>
#include <vector>

namespace tidewick {

class TileMask
{
public:
    /// A mask of `pixels` in tiles of `tile` pixels, none of them marked.
    TileMask(QSize pixels, int tile);

    /// Marks every tile `rect` (pixels) touches.
    void add(const QRect& rect);

    /// Whether any tile is marked.
    bool isEmpty() const { return m_marked == 0; }

    /// The marked tiles as rectangles of pixels, in tiles `group` (a power of two) times as large, each
    /// marked where any of its tiles is: runs along each row of tiles, gaps of up to `bridged` tiles
    /// bridged, and rows of the same runs joined. Sorted by y then x, each row one band, as
    /// QRegion::setRects() takes them.
    std::vector<QRect> rects(int bridged = 0, int group = 1) const;

    /// Calls `part(rect)` for the parts of `within` that lie in marked tiles, runs along each row of tiles
    /// and rows of the same runs joined, sorted by y then x.
    template <typename Part>
    void forEachPart(const QRect& within, Part&& part) const;

private:
    QSize m_pixels;
    int m_tile;
    int m_columns;
    int m_rows;
    std::vector<std::uint8_t> m_tiles; // a byte a tile: bit vectors cost more to read and write than they save
    // The first and last marked column of each row of tiles (first beyond last: none), so that a piece
    // in rows with nothing marked beneath it is passed by without looking at its tiles.
    std::vector<std::pair<int, int>> m_spans;
    int m_marked = 0;
};

template <typename Part>
void TileMask::forEachPart(const QRect& within, Part&& part) const
{
    const int left = std::max(within.left(), 0);
    const int top = std::max(within.top(), 0);
    const int right = std::min(within.right(), m_pixels.width() - 1);
    const int bottom = std::min(within.bottom(), m_pixels.height() - 1);
    if (left > right || top > bottom || m_marked == 0)
        return;
    const int firstColumn = left / m_tile;
    const int lastColumn = right / m_tile;
    // Runs of the row of tiles before, waiting in case the next row has the same.
    int pendingFrom = -1;
    int pendingTo = -1;
    int pendingTop = 0;
    int pendingCount = 0; // runs in the pending row; only single runs are joined downwards
    auto flush = [&](int lastRow) {
        if (pendingCount == 1) {
            const int y0 = std::max(pendingTop * m_tile, top);
            const int y1 = std::min((lastRow + 1) * m_tile - 1, bottom);
            part(QRect(QPoint(std::max(pendingFrom * m_tile, left), y0),
                QPoint(std::min((pendingTo + 1) * m_tile - 1, right), y1)));
        }
        pendingCount = 0;
    };
    for (int row = top / m_tile; row <= bottom / m_tile; ++row) {
        const auto [spanFirst, spanLast] = m_spans[static_cast<std::size_t>(row)];
        const int from = std::max(firstColumn, spanFirst);
        const int to = std::min(lastColumn, spanLast);
        const std::uint8_t* tiles = m_tiles.data() + row * m_columns;
        int runs = 0;
        int runFrom = -1;
        int runTo = -1;
        const int y0 = std::max(row * m_tile, top);
        const int y1 = std::min((row + 1) * m_tile - 1, bottom);
        for (int column = from; column <= to; ++column) {
            if (!tiles[column])
                continue;
            int end = column;
            while (end < to && tiles[end + 1])
                ++end;
            ++runs;
            if (runs == 1) {
                runFrom = column;
                runTo = end;
            } else {
                // A row of several runs goes out as it is, the first of them too.
                if (runs == 2) {
                    flush(row - 1);
                    part(QRect(QPoint(std::max(runFrom * m_tile, left), y0),
                        QPoint(std::min((runTo + 1) * m_tile - 1, right), y1)));
                }
                part(QRect(
                    QPoint(std::max(column * m_tile, left), y0), QPoint(std::min((end + 1) * m_tile - 1, right), y1)));
            }
            column = end;
        }
        if (runs == 1) {
            if (pendingCount == 1 && pendingFrom == runFrom && pendingTo == runTo)
                continue;
            flush(row - 1);
            pendingFrom = runFrom;
            pendingTo = runTo;
            pendingTop = row;
            pendingCount = 1;
        } else if (runs == 0) {
            flush(row - 1);
        }
    }
    flush(bottom / m_tile);
}

} // namespace tidewick
