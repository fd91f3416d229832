/*
 * Turns a selection of recognised blocks back into readable text, and turns hand-edited text back
 * into blocks. selectedText orders the chosen blocks, drops those that no longer agree with the
 * result's text, and asks separatorBetween what to put between two neighbours on a line. That
 * helper looks at the characters between them first and at their boxes in the image only when
 * those characters hold no white space. editedText cuts the text at line breaks and groups each
 * line into blocks whose ranges point into the whole text, so selectedText can check them the same
 * way.
 */
#include "TextBlocks/OCRTextBlock.h"

#include "TextBlocks/GraphemeClusters.h"
#include "TextBlocks/OCRBlockGrouping.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

namespace zavo {

bool isLineBreakCharacter(char32_t scalar) {
    return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 || scalar == 0x2029;
}

namespace {

// Latin letters and digits: two blocks of them that touch in the text are two words only when the
// image shows a gap; Chinese or Thai blocks never get a space added.
bool latinWordBoundary(std::optional<char32_t> character) {
    if (!character)
        return false;
    const char32_t c = *character;
    return (c >= 0x30 && c <= 0x39) || (c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A) ||
           (c >= 0xC0 && c <= 0x2AF) || (c >= 0x1E00 && c <= 0x1EFF);
}

// Both boxes must stand on one row, their middles less than half the smaller height apart. The gap
// must then exceed a fifth of that height, but at least 0.004: with heights 0.05 and 0.04 the
// limit is 0.008, with 0.01 the floor of 0.004 applies.
bool hasVisualGap(const std::optional<Rect>& a, const std::optional<Rect>& b) {
    if (!a || !b)
        return false;
    const double h = std::min(a->height(), b->height());
    // The negated comparison also turns away a height that is not a number.
    if (!(h > 0) || !(std::abs(a->midY() - b->midY()) < 0.5 * h))
        return false;
    return b->minX() - a->maxX() > std::max(0.2 * h, 0.004);
}

std::optional<char32_t> lastCharacter(const QString& text) {
    const auto clusters = graphemeClusters(text);
    if (clusters.empty())
        return std::nullopt;
    return firstScalar(text, clusters.back().location);
}

std::optional<char32_t> firstCharacter(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    return firstScalar(text, 0);
}

// What lies between two blocks of one line in the text decides how they are joined. Without white space
// there (the blocks touch, or an unselected block of the same word lies between), the image decides.
QString separatorBetween(const QString& between, const OCRTextBlock& previous, const OCRTextBlock& block) {
    // A space is only remembered here, because a line break further on outranks it: a space
    // followed by a line feed gives the line feed.
    bool space = false;
    for (const Utf16Range& character : graphemeClusters(between)) {
        const char32_t scalar = firstScalar(between, character.location);
        if (isLineBreakCharacter(scalar))
            return QStringLiteral("\n");
        space = space || isWhitespaceCharacter(scalar);
    }
    if (space)
        return QStringLiteral(" ");
    if (latinWordBoundary(lastCharacter(previous.text)) && latinWordBoundary(firstCharacter(block.text)) &&
        hasVisualGap(previous.normalizedBounds, block.normalizedBounds))
        return QStringLiteral(" ");
    return {};
}

} // namespace

QString OCRRecognitionResult::selectedText(const QSet<QUuid>& ids) const {
    std::vector<const OCRTextBlock*> chosen;
    for (const OCRTextBlock& block : blocks)
        if (ids.contains(block.id))
            chosen.push_back(&block);
    // Location breaks ties in reading order; the stable sort keeps the blocks' stored order when
    // both are equal.
    std::stable_sort(chosen.begin(), chosen.end(), [](const OCRTextBlock* a, const OCRTextBlock* b) {
        if (a->readingOrder != b->readingOrder)
            return a->readingOrder < b->readingOrder;
        return a->utf16Range.location < b->utf16Range.location;
    });

    const std::int64_t length = text.size();
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    auto atBoundary = [&boundaries](std::int64_t position) {
        boundaries.setPosition(static_cast<qsizetype>(position));
        return boundaries.isAtBoundary();
    };
    auto stillMatches = [&](const OCRTextBlock& block) {
        const Utf16Range range = block.utf16Range;
        // The length is compared with what remains after the location, so the sum of the two is
        // not formed before both are known to fit.
        if (block.text.isEmpty() || range.location < 0 || range.location > length || range.length <= 0 ||
            range.length > length - range.location)
            return false;
        // Equal code units are not enough: if a combining accent now follows an "e", the range
        // still reads "e" but ends inside a character, and the block is dropped.
        if (!atBoundary(range.location) || !atBoundary(range.end()))
            return false;
        return QStringView(text).mid(range.location, range.length) == block.text;
    };

    QString output;
    QSet<QUuid> seen;
    const OCRTextBlock* previous = nullptr;
    for (const OCRTextBlock* block : chosen) {
        if (seen.contains(block->id))
            continue;
        // Recorded before the match test, so among blocks sharing an id only the first in order is
        // considered, even if it is then dropped.
        seen.insert(block->id);
        if (!stillMatches(*block))
            continue;
        if (previous) {
            // `previous` is the last block written, so a dropped block adds no separator of its
            // own. In "ab cd" with ranges {0, 2} and {3, 2}, the one character from position 2 is
            // examined. Blocks that overlap on one line are joined with nothing between them.
            if (previous->lineIndex != block->lineIndex)
                output += QLatin1Char('\n');
            else if (block->utf16Range.location >= previous->utf16Range.end())
                output += separatorBetween(text.mid(previous->utf16Range.end(),
                                                    block->utf16Range.location - previous->utf16Range.end()),
                                           *previous, *block);
        }
        output += block->text;
        previous = block;
    }
    return output;
}

OCRRecognitionResult OCRRecognitionResult::editedText(const QString& text) {
    OCRRecognitionResult result;
    result.text = text;
    std::int64_t lineIndex = 0;
    std::int64_t lineStart = 0;
    auto addLine = [&](std::int64_t lineEnd) {
        const QString line = text.mid(lineStart, lineEnd - lineStart);
        for (const OCRBlockSpan& span : OCRBlockGrouping::spans(line, {}, 1)) {
            OCRTextBlock block;
            block.id = QUuid::createUuid();
            block.text = span.text;
            block.readingOrder = static_cast<std::int64_t>(result.blocks.size());
            block.lineIndex = lineIndex;
            // Spans count from the start of their line; adding lineStart makes the range count
            // from the start of the text.
            block.utf16Range = {lineStart + span.utf16Range.location, span.utf16Range.length};
            result.blocks.push_back(std::move(block));
        }
    };
    // In "ab", CR LF, "cd" the pair is one character at 2 with length 2: the first line ends at 2
    // and the next starts at 4. An empty line still advances lineIndex.
    for (const Utf16Range& character : graphemeClusters(text)) {
        if (!isLineBreakCharacter(firstScalar(text, character.location)))
            continue;
        addLine(character.location);
        ++lineIndex;
        lineStart = character.end();
    }
    // The last line has no break after it to trigger the call in the loop.
    addLine(text.size());
    return result;
}

} // namespace zavo
