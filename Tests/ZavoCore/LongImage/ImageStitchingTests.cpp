/*
 * Tests how several images are placed on one canvas and drawn into a single picture. The layout
 * step turns sources and options into whole-pixel crops, a destination for each crop and a canvas
 * size; rendering draws from the same inputs, if asked reduced to a longest side, and stops when
 * its token is cancelled. A separate byte budget counts what the sources occupy in memory.
 * Refusals are compared by the kind of CoreError, which depends on the function that refuses as
 * well as on the input, while a cancelled render throws CancellationError.
 */
#include "Foundation/CoreError.h"
#include "LongImage/ImageStitching.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace zavo;

namespace {

QImage filled(int width, int height, QColor colour = Qt::red) {
    // Four bytes a pixel, and the same format that rendered images are expected to have.
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    image.fill(colour);
    return image;
}

// Sources whose whole images are the given crops.
std::vector<ImageStitchSource> sourcesOf(std::initializer_list<std::pair<int, int>> sizes) {
    std::vector<ImageStitchSource> sources;
    for (auto [w, h] : sizes)
        sources.emplace_back(filled(w, h), QStringLiteral("s"));
    return sources;
}

// Leaves `transparent` and `background` at their defaults, so a test that cares about them sets
// them afterwards. `columns` needs a valid value for every direction, as it is checked even when
// no grid is asked for.
ImageStitchOptions optionsWith(ImageStitchDirection direction, int gap, bool match, int margin, int columns,
                               ImageStitchAlignment alignment) {
    ImageStitchOptions options;
    options.direction = direction;
    options.gap = gap;
    options.matchCrossAxis = match;
    options.margin = margin;
    options.columns = columns;
    options.alignment = alignment;
    return options;
}

// Gives nullopt when nothing is thrown, so comparing the result with a kind also fails if the work
// succeeds by mistake. Exceptions of another type pass through and fail the test by themselves.
template <class F> std::optional<CoreError::Kind> coreFailure(F&& work) {
    try {
        work();
    } catch (const CoreError& error) {
        return error.kind();
    }
    return std::nullopt;
}

using D = ImageStitchDirection;
using A = ImageStitchAlignment;

} // namespace

TEST(ImageStitchingTest, PlacesEverySourceByDirectionAlignmentMatchingGapAndMargin) {
    // The first case, worked through: the widest image is 400, so matching scales the 200 × 100
    // one by 2 to 400 × 200. It starts at 20 + 300 + 10 = 330, below the margin, the first image
    // and the gap. The canvas is 20 + 400 + 20 = 440 wide and 330 + 200 + 20 = 550 high.
    const struct Case {
        const char* name;
        std::vector<std::pair<int, int>> sizes;
        ImageStitchOptions options;
        // End alignment measures from the largest image across the direction: in the horizontal
        // case the 30-high image sits at 7 + 80 - 30 = 57, and at 7 + 100 + 5 = 112 from the left.
        std::vector<Rect> destinations;
        Size size;
    } cases[] = {
        {"vertical, matched, centred",
         {{400, 300}, {200, 100}},
         optionsWith(D::vertical, 10, true, 20, 2, A::center),
         {{20, 20, 400, 300}, {20, 330, 400, 200}},
         {440, 550}},
        {"vertical, unmatched, centred",
         {{400, 300}, {200, 100}},
         optionsWith(D::vertical, 10, false, 20, 2, A::center),
         {{20, 20, 400, 300}, {120, 330, 200, 100}},
         {440, 450}},
        {"vertical, unmatched, end",
         {{400, 300}, {200, 100}},
         optionsWith(D::vertical, 0, false, 0, 2, A::end),
         {{0, 0, 400, 300}, {200, 300, 200, 100}},
         {400, 400}},
        {"horizontal, unmatched, end: the lower image sits at the bottom",
         {{100, 80}, {50, 30}},
         optionsWith(D::horizontal, 5, false, 7, 2, A::end),
         {{7, 7, 100, 80}, {112, 57, 50, 30}},
         {169, 94}},
        {"horizontal, matched, start",
         {{100, 80}, {50, 40}},
         optionsWith(D::horizontal, 0, true, 0, 2, A::start),
         {{0, 0, 100, 80}, {100, 0, 100, 80}},
         {200, 80}},
        {"grid, two columns, unmatched, start",
         {{100, 50}, {60, 80}, {100, 100}},
         optionsWith(D::grid, 4, false, 0, 2, A::start),
         {{0, 0, 100, 50}, {104, 0, 60, 80}, {0, 104, 100, 100}},
         {204, 204}},
        {"grid with more columns than sources uses one row",
         {{10, 10}, {10, 10}, {10, 10}},
         optionsWith(D::grid, 1, false, 2, 8, A::start),
         {{2, 2, 10, 10}, {13, 2, 10, 10}, {24, 2, 10, 10}},
         {36, 14}},
        {"grid, fitted into the cell, a tall image centred across",
         {{200, 100}, {50, 100}},
         optionsWith(D::grid, 0, true, 0, 2, A::center),
         {{0, 0, 200, 100}, {275, 0, 50, 100}},
         {400, 100}},
        {"one source with no margin is its own crop",
         {{31, 17}},
         optionsWith(D::vertical, 50, true, 0, 2, A::center),
         {{0, 0, 31, 17}},
         {31, 17}},
        {"scaled halves round away from zero, offsets round down",
         {{4, 10}, {8, 5}},
         optionsWith(D::vertical, 0, true, 0, 2, A::center),
         // The first is scaled by 8 / 4; the second is already the widest.
         {{0, 0, 8, 20}, {0, 20, 8, 5}},
         {8, 25}},
        {"an alignment offset of 12.5 becomes 12",
         {{125, 1}, {100, 1}},
         optionsWith(D::vertical, 0, false, 0, 2, A::center),
         {{0, 0, 125, 1}, {12, 1, 100, 1}},
         {125, 2}},
        {"a scaled side of 12.5 becomes 13",
         {{4, 5}, {10, 1}},
         optionsWith(D::vertical, 0, true, 0, 2, A::start),
         {{0, 0, 10, 13}, {0, 13, 10, 1}},
         {10, 14}},
    };
    // All grid cells share one size, the largest width by the largest height. With 100 × 50, 60 ×
    // 80 and 100 × 100 the cell is 100 × 100, so the second row starts at 100 + 4 = 104 although
    // the first row's tallest image is 80. In the fitted grid the cell is 200 × 100, and the
    // 50-wide image is centred at 200 + (200 - 50) / 2 = 275.
    for (const Case& c : cases) {
        std::vector<ImageStitchSource> list;
        for (auto [w, h] : c.sizes)
            list.emplace_back(filled(w, h), QStringLiteral("s"));
        const ImageStitching::Layout layout = ImageStitching::layout(list, c.options);
        EXPECT_EQ(layout.destinations, c.destinations) << c.name;
        EXPECT_EQ(layout.size, c.size) << c.name;
        // Each source has its own crop, in the order of the list.
        ASSERT_EQ(layout.crops.size(), list.size()) << c.name;
    }
}

TEST(ImageStitchingTest, RefusesOptionsOutOfRangeEvenWhenTransparent) {
    // Valid as it stands, so each case below fails only through the one option it changes.
    const auto base = optionsWith(D::vertical, 0, true, 0, 2, A::center);
    const struct Case {
        const char* name;
        // A plain function pointer is enough, because the lambdas capture nothing.
        void (*change)(ImageStitchOptions&);
    } cases[] = {
        {"gap 201",
         [](ImageStitchOptions& o) {
             o.gap = 201;
         }},
        {"gap -1",
         [](ImageStitchOptions& o) {
             o.gap = -1;
         }},
        {"margin 501",
         [](ImageStitchOptions& o) {
             o.margin = 501;
         }},
        {"margin -1",
         [](ImageStitchOptions& o) {
             o.margin = -1;
         }},
        {"columns 0",
         [](ImageStitchOptions& o) {
             o.columns = 0;
         }},
        {"columns 9",
         [](ImageStitchOptions& o) {
             o.columns = 9;
         }},
        {"alpha 1.5",
         [](ImageStitchOptions& o) {
             o.background.a = 1.5;
         }},
        {"red not a number",
         [](ImageStitchOptions& o) {
             // NaN is neither below 0 nor above 1, so a range check written as those two
             // comparisons would let it through.
             o.background.r = std::nan("");
         }},
    };
    for (const Case& c : cases) {
        ImageStitchOptions options = base;
        // The background is not painted on a transparent canvas, yet its colour still has to be
        // valid.
        options.transparent = true;
        c.change(options);
        EXPECT_EQ(coreFailure([&] {
                      ImageStitching::layout(sourcesOf({{10, 10}}), options);
                  }),
                  CoreError::Kind::invalidImage)
            << c.name;
    }
    // An empty list has no canvas and is refused, not laid out as an empty image.
    EXPECT_EQ(coreFailure([&] { ImageStitching::layout({}, base); }), CoreError::Kind::invalidImage);

    // The images are tiny, 33 × 2 × 2 × 4 = 528 bytes in all, so it is their number that is
    // refused and not their size. The two functions report the same list with different kinds.
    std::vector<ImageStitchSource> many;
    for (int i = 0; i < 33; ++i)
        many.emplace_back(filled(2, 2), QStringLiteral("s"));
    EXPECT_EQ(coreFailure([&] { ImageStitching::layout(many, base); }), CoreError::Kind::invalidImage);
    EXPECT_EQ(coreFailure([&] { ImageStitching::remainingSourceBytes(many); }), CoreError::Kind::tooLarge);
}

TEST(ImageStitchingTest, NormalisesCropsToWholePixelsInsideTheImage) {
    const auto options = optionsWith(D::vertical, 0, false, 0, 2, A::start);
    const auto cropOf = [&](Rect crop) {
        std::vector<ImageStitchSource> sources{
            ImageStitchSource(filled(100, 100), QStringLiteral("s"), QUuid::createUuid(), crop)};
        return ImageStitching::layout(sources, options).crops.front();
    };
    // A crop grows outwards to whole pixels and is cut to the image. Here the edges -10.5 and 9.5
    // become 0 and 10.
    EXPECT_EQ(cropOf({-10.5, -10.5, 20, 20}), Rect(0, 0, 10, 10));
    // Left 10.2 goes down to 10 and right 15.3 goes up to 16, which gives a width of 6; 20.7 and
    // 25.8 become 20 and 26 in the same way.
    EXPECT_EQ(cropOf({10.2, 20.7, 5.1, 5.1}), Rect(10, 20, 6, 6));
    // A negative size runs back from the origin: from 50 to 30 across and from 50 to 40 down.
    EXPECT_EQ(cropOf({50, 50, -20, -10}), Rect(30, 40, 20, 10));
    EXPECT_EQ(cropOf({90, 90, 50, 50}), Rect(90, 90, 10, 10));
    // These leave no pixel to draw or have no usable size. The last one ends exactly at the
    // image's left edge, so it touches the image without covering any of it.
    for (const Rect crop : {Rect(200, 200, 10, 10), Rect(0, 0, 0, 10), Rect(0, 0, std::nan(""), 10),
                            Rect(0, 0, INFINITY, 10), Rect(-20, 0, 20, 10)})
        EXPECT_EQ(coreFailure([&] { cropOf(crop); }), CoreError::Kind::invalidImage)
            << crop.origin.x << "," << crop.size.width;
}

TEST(ImageStitchingTest, TheBudgetCountsStoredBytesAndEveryDuplicate) {
    const QImage image = filled(1000, 1000); // 4 MB stored
    std::vector<ImageStitchSource> sources;
    EXPECT_EQ(ImageStitching::remainingSourceBytes(sources), ImageStitching::maximumSourceBytes);
    sources.emplace_back(image, QStringLiteral("a"));
    // Both sources share one QImage's pixels, but each counts in full: 2 × 4000 × 1000 bytes leave
    // the budget.
    sources.emplace_back(image, QStringLiteral("a copy"));
    EXPECT_EQ(ImageStitching::remainingSourceBytes(sources),
              ImageStitching::maximumSourceBytes - 2 * image.bytesPerLine() * image.height());

    // A narrow image in a wide format: its rows as stored, not width × 4.
    const QImage wide(3, 10, QImage::Format_RGBA64);
    // A row takes at least 3 × 8 = 24 bytes here, so the ten rows count 240 where four bytes a
    // pixel would give 120.
    EXPECT_EQ(ImageStitching::remainingSourceBytes({ImageStitchSource(wide, QStringLiteral("w"))}),
              ImageStitching::maximumSourceBytes - wide.bytesPerLine() * 10);

    // 8192 × 8192 × 4 is exactly 256 MiB: one fits, one more byte does not.
    const QImage full(8192, 8192, QImage::Format_Grayscale8); // 64 MiB
    // The four copies share one 64 MiB buffer, so the test does not itself need 256 MiB.
    std::vector<ImageStitchSource> four(4, ImageStitchSource(full, QStringLiteral("f")));
    // A budget used up exactly is still accepted and leaves 0; only going past it throws.
    EXPECT_EQ(ImageStitching::remainingSourceBytes(four), 0);
    four.emplace_back(filled(1, 1), QStringLiteral("one more"));
    EXPECT_EQ(coreFailure([&] { ImageStitching::remainingSourceBytes(four); }), CoreError::Kind::tooLarge);
    // A null image is refused outright instead of counting as zero bytes.
    EXPECT_EQ(coreFailure([&] { ImageStitching::remainingSourceBytes({ImageStitchSource(QImage(), {})}); }),
              CoreError::Kind::tooLarge);
}

TEST(ImageStitchingTest, ACanvasPastTheOutputLimitsIsTooLarge) {
    std::vector<ImageStitchSource> sources;
    // Stacked, they make a canvas 1 wide and 40,000 high. That is far fewer pixels than the 4000 ×
    // 1000 canvas rendered in the next test, so the side length is what is refused.
    for (int i = 0; i < 4; ++i)
        sources.emplace_back(filled(1, 10000), QStringLiteral("tall"));
    EXPECT_EQ(coreFailure([&] {
                  ImageStitching::layout(sources, optionsWith(D::vertical, 0, false, 0, 2, A::start));
              }),
              CoreError::Kind::tooLarge);
}

TEST(ImageStitchingTest, APreviewIsReducedToItsLongerSideAndNeverEnlarged) {
    const OperationCancellation token;
    const auto options = optionsWith(D::horizontal, 0, false, 0, 2, A::start);
    // Side by side they make 4000 × 1000; bringing the longer side to 1600 scales both sides by
    // 0.4, to 1600 × 400.
    const QImage wide = ImageStitching::render(sourcesOf({{2000, 1000}, {2000, 1000}}), options, 1600, token);
    EXPECT_EQ(wide.size(), QSize(1600, 400));
    EXPECT_EQ(wide.format(), QImage::Format_RGBA8888_Premultiplied);
    // The longer side is 1000, already under 1600, so the canvas keeps its size.
    const QImage small = ImageStitching::render(sourcesOf({{500, 800}, {500, 800}}), options, 1600, token);
    EXPECT_EQ(small.size(), QSize(1000, 800));
    // An empty limit means full size, whereas the 0 below is an invalid limit and not another way
    // to ask for no limit.
    const QImage full = ImageStitching::render(sourcesOf({{2000, 1000}, {2000, 1000}}), options, {}, token);
    EXPECT_EQ(full.size(), QSize(4000, 1000));
    EXPECT_EQ(coreFailure([&] {
                  ImageStitching::render(sourcesOf({{10, 10}}), options, 0, token);
              }),
              CoreError::Kind::invalidImage);
}

TEST(ImageStitchingTest, DrawsEachCropInItsPlaceOverTheBackground) {
    // The source's left half is blue and its right half green; only the green half is stitched.
    QImage halves = filled(20, 10, Qt::blue);
    for (int y = 0; y < 10; ++y)
        for (int x = 10; x < 20; ++x)
            halves.setPixelColor(x, y, Qt::green);
    std::vector<ImageStitchSource> sources{
        ImageStitchSource(halves, QStringLiteral("h"), QUuid::createUuid(), Rect(10, 0, 10, 10)),
        ImageStitchSource(filled(5, 5, Qt::red), QStringLiteral("r"))};
    const OperationCancellation token;

    // The canvas is 3 + 10 + 3 = 16 wide and 3 + 10 + 2 + 5 + 3 = 23 high.
    auto options = optionsWith(D::vertical, 2, false, 3, 2, A::start);
    options.background = {0.0, 0.0, 0.0, 0.2};
    const QImage opaque = ImageStitching::render(sources, options, {}, token);
    ASSERT_EQ(opaque.size(), QSize(16, 23));
    EXPECT_EQ(opaque.pixelColor(0, 0), QColor(Qt::black)); // opaque even with alpha 0.2
    EXPECT_EQ(opaque.pixelColor(3, 3), QColor(Qt::green));
    // The last pixel of the first crop, which covers 3 to 12 both ways, so the green fills its
    // place to the corner and no blue has come along.
    EXPECT_EQ(opaque.pixelColor(12, 12), QColor(Qt::green));
    // The second image starts at 3 + 10 + 2 = 15. It covers only 3 to 7 across, so (10, 15) in the
    // next check is background.
    EXPECT_EQ(opaque.pixelColor(3, 15), QColor(Qt::red));
    EXPECT_EQ(opaque.pixelColor(10, 15), QColor(Qt::black));

    options.transparent = true;
    const QImage clear = ImageStitching::render(sources, options, {}, token);
    // Built from the same sources and options as the picture, so its rectangles say where pixels
    // should be.
    const ImageStitching::Layout layout = ImageStitching::layout(sources, options);
    for (int y = 0; y < clear.height(); ++y)
        for (int x = 0; x < clear.width(); ++x) {
            bool inside = false;
            for (const Rect& r : layout.destinations)
                inside = inside || r.contains(Point{x + 0.5, y + 0.5});
            // The test point is the pixel's centre, which never falls on the edge of a whole-pixel
            // rectangle. Alpha must be exactly 255 or 0, so a softened edge between image and
            // background fails as well.
            EXPECT_EQ(clear.pixelColor(x, y).alpha(), inside ? 255 : 0) << x << "," << y;
        }
    EXPECT_EQ(sources[0].image.pixelColor(0, 0), QColor(Qt::blue)); // the source is untouched
}

TEST(ImageStitchingTest, ACancelBetweenTwoSourcesGivesNoImage) {
    const auto sources = sourcesOf({{10, 10}, {10, 10}, {10, 10}});
    const auto options = optionsWith(D::vertical, 0, true, 0, 2, A::center);
    OperationCancellation token;
    std::vector<std::size_t> drawn;
    QImage result;
    // The hook runs with the index of a source and cancels the token during the first call. The
    // throw comes before the assignment, so `result` stays null, and `drawn` holding only 0 shows
    // that the second source was never reached.
    EXPECT_THROW(result = ImageStitching::detail::render(sources, options, {}, token,
                                                         [&](std::size_t index) {
                                                             drawn.push_back(index);
                                                             token.cancel();
                                                         }),
                 CancellationError);
    EXPECT_TRUE(result.isNull());
    EXPECT_EQ(drawn, std::vector<std::size_t>{0});

    // A token cancelled before the start has to stop the render too, not only one cancelled
    // between sources.
    OperationCancellation cancelled;
    cancelled.cancel();
    EXPECT_THROW(ImageStitching::render(sources, options, {}, cancelled), CancellationError);
}

TEST(ImageStitchingTest, EnumerationsReadOnlyTheirRawValues) {
    EXPECT_EQ(enumFromString<ImageStitchDirection>("grid"), ImageStitchDirection::grid);
    EXPECT_EQ(enumFromString<ImageStitchAlignment>("end"), ImageStitchAlignment::end);
    // An unknown name gives nullopt and does not fall back to a default direction.
    EXPECT_EQ(enumFromString<ImageStitchDirection>("diagonal"), std::nullopt);
    EXPECT_EQ(toString(ImageStitchAlignment::center), "center");
}
