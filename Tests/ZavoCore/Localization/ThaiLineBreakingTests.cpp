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

} // namespace
