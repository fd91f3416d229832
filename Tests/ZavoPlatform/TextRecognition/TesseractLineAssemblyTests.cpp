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

} // namespace
} // namespace zavo::platform
