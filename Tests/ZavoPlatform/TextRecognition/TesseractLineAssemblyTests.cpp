#include "TextRecognition/TesseractTextRecognizer.h"

#include <gtest/gtest.h>

namespace zavo::platform {
namespace {

void expectNear(const std::optional<Rect>& actual, const Rect& expected) {
    ASSERT_TRUE(actual);
    EXPECT_NEAR(actual->minX(), expected.minX(), 1e-9);
    EXPECT_NEAR(actual->minY(), expected.minY(), 1e-9);
    EXPECT_NEAR(actual->width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual->height(), expected.height(), 1e-9);
}

// Words of one-symbol characters laid out left to right, 10 pixels per symbol, in a 200 x 100 image.
tesseract::Line lineOf(const std::vector<std::vector<QString>>& words) {
    tesseract::Line line;
    int x = 10;
    for (const auto& symbols : words) {
        tesseract::Word word;
        for (const QString& symbol : symbols) {
            word.symbols.push_back({symbol.toStdString(), {x, 20, x + 10, 40}});
            x += 10;
        }
        x += 5;
        line.words.push_back(word);
    }
    line.box = {10, 20, x, 40};
    line.confidence = 87;
    return line;
}

TEST(TesseractLineAssembly, JoinsWordsWithSpacesOnlyWhereTheScriptHasThem) {
    struct Case {
        const char* name;
        std::vector<std::vector<QString>> words;
        QString expected;
    };
    const Case cases[] = {
        {"English", {{"H", "i"}, {"y", "o", "u"}}, QStringLiteral("Hi you")},
        {"Chinese", {{"我", "们"}, {"学", "习"}}, QStringLiteral("我们学习")},
        {"Chinese with full-width punctuation",
         {{"你", "好"}, {"，"}, {"世", "界"}},
         QStringLiteral("你好，世界")},
        {"Thai", {{"ภ", "า", "ษ", "า"}, {"ไ", "ท", "ย"}}, QStringLiteral("ภาษาไทย")},
        {"Chinese beside English", {{"中", "文"}, {"O", "K"}}, QStringLiteral("中文 OK")},
        {"Thai beside Chinese", {{"ไ", "ท", "ย"}, {"中"}}, QStringLiteral("ไทย 中")},
        {"blank word dropped", {{"a"}, {" "}, {"b"}}, QStringLiteral("a b")},
    };
    for (const Case& c : cases) {
        const auto observation = TesseractTextRecognizer::observation(lineOf(c.words), 200, 100);
        ASSERT_TRUE(observation) << c.name;
        EXPECT_EQ(observation->topCandidate->string, c.expected) << c.name;
    }
    EXPECT_FALSE(TesseractTextRecognizer::observation(lineOf({{" "}, {" "}}), 200, 100));
    EXPECT_FALSE(TesseractTextRecognizer::observation(tesseract::Line{}, 200, 100));
}

// The library cuts Thai into words wherever it likes; a space stands only where the page shows one, a gap
// wider than three quarters of the line's usual letter, or than a whole letter before a leading vowel,
// which keeps a wider gap before it inside a word.
TEST(TesseractLineAssembly, KeepsTheSpacesOfAThaiLine) {
    const struct {
        std::vector<QString> second;
        int widened;
        QString expected;
    } cases[] = {
        {{"ร", "า", "ย"}, 0, QStringLiteral("มากราย")},  {{"ร", "า", "ย"}, 2, QStringLiteral("มากราย")},
        {{"ร", "า", "ย"}, 3, QStringLiteral("มาก ราย")}, {{"เ", "ร", "า"}, 3, QStringLiteral("มากเรา")},
        {{"เ", "ร", "า"}, 5, QStringLiteral("มากเรา")},  {{"เ", "ร", "า"}, 6, QStringLiteral("มาก เรา")},
    };
    for (const auto& c : cases) {
        // Letters 10 pixels wide, 5 pixels between the words, widened by `widened`.
        tesseract::Line line = lineOf({{"ม", "า", "ก"}, c.second});
        for (tesseract::Symbol& symbol : line.words[1].symbols) {
            symbol.box.left += c.widened;
            symbol.box.right += c.widened;
        }
        const auto observation = TesseractTextRecognizer::observation(line, 200, 100);
        ASSERT_TRUE(observation) << c.widened;
        EXPECT_EQ(observation->topCandidate->string, c.expected) << c.expected.toStdString();
    }
}

TEST(TesseractLineAssembly, GivesNormalisedBottomLeftBoxesPerCharacter) {
    // "ที่": a base letter with two marks, read as two symbols but one character.
    tesseract::Line line = lineOf({{"A"}, {"ท", "\u0E35\u0E48"}});
    line.words[1].symbols[1].box = {40, 10, 50, 40};
    const auto observation = TesseractTextRecognizer::observation(line, 200, 100);
    ASSERT_TRUE(observation);
    const TextCandidate& candidate = *observation->topCandidate;
    EXPECT_EQ(candidate.string, QStringLiteral("A ที่"));
    EXPECT_FLOAT_EQ(candidate.confidence, 0.87f);
    // Origin at the bottom-left: pixel rows 20...40 of 100 are 0.6...0.8.
    expectNear(observation->boundingBox, Rect(0.05, 0.6, 0.2, 0.2));
    ASSERT_EQ(candidate.characterBoxes.size(), 2u);
    EXPECT_EQ(candidate.characterBoxes[0].utf16Range, (Utf16Range{0, 1}));
    expectNear(candidate.characterBoxes[0].normalizedBounds, Rect(0.05, 0.6, 0.05, 0.2));
    // The Thai letter and its marks are one character whose box unites both symbols' boxes.
    EXPECT_EQ(candidate.characterBoxes[1].utf16Range, (Utf16Range{2, 3}));
    expectNear(candidate.characterBoxes[1].normalizedBounds, Rect(0.125, 0.6, 0.125, 0.3));
    // A range's box unites its characters'.
    expectNear(candidate.boundingBox({0, 5}), Rect(0.05, 0.6, 0.2, 0.3));
}

TEST(TesseractLineAssembly, SpellsSaraAmAsOneCharacter) {
    struct Case {
        const char* name;
        std::vector<std::vector<QString>> words;
        QString expected;
    };
    const Case cases[] = {
        {"two symbols", {{"ท", "\u0E4D", "\u0E32"}}, QStringLiteral("ทำ")},
        {"one symbol", {{"ท", "\u0E4D\u0E32"}}, QStringLiteral("ทำ")},
        {"after a tone mark", {{"น", "\u0E49\u0E4D", "\u0E32"}, {"ใ", "จ"}}, QStringLiteral("น้ำใจ")},
        {"across two words", {{"ท", "\u0E4D"}, {"\u0E32", "ใ"}}, QStringLiteral("ทำใ")},
        {"SARA AA alone", {{"ก", "\u0E32"}}, QStringLiteral("กา")},
    };
    for (const Case& c : cases) {
        const auto observation = TesseractTextRecognizer::observation(lineOf(c.words), 200, 100);
        ASSERT_TRUE(observation) << c.name;
        const TextCandidate& candidate = *observation->topCandidate;
        EXPECT_EQ(candidate.string, c.expected) << c.name;
        // Every character keeps a box, and the composed one covers both symbols it came from.
        for (const OCRGraphemeGeometry& character : candidate.characterBoxes)
            EXPECT_TRUE(character.normalizedBounds) << c.name;
    }
    // "ทำ" is one character; its box covers the three symbols.
    const auto composed =
        TesseractTextRecognizer::observation(lineOf({{"ท", "\u0E4D", "\u0E32"}, {"ก"}}), 200, 100);
    ASSERT_EQ(composed->topCandidate->characterBoxes.size(), 2u);
    expectNear(composed->topCandidate->characterBoxes[0].normalizedBounds, Rect(0.05, 0.6, 0.15, 0.2));
    EXPECT_EQ(composed->topCandidate->characterBoxes[1].utf16Range, (Utf16Range{2, 1}));
    expectNear(composed->topCandidate->characterBoxes[1].normalizedBounds, Rect(0.225, 0.6, 0.05, 0.2));
}

TEST(TesseractLineAssembly, TellsALineOfThaiMarksFromALineOfItsOwn) {
    auto line = [](tesseract::PixelBox box, float confidence, const char* text) {
        tesseract::Line made;
        made.box = box;
        made.confidence = confidence;
        made.words = {tesseract::Word{{{text, box}}}};
        return made;
    };
    // Measured on a Thai page at 34 pixels: a line of 506 x 46 pixels and the marks the library found
    // over it and just above the next line, whose box then starts below them.
    const tesseract::Line thai = line({35, 43, 541, 89}, 95, "น้ำใจ");
    struct Case {
        const char* name;
        tesseract::Line marks;
        tesseract::Line line;
        std::optional<int> distance;
    };
    const Case cases[] = {
        {"marks over the line", line({38, 33, 515, 68}, 56, "ไร aA"), thai, -25},
        {"marks touching the line's top", line({196, 135, 398, 152}, 42, "ส 2 v"),
         line({35, 150, 413, 174}, 94, "na Done เมออาน"), -2},
        {"marks below, a few pixels off", line({40, 92, 500, 104}, 50, "ุ ู"), thai, 3},
        // Measured on a Thai page at 30 pixels: the marks below a line, read as letters nearly as
        // surely as the line, a third of its height.
        {"sure marks just below", line({27, 193, 297, 204}, 89, "uu ข จ ข"),
         line({21, 161, 378, 192}, 93, "ปูดแลครูสูขภาพ"), 1},
        {"too far below", line({40, 96, 500, 108}, 50, "ุ ู"), thai, std::nullopt},
        {"the next line down", line({35, 100, 541, 130}, 60, "ผู้ใช้"), thai, std::nullopt},
        {"a sure line half as high just below", line({40, 90, 500, 113}, 89, "สวัสดี"), thai, std::nullopt},
        {"a confident short line", line({38, 33, 515, 68}, 90, "ไทย"), thai, std::nullopt},
        {"a short line beside it", line({600, 50, 700, 80}, 40, "x"), thai, std::nullopt},
        {"a line as tall", line({35, 60, 541, 106}, 50, "x"), thai, std::nullopt},
        {"over an English line", line({38, 33, 515, 68}, 56, "ai"), line({35, 43, 541, 89}, 95, "Thai"),
         std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tesseract::strayMarksDistance(c.marks, c.line), c.distance) << c.name;
}

TEST(TesseractLineAssembly, FindsTheRowsOfAListingReadColumnByColumn) {
    auto piece = [](int left, int top, int right, int bottom) {
        tesseract::Line made;
        made.box = {left, top, right, bottom};
        return made;
    };
    using Rows = std::vector<std::vector<std::size_t>>;
    struct Case {
        const char* name;
        std::vector<tesseract::Line> lines;
        Rows rows;
    };
    // Measured on a terminal's listing at 14 pixels, as the library lists it: the first column's lines,
    // then the second's, then the third's (lower, without ascenders).
    const Case cases[] = {
        {"three columns of two rows",
         {piece(9, 34, 91, 45), piece(9, 50, 91, 61), piece(137, 35, 167, 45), piece(137, 51, 167, 61),
          piece(180, 37, 210, 45), piece(180, 53, 210, 61)},
         Rows{{0, 2, 4}, {1, 3, 5}}},
        {"columns listed right to left", {piece(137, 35, 167, 45), piece(9, 34, 91, 45)}, Rows{{1, 0}}},
        {"a dash beside a word", {piece(9, 34, 91, 45), piece(95, 39, 99, 41)}, Rows{}},
        {"columns farther apart than five line heights",
         {piece(9, 34, 91, 45), piece(160, 34, 200, 45)},
         Rows{}},
        {"lines that overlap sideways", {piece(9, 34, 91, 45), piece(80, 36, 120, 47)}, Rows{}},
        {"lines a row apart", {piece(9, 34, 91, 45), piece(100, 41, 160, 52)}, Rows{}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tesseract::tableRows(c.lines), c.rows) << c.name;
}

} // namespace
} // namespace zavo::platform
