/*
 * Derives drawing values from stored styles: the usable font size, the arrowhead length, a ready
 * QFont and the pixels an image frame adds. font() builds on effectiveFontSize(), which in turn
 * rests on minimumFontSize().
 */
#include "Document/ImageFrameStyle.h"
#include "Document/InkStyle.h"
#include "Rendering/FontAliases.h"

#include <QFontDatabase>
#include <algorithm>
#include <cmath>

namespace zavo {
namespace {

// Keeps absurd sizes of damaged documents within what the font engine handles; real sizes are far
// below it.
constexpr double largestFontSize = 1e6;

} // namespace

double InkStyle::minimumFontSize() const {
    return usesPixelMetrics ? decorationScale : 1;
}

double InkStyle::effectiveFontSize() const {
    const double minimum = minimumFontSize();
    // A NaN size fails the comparison and gives the minimum.
    return fontSize > minimum ? fontSize : minimum;
}

double InkStyle::arrowheadLength() const {
    return std::max(12 * decorationScale, 4 * width);
}

bool InkStyle::hasValidPixelMetrics() const {
    if (!usesPixelMetrics)
        return true;
    if (!std::isfinite(decorationScale) || decorationScale <= 0)
        return false;
    // Limits apply after dividing by the scale: with decorationScale 2, a width of 6 counts as 3.
    for (double value : {width, fontSize, mosaicBlockSize}) {
        const double points = value / decorationScale;
        if (!std::isfinite(points) || points <= 0 || points > 100000)
            return false;
    }
    return true;
}

QFont InkStyle::font() const {
    double size = effectiveFontSize();
    // Infinity passes effectiveFontSize(), and a bad decorationScale can itself be the minimum, so
    // both are caught here.
    if (!std::isfinite(size) || size <= 0)
        size = 1;
    size = std::min(size, largestFontSize);
    const fonts::Face face = fonts::faceFor(fontName);
    QFont font;
    font.setFamilies(face.families);
    font.setPointSizeF(size);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    const bool wantsBold = bold || face.bold;
    font.setWeight(wantsBold ? QFont::Bold : face.system ? QFont::DemiBold : QFont::Normal);
    font.setItalic(italic || face.italic);
    return font;
}

int ImageFrameStyle::pixelExpansion() const {
    if (!isValid() || placement == ImageFramePlacement::legacyInset)
        return 0;
    // Each width is rounded up by itself: 1.2 and 0.5 give 2 + 1 = 3, not 2.
    return int(std::ceil(width) + std::ceil(contrastWidth));
}

} // namespace zavo
