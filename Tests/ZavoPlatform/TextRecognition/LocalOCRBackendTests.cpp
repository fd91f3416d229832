/*
 * Checks how the local OCR backend turns a recogniser's readings into text, blocks and boxes, with
 * a scripted fake standing in for the engine. Most tests call run, which drives a whole
 * recognition; the rules for enhancing, merging and comparing text are also called directly. Image
 * size and line quality decide how many passes a run makes, so a test picks its image to match its
 * script: small images bring a second reading of an enlarged grey copy, whose lines are merged
 * into the first.
 */
#include "TextRecognition/FakeTextRecognizer.h"
#include "TextRecognition/LocalOCRBackend.h"
#include "TextRecognition/TextRecognitionError.h"

#include <gtest/gtest.h>
#include <limits>

namespace zavo::platform {
namespace {

using Pass = FakeTextRecognizer::Pass;

TextObservation line(const QString& text, Rect box = Rect(0.1, 0.5, 0.5, 0.05), float confidence = 0.9f) {
    return FakeTextRecognizer::line(text, box, confidence);
}

QImage whiteImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// A large image read confidently with tall lines gets no second reading.
const QImage& singlePassImage() {
    static const QImage image = whiteImage(3000, 2000);
    return image;
}

// Default arguments are evaluated at every call, so runs that pass no token do not share
// cancellation. The fake comes in by reference so that its readings can be inspected afterwards.
OCRRecognitionResult run(FakeTextRecognizer& fake, const QImage& image = singlePassImage(),
                         const std::shared_ptr<OperationCancellation>& token = OperationCancellation::make(),
                         TextRecognitionRequest request = {}) {
    return LocalOCRBackend::recognizeBlocks(image, request, fake, token);
}

QStringList blockTexts(const OCRRecognitionResult& result) {
    QStringList texts;
    for (const OCRTextBlock& block : result.blocks)
        texts.append(block.text);
    return texts;
}

// Tells the work limit from other failures by its exact message, so a new wording must be entered
// here too. Another LocalOCRBackendError or a normal return gives false; other exception types
// pass through to the test.
bool failsWithWorkLimit(const std::function<void()>& body) {
    try {
        body();
    } catch (const LocalOCRBackendError& error) {
        return error.what() == std::string("Recognized text exceeds the local processing limit. Recognize a "
                                           "smaller region.");
    }
    return false;
}

TEST(LocalOCRBackend, BuildsLinesAndBlocksWithTheirBoxes) {
    FakeTextRecognizer fake;
    TextObservation partial = line(QStringLiteral("no boxes here"));
    partial.topCandidate->characterBoxes.clear();
    TextObservation whole = line(QStringLiteral("alone"), Rect(0.2, 0.2, 0.3, 0.05));
    whole.topCandidate->characterBoxes.clear();
    TextObservation noCandidate{Rect(0.1, 0.1, 0.1, 0.1), std::nullopt};
    fake.script({Pass{{line(QStringLiteral("hello world")), noCandidate, partial, whole}}});

    const OCRRecognitionResult result = run(fake);
    EXPECT_EQ(result.text, QStringLiteral("hello world\nno boxes here\nalone"));
    EXPECT_EQ(blockTexts(result), (QStringList{"hello", "world", "no", "boxes", "here", "alone"}));
    std::vector<std::int64_t> lines;
    for (const OCRTextBlock& block : result.blocks) {
        lines.push_back(block.lineIndex);
        // Ranges count from the start of the whole text, line feeds included: "hello world" takes
        // units 0 to 10 and the line feed 11, so "no" starts at 12.
        EXPECT_EQ(result.text.mid(block.utf16Range.location, block.utf16Range.length), block.text);
        EXPECT_EQ(block.readingOrder, &block - result.blocks.data());
    }
    // The line without a candidate takes no number.
    EXPECT_EQ(lines, (std::vector<std::int64_t>{0, 0, 1, 1, 1, 2}));
    // "hello" covers the first five of eleven character boxes of its line.
    ASSERT_TRUE(result.blocks[0].normalizedBounds);
    // The line's box starts at 0.1 and is 0.5 wide, so five of eleven equal shares end at about
    // 0.327.
    EXPECT_NEAR(result.blocks[0].normalizedBounds->maxX(), 0.1 + 0.5 * 5 / 11, 1e-9);
    // Without character boxes, only a block covering its whole line takes the line's box.
    EXPECT_FALSE(result.blocks[2].normalizedBounds);
    EXPECT_EQ(result.blocks[5].normalizedBounds, Rect(0.2, 0.2, 0.3, 0.05));
    EXPECT_EQ(fake.readings().size(), 1u);
}

TEST(LocalOCRBackend, KeepsEveryLimitAtItsEdge) {
    // One-letter lines isolate the observation limit: 10000 of them make 19999 text units and
    // 10000 blocks, far below the other limits.
    auto lines = [](std::size_t count, const QString& text) {
        std::vector<TextObservation> observations(count, line(text));
        return observations;
    };
    auto runWith = [](std::vector<TextObservation> observations) {
        FakeTextRecognizer fake;
        fake.script({Pass{std::move(observations)}});
        return run(fake);
    };

    // Observations (and lines, which cannot outnumber them).
    EXPECT_EQ(runWith(lines(10000, QStringLiteral("x"))).blocks.size(), 10000u);
    FakeTextRecognizer tooMany;
    tooMany.script({Pass{lines(10001, QStringLiteral("x"))}});
    // An image this small would otherwise be read twice, so the single reading shows that the
    // limit is applied before a second one starts.
    EXPECT_TRUE(failsWithWorkLimit([&] { run(tooMany, whiteImage(100, 100)); }));
    EXPECT_EQ(tooMany.readings().size(), 1u) << "no second reading after the limit";

    // Text length, line feeds included: 100000 + 1 + 99999 units.
    const QString first = QStringLiteral("a") + QString(99999, QLatin1Char(' '));
    const QString second = QStringLiteral("b") + QString(99998, QLatin1Char(' '));
    EXPECT_EQ(runWith({line(first), line(second)}).text.size(), 200000);
    EXPECT_TRUE(failsWithWorkLimit([&] { runWith({line(first), line(second + QLatin1Char(' '))}); }));

    // Blocks.
    auto words = [](int count) {
        QStringList list;
        for (int i = 0; i < count; ++i)
            list.append(QStringLiteral("a"));
        return list.join(QLatin1Char(' '));
    };
    // 40000 words with their spaces are 79999 text units, and 119999 with the blocks added, so the
    // block count alone decides at 40001.
    EXPECT_EQ(runWith({line(words(40000))}).blocks.size(), 40000u);
    EXPECT_TRUE(failsWithWorkLimit([&] { runWith({line(words(40001))}); }));

    // Work units: 199999 boxed characters and their one block make 200000.
    EXPECT_EQ(runWith({line(QString(199999, QLatin1Char('w')))}).blocks.size(), 1u);
    // 200000 letters still fit the text limit; the one block on top brings the work to 200001.
    EXPECT_TRUE(failsWithWorkLimit([&] { runWith({line(QString(200000, QLatin1Char('w')))}); }));
}

TEST(LocalOCRBackend, ReadsAnEnhancedCopyOnlyWhenWorthIt) {
    struct Case {
        const char* name;
        int width;
        int height;
        float confidence;
        double lineHeightPixels;
        bool second;
    };
    // The two wide images differ by one pixel, which puts that edge at 4800. Among the large
    // images, a line of 13.9 pixels or a confidence of 0.74 is enough by itself to bring a second
    // reading.
    const Case cases[] = {
        {"small image", 1000, 1000, 0.99f, 50, true},
        {"long side 4800", 4800, 400, 0.99f, 50, true},
        {"long side 4801", 4801, 400, 0.99f, 50, false},
        {"large, confident, tall lines", 3000, 2000, 0.9f, 14, false},
        {"large with one short line", 3000, 2000, 0.9f, 13.9, true},
        {"large, unsure", 3000, 2000, 0.74f, 50, true},
    };
    for (const Case& c : cases) {
        const std::vector<TextObservation> observations = {
            line(QStringLiteral("text"), Rect(0.1, 0.5, 0.3, c.lineHeightPixels / c.height), c.confidence)};
        EXPECT_EQ(LocalOCRBackend::needsEnhancement(observations, c.width, c.height), c.second) << c.name;
    }
    // A reading without a candidate asks for enhancement even at 25,000,000 pixels, too many for
    // enhancedImage to make a copy. A true here therefore does not promise a second reading.
    EXPECT_TRUE(
        LocalOCRBackend::needsEnhancement({TextObservation{Rect(0, 0, 1, 1), std::nullopt}}, 5000, 5000));

    // An image without text is read twice; the second time the language is found automatically.
    FakeTextRecognizer fake;
    TextRecognitionRequest english;
    const OCRRecognitionResult result =
        run(fake, whiteImage(300, 100), OperationCancellation::make(), english);
    EXPECT_EQ(result, OCRRecognitionResult{});
    const auto readings = fake.readings();
    ASSERT_EQ(readings.size(), 2u);
    EXPECT_FALSE(readings[0].request.automaticallyDetectsLanguage);
    EXPECT_TRUE(readings[1].request.automaticallyDetectsLanguage);
    EXPECT_EQ(readings[1].image.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(readings[1].image.size(), QSize(600, 200));
}

TEST(LocalOCRBackend, EnhancedCopyIsGreyStretchedAndBounded) {
    // Bounded: 16,000,000 pixels are converted but not enlarged; one pixel more gives no copy.
    const std::optional<QImage> limit = LocalOCRBackend::enhancedImage(whiteImage(4000, 4000), nullptr);
    ASSERT_TRUE(limit);
    EXPECT_EQ(limit->size(), QSize(4000, 4000));
    EXPECT_FALSE(LocalOCRBackend::enhancedImage(whiteImage(4001, 4000), nullptr));
    EXPECT_FALSE(LocalOCRBackend::enhancedImage(QImage(), nullptr));
    // Doubling would make the width 6000, so the factor is held to 4800 / 3000 = 1.6, which turns
    // the height of 10 into 16.
    EXPECT_EQ(LocalOCRBackend::enhancedImage(whiteImage(3000, 10), nullptr)->size(), QSize(4800, 16));

    // A uniformly grey image stays as drawn.
    QImage grey(33, 7, QImage::Format_RGB32);
    // With a single level the darkest and lightest are equal and leave no range to stretch, so the
    // level must come through unchanged.
    grey.fill(qRgb(120, 120, 120));
    const QImage flat = *LocalOCRBackend::enhancedImage(grey, nullptr);
    EXPECT_EQ(flat.size(), QSize(66, 14));
    EXPECT_EQ(qGray(flat.pixel(10, 5)), 120);

    // Two grey levels are stretched to black and white. The odd width leaves padding at the end of
    // each row, which must not count in the histogram.
    QImage two(33, 7, QImage::Format_RGB32);
    // QImage aligns rows to four bytes, so 33 grey bytes occupy 36 and the doubled 66 occupy 68.
    // After doubling, the edge between the levels lies at column 34, far enough from the checked
    // columns 2 and 60 that scaling does not blend them.
    two.fill(qRgb(100, 100, 100));
    for (int y = 0; y < 7; ++y)
        for (int x = 17; x < 33; ++x)
            two.setPixel(x, y, qRgb(150, 150, 150));
    const QImage stretched = *LocalOCRBackend::enhancedImage(two, nullptr);
    EXPECT_EQ(stretched.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(qGray(stretched.pixel(2, 2)), 0);
    EXPECT_EQ(qGray(stretched.pixel(60, 10)), 255);

    // Transparent pixels are drawn onto white.
    QImage clear(10, 10, QImage::Format_ARGB32);
    // Qt::transparent is black with zero alpha, so merely dropping the alpha would give 0 here
    // instead of 255.
    clear.fill(Qt::transparent);
    EXPECT_EQ(qGray(LocalOCRBackend::enhancedImage(clear, nullptr)->pixel(3, 3)), 255);

    auto token = OperationCancellation::make();
    token->cancel();
    EXPECT_THROW(LocalOCRBackend::enhancedImage(grey, token.get()), CancellationError);
}

QStringList texts(const std::vector<TextObservation>& observations) {
    QStringList list;
    for (const TextObservation& observation : observations)
        list.append(observation.topCandidate ? observation.topCandidate->string : QStringLiteral("-"));
    return list;
}

TEST(LocalOCRBackend, MergeReplacesOnlyWithClearlyBetterLines) {
    // The words span 0.10 to 0.20 and 0.22 to 0.32; the joint box covers both and the gap, which
    // the "|G" pieces below fill exactly.
    const Rect wordA(0.10, 0.5, 0.10, 0.05);
    const Rect wordB(0.22, 0.5, 0.10, 0.05);
    const Rect both(0.10, 0.5, 0.22, 0.05);
    const std::vector<TextObservation> twoWords = {line(QStringLiteral("Hello"), wordA, 0.6f),
                                                   line(QStringLiteral("World"), wordB, 0.6f)};
    struct Case {
        const char* name;
        std::vector<TextObservation> first;
        std::vector<TextObservation> second;
        QStringList expected;
    };
    // A piece under 0.5 may be lost when surer ones exist, but when all are unsure they all count:
    // leaving them out would give an empty list, which any line satisfies. For single lines, a new
    // spelling needs a margin (0.6 to 0.66 passes, 0.65 does not), while a line containing the old
    // text may be equally sure. The score is more than confidence: "Hello" at 0.7 loses to "Hello
    // world" at 0.6.
    const Case cases[] = {
        {"line holding both words in order",
         twoWords,
         {line(QStringLiteral("hello, world"), both, 0.7f)},
         {"hello, world"}},
        {"an unsure piece between the words does not hold the line back",
         {twoWords[0], line(QStringLiteral("|G"), Rect(0.20, 0.5, 0.02, 0.05), 0.37f), twoWords[1]},
         {line(QStringLiteral("hello, world"), both, 0.7f)},
         {"hello, world"}},
        {"a piece at 0.5 does",
         {twoWords[0], line(QStringLiteral("|G"), Rect(0.20, 0.5, 0.02, 0.05), 0.5f), twoWords[1]},
         {line(QStringLiteral("hello, world"), both, 0.7f)},
         {"Hello", "|G", "World"}},
        {"with every piece unsure, a differently spelt line still stays out",
         {line(QStringLiteral("Hello"), wordA, 0.37f), line(QStringLiteral("World"), wordB, 0.37f)},
         {line(QStringLiteral("hallo werld"), both, 0.99f)},
         {"Hello", "World"}},
        {"with every piece unsure, a line keeping them all in order replaces them",
         {line(QStringLiteral("Hel"), wordA, 0.37f), line(QStringLiteral("lo"), wordB, 0.37f)},
         {line(QStringLiteral("Hello"), both, 0.7f)},
         {"Hello"}},
        {"line spelling a word differently",
         twoWords,
         {line(QStringLiteral("hallo world"), both, 0.99f)},
         {"Hello", "World"}},
        {"one line, more than 0.05 surer",
         {line(QStringLiteral("Hel1o"), wordA, 0.6f)},
         {line(QStringLiteral("Hello"), wordA, 0.66f)},
         {"Hello"}},
        {"one line, only 0.05 surer",
         {line(QStringLiteral("Hel1o"), wordA, 0.6f)},
         {line(QStringLiteral("Hello"), wordA, 0.65f)},
         {"Hel1o"}},
        {"containing the old text needs no margin",
         {line(QStringLiteral("Hell"), wordA, 0.6f)},
         {line(QStringLiteral("Hello"), wordA, 0.6f)},
         {"Hello"}},
        {"but at least 0.5 sure",
         {line(QStringLiteral("Hell"), wordA, 0.3f)},
         {line(QStringLiteral("Hello"), wordA, 0.49f)},
         {"Hell"}},
        {"and a higher score",
         {line(QStringLiteral("Hello world"), wordA, 0.6f)},
         {line(QStringLiteral("Hello"), wordA, 0.7f)},
         {"Hello world"}},
        {"new line at 0.49 dropped",
         {line(QStringLiteral("top"), Rect(0.1, 0.8, 0.1, 0.05))},
         {line(QStringLiteral("new"), Rect(0.1, 0.9, 0.1, 0.05), 0.49f)},
         {"top"}},
        {"new line at 0.5 added in reading order",
         {line(QStringLiteral("top"), Rect(0.1, 0.8, 0.1, 0.05))},
         {line(QStringLiteral("new"), Rect(0.1, 0.9, 0.1, 0.05), 0.5f)},
         {"new", "top"}},
        {"empty second line ignored",
         twoWords,
         {line(QStringLiteral("  "), both, 0.99f)},
         {"Hello", "World"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts(LocalOCRBackend::mergeRecognitions(c.first, c.second, nullptr)), c.expected)
            << c.name;

    // Without a change the first reading keeps its order, even bottom to top.
    const std::vector<TextObservation> upward = {line(QStringLiteral("low"), Rect(0.1, 0.1, 0.2, 0.05)),
                                                 line(QStringLiteral("high"), Rect(0.1, 0.8, 0.2, 0.05))};
    EXPECT_EQ(texts(LocalOCRBackend::mergeRecognitions(
                  upward, {line(QStringLiteral("x"), Rect(0.1, 0.1, 0.2, 0.05), 0.1f)}, nullptr)),
              (QStringList{"low", "high"}));
    // A change puts everything in rows, top first, left to right within a row.
    EXPECT_EQ(texts(LocalOCRBackend::mergeRecognitions(
                  upward, {line(QStringLiteral("right"), Rect(0.5, 0.105, 0.2, 0.05), 0.9f)}, nullptr)),
              (QStringList{"high", "low", "right"}));

    EXPECT_TRUE(failsWithWorkLimit([] {
        LocalOCRBackend::mergeRecognitions(std::vector<TextObservation>(10001, line(QStringLiteral("x"))), {},
                                           nullptr);
    }));
    // Case and spaces are ignored and the pieces must follow one another: "a" is found first, then
    // "BC" after it. "c" before "a" fails for its order, a blank piece fails too, and an empty
    // list succeeds.
    EXPECT_TRUE(LocalOCRBackend::preservesOriginalTexts(QStringLiteral("A b C"), {"a", "BC"}));
    EXPECT_FALSE(LocalOCRBackend::preservesOriginalTexts(QStringLiteral("abc"), {"c", "a"}));
    EXPECT_FALSE(LocalOCRBackend::preservesOriginalTexts(QStringLiteral("abc"), {" "}));
    EXPECT_TRUE(LocalOCRBackend::preservesOriginalTexts(QStringLiteral("abc"), {}));
}

TEST(LocalOCRBackend, CancelInTheSecondReadingEndsTheRun) {
    FakeTextRecognizer fake;
    auto token = OperationCancellation::make();
    bool stopSeen = false;
    // The callback runs inside the second reading, which the small image brings about. It reads
    // the flag right after cancelling, so the flag must be set before cancel returns.
    fake.script({Pass{{line(QStringLiteral("first"))}},
                 Pass{{line(QStringLiteral("second"))}, nullptr, [&](const std::atomic<bool>& stop) {
                          token->cancel();
                          stopSeen = stop.load();
                      }}});
    EXPECT_THROW(run(fake, whiteImage(200, 100), token), CancellationError);
    EXPECT_TRUE(stopSeen) << "the reading in flight was told to stop";
    // The run must take its observer off the token even when it leaves by an exception, or the
    // token would keep an observer for a run that has ended.
    EXPECT_EQ(token->observerCount(), 0);

    // A token cancelled before the run reads nothing.
    FakeTextRecognizer idle;
    EXPECT_THROW(run(idle, whiteImage(200, 100), token), CancellationError);
    EXPECT_TRUE(idle.readings().empty());
}

TEST(LocalOCRBackend, FailuresOfTheFirstReadingEndTheRunAndOfTheSecondAreIgnored) {
    const auto failure = std::make_exception_ptr(TextRecognitionError::failed(QStringLiteral("broken")));
    FakeTextRecognizer firstFails;
    firstFails.script({Pass{{}, failure}});
    EXPECT_THROW(run(firstFails), TextRecognitionError);

    // Block ids differ between runs, so they are cleared before results are compared. Boxes are
    // fractions, so the different image sizes of the two runs do not matter.
    auto stripIds = [](OCRRecognitionResult result) {
        for (OCRTextBlock& block : result.blocks)
            block.id = QUuid();
        return result;
    };
    const QImage small = whiteImage(200, 100);
    FakeTextRecognizer secondFails;
    auto token = OperationCancellation::make();
    secondFails.script({Pass{{line(QStringLiteral("kept line"))}}, Pass{{}, failure}});
    const OCRRecognitionResult withFailure = run(secondFails, small, token);
    FakeTextRecognizer once;
    once.script({Pass{{line(QStringLiteral("kept line"))}}});
    EXPECT_EQ(stripIds(withFailure), stripIds(run(once)));
    EXPECT_EQ(token->observerCount(), 0);

    // The second reading's work limit is not ignored.
    FakeTextRecognizer secondTooMany;
    // This error ends the run although the first reading was usable, so the code that ignores a
    // failed second reading must let it pass.
    secondTooMany.script({Pass{{line(QStringLiteral("kept"))}},
                          Pass{std::vector<TextObservation>(10001, line(QStringLiteral("x")))}});
    EXPECT_TRUE(failsWithWorkLimit([&] { run(secondTooMany, small); }));
}

TEST(LocalOCRBackend, BadLinesFromTheRecogniserEndAsPlainText) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TextObservation nanBoxes = line(QStringLiteral("nan boxes"), Rect(nan, 0.5, 0.3, nan));
    // Negative sizes reach back from the origin: x runs from 0.6 to 0.3 and y from 0.4 to 0.3, so
    // the box must come out as 0.3 wide and 0.1 high, starting at 0.3 both ways.
    TextObservation negative = line(QStringLiteral("flipped"), Rect(0.6, 0.4, -0.3, -0.1));
    FakeTextRecognizer fake;
    // Unlike an observation without a candidate, an empty or blank one keeps its line, so
    // "flipped" has index 3 although the two before it yield no block. The second pass is sure at
    // 0.99, but its box is NaN throughout, so its line must not be added.
    fake.script({Pass{{nanBoxes, line(QString()), line(QStringLiteral("   ")), negative}},
                 Pass{{line(QStringLiteral("nan again"), Rect(nan, nan, nan, nan), 0.99f)}}});
    const OCRRecognitionResult result = run(fake, whiteImage(200, 100));
    EXPECT_EQ(result.text, QStringLiteral("nan boxes\n\n   \nflipped"));
    ASSERT_EQ(blockTexts(result), (QStringList{"nan", "boxes", "flipped"}));
    EXPECT_FALSE(result.blocks[0].normalizedBounds);
    EXPECT_EQ(result.blocks[2].lineIndex, 3);
    ASSERT_TRUE(result.blocks[2].normalizedBounds);
    EXPECT_NEAR(result.blocks[2].normalizedBounds->minX(), 0.3, 1e-9);
    EXPECT_NEAR(result.blocks[2].normalizedBounds->height(), 0.1, 1e-9);
}

} // namespace
} // namespace zavo::platform
