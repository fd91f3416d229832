/*
 * Checks how recognised text is cut into blocks and how chosen blocks are joined back into text.
 * Spans are cut at white space and at gaps visible in the image; selected blocks are then joined
 * by what separates them in the text, in their lines or in the image. Edited text takes the same
 * route without an image, one block per word. Locations and lengths are counted in UTF-16 units
 * throughout, while cuts may fall only between whole characters. The last test covers which
 * recognition languages are offered and put into a request.
 */
#include "TextBlocks/OCRBlockGrouping.h"
#include "TextBlocks/OCRLanguageChoice.h"
#include "TextBlocks/OCRTextBlock.h"

#include <gtest/gtest.h>

namespace zavo {
namespace {

using Spans = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Keeps only location and length, so a failed comparison prints plain numbers; the text of a span
// needs its own check.
Spans rangesOf(const std::vector<OCRBlockSpan>& spans) {
    Spans ranges;
    for (const OCRBlockSpan& span : spans)
        ranges.push_back({span.utf16Range.location, span.utf16Range.length});
    return ranges;
}

// Each expected pair is {location, length}. In "ab  cd" the second word is {4, 2}: two letters and
// two spaces come before it, and the double space yields no empty span.
struct SpanCase {
    const char* name;
    QString text;
    Spans expected;
};

// A character here is what a reader sees, not a code unit. "ok" with a toned thumb is 2 + 2 + 2 =
// 6 units, so the space is at 6 and x at 7. The family emoji is three pairs and two joiners, 8
// units. A space carrying a combining mark is 2 units of white space, which puts b at 3.
TEST(OCRBlockGrouping, CutsAtWhiteSpaceCountingWholeCharacters) {
    const SpanCase cases[] = {
        {"two words, two spaces", QStringLiteral("ab  cd"), {{0, 2}, {4, 2}}},
        {"empty", QString(), {}},
        {"only spaces", QStringLiteral("   "), {}},
        {"tab, no-break space and ideographic space",
         QStringLiteral("a\tb\u00A0c\u3000d"),
         {{0, 1}, {2, 1}, {4, 1}, {6, 1}}},
        {"emoji with skin tone ends a span", QStringLiteral("ok\U0001F44D\U0001F3FD x"), {{0, 6}, {7, 1}}},
        {"family emoji is one character",
         QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"),
         {{0, 8}}},
        {"combining mark stays with its letter", QStringLiteral("cafe\u0301 x"), {{0, 5}, {6, 1}}},
        {"space with a combining mark is white space", QStringLiteral("a \u0301b"), {{0, 1}, {3, 1}}},
        {"CR LF between words", QStringLiteral("a\r\nb"), {{0, 1}, {3, 1}}},
    };
    // With no geometry there are no gaps to judge, so these cuts come from white space alone.
    for (const SpanCase& c : cases)
        EXPECT_EQ(rangesOf(OCRBlockGrouping::spans(c.text, {}, 100)), c.expected) << c.name;
    // The accent must stay a separate code point: composing it would shorten the text and break
    // its match with the range.
    EXPECT_EQ(OCRBlockGrouping::spans(QStringLiteral("cafe\u0301"), {}, 1).front().text,
              QStringLiteral("cafe\u0301"));
}

// A split needs both boxes, one visual line, a gap wider than 0.2 of the height and a gap of at
// least about 1.5 pixels. Each case below fails one of these or passes them all.
TEST(OCRBlockGrouping, SplitsCharactersOfOneVisualLineAtAVisibleGap) {
    const QString text = QStringLiteral("中文");
    // This box ends at 0.10 + 0.05 = 0.15, the edge from which the gaps below are measured.
    const Rect left(0.10, 0.5, 0.05, 0.05);
    const Rect farRight(0.30, 0.5, 0.05, 0.05);       // gap 0.15 > 0.2 x height
    const Rect nearRight(0.155, 0.5, 0.05, 0.05);     // gap 0.005 < 0.2 x height
    const Rect otherLine(0.30, 0.7, 0.05, 0.05);      // centres differ by more than 0.4 x height
    const Rect thinGapRight(0.1545, 0.5, 0.01, 0.01); // gap 0.0045 > 0.2 x 0.01 but below 1.5 pixels of 200
    struct Case {
        const char* name;
        std::optional<Rect> first;
        std::optional<Rect> second;
        std::int64_t width;
        Spans expected;
    };
    // The thin pair has a gap of 0.0045, which is 0.9 pixels at width 200 and 9 pixels at width
    // 2000, so only the image width changes the result. With zero height 0.2 of the height is 0
    // and a gap of 0.15 would exceed it, yet the pair must stay together.
    const Case cases[] = {
        {"far apart", left, farRight, 1000, {{0, 1}, {1, 1}}},
        {"close together", left, nearRight, 1000, {{0, 2}}},
        {"one box absent", left, std::nullopt, 1000, {{0, 2}}},
        {"different visual lines", left, otherLine, 1000, {{0, 2}}},
        {"gap below 1.5 pixels", Rect(0.10, 0.5, 0.05, 0.01), thinGapRight, 200, {{0, 2}}},
        {"gap above 1.5 pixels", Rect(0.10, 0.5, 0.05, 0.01), thinGapRight, 2000, {{0, 1}, {1, 1}}},
        {"zero height", Rect(0.1, 0.5, 0.05, 0), Rect(0.3, 0.5, 0.05, 0), 1000, {{0, 2}}},
    };
    for (const Case& c : cases) {
        // Both characters take one UTF-16 unit, so the entries sit at locations 0 and 1.
        const std::vector<OCRGraphemeGeometry> geometry = {{{0, 1}, c.first}, {{1, 1}, c.second}};
        EXPECT_EQ(rangesOf(OCRBlockGrouping::spans(text, geometry, c.width)), c.expected) << c.name;
    }
    // Thai letters are spaced unevenly inside a word: a gap between two of them keeps them one word, while
    // a Thai letter beside another script still splits at one.
    const struct {
        const char* name;
        QString text;
        Spans expected;
    } thai[] = {
        {"Thai letters", QStringLiteral("รา"), {{0, 2}}},
        {"Thai beside Latin", QStringLiteral("รA"), {{0, 1}, {1, 1}}},
        {"Latin beside Thai", QStringLiteral("Aร"), {{0, 1}, {1, 1}}},
    };
    // The boxes are the same pair that splits the Chinese characters above, so the script alone
    // makes the difference.
    for (const auto& c : thai) {
        const std::vector<OCRGraphemeGeometry> geometry = {{{0, 1}, left}, {{1, 1}, farRight}};
        EXPECT_EQ(rangesOf(OCRBlockGrouping::spans(c.text, geometry, 1000)), c.expected) << c.name;
    }
    // The first entry for a location wins.
    const std::vector<OCRGraphemeGeometry> repeated = {
        {{0, 1}, left}, {{1, 1}, nearRight}, {{1, 1}, farRight}};
    // If the later entry for location 1 won, its gap of 0.15 would split the text into two spans.
    EXPECT_EQ(rangesOf(OCRBlockGrouping::spans(text, repeated, 1000)), (Spans{{0, 2}}));
}

// A result of two lines: "hello world" and "中文 字", plus touching blocks on a third line.
struct SampleResult {
    OCRRecognitionResult result;
    // Keeps the identifiers in the order they were added, so a pick still names the same block
    // after a test swaps or alters the blocks.
    std::vector<QUuid> ids;

    SampleResult() {
        result.text = QStringLiteral("hello world\n中文字\nabcd");
        // Ranges must match the text exactly: "hello" fills 0 to 4, the space is 5, "world" fills
        // 6 to 10 and the line feed is 11, so the second line starts at 12.
        add(QStringLiteral("hello"), 0, {0, 5}, Rect(0.0, 0.8, 0.2, 0.1));
        add(QStringLiteral("world"), 0, {6, 5}, Rect(0.25, 0.8, 0.2, 0.1));
        add(QStringLiteral("中文"), 1, {12, 2}, Rect(0.0, 0.5, 0.1, 0.1));
        add(QStringLiteral("字"), 1, {14, 1}, Rect(0.3, 0.5, 0.05, 0.1));
        // These two touch in the text, 16 + 2 = 18, but not in the image, where one ends at 0.1
        // and the other starts at 0.2.
        add(QStringLiteral("ab"), 2, {16, 2}, Rect(0.0, 0.2, 0.1, 0.1));
        add(QStringLiteral("cd"), 2, {18, 2}, Rect(0.2, 0.2, 0.1, 0.1));
    }
    void add(const QString& text, std::int64_t line, Utf16Range range, std::optional<Rect> box) {
        // The reading order is the number of blocks before this one is added, so it runs from 0 to
        // 5 here.
        OCRTextBlock block{
            QUuid::createUuid(), text, static_cast<std::int64_t>(result.blocks.size()), line, range, box};
        ids.push_back(block.id);
        result.blocks.push_back(block);
    }
    // A negative pick becomes a new identifier that matches no block. The picks go into a set, so
    // the order in which a case lists them cannot reach the result.
    QString select(std::initializer_list<int> picks) const {
        QSet<QUuid> set;
        for (int pick : picks)
            set.insert(pick < 0 ? QUuid::createUuid() : ids[pick]);
        return result.selectedText(set);
    }
};

TEST(OCRRecognitionResult, SelectedTextJoinsBlocksByWhatSeparatesThem) {
    SampleResult sample;
    struct Case {
        const char* name;
        std::initializer_list<int> picks;
        QString expected;
    };
    // A gap in the image adds a space between Latin blocks but not between Chinese ones, which are
    // written without spaces. The last case lists the picks backwards and still expects reading
    // order; its "ab cd" differs from the "abcd" in the text because of that gap.
    const Case cases[] = {
        {"one space in the text", {0, 1}, QStringLiteral("hello world")},
        {"different lines", {1, 2}, QStringLiteral("world\n中文")},
        {"touching Chinese blocks with a gap get no space", {2, 3}, QStringLiteral("中文字")},
        {"touching Latin blocks with a gap get a space", {4, 5}, QStringLiteral("ab cd")},
        {"names of no block change nothing", {0, -1, 1}, QStringLiteral("hello world")},
        {"nothing selected", {}, QString()},
        {"all of it", {5, 4, 3, 2, 1, 0}, QStringLiteral("hello world\n中文字\nab cd")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sample.select(c.picks), c.expected) << c.name;

    // Touching Latin blocks without a visible gap read as one word.
    sample.result.blocks[5].normalizedBounds = Rect(0.1, 0.2, 0.1, 0.1);
    // The second box now starts at 0.1, exactly where the first ends, so nothing is left to show
    // as a space.
    EXPECT_EQ(sample.select({4, 5}), QStringLiteral("abcd"));
    sample.result.blocks[5].normalizedBounds.reset();
    // Without a box there is no gap to measure, and touching ranges join directly.
    EXPECT_EQ(sample.select({4, 5}), QStringLiteral("abcd"));

    // Blocks cut from one run of text at gaps in the image, the middle one left out: the image still
    // decides, as for touching blocks.
    OCRRecognitionResult run{QStringLiteral("abcdef 中文字"), {}};
    const std::pair<const char*, Utf16Range> pieces[] = {{"ab", {0, 2}}, {"cd", {2, 2}}, {"ef", {4, 2}},
                                                         {"中", {7, 1}}, {"文", {8, 1}}, {"字", {9, 1}}};
    // Box n starts at 0.15 x n and is 0.1 wide, so neighbours are 0.05 apart. With one left out
    // the gap is 0.2, as from 0.1 to 0.3 between "ab" and "ef".
    for (const auto& [piece, range] : pieces)
        run.blocks.push_back({QUuid::createUuid(), QString::fromUtf8(piece),
                              static_cast<std::int64_t>(run.blocks.size()), 0, range,
                              Rect(0.15 * static_cast<double>(run.blocks.size()), 0.2, 0.1, 0.1)});
    // The text between the two is "cd", not white space, and it must not appear in the result; the
    // space comes from the gap in the image.
    EXPECT_EQ(run.selectedText({run.blocks[0].id, run.blocks[2].id}), QStringLiteral("ab ef"));
    EXPECT_EQ(run.selectedText({run.blocks[3].id, run.blocks[5].id}), QStringLiteral("中字"));
}

TEST(OCRRecognitionResult, SelectedTextFollowsReadingOrderAndSkipsStaleBlocks) {
    SampleResult sample;
    // Listed out of order: the output still follows readingOrder.
    std::swap(sample.result.blocks[0], sample.result.blocks[1]);
    // The swap moves the blocks but not their readingOrder, and that is what the output follows.
    EXPECT_EQ(sample.select({0, 1}), QStringLiteral("hello world"));

    // The same identifier twice counts once.
    SampleResult twice;
    // The copy shares identifier, range and reading order with the first block, so only the check
    // for repeats keeps "hello" from appearing twice.
    twice.result.blocks.push_back(twice.result.blocks[0]);
    EXPECT_EQ(twice.select({0, 1}), QStringLiteral("hello world"));

    // A block whose range no longer matches the text is left out; the next one joins the last accepted.
    SampleResult stale;
    // Five units from 7 read "orld" and the line feed, which is not the block's text "world".
    stale.result.blocks[1].utf16Range = {7, 5};
    EXPECT_EQ(stale.select({0, 1, 2}), QStringLiteral("hello\n中文"));
    // The text has 20 units and this range would end at 105, so the end must be checked before the
    // text is cut.
    stale.result.blocks[1].utf16Range = {6, 99};
    EXPECT_EQ(stale.select({0, 1}), QStringLiteral("hello"));
    stale.result.blocks[1].utf16Range = {-1, 5};
    EXPECT_EQ(stale.select({0, 1}), QStringLiteral("hello"));

    // A range that ends inside a character is not a block of this text.
    OCRRecognitionResult emoji{QStringLiteral("a\U0001F600"), {}};
    // The emoji takes units 1 and 2, and the range stops after its first half. The block's text
    // equals that slice, so comparing text would accept it; the character boundary is what rules
    // it out.
    emoji.blocks.push_back({QUuid::createUuid(), QStringLiteral("a\xD83D"), 0, 0, {0, 2}, std::nullopt});
    EXPECT_EQ(emoji.selectedText({emoji.blocks[0].id}), QString());

    // A line break between blocks of one line is kept as a line feed.
    OCRRecognitionResult broken{QStringLiteral("a\u2028b"), {}};
    broken.blocks.push_back({QUuid::createUuid(), QStringLiteral("a"), 0, 0, {0, 1}, std::nullopt});
    broken.blocks.push_back({QUuid::createUuid(), QStringLiteral("b"), 1, 0, {2, 1}, std::nullopt});
    EXPECT_EQ(broken.selectedText({broken.blocks[0].id, broken.blocks[1].id}), QStringLiteral("a\nb"));
}

// Line numbers count from 0 and include empty lines; locations count from the start of the whole
// text, not of the line.
struct EditedBlock {
    QString text;
    std::int64_t line;
    std::int64_t location;
    std::int64_t length;
};

TEST(OCRRecognitionResult, EditedTextMakesOneBlockPerWordOfEachLine) {
    struct Case {
        const char* name;
        QString text;
        std::vector<EditedBlock> expected;
    };
    const Case cases[] = {
        {"empty line kept as a number",
         QStringLiteral("a b\n\nc"),
         {{"a", 0, 0, 1}, {"b", 0, 2, 1}, {"c", 2, 5, 1}}},
        {"CR LF is one break", QStringLiteral("ab\r\ncd"), {{"ab", 0, 0, 2}, {"cd", 1, 4, 2}}},
        {"lone CR and paragraph separator",
         QStringLiteral("a\rb\u2029c"),
         {{"a", 0, 0, 1}, {"b", 1, 2, 1}, {"c", 2, 4, 1}}},
        {"emoji and combining marks",
         QStringLiteral("x\U0001F44D\U0001F3FD e\u0301"),
         {{QStringLiteral("x\U0001F44D\U0001F3FD"), 0, 0, 5}, {QStringLiteral("e\u0301"), 0, 6, 2}}},
        {"empty", QString(), {}},
        {"trailing break", QStringLiteral("a\n"), {{"a", 0, 0, 1}}},
    };
    for (const Case& c : cases) {
        const OCRRecognitionResult result = OCRRecognitionResult::editedText(c.text);
        // The text is stored as given, line endings included, because the ranges point into it.
        EXPECT_EQ(result.text, c.text) << c.name;
        // Stops before the loop below indexes past the end of a shorter result.
        ASSERT_EQ(result.blocks.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const OCRTextBlock& block = result.blocks[i];
            EXPECT_EQ(block.text, c.expected[i].text) << c.name;
            // Reading order runs on across lines and does not restart at each one.
            EXPECT_EQ(block.readingOrder, static_cast<std::int64_t>(i)) << c.name;
            EXPECT_EQ(block.lineIndex, c.expected[i].line) << c.name;
            EXPECT_EQ(block.utf16Range, (Utf16Range{c.expected[i].location, c.expected[i].length})) << c.name;
            // Edited text has no place in the image, so its blocks carry no box.
            EXPECT_FALSE(block.normalizedBounds.has_value());
            EXPECT_FALSE(block.id.isNull());
        }
    }
    // Selecting every edited block gives the words back line by line.
    const OCRRecognitionResult edited = OCRRecognitionResult::editedText(QStringLiteral("a  b\r\n\r\nc"));
    QSet<QUuid> all;
    for (const OCRTextBlock& block : edited.blocks)
        all.insert(block.id);
    // The text does not come back unchanged: the double space becomes one, the empty line
    // disappears and CR LF becomes a line feed.
    EXPECT_EQ(edited.selectedText(all), QStringLiteral("a b\nc"));
}

// A preferred language selects its choice only when the recogniser supports it; otherwise the
// choice falls back to automatic, as for Chinese or Thai when only en-US is available.
TEST(OCRLanguageChoice, OffersAndConfiguresOnlySupportedLanguages) {
    const QStringList all = {QStringLiteral("en-US"), QStringLiteral("zh-Hans"), QStringLiteral("th-TH")};
    const QStringList english = {QStringLiteral("en-US")};
    EXPECT_EQ(initialLanguageChoice(all, QStringLiteral("en")), OCRLanguageChoice::automatic);
    EXPECT_EQ(initialLanguageChoice(all, QStringLiteral("zh-Hans")), OCRLanguageChoice::chineseEnglish);
    EXPECT_EQ(initialLanguageChoice(english, QStringLiteral("zh-Hans")), OCRLanguageChoice::automatic);
    EXPECT_EQ(initialLanguageChoice(all, QStringLiteral("th")), OCRLanguageChoice::thaiEnglish);
    EXPECT_EQ(initialLanguageChoice(english, QStringLiteral("th")), OCRLanguageChoice::automatic);
    // A number that stands for no choice, such as a stored one, reads as automatic.
    EXPECT_EQ(ocrLanguageChoice(7), OCRLanguageChoice::automatic);
    EXPECT_FALSE(isAvailable(OCRLanguageChoice::chineseEnglish, english));
    // Automatic names no language of its own, so it is available even when the supported list is
    // empty.
    EXPECT_TRUE(isAvailable(OCRLanguageChoice::automatic, {}));

    TextRecognitionRequest request;
    // The choice is not available here, yet configuring it still works: the request gets just the
    // supported part, en-US.
    configure(OCRLanguageChoice::chineseEnglish, request, english);
    EXPECT_EQ(request.recognitionLanguages, english);
    EXPECT_FALSE(request.automaticallyDetectsLanguage);
    // A value set beforehand shows that automatic leaves the language list alone and only turns
    // detection back on, which the call above had turned off.
    request.recognitionLanguages = {QStringLiteral("th-TH")};
    configure(OCRLanguageChoice::automatic, request, {});
    EXPECT_EQ(request.recognitionLanguages, QStringList{QStringLiteral("th-TH")});
    EXPECT_TRUE(request.automaticallyDetectsLanguage);
}

} // namespace
} // namespace zavo
