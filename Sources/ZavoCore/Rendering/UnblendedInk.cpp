/*
 * Decides for each pixel whether it becomes opaque or empty, by comparing its strength with a
 * repeating table of 4 by 4 thresholds. The pass over an image hands each undecided pixel on,
 * together with its cell, and the strength becomes a count of filled cells that the table is
 * tested against. Filling whole squares is a separate pass. Both passes first convert the image to
 * premultiplied ARGB, since they read its rows as QRgb.
 */
#include "Rendering/UnblendedInk.h"

#include <algorithm>
#include <cmath>

namespace zavo::unblendedInk {
namespace {

// Each threshold lies as far as it can from the ones before it, so every count of filled cells spreads
// them evenly.
constexpr int order[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Rounds down where plain division rounds towards zero, which would make the cell at 0 nearly
// twice as wide. With `by` 4, -1 and -4 give -1, and -5 gives -2. `by` must be positive.
int floorDiv(int value, int by) {
    return value >= 0 ? value / by : -((-value + by - 1) / by);
}

} // namespace

int filledCells(double strength) {
    // Written as a negation so that NaN ends here too.
    if (!(strength > 0))
        return 0;
    // 0.5 gives 8; 0.01 rounds to 0 and is raised to 1.
    return std::clamp(int(std::lround(std::min(strength, 1.0) * 16)), 1, 16);
}

bool fills(int cells, int x, int y) {
    // The mask also wraps negative cells: -1 becomes 3.
    return order[y & 3][x & 3] < cells;
}

QRgb pixel(QRgb drawn, QRgb full, int x, int y) {
    const int covered = qAlpha(full);
    const int alpha = qAlpha(drawn);
    // Less than half covered, the pixel belongs to what lies below.
    if (alpha == 0 || covered * 2 < 255)
        return 0;
    // Dividing by the coverage leaves the ink's own strength, so edges do not count as faint: 100
    // of 200 fills 8 cells.
    if (alpha < covered && !fills(filledCells(double(alpha) / covered), x, y))
        return 0;
    if (covered == 255)
        return full;
    // Undoes the premultiplication, rounding to nearest: channel 64 at coverage 128 becomes 128.
    const auto whole = [covered](int channel) {
        return std::min(255, (channel * 255 + covered / 2) / covered);
    };
    return qRgb(whole(qRed(full)), whole(qGreen(full)), whole(qBlue(full)));
}

void apply(QImage& drawn, const QImage& full, QPoint origin, int cell) {
    if (drawn.format() != QImage::Format_ARGB32_Premultiplied)
        drawn.convertTo(QImage::Format_ARGB32_Premultiplied);
    // A `full` of another size is treated like a null one; each pixel then serves as its own full
    // version, and only the coverage test decides.
    const bool separate = !full.isNull() && full.size() == drawn.size();
    const QImage strong = separate && full.format() != QImage::Format_ARGB32_Premultiplied
                              ? full.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                              : full;
    cell = std::max(cell, 1);
    for (int y = 0; y < drawn.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(drawn.scanLine(y));
        const auto* fullRow = separate ? reinterpret_cast<const QRgb*>(strong.constScanLine(y)) : row;
        const int cellY = floorDiv(y + origin.y(), cell);
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb value = row[x];
            // With a separate `full`, even an opaque pixel must go through, as its colour and
            // coverage come from there.
            if (qAlpha(value) == 0 || (qAlpha(value) == 255 && !separate))
                continue;
            row[x] = pixel(value, fullRow[x], floorDiv(x + origin.x(), cell), cellY);
        }
    }
}

void fillCells(QImage& image, QPoint origin, int cell) {
    if (cell <= 1)
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    // The first square starts at or before the edge: offset 5 with cell 4 gives -1, offset -1
    // gives -3.
    const auto start = [cell](int offset) {
        return -(offset - floorDiv(offset, cell) * cell);
    };
    for (int top = start(origin.y()); top < image.height(); top += cell) {
        const int y0 = std::max(top, 0), y1 = std::min(top + cell, image.height());
        for (int left = start(origin.x()); left < image.width(); left += cell) {
            const int x0 = std::max(left, 0), x1 = std::min(left + cell, image.width());
            // Zero alpha means no painted pixel has been found yet; the first one in row order
            // gives the colour.
            QRgb colour = 0;
            bool gaps = false;
            for (int y = y0; y < y1; ++y) {
                const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int x = x0; x < x1; ++x) {
                    if (qAlpha(row[x]) == 0)
                        gaps = true;
                    else if (qAlpha(colour) == 0)
                        colour = row[x];
                }
            }
            if (!gaps || qAlpha(colour) == 0)
                continue;
            for (int y = y0; y < y1; ++y) {
                auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = x0; x < x1; ++x)
                    if (qAlpha(row[x]) == 0)
                        row[x] = colour;
            }
        }
    }
}

} // namespace zavo::unblendedInk
