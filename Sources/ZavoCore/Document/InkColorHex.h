#pragma once

#include "Document/InkColor.h"

#include <QString>
#include <optional>

namespace zavo {

// Colours shown or typed as text: six hexadecimal digits with an optional "#".

// "#RRGGBB" in upper case. Each component is clamped to 0...1 and truncated (0.5 gives 7F); a component
// that is not a number writes 00. Alpha is not written.
QString hexString(const InkColor& color);

// Reads what a colour field or the accent preference holds. White space at both ends and every "#" are
// ignored; the rest must be six characters that read as an unsigned hexadecimal number (one leading "+",
// or "-" before a value of zero, counts among the six). Anything else, or an alpha that is not a number,
// gives no colour. Alpha is clamped to 0...1.
std::optional<InkColor> inkColorFromHex(const QString& text, double alpha);

} // namespace zavo
