#include "Localization/LineWrapping.h"

#include <QSet>
#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

namespace {

// Where a line may break in `text`, as Qt's text layout breaks lines.
QSet<qsizetype> breakOpportunities(const QString& text) {
    QSet<qsizetype> breaks;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < text.size(); at = finder.toNextBoundary())
        if (finder.boundaryReasons() & QTextBoundaryFinder::BreakOpportunity)
            breaks.insert(at);
    return breaks;
}

// Thai is written without spaces between words. Qt finds the words with the system's Thai dictionary
// (libthai, loaded when first needed); without it a Thai label breaks wherever its width runs out,
// in the middle of a word.
TEST(ThaiLineBreaking, LinesBreakBetweenWordsOnly) {
    const struct {
        const char* text;
        std::vector<qsizetype> wordEnds; // every place between two words
        qsizetype mustBreak;             // one of them the dictionary always finds
    } cases[] = {
        // จับ|ภาพ|เต็ม|หน้า|จอ
        {"จับภาพเต็มหน้าจอ", {3, 6, 10, 14}, 6},
        // ผลลัพธ์|รูปภาพ
        {"ผลลัพธ์รูปภาพ", {7, 10}, 7},
        // ภาพ|หน้าจอ|แบบ|ยาว
        {"ภาพหน้าจอแบบยาว", {3, 7, 9, 12}, 9},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QSet<qsizetype> breaks = breakOpportunities(text);
        const QSet<qsizetype> words(c.wordEnds.begin(), c.wordEnds.end());
        EXPECT_TRUE(breaks.contains(c.mustBreak)) << c.text;
        for (const qsizetype at : breaks)
            EXPECT_TRUE(words.contains(at)) << c.text << " breaks inside a word at " << at;
    }
}

// Interface text wraps at spaces and at the zero-width spaces a translation puts between words; Qt's
// dictionary breaks serve only a phrase too long for a line; an opening quotation mark and a word joiner
// hold on to the word after them. Widths here count characters, the zero-width ones as none.
TEST(ThaiLineBreaking, InterfaceTextWrapsAtPhrasesThenWords) {
    const struct {
        const char* text;
        qreal width;
        QStringList lines;
    } cases[] = {
        {"Capture the whole screen", 12, {"Capture the ", "whole screen"}},
        // Qt's dictionary would end the first line at "เต็มหน้า", cutting "หน้าจอ" (screen) in two.
        {"หน้าต่าง / เต็มหน้าจอ", 14, {"หน้าต่าง / ", "เต็มหน้าจอ"}},
        // The translation's zero-width spaces mark the words; "คำอธิบายประกอบ" stays whole.
        {"ใส่\u200bคำอธิบายประกอบ\u200bบน\u200bหน้าจอ",
         16,
         {"ใส่\u200b", "คำอธิบายประกอบ\u200bบน\u200b", "หน้าจอ"}},
        // A phrase longer than the line breaks between the dictionary's words.
        {"จับภาพเต็มหน้าจอ", 8, {"จับภาพ", "เต็มหน้า", "จอ"}},
        {"โปรดเลือก “ทำต่อ” เพื่อทำต่อ", 11, {"โปรดเลือก ", "“ทำต่อ” ", "เพื่อทำต่อ"}},
        {"say \"Continue\" now", 6, {"say ", "\"Continue\" ", "now"}},
        {"ใส่คำ\u2060อธิบาย", 4, {"ใส่", "คำ\u2060อธิบาย"}},
        {"First line\nSecond", 40, {"First line\n", "Second"}},
        {"选择窗口或截取整个显示器", 5, {"选择窗口或", "截取整个显", "示器"}},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        const auto width = [&text](qsizetype from, qsizetype to) {
            qreal shown = 0;
            for (qsizetype i = from; i < to; ++i)
                shown += text[i] == u'\u200b' || text[i] == u'\u2060' ? 0 : 1;
            return shown;
        };
        QStringList lines;
        for (const zavo::WrappedLine& line : zavo::wrapInterfaceText(text, c.width, width))
            lines.append(text.mid(line.start, line.length));
        EXPECT_EQ(lines, c.lines);
    }
}

} // namespace
