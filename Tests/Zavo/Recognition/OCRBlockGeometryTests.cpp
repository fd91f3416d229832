/*
 * Checks the arithmetic that lays out recognised text blocks as chips, along with zooming, paging
 * and keyboard commands, mostly through tables of named cases. The centre is arrange(), which
 * places chips over the image when it has a usable source size and at least one usable box, and
 * otherwise sets them in flowing rows. Boxes are fractions of the image with y counted upwards
 * from the bottom, while chip frames are in points with y counted downwards from the top of the
 * sheet. FakeTexts replaces real font measuring with simple products, so the expected numbers can
 * be worked out by hand.
 */
#include "Recognition/OCRBlockGeometry.h"

#include <gtest/gtest.h>
#include <limits>

namespace zavo {
namespace {

using namespace OCRBlockGeometry;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The tolerance is needed because fractions such as 1 - 0.8 do not come out exactly as 0.2 in
// binary.
void expectRect(const Rect& actual, const Rect& expected, const char* what) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9) << what;
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9) << what;
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9) << what;
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9) << what;
}

TEST(OCRBlockGeometry, UsableImageBoxes) {
    struct Case {
        const char* name;
        std::optional<Rect> box;
        std::optional<Rect> usable;
    };
    // Boxes are cut to the unit square: 0.8 + 0.4 ends at 1.2, so 0.2 of the width is left, and a
    // box from -0.1 to 0.1 keeps its upper half. Touching the edge leaves no area and counts as
    // outside. A negative height is refused, not turned over.
    const Case cases[] = {
        {"absent", std::nullopt, std::nullopt},
        {"inside", Rect(0.1, 0.2, 0.3, 0.4), Rect(0.1, 0.2, 0.3, 0.4)},
        {"whole image", Rect(0, 0, 1, 1), Rect(0, 0, 1, 1)},
        {"half outside on the right", Rect(0.8, 0.5, 0.4, 0.2), Rect(0.8, 0.5, 0.2, 0.2)},
        {"half below", Rect(0.2, -0.1, 0.2, 0.2), Rect(0.2, 0, 0.2, 0.1)},
        {"wholly outside", Rect(1.2, 0.2, 0.3, 0.3), std::nullopt},
        {"touching the right edge", Rect(1, 0.2, 0.3, 0.3), std::nullopt},
        {"zero width", Rect(0.1, 0.1, 0, 0.2), std::nullopt},
        {"negative height", Rect(0.1, 0.5, 0.2, -0.2), std::nullopt},
        {"not a number", Rect(nan, 0.1, 0.2, 0.2), std::nullopt},
        {"infinite width", Rect(0.1, 0.1, inf, 0.2), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<Rect> usable = usableImageBox(c.box);
        // An assertion that ends the test here keeps the comparison below from reading an expected
        // box that is absent.
        ASSERT_EQ(usable.has_value(), c.usable.has_value()) << c.name;
        if (usable)
            expectRect(*usable, *c.usable, c.name);
    }
}

TEST(OCRBlockGeometry, SpatialTextRectangles) {
    struct Case {
        const char* name;
        Rect chip;
        Rect text;
    };
    // The left inset follows the height between 4 and 8 and the right one is 2, so 100 gives 100 -
    // 4 - 2 = 94 and 200 gives 200 - 8 - 2 = 190. In a box 8 wide even the smallest insets would
    // leave 2, less than half, so the text gets 4 in the middle.
    const Case cases[] = {
        {"a 10-point line: the left inset is at least 4", Rect(0, 0, 100, 10), Rect(4, 0, 94, 10)},
        {"a tall box: the left inset stops at 8", Rect(3, 5, 200, 60), Rect(11, 5, 190, 60)},
        {"a narrow box keeps half its width", Rect(0, 0, 8, 40), Rect(2, 0, 4, 40)},
        {"no width", Rect(5, 5, 0, 10), Rect(5, 5, 0, 10)},
        {"negative sizes give nothing", Rect(5, 5, -3, -10), Rect(5, 5, 0, 0)},
    };
    for (const Case& c : cases)
        expectRect(OCRBlockTextGeometry::spatialRect(c.chip), c.text, c.name);
}

// Titles measured as a fixed width per character and point, wrapped at the given width into lines of 18.
struct FakeTexts {
    // Indexed by the chip's place in the list given to arrange(), so it needs one entry for each
    // chip.
    std::vector<double> characters;

    // The functions returned point back to this object, which has to outlive the measurer and the
    // arrange() call using it.
    ChipMeasurer measurer() {
        ChipMeasurer m;
        m.lineWidth = [this](std::size_t i, double size) {
            return characters[i] * size * 0.5;
        };
        m.wrappedSize = [this](std::size_t i, double width) {
            // 7.5 is the 0.5 used above times 15, the font size of chips that do not stand on the
            // image.
            const double natural = characters[i] * 7.5;
            // For 200 characters in a width of 302 this gives 1500 / 302 = 4.97, so 5 lines and a
            // height of 90. Empty text has no height at all.
            const double lines = natural <= width ? 1 : std::ceil(natural / width);
            return Size{std::min(natural, width), natural > 0 ? lines * 18 : 0};
        };
        return m;
    }
};

TEST(OCRBlockGeometry, SpatialChipsStandAtTheirBoxesWithFittedFonts) {
    // A 600 x 300 image fitted to a sheet 616 wide: 1 image pixel per point, 8 points of margin.
    FakeTexts texts{{4, 60, 5, 3}};
    // Ten image pixels as a fraction of the height, which makes these boxes 10 points high on the
    // sheet.
    const double row = 10.0 / 300;
    const std::vector<ChipInput> chips{
        {Rect(0.1, 0.5, 0.2, row), 0},  // short text: the 10-point box gives 8.2 points
        {Rect(0.1, 0.2, 0.2, row), 1},  // text wider than its box: shrunk to fit
        {std::nullopt, 2},              // no box: a chip under the image
        {Rect(0.9, 0.9, 0.3, 0.3), 3}}; // half outside: clipped to the image
    // Without an image width the image takes the sheet's width less both margins: 616 - 16 = 600.
    const Arrangement a = arrange(chips, Size{600, 300}, std::nullopt, 616, texts.measurer());
    ASSERT_TRUE(a.spatial);
    ASSERT_EQ(a.chips.size(), 4u);

    // The box is turned over for the sheet: its top lies 1 - 0.5 - 10/300 of the height down,
    // which is 140 points, plus the margin of 8.
    expectRect(a.chips[0].frame, Rect(8 + 60, 300 * (1 - 0.5 - row) + 8, 120, 10), "short");
    EXPECT_TRUE(a.chips[0].spatial);
    // The font is 0.82 of the box height. Four characters at 8.2 points are 16.4 wide, far less
    // than the room, so nothing shrinks.
    EXPECT_NEAR(a.chips[0].fontSize, 8.2, 1e-9);

    // 60 characters at 8.2 points are 246 wide; the text room is 120 - 4 - 2 = 114.
    EXPECT_NEAR(a.chips[1].fontSize, 8.2 * 114 / 246, 1e-9);

    // A chip without a box is placed below the image at 8 + 300 + 8 = 316. Its text is 5 * 7.5 =
    // 37.5 wide, rounded up to 38, and 38 more goes to the space around it.
    EXPECT_FALSE(a.chips[2].spatial);
    EXPECT_EQ(a.chips[2].fontSize, 15);
    expectRect(a.chips[2].frame, Rect(8, 316, 38 + 38, 36), "boxless chip under the image");

    // The box runs from 0.9 to 1.2 both ways and is cut at 1, leaving a tenth of each side: 60 by
    // 30 points in the top right corner.
    expectRect(a.chips[3].frame, Rect(8 + 540, 8, 60, 30), "clipped box");
    EXPECT_DOUBLE_EQ(a.height, 316 + 36 + 8);
}

// Word boxes hold each word's ink, as high as its letters happen to be: words of one line set in one
// font must not come out in three sizes because one has descenders and another only short letters.
TEST(OCRBlockGeometry, WordsOfOneLineShareTheFontOfItsTallestBox) {
    // A 600 x 300 image fitted to a sheet 616 wide: 1 image pixel per point.
    FakeTexts texts{{4, 3, 1, 1}};
    // Takes the top and height in image pixels counted downwards and turns them into a fraction
    // counted from the bottom. A top of 100 and a height of 10 give 1 - 110/300.
    const auto box = [](double x, double top, double height) {
        return Rect(x, 1 - (top + height) / 300, 0.1, height / 300);
    };
    const std::vector<ChipInput> chips{{box(0.1, 100, 10), 0},  // "some": letters of the middle band
                                       {box(0.3, 97, 14), 0},   // "Thy": ascender and descender
                                       {box(0.5, 103, 7), 0},   // "a"
                                       {box(0.1, 200, 20), 1}}; // a larger line below
    // The second value of each chip is its recognised line, and fonts are shared within it. Sized
    // one by one, heights of 10, 14 and 7 would give 8.2, 11.48 and 5.74 points.
    const Arrangement a = arrange(chips, Size{600, 300}, std::nullopt, 616, texts.measurer());
    ASSERT_EQ(a.chips.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(a.chips[i].fontSize, 14 * spatialFontShare, 1e-9) << i;
    // The chip on the other line keeps its own size of 16.4 points, so the tallest box counts for
    // its own line and not for the whole page.
    EXPECT_NEAR(a.chips[3].fontSize, 20 * spatialFontShare, 1e-9);
    // Each chip still stands at its own box.
    expectRect(a.chips[2].frame, Rect(8 + 300, 8 + 103, 60, 7), "short word");
}

TEST(OCRBlockGeometry, SpatialFontsStayBetweenOneAndEightyPoints) {
    // The first chip would get 820 points from its box and is cut to 80. The second has 2000
    // characters, 1000 points wide even at one point, so fitting alone would take its font far
    // below the minimum.
    FakeTexts texts{{1, 2000}};
    const std::vector<ChipInput> chips{{Rect(0, 0, 1, 1), 0}, {Rect(0, 0, 0.001, 0.001), 0}};
    const Arrangement a = arrange(chips, Size{1000, 1000}, std::nullopt, 1016, texts.measurer());
    EXPECT_EQ(a.chips[0].fontSize, 80);
    // A box less than a point high still gets a chip of one point and a font of one point.
    EXPECT_EQ(a.chips[1].fontSize, 1);
    EXPECT_EQ(a.chips[1].frame.size.width, 1);
    EXPECT_EQ(a.chips[1].frame.size.height, 1);
}

TEST(OCRBlockGeometry, ZoomedImagesAreCentredAndNeverLeaveTheSheet) {
    FakeTexts texts{{3}};
    const std::vector<ChipInput> chips{{Rect(0, 0, 1, 1), 0}};
    // Narrower than the sheet: centred.
    const Arrangement narrow = arrange(chips, Size{200, 100}, 100.0, 600, texts.measurer());
    expectRect(narrow.chips[0].frame, Rect(250, 8, 100, 50), "centred");
    // A sliver of an image zoomed far in: the sheet stops at the largest side a widget can take.
    const Arrangement sliver = arrange(chips, Size{1, 1e9}, 800.0, 816, texts.measurer());
    EXPECT_LE(sliver.height, largestSheetSide);
    EXPECT_LE(sliver.chips[0].frame.maxY(), sliver.height);
    EXPECT_LE(sliver.chips[0].frame.maxX(), 816);
}

TEST(OCRBlockGeometry, FlowRowsBreakOnNewLinesAndAtTheWidthLimit) {
    // Sheet 400 wide: chips up to 340, text up to 302. Each character is 7.5 wide.
    FakeTexts texts{{2, 4, 4, 30, 200, 0}};
    // The second values 0, 0, 1, 1, 1, 2 are the recognised lines; a change from one chip to the
    // next starts a new row.
    const std::vector<ChipInput> chips{{std::nullopt, 0}, {std::nullopt, 0}, {std::nullopt, 1},
                                       {std::nullopt, 1}, {std::nullopt, 1}, {std::nullopt, 2}};
    const Arrangement a = arrange(chips, std::nullopt, std::nullopt, 400, texts.measurer());
    ASSERT_FALSE(a.spatial);
    struct Expected {
        Rect frame;
        const char* why;
    };
    // Chips and rows are 8 apart, so a chip 70 wide at 8 is followed by one at 86, and a row 36
    // high by one at 52. The long text may use 340 - 38 = 302, which gives five lines.
    const Expected expected[] = {
        {Rect(8, 8, 70, 36), "short text: at least 70 x 36"},
        {Rect(86, 8, 70, 36), "same line: same row"},
        {Rect(8, 52, 70, 36), "new recognised line: new row although it would fit"},
        {Rect(86, 52, 263, 36), "30 characters: 225 + 38"},
        {Rect(8, 96, 340, 5 * 18 + 16), "too wide for the row: new row, capped at 340 and wrapped"},
        {Rect(8, 96 + 106 + 8, 70, 36), "empty text: the smallest chip"},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        expectRect(a.chips[i].frame, expected[i].frame, expected[i].why);
        EXPECT_FALSE(a.chips[i].spatial);
        EXPECT_EQ(a.chips[i].fontSize, 15);
    }
    EXPECT_DOUBLE_EQ(a.height, 210 + 36 + 8);
}

TEST(OCRBlockGeometry, FlowLayoutWithoutUsableSizeOrBoxes) {
    FakeTexts texts{{3, 3}};
    const std::vector<ChipInput> boxed{{Rect(0.1, 0.1, 0.2, 0.2), 0}, {std::nullopt, 0}};
    // The box here lies wholly outside the image, so it counts as no box and the list has nothing
    // to place on the image.
    const std::vector<ChipInput> boxless{{std::nullopt, 0}, {Rect(2, 2, 1, 1), 0}};
    struct Case {
        const char* name;
        const std::vector<ChipInput>* chips;
        std::optional<Size> source;
    };
    // Each case breaks one of the two conditions for placing chips on the image: the first has a
    // good size but no usable box, the others have a box but no usable size.
    const Case cases[] = {
        {"edited text with a source size", &boxless, Size{600, 300}},
        {"no source size", &boxed, std::nullopt},
        {"zero source size", &boxed, Size{0, 300}},
        {"source size not a number", &boxed, Size{nan, 300}},
        {"infinite source size", &boxed, Size{600, inf}},
    };
    for (const Case& c : cases) {
        const Arrangement a = arrange(*c.chips, c.source, std::nullopt, 400, texts.measurer());
        EXPECT_FALSE(a.spatial) << c.name;
        EXPECT_FALSE(a.chips[0].spatial) << c.name;
    }
    // On a very narrow sheet the width limit is still 80, and the smallest chip 70 wide.
    const Arrangement narrow = arrange(boxless, std::nullopt, std::nullopt, 10, texts.measurer());
    EXPECT_EQ(narrow.chips[0].frame.size.width, 70);
    // No chips: 16 points of content, the sheet's 48 at least.
    EXPECT_EQ(arrange({}, std::nullopt, std::nullopt, 400, texts.measurer()).height, 48);
}

TEST(OCRBlockGeometry, ZoomStepsAndLimits) {
    struct Case {
        const char* name;
        double zoom, factor, fit, expected;
    };
    // The lower limit is 5 % or the fit, whichever is smaller, and the upper one 800 % or the fit,
    // whichever is larger. So 0.06 * 0.8 = 0.048 stops at 0.05, but 0.02 * 0.8 = 0.016 is kept
    // when the fit is 0.01.
    const Case cases[] = {
        {"in from a fit of 0.2", 0.2, 1.25, 0.2, 0.25},
        {"out from a fit of 0.2", 0.2, 0.8, 0.2, 0.16},
        {"out stops at 5 %", 0.06, 0.8, 0.2, 0.05},
        {"out stops at a fit below 5 %", 0.02, 0.8, 0.01, 0.016},
        {"out from the smaller fit stays there", 0.01, 0.8, 0.01, 0.01},
        {"in stops at 800 %", 7, 1.25, 0.2, 8},
        {"in stops at a fit above 800 %", 11, 1.25, 12, 12},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(zoomedBy(c.zoom, c.factor, c.fit), c.expected, 1e-12) << c.name;

    // Both margins come off first: (616 - 16) / 3000 = 0.2. A view 10 wide would have less than
    // nothing left, so one point is used.
    EXPECT_DOUBLE_EQ(fitZoom(616, 3000), 0.2);
    EXPECT_DOUBLE_EQ(fitZoom(10, 100), 0.01) << "at least one point wide";
    // A chosen zoom comes before the fit, and 1 is used when there is neither.
    EXPECT_EQ(currentZoom(std::nullopt, std::nullopt), 1);
    EXPECT_EQ(currentZoom(std::nullopt, 0.2), 0.2);
    EXPECT_EQ(currentZoom(3.0, 0.2), 3);
}

TEST(OCRBlockGeometry, ZoomControlStates) {
    struct Case {
        const char* name;
        bool spatial;
        std::optional<double> explicitZoom;
        double fit, zoom;
        bool fitSelected, out, in;
        const char* label;
    };
    // Fit is selected when no zoom was chosen, even if a chosen one has the same value. A
    // direction is switched off once the zoom reaches its limit, which for a fit of 0.01 is the
    // fit itself. 0.125 is exact in binary, so 12.5 % is a true half.
    const Case cases[] = {
        {"fit width", true, std::nullopt, 0.2, 0.2, true, true, true, "20%"},
        {"at the smallest zoom", true, 0.05, 0.2, 0.05, false, false, true, "5%"},
        {"at the largest zoom", true, 8.0, 0.2, 8, false, true, false, "800%"},
        {"fit below the smallest zoom", true, std::nullopt, 0.01, 0.01, true, false, true, "1%"},
        {"halves round away from zero", true, 0.125, 0.2, 0.125, false, true, true, "13%"},
        {"nothing to zoom", false, std::nullopt, 1, 1, true, false, false, "\u2014"},
    };
    for (const Case& c : cases) {
        const ZoomControls z = zoomControls(c.spatial, c.explicitZoom, c.fit, c.zoom);
        EXPECT_EQ(z.fitEnabled, c.spatial) << c.name;
        EXPECT_EQ(z.fitSelected, c.fitSelected) << c.name;
        EXPECT_EQ(z.zoomOutEnabled, c.out) << c.name;
        EXPECT_EQ(z.zoomInEnabled, c.in) << c.name;
        EXPECT_EQ(z.label, QString::fromUtf8(c.label)) << c.name;
    }
}

TEST(OCRBlockGeometry, SheetWidths) {
    const Size source{3000, 1000};
    EXPECT_EQ(sheetSize(616, source, true, std::nullopt).width, 616);
    EXPECT_FALSE(sheetSize(616, source, true, std::nullopt).imageWidth);
    // A chosen zoom gives the image 3000 * 2 = 6000 points and the sheet 16 more for its margins.
    // No image width means that the image follows the view.
    const SheetSize zoomed = sheetSize(616, source, true, 2.0);
    EXPECT_EQ(zoomed.width, 6016);
    EXPECT_EQ(zoomed.imageWidth, 6000);
    EXPECT_EQ(sheetSize(616, source, true, 0.1).width, 616) << "never narrower than the view";
    EXPECT_FALSE(sheetSize(616, source, false, 2.0).imageWidth) << "no zoom without spatial layout";
    EXPECT_LE(sheetSize(616, Size{1e9, 1}, true, 8.0).width, largestSheetSide);
}

TEST(OCRBlockGeometry, Pages) {
    struct Case {
        qsizetype blocks;
        int page;
        int count, clamped;
        qsizetype first, onPage;
    };
    // A page holds 100 blocks, and there is at least one page even without blocks. For 250 blocks
    // there are three: page index 2 starts at 200 and holds 50, an index of 7 falls back to it,
    // and -1 goes to the first.
    const Case cases[] = {
        {0, 0, 1, 0, 0, 0},      {0, 3, 1, 0, 0, 0},
        {100, 0, 1, 0, 0, 100},  {101, 1, 2, 1, 100, 1},
        {250, 2, 3, 2, 200, 50}, {250, 7, 3, 2, 200, 50},
        {250, -1, 3, 0, 0, 100}, {40000, 399, 400, 399, 39900, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pageCount(c.blocks), c.count) << c.blocks;
        EXPECT_EQ(clampedPage(c.page, c.blocks), c.clamped) << c.blocks << " " << c.page;
        const PageRange range = pageRange(c.page, c.blocks);
        EXPECT_EQ(range.first, c.first) << c.blocks << " " << c.page;
        EXPECT_EQ(range.count, c.onPage) << c.blocks << " " << c.page;
    }
    EXPECT_EQ(fraction(2, 3), QStringLiteral("2 / 3"));
}

TEST(OCRBlockGeometry, KeyboardCommands) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        KeyCommand command;
        // Left out where the key's own letter is enough to decide.
        std::optional<std::uint32_t> position = std::nullopt;
    };
    // Thai letters typed on the A and C places of the keyboard (stored key codes 0 and 8).
    constexpr int thaiOnA = 0x0E1F, thaiOnC = 0x0E41;
    // Control is required, Shift makes no difference, and Alt or Meta rules the command out. The
    // position on the keyboard counts only when the key is not a Latin letter, so a Thai letter
    // without a position gives no command.
    const Case cases[] = {
        {Qt::Key_A, Qt::ControlModifier, KeyCommand::selectAll},
        {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, KeyCommand::selectAll},
        {Qt::Key_A, Qt::ControlModifier | Qt::AltModifier, KeyCommand::none},
        {Qt::Key_A, Qt::ControlModifier | Qt::MetaModifier, KeyCommand::none},
        {Qt::Key_A, Qt::MetaModifier, KeyCommand::none},
        {Qt::Key_A, Qt::NoModifier, KeyCommand::none},
        {Qt::Key_C, Qt::ControlModifier, KeyCommand::copy},
        {Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, KeyCommand::copy},
        {Qt::Key_C, Qt::ControlModifier | Qt::AltModifier, KeyCommand::none},
        {Qt::Key_V, Qt::ControlModifier, KeyCommand::none},
        {thaiOnA, Qt::ControlModifier, KeyCommand::selectAll, 0},
        {thaiOnA, Qt::ControlModifier | Qt::ShiftModifier, KeyCommand::selectAll, 0},
        {thaiOnC, Qt::ControlModifier, KeyCommand::copy, 8},
        {thaiOnA, Qt::ControlModifier | Qt::AltModifier, KeyCommand::none, 0},
        {thaiOnA, Qt::NoModifier, KeyCommand::none, 0},
        {thaiOnA, Qt::ControlModifier, KeyCommand::none},
        // A layout of Latin letters is taken at its word: the A place typing Q is Q.
        {Qt::Key_Q, Qt::ControlModifier, KeyCommand::none, 0},
        {Qt::Key_A, Qt::ControlModifier, KeyCommand::selectAll, 12},
    };
    // In a failure message 999 stands for a case without a position.
    for (const Case& c : cases)
        EXPECT_EQ(keyCommand(c.key, c.modifiers, c.position), c.command)
            << c.key << " " << c.modifiers.toInt() << " " << c.position.value_or(999);
}

} // namespace
} // namespace zavo
