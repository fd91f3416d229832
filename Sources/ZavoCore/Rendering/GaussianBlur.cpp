#include "Rendering/GaussianBlur.h"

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
    const double ideal = std::sqrt(12 * sigma * sigma / passes + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m =
        (12 * sigma * sigma - passes * lower * lower - 4 * passes * lower - 3 * passes) / (-4.0 * lower - 4);
    const int narrow = std::clamp(int(std::lround(m)), 0, passes);
    std::array<int, 3> radii{};
    for (int i = 0; i < passes; ++i)
        radii[i] = ((i < narrow ? lower : upper) - 1) / 2;
    return radii;
}

// The reciprocal of a box width; multiplying a window sum by it averages the window.
float reciprocal(int r) {
    return 1.0f / float(2 * r + 1);
}

std::uint8_t divided(std::uint32_t sum, float scale) {
    return std::uint8_t(float(sum) * scale + 0.5f);
}

// One horizontal box pass of radius r over every row of 4-byte pixels. The row is first copied into
// `line` with r + 1 repeats of its edge pixels on either side, so the sliding window needs no clamping.
void boxRows(std::uint8_t* bits, int width, int height, qsizetype stride, int r,
             std::vector<std::uint8_t>& line) {
    const float scale = reciprocal(r);
    const int pad = r + 1;
    line.resize(std::size_t(width + 2 * pad) * 4);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bits + y * stride;
        for (int i = 0; i < pad; ++i) {
            std::copy(row, row + 4, line.begin() + i * 4);
            std::copy(row + (width - 1) * 4, row + width * 4, line.begin() + (pad + width + i) * 4);
        }
        std::copy(row, row + width * 4, line.begin() + pad * 4);
        // line index of pixel x is x + pad.
        std::uint32_t sum[4] = {};
        for (int x = -r; x <= r; ++x)
            for (int c = 0; c < 4; ++c)
                sum[c] += line[(x + pad) * 4 + c];
        const std::uint8_t* in = line.data() + (r + 1 + pad) * 4;
        const std::uint8_t* gone = line.data() + (pad - r) * 4;
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 4; ++c) {
                row[x * 4 + c] = divided(sum[c], scale);
                sum[c] += std::uint32_t(in[x * 4 + c]) - gone[x * 4 + c];
            }
        }
    }
}

// One vertical box pass of radius r: a row of column sums slides down the image, so memory is read
// row by row.
void boxColumns(std::uint8_t* bits, int width, int height, qsizetype stride, int r,
                std::vector<std::uint8_t>& copy) {
    const float scale = reciprocal(r);
    const std::size_t rowBytes = std::size_t(width) * 4;
    copy.resize(rowBytes * height);
    for (int y = 0; y < height; ++y)
        std::copy(bits + y * stride, bits + y * stride + rowBytes, copy.begin() + y * rowBytes);
    auto row = [&](int y) {
        return copy.data() + std::size_t(std::clamp(y, 0, height - 1)) * rowBytes;
    };
    std::vector<std::uint32_t> sum(rowBytes, 0);
    for (int y = -r; y <= r; ++y) {
        const std::uint8_t* src = row(y);
        for (std::size_t i = 0; i < rowBytes; ++i)
            sum[i] += src[i];
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = bits + y * stride;
        const std::uint8_t* in = row(y + r + 1);
        const std::uint8_t* gone = row(y - r);
        for (std::size_t i = 0; i < rowBytes; ++i) {
            out[i] = divided(sum[i], scale);
            sum[i] += std::uint32_t(in[i]) - gone[i];
        }
    }
}

} // namespace

void gaussianBlur(QImage& image, double radius) {
    if (image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    if (!(radius > 0) || !std::isfinite(radius))
        return;
    const int width = image.width();
    const int height = image.height();
    std::uint8_t* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    std::vector<std::uint8_t> scratch;
    for (int r : boxRadii(radius)) {
        if (r <= 0)
            continue;
        boxRows(bits, width, height, stride, r, scratch);
        boxColumns(bits, width, height, stride, r, scratch);
    }
}

} // namespace zavo
