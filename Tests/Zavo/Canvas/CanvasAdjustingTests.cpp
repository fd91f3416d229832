/*
 * Drives the canvas with simulated pointer gestures and checks how the selected object changes
 * shape and how many history actions come of it. A test commits a scene holding the object,
 * selects it, presses on a handle, a corner or the body, drags, and reads the object back from the
 * scene by its id. The count from `actions()` is shared by all the commits in a test, so it is
 * read after the setup and compared after the release. The final table leaves the pointer out and
 * calls the text width calculation directly with a given starting width.
 */
#include "CanvasTestSupport.h"
#include "HistoryTestSupport.h"
#include "Rendering/TextLayout.h"

#include <QKeyEvent>
#include <functional>
#include <numbers>

namespace zavo::test {
namespace {

// Returns a new style on each call, so a case can change its own copy, such as an aspect lock or
// an arrow kind, without affecting the others.
InkStyle ink() {
    return InkStyle(InkColor(0.9, 0.1, 0.1, 1), 4, 18, false, QString());
}

struct AdjustingFixture : CanvasFixture {
    // Puts `mark` into the scene, selected, with the select tool.
    Mark place(Mark mark) {
        // The scene is changed on a copy and takes effect only through the commit. That commit is
        // an action of its own, which is why callers read `actions()` after placing a mark, or
        // count one action for it.
        Scene s = scene();
        s.updateMarks([&](MarkList& marks) { marks.append(mark); });
        EXPECT_TRUE(model.commit(s));
        // The tool is chosen before the selection is set, so the mark ends up selected whatever a
        // change of tool does to the selection.
        model.selectTool(Tool::select);
        model.setSelected({mark.id});
        return mark;
    }
    // Looks the mark up by id in the current scene, because an edit stores a changed mark there
    // and leaves the caller's copy as it was. Tests that need the result after a further drag keep
    // a copy of it, as `grown` does.
    const Mark& markNamed(const QUuid& id) const {
        for (const Mark& m : scene().marks())
            if (m.id == id)
                return m;
        // A reference has to refer to some mark, so a missing one ends the test with an exception,
        // which the test framework reports as a failure.
        throw std::logic_error("mark missing");
    }
    static Mark make(Tool tool, QList<Point> points, InkStyle style = ink()) {
        return Mark(tool, std::move(points), QString(), style, 1);
    }
};

// Compares position and size with a small tolerance, because scaling and moving go through
// floating-point arithmetic and may miss the round numbers by a rounding error.
void expectRect(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.minX(), expected.minX(), 1e-9);
    EXPECT_NEAR(actual.minY(), expected.minY(), 1e-9);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

// The rectangle tool stays active throughout: neither the select tool nor the selection is set
// here, so the freshly drawn mark must answer by itself.
TEST_F(AdjustingFixture, RightAfterDrawingTheBodyMovesAndACornerResizesFromTheOppositeCorner) {
    model.selectTool(Tool::rectangle);
    pointer->drag({{20, 20}, {80, 70}});
    ASSERT_EQ(actions(), 1);
    const QUuid id = scene().marks().last().id;

    // The press lands in the centre of the 60 x 50 box and the pointer travels by (10, 10), so the
    // box goes from (20, 20) to (30, 30) with its size kept.
    pointer->drag({{50, 45}, {55, 50}, {60, 55}});
    EXPECT_EQ(actions(), 2);
    expectRect(markNamed(id).bounds(), Rect(30, 30, 60, 50));

    // Still the tool's own drawing after the move: its corner answers.
    pointer->drag({{90, 80}, {100, 90}, {110, 100}});
    EXPECT_EQ(actions(), 3);
    // The corner was at (30 + 60, 30 + 50) = (90, 80) and moves by (20, 20). The opposite corner
    // stays at (30, 30) and the size becomes 80 x 70.
    expectRect(markNamed(id).bounds(), Rect(30, 30, 80, 70));
    // With the rectangle tool active, a press that missed the existing mark could have started a
    // second rectangle; the count shows that both drags changed the first one.
    EXPECT_EQ(scene().marks().size(), 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(AdjustingFixture, CornerDragsFollowTheShapesAspectRules) {
    InkStyle locked = ink();
    locked.shapeAspectLocked = true;
    locked.shapeAspectRatio = 2;
    // The anchor is (20, 20), so the pointer at (100, 80) asks for 80 x 60. Shift takes the larger
    // side and gives 80 x 80. The locked ratio of 2 keeps the height of 60 and widens to 120. The
    // pointer at (10, 5) is beyond the anchor, so the box spans from there back to (20, 20), which
    // is 10 x 15. At (22, 22) only 2 x 2 would remain, so the 40 x 40 of the move before it stays.
    const struct {
        const char* name;
        Tool tool;
        InkStyle style;
        Qt::KeyboardModifiers modifiers;
        QList<QPointF> moves; // from the bottom-right corner (80, 70) of (20, 20, 60, 50)
        Rect expected;
    } cases[] = {
        {"free", Tool::rectangle, ink(), Qt::NoModifier, {{100, 80}}, Rect(20, 20, 80, 60)},
        {"shift squares a rectangle",
         Tool::rectangle,
         ink(),
         Qt::ShiftModifier,
         {{100, 80}},
         Rect(20, 20, 80, 80)},
        {"shift squares an ellipse",
         Tool::ellipse,
         ink(),
         Qt::ShiftModifier,
         {{100, 80}},
         Rect(20, 20, 80, 80)},
        {"locked ratio without shift",
         Tool::rectangle,
         locked,
         Qt::NoModifier,
         {{100, 80}},
         Rect(20, 20, 120, 60)},
        {"pen ignores shift", Tool::pen, ink(), Qt::ShiftModifier, {{100, 80}}, Rect(20, 20, 80, 60)},
        {"cover ignores shift", Tool::cover, ink(), Qt::ShiftModifier, {{100, 80}}, Rect(20, 20, 80, 60)},
        {"past the anchor", Tool::rectangle, ink(), Qt::NoModifier, {{10, 5}}, Rect(10, 5, 10, 15)},
        {"below 4 x 4 keeps the last shape",
         Tool::rectangle,
         ink(),
         Qt::NoModifier,
         {{60, 60}, {22, 22}},
         Rect(20, 20, 40, 40)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Mark mark = place(make(c.tool, {{20, 20}, {50, 40}, {80, 70}}, c.style));
        // Read inside the loop, because placing this case's mark and clearing the previous one
        // have added actions of their own.
        const qsizetype before = actions();
        pointer->press({80, 70}, c.modifiers);
        for (QPointF p : c.moves)
            pointer->move(p, c.modifiers);
        pointer->release(c.moves.last(), c.modifiers);
        EXPECT_EQ(actions(), before + 1);
        const Mark& after = markNamed(mark.id);
        expectRect(after.bounds(), c.expected);
        // Scaled, never mirrored: the first point stays at the smaller corner.
        EXPECT_NEAR(after.points.first().x, c.expected.minX(), 1e-9);
        // The mark is removed before the next case, whose press at the same corner could otherwise
        // meet two marks lying on top of each other.
        Scene s = scene();
        s.updateMarks([&](MarkList& marks) { marks.clear(); });
        ASSERT_TRUE(model.commit(s));
    }
}

TEST_F(AdjustingFixture, ReturningToThePressPointAndLockedMarksCommitNothing) {
    const Mark mark = place(make(Tool::rectangle, {{20, 20}, {80, 70}}));
    const qsizetype before = actions();
    // The drag goes 40 right and 30 down, then back to where it began. What counts is the shape at
    // the release, not that the pointer moved, so no action is added.
    pointer->drag({{80, 70}, {120, 100}, {80, 70}});
    EXPECT_EQ(actions(), before);

    Scene s = scene();
    Mark lockedMark = mark;
    lockedMark.locked = true;
    // The mark is the only one in the scene, hence index 0. The locked copy keeps the id, so the
    // selection and the lookup below still find it.
    s.replaceMark(0, lockedMark);
    ASSERT_TRUE(model.commit(s));
    model.setSelected({mark.id});
    // Tries the bottom-right corner, the middle of the body and the top-left corner, since a lock
    // has to stop both resizing and moving.
    for (QPointF from : {QPointF(80, 70), QPointF(50, 45), QPointF(20, 20)}) {
        pointer->drag({from, from + QPointF(30, 20)});
        EXPECT_EQ(markNamed(mark.id), lockedMark);
    }
    // The one extra action is the commit that stored the locked mark; the three drags add none.
    EXPECT_EQ(actions(), before + 1);
}

TEST_F(AdjustingFixture, LineAndArrowGrips) {
    InkStyle curve = ink(), elbow = ink();
    curve.arrowKind = ArrowKind::curve;
    elbow.arrowKind = ArrowKind::elbow;
    // With shift, the line's end at (110, 23) is 90 across and 3 down from (20, 20), nearest to
    // horizontal, so it lands on (110, 20). The bend grip of the straight curved arrow is 25 below
    // its middle (70, 100), yet the new middle point is the pointer's place (70, 140), not the
    // middle moved by the drag. An elbow works out its corner anew: a horizontal first leg takes
    // the end's x and the start's y, (150, 20), a vertical one the start's x and the end's y, (40,
    // 100).
    const struct {
        const char* name;
        Tool tool;
        InkStyle style;
        QList<Point> points;
        Qt::KeyboardModifiers modifiers;
        QPointF from, to;
        QList<Point> expected;
    } cases[] = {
        {"end point",
         Tool::line,
         ink(),
         {{20, 20}, {100, 20}},
         Qt::NoModifier,
         {100, 20},
         {110, 60},
         {{20, 20}, {110, 60}}},
        {"start point",
         Tool::line,
         ink(),
         {{20, 20}, {100, 20}},
         Qt::NoModifier,
         {20, 20},
         {30, 40},
         {{30, 40}, {100, 20}}},
        {"shift snaps a line around its other end",
         Tool::line,
         ink(),
         {{20, 20}, {100, 20}},
         Qt::ShiftModifier,
         {100, 20},
         {110, 23},
         {{20, 20}, {110, 20}}},
        {"an arrow is never snapped",
         Tool::arrow,
         ink(),
         {{20, 20}, {100, 20}},
         Qt::ShiftModifier,
         {100, 20},
         {110, 23},
         {{20, 20}, {110, 23}}},
        {"first bend of a straight curved arrow",
         Tool::arrow,
         curve,
         {{20, 100}, {120, 100}},
         Qt::NoModifier,
         {70, 125},
         {70, 140},
         {{20, 100}, {70, 140}, {120, 100}}},
        {"elbow keeps a horizontal first leg",
         Tool::arrow,
         elbow,
         {{20, 20}, {120, 20}, {120, 100}},
         Qt::NoModifier,
         {120, 100},
         {150, 120},
         {{20, 20}, {150, 20}, {150, 120}}},
        {"elbow keeps a vertical first leg",
         Tool::arrow,
         elbow,
         {{20, 20}, {20, 100}, {120, 100}},
         Qt::NoModifier,
         {20, 20},
         {40, 10},
         {{40, 10}, {40, 100}, {120, 100}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Mark mark = place(make(c.tool, c.points, c.style));
        const qsizetype before = actions();
        pointer->drag({c.from, c.to}, c.modifiers);
        EXPECT_EQ(actions(), before + 1);
        const QList<Point>& points = markNamed(mark.id).points;
        // This must hold before the loop reads `expected` by the same index; it also shows that
        // the bend adds a third point while the other cases keep their number of points.
        ASSERT_EQ(points.size(), c.expected.size());
        for (qsizetype i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].x, c.expected[i].x, 1e-9) << i;
            EXPECT_NEAR(points[i].y, c.expected[i].y, 1e-9) << i;
        }
        Scene s = scene();
        s.updateMarks([&](MarkList& marks) { marks.clear(); });
        ASSERT_TRUE(model.commit(s));
    }
}

TEST_F(AdjustingFixture, ScaleHandleOfANumberKeepsItsAspectAndStopsAtFourPoints) {
    const Mark mark = place(make(Tool::number, {{60, 60}}));
    const Rect b = mark.bounds();
    // Dragging the corner outward by the mark's own width and height doubles it, so the decoration
    // scale must double as well.
    pointer->drag({{b.maxX(), b.maxY()}, {b.maxX() + b.width(), b.maxY() + b.height()}});
    // A copy, because the second drag changes the stored mark and the numbers of this stage are
    // still needed for the comparison.
    const Mark grown = markNamed(mark.id);
    EXPECT_NEAR(grown.style.decorationScale, 2 * mark.style.decorationScale, 1e-9);
    EXPECT_GT(grown.style.fontSize, mark.style.fontSize);

    const Rect g = grown.bounds();
    pointer->drag({{g.maxX(), g.maxY()}, {0, 0}});
    const Mark shrunk = markNamed(mark.id);
    // The size follows the scale, so a width held at 4 points means the grown scale times 4 /
    // g.width(). Without the limit, a drag this far inward would leave next to nothing of the
    // mark.
    EXPECT_NEAR(shrunk.style.decorationScale, grown.style.decorationScale * 4 / g.width(), 1e-9);
    EXPECT_TRUE(errors.empty());
}

// A box too small for its corner grip to reach 12 points answers a press just outside its bottom-right
// corner with the scale handle: a locked aspect stays, a free box follows the pointer in both directions.
TEST_F(AdjustingFixture, TheScaleHandleOfASmallBoxKeepsALockedAspect) {
    InkStyle locked = ink();
    locked.shapeAspectLocked = true;
    locked.shapeAspectRatio = 2;
    const struct {
        const char* name;
        InkStyle style;
    } cases[] = {{"locked", locked}, {"free", ink()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Committing an empty scene removes the mark of the case before; `before` is read only
        // after this and the placing.
        ASSERT_TRUE(model.commit(Scene()));
        const Mark mark = place(make(Tool::rectangle, {{20, 20}, {40, 30}}, c.style));
        const qsizetype before = actions();
        // The box ends at (40, 30), so the press is 5 points outside it on both axes. The pointer
        // then travels by (20, 30), which takes the free box from 20 x 10 to 40 x 40.
        pointer->drag({{45, 35}, {55, 50}, {65, 65}});
        const Rect b = markNamed(mark.id).bounds();
        EXPECT_EQ(actions(), before + 1);
        EXPECT_NEAR(b.minX(), 20, 1e-9);
        EXPECT_NEAR(b.minY(), 20, 1e-9);
        if (c.style.shapeAspectLocked) {
            // The lock fixes the ratio of the sides, so this case checks the ratio and that the
            // box grew, without naming an exact size.
            EXPECT_NEAR(b.width(), 2 * b.height(), 1e-9);
            EXPECT_GT(b.width(), 20);
        } else {
            expectRect(b, Rect(20, 20, 40, 40));
        }
    }
}

TEST_F(AdjustingFixture, AStickerGrowsWithThePointersXAndKeepsItsAspect) {
    // Commits a scene with nothing but the new sticker, so each call also removes what the
    // previous case left behind.
    const auto put = [&](bool locked) {
        Sticker sticker(smallPng(), Rect(20, 20, 40, 20), 1, locked, true, true);
        Scene s;
        s.updateStickers([&](QList<Sticker>& stickers) { stickers.append(sticker); });
        EXPECT_TRUE(model.commit(s));
        model.selectTool(Tool::select);
        model.setSelected({sticker.id});
        return sticker;
    };
    // The sticker is 40 x 20 with its corner at (60, 40). At x = 100 the width is 80 and the
    // height follows as 40, although the pointer went up to y = 10. At x = 0 the pointer is left
    // of the sticker's edge, so the width stops at 24 and the height at 12.
    const struct {
        const char* name;
        QPointF to;
        Rect expected;
    } cases[] = {
        {"wider, the vertical position ignored", {100, 10}, Rect(20, 20, 80, 40)},
        {"no narrower than 24", {0, 140}, Rect(20, 20, 24, 12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Sticker sticker = put(false);
        const qsizetype before = actions();
        pointer->drag({{60, 40}, {70, 40}, c.to});
        EXPECT_EQ(actions(), before + 1);
        ASSERT_EQ(scene().stickers().size(), 1);
        expectRect(scene().stickers().first().frame, c.expected);
    }
    // A locked sticker neither grows nor moves.
    const Sticker locked = put(true);
    const qsizetype before = actions();
    pointer->drag({{60, 40}, {100, 60}});
    EXPECT_EQ(actions(), before);
    EXPECT_EQ(scene().stickers().first(), locked);
}

TEST_F(AdjustingFixture, ATextsWidthHandleSetsItsWrappingWidth) {
    Mark text(Tool::text, {{40, 60}}, QStringLiteral("Hello there"), ink(), 1);
    place(text);
    std::optional<SelectionControl> right;
    // The handle's place depends on the measured text, so the test asks the canvas for it instead
    // of writing down a position.
    for (const SelectionChromeGeometry& g : canvas->selectionGeometry(scene()))
        for (const SelectionControl& control : g.controls)
            if (control.role == SelectionControlRole::width(false))
                right = control;
    ASSERT_TRUE(right);
    // The text has no wrapping width of its own yet, so the drag starts from the width it
    // measures; 30 points to the right then give `measured + 30`, and the 3 points downward count
    // for nothing.
    const double measured = TextLayout::size(text.text, text.style).width;
    const QPointF grip(right->center.x, right->center.y);
    pointer->drag({grip, grip + QPointF(10, 3), grip + QPointF(30, 3)});
    ASSERT_TRUE(markNamed(text.id).textContainerWidth);
    EXPECT_NEAR(*markNamed(text.id).textContainerWidth, measured + 30, 1e-9);
    EXPECT_EQ(markNamed(text.id).points.first(), (Point{40, 60}));
    // One action for placing the text and one for the drag, in spite of its two moves.
    EXPECT_EQ(actions(), 2);
}

// Every kind of adjustment reaches the history as one action at the release, and only then: Escape
// during the drag, or a change committed by someone else meanwhile, leaves nothing of it behind.
TEST_F(AdjustingFixture, AnAdjustmentIsOneActionAndNothingWhenCancelledMidGesture) {
    // Returns a function instead of placing the mark at once, because each case runs three times,
    // once for each ending, and needs the mark put into an emptied scene every time.
    const auto putMark = [&](Mark mark) {
        return [this, mark] {
            return place(mark).id;
        };
    };
    const Mark number = make(Tool::number, {{60, 60}});
    const Rect nb = number.bounds();
    Mark text(Tool::text, {{40, 60}}, QStringLiteral("Hello there"), ink(), 1);
    const struct {
        const char* name;
        std::function<QUuid()> put;
        // Where the press lands, found once the object is selected.
        std::function<QPointF()> from;
    } cases[] = {
        {"corner of a rectangle", putMark(make(Tool::rectangle, {{20, 20}, {80, 70}})),
         [] {
             return QPointF(80, 70);
         }},
        {"body of a rectangle", putMark(make(Tool::rectangle, {{20, 20}, {80, 70}})),
         [] {
             // A point on the top edge halfway between two corners, 30 points from either, so that
             // the press moves the rectangle and does not resize it.
             return QPointF(50, 20);
         }},
        {"end of a line", putMark(make(Tool::line, {{20, 20}, {100, 20}})),
         [] {
             return QPointF(100, 20);
         }},
        {"scale of a number", putMark(number),
         [nb] {
             return QPointF(nb.maxX(), nb.maxY());
         }},
        {"width of a text", putMark(text),
         [this] {
             for (const SelectionChromeGeometry& g : canvas->selectionGeometry(scene()))
                 for (const SelectionControl& control : g.controls)
                     if (control.role == SelectionControlRole::width(false))
                         return QPointF(control.center.x, control.center.y);
             // The lambda returns a point, and ADD_FAILURE records the failure without returning
             // from it, which the fatal assertions could do only in a function without a result.
             ADD_FAILURE() << "no width handle";
             return QPointF();
         }},
        {"size of a sticker",
         [this] {
             Sticker sticker(smallPng(), Rect(20, 20, 40, 20), 1, false, true, true);
             Scene s = scene();
             s.updateStickers([&](QList<Sticker>& stickers) { stickers.append(sticker); });
             EXPECT_TRUE(model.commit(s));
             model.selectTool(Tool::select);
             model.setSelected({sticker.id});
             return sticker.id;
         },
         [] {
             return QPointF(60, 40);
         }},
    };
    const auto escape = [this] {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent delivers the key before it returns, so the moves that follow come after the
        // cancellation.
        QCoreApplication::sendEvent(canvas.get(), &event);
    };
    enum class Ending { release, escape, otherCommit };
    for (const auto& c : cases) {
        for (Ending ending : {Ending::escape, Ending::otherCommit, Ending::release}) {
            SCOPED_TRACE(testing::Message() << c.name << " / ending " << int(ending));
            ASSERT_TRUE(model.commit(Scene()));
            const QUuid id = c.put();
            const QPointF from = c.from();
            // Taken after the object is placed and selected but before the press; it is the state
            // that a cancelled drag has to leave in place.
            const Scene before = scene();
            const qsizetype actionsBefore = actions();
            pointer->press(from);
            pointer->move(from + QPointF(12, 9));
            pointer->move(from + QPointF(25, 18));
            Scene expected = before;
            if (ending == Ending::escape) {
                escape();
            } else if (ending == Ending::otherCommit) {
                // The other change is built on the scene from before the press, so `expected`
                // holds the new rectangle and nothing of the drag under way.
                expected.updateMarks([](MarkList& marks) {
                    marks.append(Mark(Tool::rectangle, {{150, 100}, {190, 140}}, QString(), ink(), 1));
                });
                ASSERT_TRUE(model.commit(expected));
                model.setSelected({id});
            }
            // The button is still down after the ending, so one more move and the release are
            // sent. They must neither take the gesture up again nor commit it late.
            pointer->move(from + QPointF(30, 20));
            pointer->release(from + QPointF(30, 20));
            if (ending == Ending::release) {
                EXPECT_EQ(actions(), actionsBefore + 1);
                EXPECT_FALSE(scene() == before);
            } else {
                EXPECT_EQ(actions(), actionsBefore + (ending == Ending::otherCommit ? 1 : 0));
                EXPECT_TRUE(scene() == expected);
            }
            // No preview of the drag may remain after any of the endings, or the canvas would go
            // on showing a scene that differs from the committed one.
            EXPECT_FALSE(canvas->dragScene());
        }
    }
    EXPECT_TRUE(errors.empty());
}

TEST(ResizedTextWidth, Table) {
    const double half = std::numbers::pi / 2;
    InkStyle pixel = ink();
    pixel.usesPixelMetrics = true;
    pixel.decorationScale = 2;
    // Each case starts from a width of 100, and only the part of `delta` along the text's axis
    // counts. Turned by 90 degrees the axis points down, so (3, 30) on the left edge counts as 30:
    // the width becomes 70 and the origin moves to (10, 40). With pixel metrics the least width is
    // 8 x 2 = 16, so the left edge moves by 100 - 16 = 84 and not by the full delta.
    const struct {
        const char* name;
        double rotation;
        InkStyle style;
        Point delta;
        bool left;
        std::optional<double> width; // expected container width, none when unchanged
        Point origin;
    } cases[] = {
        {"right edge grows", 0, ink(), {20, 5}, false, 120, {10, 10}},
        {"left edge moves the origin", 0, ink(), {20, 5}, true, 80, {30, 10}},
        {"rotated left edge moves along the axis", half, ink(), {3, 30}, true, 70, {10, 40}},
        {"across the axis changes nothing", 0, ink(), {0, 40}, false, std::nullopt, {10, 10}},
        {"at most 100,000", 0, ink(), {1e9, 0}, false, 100'000, {10, 10}},
        {"at least 8", 0, ink(), {-1e9, 0}, false, 8, {10, 10}},
        {"at least 8 x decoration scale with pixel metrics", 0, pixel, {1e9, 0}, true, 16, {10 + 84, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mark mark(Tool::text, {{10, 10}}, QStringLiteral("Hello"), c.style, 1);
        mark.textRotation = c.rotation;
        const Mark result = CanvasView::resizedTextWidth(mark, c.delta, c.left, 100);
        // A drag across the axis must return the mark untouched, still without a container width,
        // so there is no width to read and the whole mark is compared.
        if (!c.width) {
            EXPECT_EQ(result, mark);
            continue;
        }
        ASSERT_TRUE(result.textContainerWidth);
        EXPECT_NEAR(*result.textContainerWidth, *c.width, 1e-9);
        EXPECT_NEAR(result.points.first().x, c.origin.x, 1e-9);
        EXPECT_NEAR(result.points.first().y, c.origin.y, 1e-9);
    }
    // A text without points has no origin to work from, so it comes back unchanged even though a
    // delta of 50 would widen any other text here.
    Mark empty(Tool::text, {}, QStringLiteral("x"), ink(), 1);
    EXPECT_EQ(CanvasView::resizedTextWidth(empty, {50, 0}, false, 100), empty);
}

} // namespace
} // namespace zavo::test
