#pragma once

#include "TextBlocks/OCRTextBlock.h"

#include <QString>
#include <vector>

namespace zavo {

// The user-perceived characters (extended grapheme clusters) of `text` as UTF-16 ranges, in order.
std::vector<Utf16Range> graphemeClusters(const QString& text);

// The first code point of the character starting at `location`.
char32_t firstScalar(const QString& text, std::int64_t location);

// The platform's white-space test of a character: its first code point has the White_Space property.
bool isWhitespaceCharacter(char32_t firstScalar);

} // namespace zavo
