/*
 * Blurs an image in place by approximating a Gaussian with three box blurs, each a pass along the
 * rows followed by one down the columns. boxRadii turns the wanted standard deviation into three
 * box radii, and boxRows and boxColumns then average the four 8-bit channels of each 32-bit pixel.
 * Both passes keep running sums, so the work per pixel does not grow with the radius, and both
 * read from a copy because they overwrite the pixels they still need. They count on a non-empty
 * image and a stride measured in pixels, which gaussianBlur sees to.
 */
#include "GaussianBlur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zavo {
namespace {

// Box widths whose three passes together have the variance of the wanted Gaussian (odd widths, the
// first passes one step narrower than the last where no single width fits exactly).
std::array<int, 3> boxRadii(double sigma) {
    constexpr int passes = 3;
    // A box of odd width w has variance (w * w - 1) / 12, so this is the width at which equal
    // passes add up to sigma squared. A sigma of 2 gives sqrt(17), about 4.12.
    const double ideal = std::sqrt(12 * sigma * sigma / passes + 1);
    // Only an odd width has a centre pixel; an even one would shift the image by half a pixel.
    // 4.12 becomes 4 and then 3, with 5 as the upper width.
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    // Solves for the number of narrow passes that brings the summed variance closest to the
    // target. For sigma 2: (48 - 27 - 36 - 9) / -16 = 1.5, rounded to 2, so the widths are 3, 3, 5
    // and the radii 1, 1, 2.
    const double m =
        (12 * sigma * sigma - passes * lower * lower - 4 * passes * lower - 3 * passes) / (-4.0 * lower - 4);
    const int narrow = std::clamp(int(std::lround(m)), 0, passes);
    std::array<int, 3> radii{};
    for (int i = 0; i < passes; ++i)
        radii[i] = ((i < narrow ? lower : upper) - 1) / 2;
    return radii;
}

// One horizontal box pass of radius r over every row; `line` is scratch of one row.
void boxRows(std::uint32_t* pixels, int width, int height, qsizetype stride, int r,
             std::vector<std::uint32_t>& line) {
    // Division by the window width becomes a multiplication by a 32-bit fixed-point reciprocal,
    // rounded down so that no average exceeds 255. With r = 1, three samples of 255 sum to 765 and
    // come back as exactly 255.
    const std::uint64_t scale = (std::uint64_t(1) << 32) / std::uint64_t(2 * r + 1);
    line.resize(width);
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = pixels + y * stride;
        std::copy(row, row + width, line.begin());
        // Positions past either end repeat the edge pixel, so borders do not fade towards
        // transparent black.
        auto at = [&](int x) {
            return line[std::clamp(x, 0, width - 1)];
        };
        // Primes the window for x = 0, which spans -r to r; the main loop then only slides it.
        std::uint32_t sum[4] = {};
        for (int x = -r; x <= r; ++x) {
            const std::uint32_t p = at(x);
            for (int c = 0; c < 4; ++c)
                sum[c] += (p >> (8 * c)) & 0xff;
        }
        for (int x = 0; x < width; ++x) {
            std::uint32_t out = 0;
            for (int c = 0; c < 4; ++c)
                out |= std::uint32_t((sum[c] * scale + (std::uint64_t(1) << 31)) >> 32) << (8 * c);
            row[x] = out;
            const std::uint32_t in = at(x + r + 1);
            const std::uint32_t gone = at(x - r);
            // A negative difference wraps around in unsigned arithmetic, and the addition wraps it
            // back: 10 entering and 200 leaving lowers the sum by 190.
            for (int c = 0; c < 4; ++c)
                sum[c] += ((in >> (8 * c)) & 0xff) - ((gone >> (8 * c)) & 0xff);
        }
    }
}

// One vertical box pass of radius r: a window of column sums slides down the rows, which keeps the
// memory access row by row.
void boxColumns(std::uint32_t* pixels, int width, int height, qsizetype stride, int r,
                std::vector<std::uint32_t>& copy) {
    const std::uint64_t scale = (std::uint64_t(1) << 32) / std::uint64_t(2 * r + 1);
    // The whole image is copied, since a row leaving the window has already been overwritten in
    // `pixels` by then.
    copy.resize(std::size_t(width) * height);
    for (int y = 0; y < height; ++y)
        std::copy(pixels + y * stride, pixels + y * stride + width, copy.begin() + std::size_t(y) * width);
    auto row = [&](int y) {
        return copy.data() + std::size_t(std::clamp(y, 0, height - 1)) * width;
    };
    // Four sums for each column, one per channel, at x * 4 + c.
    std::vector<std::uint32_t> sum(std::size_t(width) * 4, 0);
    for (int y = -r; y <= r; ++y) {
        const std::uint32_t* src = row(y);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                sum[x * 4 + c] += (src[x] >> (8 * c)) & 0xff;
    }
    for (int y = 0; y < height; ++y) {
        std::uint32_t* out = pixels + y * stride;
        const std::uint32_t* in = row(y + r + 1);
        const std::uint32_t* gone = row(y - r);
        for (int x = 0; x < width; ++x) {
            std::uint32_t value = 0;
            for (int c = 0; c < 4; ++c) {
                std::uint32_t& s = sum[x * 4 + c];
                value |= std::uint32_t((s * scale + (std::uint64_t(1) << 31)) >> 32) << (8 * c);
                s += ((in[x] >> (8 * c)) & 0xff) - ((gone[x] >> (8 * c)) & 0xff);
            }
            out[x] = value;
        }
    }
}

} // namespace

void gaussianBlur(QImage& image, double radius) {
    if (image.isNull())
        return;
    // Averaging needs premultiplied colour, or transparent pixels would bleed their hidden colour
    // into their neighbours. The conversion comes before the radius test, so a non-null image
    // leaves in this format even when nothing is blurred.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    // Written as a negation so that NaN is turned away along with zero and negative values.
    if (!(radius > 0) || !std::isfinite(radius))
        return;
    const int width = image.width();
    const int height = image.height();
    auto* pixels = reinterpret_cast<std::uint32_t*>(image.bits());
    const qsizetype stride = image.bytesPerLine() / 4;
    std::vector<std::uint32_t> scratch;
    for (int r : boxRadii(radius)) {
        // Small radii yield empty passes: 0.5 gives the radii 0, 0, 1, and only the last does any
        // work.
        if (r <= 0)
            continue;
        boxRows(pixels, width, height, stride, r, scratch);
        boxColumns(pixels, width, height, stride, r, scratch);
    }
}

} // namespace zavo
