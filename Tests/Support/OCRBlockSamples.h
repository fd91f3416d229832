#pragma once

#include "TextBlocks/OCRTextBlock.h"

#include <QStringList>

namespace zavo::test {

// A recognised receipt of 1200 x 700 pixels: an English heading, a Chinese line cut into three blocks, a
// Thai line of two blocks, a total and one block whose text is far wider than its box. Blocks of a line
// are joined by one space in the text, lines by a line feed; boxes have their origin at the bottom left.
inline OCRRecognitionResult mixedRecognition() {
    struct Row {
        const char* text;
        std::int64_t line;
        Rect box;
    };
    const Row rows[] = {
        {"Invoice", 0, Rect(0.06, 0.84, 0.2, 0.08)},
        {"No.", 0, Rect(0.28, 0.84, 0.07, 0.08)},
        {"2026-117", 0, Rect(0.37, 0.84, 0.2, 0.08)},
        {"会议室", 1, Rect(0.06, 0.64, 0.16, 0.07)},
        {"预订", 1, Rect(0.24, 0.64, 0.11, 0.07)},
        {"确认单", 1, Rect(0.37, 0.64, 0.16, 0.07)},
        {"ใบเสร็จ", 2, Rect(0.06, 0.44, 0.18, 0.08)},
        {"รับเงิน", 2, Rect(0.26, 0.44, 0.17, 0.08)},
        {"Total:", 3, Rect(0.06, 0.22, 0.14, 0.06)},
        {"1,250.00", 3, Rect(0.62, 0.22, 0.22, 0.06)},
        {"a block whose text is far wider than its box", 4, Rect(0.06, 0.08, 0.2, 0.05)},
    };
    OCRRecognitionResult result;
    std::int64_t order = 0;
    std::int64_t line = 0;
    for (const Row& row : rows) {
        if (order > 0)
            result.text += row.line != line ? QStringLiteral("\n") : QStringLiteral(" ");
        line = row.line;
        OCRTextBlock block;
        block.id = QUuid::createUuid();
        block.text = QString::fromUtf8(row.text);
        block.readingOrder = order++;
        block.lineIndex = row.line;
        block.utf16Range = {result.text.size(), block.text.size()};
        block.normalizedBounds = row.box;
        result.text += block.text;
        result.blocks.push_back(block);
    }
    return result;
}

inline Size mixedRecognitionSize() {
    return {1200, 700};
}

// Hand-edited text of four lines (one empty) in the three languages: blocks without boxes.
inline OCRRecognitionResult editedRecognition() {
    return OCRRecognitionResult::editedText(QString::fromUtf8(
        "Meeting notes for the quarterly review\n会议 记录 第二 部分\nบันทึก การประชุม ประจำ ไตรมาส\n\n"
        "A much longer closing sentence that needs more than one row of chips to show all of "
        "its words"));
}

} // namespace zavo::test
