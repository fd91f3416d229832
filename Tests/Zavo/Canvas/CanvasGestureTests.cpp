/*
 * Plays synthetic mouse gestures on a canvas and checks what they leave in the model: the number
 * of history actions, the marks and their points, and the selection. The fixture supplies the
 * canvas, its model, a pointer driver and the list of errors reported to the host. Gestures go in
 * through the pointer and results are read back from the model, so a test can also commit to the
 * model directly to prepare a scene or disturb a drag. Baselines of the action count are taken
 * after such commits, because a commit is itself an action.
 */
#include "CanvasTestSupport.h"

#include <limits>

namespace zavo::test {
namespace {

// NaN compares false with both ends of a range, so a plain bounds check can miss it; infinity does
// compare, which makes the two separate cases.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// One history action per finished gesture, for every tool: a drag and a click.
TEST_F(CanvasFixture, EveryToolRecordsOneActionPerFinishedGesture) {
    const struct {
        Tool tool;
        qsizetype afterDrag;  // actions added by a drag from (20, 20) to (80, 70)
        qsizetype afterClick; // actions added by a click at (100, 100)
        bool selectedAfterDrag;
    } cases[] = {
        // The select tool goes first, on the empty scene: its drag is a marquee.
        {Tool::select, 0, 0, false}, {Tool::text, 0, 0, false},  {Tool::pen, 1, 1, true},
        {Tool::line, 1, 0, true},    {Tool::arrow, 1, 0, true},  {Tool::rectangle, 1, 1, true},
        {Tool::ellipse, 1, 1, true}, {Tool::number, 1, 1, true}, {Tool::highlight, 1, 1, true},
        {Tool::mosaic, 1, 1, true},  {Tool::cover, 1, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(toString(c.tool)));
        model.selectTool(c.tool);
        // The rows share one scene and marks pile up, so each row measures differences. The pen's
        // drag and click, for example, leave at least two actions behind before the line row
        // starts.
        const qsizetype before = actions();
        const qsizetype marks = scene().marks().size();
        pointer->drag({{20, 20}, {30, 25}, {60, 50}, {80, 70}});
        EXPECT_EQ(actions() - before, c.afterDrag);
        EXPECT_EQ(scene().marks().size() - marks, c.afterDrag);
        // Rows that draw nothing must skip this block: on the first row the mark list is still
        // empty and last() would have no element to return.
        if (c.afterDrag) {
            const Mark& drawn = scene().marks().last();
            EXPECT_EQ(drawn.tool, c.tool);
            EXPECT_EQ(drawn.points.first(), (Point{20, 20}));
            EXPECT_EQ(drawn.points.last(), (Point{80, 70}));
            EXPECT_EQ(model.selected().contains(drawn.id), c.selectedAfterDrag);
        }
        EXPECT_FALSE(canvas->mouseTracking());
        EXPECT_FALSE(canvas->draft());

        const qsizetype beforeClick = actions();
        pointer->drag({{100, 100}});
        EXPECT_EQ(actions() - beforeClick, c.afterClick);
        // Ends any text entry the click began, so that it cannot run on into the next row.
        canvas->finishText();
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(CanvasFixture, PenKeepsEveryPointAndAHorizontalStrokeIsNotLeftSelected) {
    model.selectTool(Tool::pen);
    pointer->drag({{10, 40}, {20, 40}, {30, 40}, {40, 40}});
    ASSERT_EQ(actions(), 1);
    EXPECT_EQ(scene().marks().last().points.size(), 5); // the press point twice, then one per event
    // The diagonal stroke in the first test ends up selected; this one has no height at all, with
    // y at 40 throughout, and leaves the selection empty.
    EXPECT_TRUE(model.selected().isEmpty());
}

TEST_F(CanvasFixture, NumberPressAdvancesTheCounterAndRefusesPastTheLimit) {
    model.selectTool(Tool::number);
    pointer->drag({{50, 50}});
    ASSERT_EQ(actions(), 1);
    EXPECT_EQ(scene().marks().last().number, 1);
    EXPECT_EQ(scene().nextNumber, 2);

    Scene full = scene();
    // One past the maximum is the state the counter reaches once the last permitted number has
    // been used.
    full.nextNumber = Mark::maximumNumber + 1;
    ASSERT_TRUE(model.commit(full));
    const qsizetype before = actions();
    pointer->drag({{70, 70}, {80, 80}});
    EXPECT_EQ(actions(), before);
    // Press, move and release together report the refusal once, not once per event.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_FALSE(canvas->draft());
}

TEST_F(CanvasFixture, ShiftConstrainsTheDrawnShape) {
    // The drag covers 40 across and 30 down for the first two rows. Keeping the larger side, 40,
    // puts both the square's corner and the diagonal's tip at (60, 60).
    const struct {
        Tool tool;
        Point end;
    } cases[] = {
        {Tool::rectangle, {60, 60}}, // a square: the larger side wins inside the room left
        {Tool::arrow, {60, 60}},     // a 45-degree diagonal
        {Tool::line, {60, 20}},      // a nearly horizontal line snaps flat, length kept along it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(toString(c.tool)));
        model.selectTool(c.tool);
        pointer->drag({{20, 20}, {60, c.tool == Tool::line ? 24.0 : 50.0}}, Qt::ShiftModifier);
        const Mark& drawn = scene().marks().last();
        // The line runs 40 across and 4 down, about 40.2 long. Laid flat at its full length it
        // would end near x = 60.2 instead of 60, and the 0.3 tolerance covers that.
        EXPECT_NEAR(drawn.points.last().x, c.end.x, c.tool == Tool::line ? 0.3 : 1e-9);
        EXPECT_NEAR(drawn.points.last().y, c.end.y, 1e-9);
    }
}

TEST_F(CanvasFixture, CancelledAndStaleGesturesCommitNothing) {
    model.selectTool(Tool::rectangle);
    pointer->press({20, 20});
    pointer->move({60, 60});
    canvas->cancelGesture();
    // The button is still down when the gesture is cancelled, so this release arrives with nothing
    // to finish and must not commit the rectangle.
    pointer->release({60, 60});
    EXPECT_EQ(actions(), 0);

    // Another window commits to the same model during the drag: the gesture is dropped.
    pointer->press({20, 20});
    pointer->move({50, 50});
    Scene other = scene();
    // Changing only the counter is enough to make a different scene without adding a mark, so the
    // empty mark list below proves that the drag added none.
    other.nextNumber = 7;
    ASSERT_TRUE(model.commit(other));
    pointer->move({70, 70});
    EXPECT_FALSE(canvas->draft());
    pointer->release({70, 70});
    // The single action is the foreign commit; the interrupted rectangle adds nothing to it.
    EXPECT_EQ(actions(), 1);
    EXPECT_TRUE(scene().marks().isEmpty());

    // A tool change during the drag ends it too.
    pointer->press({20, 20});
    pointer->move({50, 50});
    model.selectTool(Tool::ellipse);
    pointer->release({70, 70});
    EXPECT_EQ(actions(), 1);
}

TEST_F(CanvasFixture, SelectToolMovesTheSelectionOnceAndAClickCommitsNothing) {
    model.selectTool(Tool::rectangle);
    pointer->drag({{20, 20}, {60, 50}});
    pointer->drag({{100, 20}, {140, 50}});
    ASSERT_EQ(actions(), 2);
    // A copy with the same id, so putting it back at index 1 locks the existing mark and keeps it
    // selectable by that id.
    const Mark locked = [&] {
        Mark m = scene().marks().last();
        m.locked = true;
        return m;
    }();
    Scene withLock = scene();
    withLock.replaceMark(1, locked);
    ASSERT_TRUE(model.commit(withLock));

    model.selectTool(Tool::select);
    model.setSelected({scene().marks()[0].id, scene().marks()[1].id});
    const qsizetype before = actions();
    // The press lands on the left edge of the first rectangle, x = 20 between y = 20 and 50. The
    // drag then covers (10, 10) in two steps but counts as one action, taking the corner from (20,
    // 20) to (30, 30).
    pointer->drag({{20, 35}, {25, 40}, {30, 45}});
    EXPECT_EQ(actions(), before + 1);
    EXPECT_EQ(scene().marks()[0].points.first(), (Point{30, 30}));
    EXPECT_EQ(scene().marks()[1].points.first(), (Point{100, 20})); // locked members stay
    EXPECT_EQ(model.selected().size(), 2);                          // and stay selected

    // A press and release on the edge where it now lies, without any movement between them.
    pointer->drag({{30, 45}});
    EXPECT_EQ(actions(), before + 1);
}

TEST_F(CanvasFixture, MarqueeSelectsWhatItTouchesAndShiftKeepsTheInitialSelection) {
    model.selectTool(Tool::rectangle);
    pointer->drag({{10, 10}, {30, 30}});
    pointer->drag({{120, 100}, {150, 130}});
    const QUuid first = scene().marks()[0].id, second = scene().marks()[1].id;
    model.selectTool(Tool::select);
    const qsizetype before = actions();

    // Starts on empty ground between the two rectangles, so the drag opens a marquee instead of
    // moving a mark.
    pointer->press({100, 80});
    pointer->move({160, 140});
    EXPECT_EQ(model.selected(), QSet<QUuid>{second});
    pointer->move({101, 81}); // shrunk: nothing touched
    EXPECT_TRUE(model.selected().isEmpty());
    pointer->release({101, 81});

    model.setSelected({first});
    pointer->press({100, 80}, Qt::ShiftModifier);
    pointer->move({160, 140}, Qt::ShiftModifier);
    EXPECT_EQ(model.selected(), (QSet<QUuid>{first, second}));
    // Shrinking drops the second mark again but not the first: the result is the selection held at
    // the press plus what the marquee touches now, not a running total of what it has touched.
    pointer->move({101, 81}, Qt::ShiftModifier);
    EXPECT_EQ(model.selected(), QSet<QUuid>{first});
    pointer->release({101, 81}, Qt::ShiftModifier);
    EXPECT_FALSE(canvas->marquee());
    EXPECT_EQ(actions(), before);
}

TEST_F(CanvasFixture, MosaicWithoutAnImageIsRefusedWithTheHostsError) {
    makeCanvas({200, 150}, std::nullopt);
    model.selectTool(Tool::mosaic);
    pointer->drag({{20, 20}, {60, 60}});
    EXPECT_EQ(actions(), 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], CanvasView::mosaicNeedsImageMessage.toStdString());
    // Without an image there are no pixels to relate to points, and the scale falls back to one.
    EXPECT_EQ(canvas->capturePixelScale(), (Size{1, 1}));
}

TEST_F(CanvasFixture, BadPointerPositionsNeverReachTheScene) {
    model.selectTool(Tool::pen);
    // A press that is not finite must not start a gesture at all, so the release after it has
    // nothing to commit.
    pointer->press({nan, 20});
    EXPECT_FALSE(canvas->mouseTracking());
    pointer->release({nan, 20});
    EXPECT_EQ(actions(), 0);

    pointer->press({20, 20});
    pointer->move({nan, 30});
    pointer->move({inf, -inf});
    pointer->move({40, 40});
    pointer->release({nan, nan});
    ASSERT_EQ(actions(), 1);
    // The press stores its point twice and the move to (40, 40) adds one, which makes 3. The moves
    // with NaN or infinity and the NaN release add none, yet the stroke is still committed.
    EXPECT_EQ(scene().marks().last().points.size(), 3);
    EXPECT_TRUE(sceneIsFinite());

    // A drag that leaves the widget ends inside the image.
    model.selectTool(Tool::rectangle);
    pointer->drag({{150, 100}, {400, 90}, {5000, -3000}});
    ASSERT_EQ(actions(), 2);
    // Each coordinate is held to the 200 by 150 image by itself: 5000 becomes 200 and -3000
    // becomes 0.
    EXPECT_EQ(scene().marks().last().points.last(), (Point{200, 0}));
    EXPECT_TRUE(sceneIsFinite());
    EXPECT_TRUE(errors.empty());
}

TEST_F(CanvasFixture, ZeroSizedImageTakesGesturesWithoutFailing) {
    makeCanvas({0, 0}, QImage());
    EXPECT_EQ(canvas->capturePixelScale(), (Size{1, 1}));
    for (Tool tool : {Tool::pen, Tool::rectangle, Tool::arrow}) {
        model.selectTool(tool);
        pointer->drag({{5, 5}, {10, 10}});
    }
    // An image without extent has a single position, so whatever was stored must have been pulled
    // to the origin.
    for (const Mark& mark : scene().marks())
        for (const Point& p : mark.points)
            EXPECT_EQ(p, (Point{0, 0}));
    // Selecting and moving what was drawn there still works; moved objects may leave the image.
    model.selectTool(Tool::select);
    pointer->drag({{5, 5}, {10, 10}});
    EXPECT_TRUE(sceneIsFinite());
    const QImage picture = canvas->renderedImage();
    EXPECT_TRUE(picture.isNull() || picture.size().isEmpty() || picture.width() <= 1);
}

TEST_F(CanvasFixture, ZoomRule) {
    // The rows run in order on one canvas. Zero, negative, NaN and infinite requests read back the
    // 2 set by the first row, while finite positive ones are limited to the range 0.03 to 8.
    const struct {
        double requested, expected;
    } cases[] = {{2, 2}, {0, 2}, {-1, 2}, {nan, 2}, {inf, 2}, {100, 8}, {0.001, 0.03}, {0.5, 0.5}};
    for (const auto& c : cases) {
        canvas->setZoom(c.requested);
        EXPECT_EQ(canvas->zoom(), c.expected) << c.requested;
    }
    // The last row left the zoom at 0.5, so the 200 by 150 canvas measures 100 by 75. The drag
    // below depends on that zoom too.
    EXPECT_EQ(canvas->size(), QSize(100, 75));
    // At zoom 0.5 a view point is two logical points.
    model.selectTool(Tool::rectangle);
    pointer->drag({{10, 10}, {40, 30}});
    EXPECT_EQ(scene().marks().last().points.last(), (Point{80, 60}));
}

} // namespace
} // namespace zavo::test
