#pragma once

#include "Document/InkStyle.h"
#include "Foundation/Geometry.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

class QPainter;

namespace zavo {

// What text of a style is drawn with. The font is resolved at 72 dots per inch, so its point size is
// its size in scene units whatever device it is later drawn on.
struct TextAttributes {
    QFont font;
    QColor foreground;
    // Set when the glyphs get an outline: they are filled, then stroked with this colour.
    std::optional<QColor> strokeColor;
    // The outline width as a percentage of the font size; negative means stroke and fill.
    double strokeWidth = 0;

    double strokePenWidth() const;
};

// Measuring and drawing the text of text marks, number marks and badges.
namespace TextLayout {

TextAttributes attributes(const InkStyle& style, std::optional<InkColor> color = std::nullopt);
// The size of the text box of `text` in `style`, wrapped to `width` when one is given.
Size size(const QString& text, const InkStyle& style, std::optional<double> width = std::nullopt);
// Lays `text` out from the top left of `box`, wrapped to its width, and draws it.
void draw(QPainter& painter, const QString& text, const TextAttributes& attributes, const Rect& box);

} // namespace TextLayout

} // namespace zavo
