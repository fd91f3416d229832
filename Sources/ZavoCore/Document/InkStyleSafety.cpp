#include "Document/InkStyle.h"

namespace zavo {
namespace {

constexpr double sizeLimit = 100'000;

// NaN fails every comparison, so the tests below refuse it without a separate check.
bool within(double value, double low, double high) {
    return value >= low && value <= high;
}

bool positiveAtMost(double value, double high) {
    return value > 0 && value <= high;
}

} // namespace

bool InkStyle::isSafeStoredStyle() const {
    if (!hasValidPixelMetrics())
        return false;
    if (!positiveAtMost(width, sizeLimit) || !positiveAtMost(fontSize, sizeLimit) ||
        !positiveAtMost(mosaicBlockSize, sizeLimit) || !positiveAtMost(decorationScale, 1'000))
        return false;
    if (!within(opacity, 0, 1) || !within(textBackgroundOpacity, 0, 1) ||
        !within(outlineWidth, 0, sizeLimit) || !within(textBackgroundPadding, 0, 100))
        return false;
    if (!color.isWithinUnitRange() || !outlineColor.isWithinUnitRange() ||
        !textBackgroundColor.isWithinUnitRange())
        return false;
    if (shapeAspectRatio && !within(*shapeAspectRatio, 0.01, 100))
        return false;
    // A UTF-16 unit never takes more than three UTF-8 bytes.
    return fontName.size() * 3 <= 1'024 || fontName.toUtf8().size() <= 1'024;
}

} // namespace zavo
