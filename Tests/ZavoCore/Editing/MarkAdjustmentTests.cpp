/*
 * Checks what happens to marks and stickers while a corner, an end or a single point is dragged.
 * The functions take the object and the pointer position and return a changed copy, so the tests
 * compare the resulting bounds or points. A drag that cannot be carried out either yields no value
 * or is held at a smallest size, depending on the function.
 */
#include "Editing/MarkAdjustment.h"
#include "HistoryTestSupport.h"

#include <gtest/gtest.h>

namespace zavo {
namespace {

using namespace markAdjustment;

// Two opposite corners are enough to describe a box, and the lock is set in the style because that
// is where the proportions are kept.
Mark box(Tool tool, Rect r, bool locked = false) {
    InkStyle style = test::plainStyle();
    style.shapeAspectLocked = locked;
    return Mark(tool, {Point{r.minX(), r.minY()}, Point{r.maxX(), r.maxY()}}, QString(), style, 0);
}

// Large enough to hold every expected box, so its edges do not shape the results.
const Rect canvas(0, 0, 1000, 1000);

// Corner 0 is the top left and corner 2 the bottom right. Shift takes the longer side: a pointer
// at 400, 250 spans 300 by 150, which becomes 300 by 300. The lock grows the box until it covers
// the pointer: a span of 400 by 400 becomes 800 by 400. In the last case the width would be 2, and
// the drag yields no value.
TEST(MarkAdjustment, CornerDragKeepsTheOppositeCornerAndItsProportionsWhenAsked) {
    struct Case {
        const char* name;
        Tool tool;
        bool locked;
        bool shift;
        int corner;
        Point to;
        std::optional<Rect> expected;
    };
    const Rect start(100, 100, 200, 100);
    const Case cases[] = {
        {"free corner", Tool::rectangle, false, false, 2, {400, 400}, Rect(100, 100, 300, 300)},
        {"top-left moves, bottom-right stays",
         Tool::ellipse,
         false,
         false,
         0,
         {50, 150},
         Rect(50, 150, 250, 50)},
        {"shift squares a rectangle", Tool::rectangle, false, true, 2, {400, 250}, Rect(100, 100, 300, 300)},
        {"locked keeps 2:1", Tool::rectangle, true, false, 2, {500, 500}, Rect(100, 100, 800, 400)},
        {"shift does not square a cover", Tool::cover, false, true, 2, {400, 250}, Rect(100, 100, 300, 150)},
        {"smaller than the smallest side is refused",
         Tool::rectangle,
         false,
         false,
         2,
         {102, 300},
         std::nullopt},
    };
    for (const Case& c : cases) {
        const auto resized = draggedCorner(box(c.tool, start, c.locked), c.corner, c.to, c.shift, canvas);
        // Both sides must agree on having a value before the bounds are read, because a refused
        // drag has none.
        ASSERT_EQ(resized.has_value(), c.expected.has_value()) << c.name;
        if (c.expected) {
            EXPECT_EQ(resized->bounds(), *c.expected) << c.name;
        }
    }
}

TEST(MarkAdjustment, EndDragStretchesBoxesAndNeverBelowTheSmallestSide) {
    const Rect start(10, 10, 40, 20);
    EXPECT_EQ(draggedEnd(box(Tool::rectangle, start), {90, 70}, canvas).bounds(), Rect(10, 10, 80, 60));
    // A pointer above and to the left of the start neither flips the box nor refuses the drag, as
    // a corner drag would; both sides stop at the smallest length.
    EXPECT_EQ(draggedEnd(box(Tool::rectangle, start), {0, 0}, canvas).bounds(),
              Rect(10, 10, smallestSide, smallestSide));
    // A locked shape keeps its proportions however the pointer goes.
    const Rect locked = draggedEnd(box(Tool::rectangle, start, true), {90, 90}, canvas).bounds();
    EXPECT_DOUBLE_EQ(locked.width() / locked.height(), 2);
}

TEST(MarkAdjustment, EndDragScalesANumberUniformlyWithItsDecoration) {
    Mark number = test::numberMark(1, QUuid::createUuid());
    const Rect before = number.bounds();
    // Twice the width and height away from the top left corner, so the expected scale is exactly
    // 2.
    const Point farCorner{before.minX() + 2 * before.width(), before.minY() + 2 * before.height()};
    const Mark grown = draggedEnd(number, farCorner, canvas);
    EXPECT_GT(grown.bounds().width(), 1.9 * before.width());
    EXPECT_NEAR(grown.style.decorationScale, 2 * number.style.decorationScale, 1e-9);
}

TEST(MarkAdjustment, StickerGrowsWithThePointerAndKeepsItsAspect) {
    Sticker sticker(test::smallPng(), Rect(10, 10, 40, 20), 1, false, true, true);
    // Only the horizontal distance counts: 110 less 10 gives a width of 100, and the 2:1 frame
    // makes the height 50 even though the pointer is above the sticker.
    EXPECT_EQ(draggedSticker(sticker, {110, 0}).frame, Rect(10, 10, 100, 50));
    // Never narrower than 24 points by dragging.
    EXPECT_EQ(draggedSticker(sticker, {0, 0}).frame, Rect(10, 10, 24, 12));
    // A frame without size has no proportions to keep, so it is returned as it is.
    sticker.frame = Rect(10, 10, 0, 0);
    EXPECT_EQ(draggedSticker(sticker, {110, 0}).frame, Rect(10, 10, 0, 0));
}

TEST(MarkAdjustment, MovedPointKeepsAnElbowArrowSquareAndRefusesMissingPoints) {
    InkStyle style = test::plainStyle();
    style.arrowKind = ArrowKind::elbow;
    const Mark elbow(Tool::arrow, {Point{0, 0}, Point{100, 0}, Point{100, 50}}, QString(), style, 0);
    // Moving the end to 200, 80 also shifts the bend from 100, 0 to 200, 0. It takes its x from
    // the end and its y from the start, which keeps one leg level and the other upright.
    const auto moved = movedPoint(elbow, elbow, 2, {200, 80});
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->points[1], (Point{200, 0}));
    EXPECT_EQ(moved->points[2], (Point{200, 80}));

    const Mark line(Tool::line, {Point{0, 0}, Point{10, 10}}, QString(), test::plainStyle(), 0);
    EXPECT_EQ(movedPoint(line, line, 0, {5, 5})->points, (QList<Point>{{5, 5}, {10, 10}}));
    // Index 2 is one past the last point of a line, and -1 lies before the first.
    EXPECT_FALSE(movedPoint(line, line, 2, {5, 5}));
    EXPECT_FALSE(movedPoint(line, line, -1, {5, 5}));
}

} // namespace
} // namespace zavo
