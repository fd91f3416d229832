#pragma once

#include "TextBlocks/OCRTextBlock.h"

#include <QString>
#include <optional>
#include <vector>

namespace zavo {

// One user-perceived character of a line and its box, when the recogniser gave one.
struct OCRGraphemeGeometry {
    Utf16Range utf16Range;
    std::optional<Rect> normalizedBounds;

    bool operator==(const OCRGraphemeGeometry&) const = default;
};

// A word-like run cut from a line.
struct OCRBlockSpan {
    Utf16Range utf16Range;
    QString text;

    bool operator==(const OCRBlockSpan&) const = default;
};

namespace OCRBlockGrouping {

// Cuts `text` into runs at white space and, where boxes are known, at a visible gap between two
// characters of the same visual line: scripts without spaces (Chinese, Thai) still fall apart into
// the words the image shows. Ranges are relative to `text`.
std::vector<OCRBlockSpan> spans(const QString& text, const std::vector<OCRGraphemeGeometry>& geometry,
                                std::int64_t imagePixelWidth);

} // namespace OCRBlockGrouping

} // namespace zavo
