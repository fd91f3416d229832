#pragma once

#include "Foundation/EnumNames.h"

#include <array>
#include <string_view>

// The stored enumerations that describe what a mark is and how its kind-specific parts look.
// Each is written as its case name; the interface builds its pickers from allCases<E>().
namespace zavo {

enum class Tool { select, pen, line, arrow, rectangle, ellipse, text, number, highlight, mosaic, cover };

// `double_` is stored as "double"; the underscore only avoids the keyword.
enum class ArrowKind { filled, outline, double_, curve, elbow, numbered };

enum class NumberKind { filled, outline, square };

enum class MosaicMode { pixelate, blur };

// `legacyInset` frames come from documents of the older form and are drawn inside the image edge.
enum class ImageFramePlacement { outside, legacyInset };

template <> struct EnumNames<Tool> {
    static constexpr std::array<std::string_view, 11> names{"select",    "pen",     "line", "arrow",
                                                            "rectangle", "ellipse", "text", "number",
                                                            "highlight", "mosaic",  "cover"};
};

template <> struct EnumNames<ArrowKind> {
    static constexpr std::array<std::string_view, 6> names{"filled", "outline", "double",
                                                           "curve",  "elbow",   "numbered"};
};

template <> struct EnumNames<NumberKind> {
    static constexpr std::array<std::string_view, 3> names{"filled", "outline", "square"};
};

template <> struct EnumNames<MosaicMode> {
    static constexpr std::array<std::string_view, 2> names{"pixelate", "blur"};
};

template <> struct EnumNames<ImageFramePlacement> {
    static constexpr std::array<std::string_view, 2> names{"outside", "legacyInset"};
};

} // namespace zavo
