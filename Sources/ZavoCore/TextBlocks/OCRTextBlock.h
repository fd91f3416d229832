#pragma once

#include "Foundation/Geometry.h"

#include <QSet>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <optional>
#include <vector>

namespace zavo {

// A stretch of a string counted in UTF-16 code units, the unit QString indexes by.
struct Utf16Range {
    std::int64_t location = 0;
    std::int64_t length = 0;

    std::int64_t end() const { return location + length; }
    bool operator==(const Utf16Range&) const = default;
};

// One word-like run of recognised text and where it stands in the image. Boxes are normalised to the
// image (0...1 of its width and height) with the origin at the bottom-left corner and y upwards.
struct OCRTextBlock {
    QUuid id;
    QString text;
    std::int64_t readingOrder = 0;
    std::int64_t lineIndex = 0;
    // Where `text` stands inside the result's text.
    Utf16Range utf16Range;
    std::optional<Rect> normalizedBounds;

    bool operator==(const OCRTextBlock&) const = default;
};

// The recognised text of one image: its lines joined by line feeds (or the text as the user edited it)
// and its blocks in reading order.
struct OCRRecognitionResult {
    QString text;
    std::vector<OCRTextBlock> blocks;

    bool operator==(const OCRRecognitionResult&) const = default;

    // The readable text of the blocks named in `ids`, in reading order: blocks on different lines are
    // joined by a line feed, words by what separated them in `text`. Blocks whose range no longer
    // matches `text` are left out.
    QString selectedText(const QSet<QUuid>& ids) const;

    // A result for hand-edited text: one block per whitespace-separated word, without boxes.
    static OCRRecognitionResult editedText(const QString& text);
};

// True for a character (given by its first code point) that starts a new line: U+000A-U+000D, U+0085,
// U+2028 and U+2029. A CR LF pair is one character.
bool isLineBreakCharacter(char32_t firstScalar);

} // namespace zavo
