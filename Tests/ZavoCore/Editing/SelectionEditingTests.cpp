/*
 * Checks the edits that act on a selection of marks and stickers: filtering, reordering, moving,
 * deleting, locking, copying, pasting and restyling. The scene edits take a scene and a set of ids
 * and return a new scene, so the tests compare the result with the scene they started from.
 * Copying goes through a small scene that holds only the selected objects, and pasting inserts
 * such a scene with new ids. Pasting also settles badge numbers, for which it gets one callback
 * for arrows and one for number marks.
 */
#include "Editing/SelectionEditing.h"
#include "HistoryTestSupport.h"

#include <gtest/gtest.h>

namespace zavo {
namespace {

using badgeNumbering::Numbers;
using test::uuid;

// The given id replaces the mark's own, so that expected orders can be written with small fixed
// ids.
Mark lineMark(const QUuid& id, Point from = {0, 0}, Point to = {10, 10}) {
    Mark mark(Tool::line, {from, to}, QString(), test::plainStyle(), 0);
    mark.id = id;
    return mark;
}

Mark numberedArrow(std::int64_t number, const QUuid& id) {
    InkStyle style = test::plainStyle();
    style.arrowKind = ArrowKind::numbered;
    Mark mark(Tool::arrow, {Point{0, 0}, Point{20, 20}}, QString(), style, number);
    mark.id = id;
    return mark;
}

// The frame is placed so that a move by 10 and -5 gives the round result 15, 0.
Sticker sticker(const QUuid& id, Rect frame = {5, 5, 10, 10}) {
    Sticker result(test::smallPng(), frame, 1, false, true, true);
    result.id = id;
    return result;
}

// Marks uuid(1) to uuid(count) in that layer order.
Scene lines(int count) {
    QList<Mark> marks;
    for (int i = 1; i <= count; ++i)
        marks.append(lineMark(uuid(i)));
    return Scene(marks, {});
}

// Keeps the order of the numbers given, which matters because the result is compared with layer
// orders.
QList<QUuid> ids(std::initializer_list<int> numbers) {
    QList<QUuid> result;
    for (int n : numbers)
        result.append(uuid(n));
    return result;
}

TEST(SelectionEditing, EditableSelectionLeavesOutLockedAndMissingObjects) {
    Scene scene = lines(3);
    scene = selectionEditing::settingLocked(scene, {uuid(2)}, true);
    scene.setStickers({sticker(uuid(4))});
    // The second mark is locked and the ninth id belongs to nothing, so both drop out. Marks and
    // stickers come back in the same set.
    EXPECT_EQ(selectionEditing::editable(scene, {uuid(1), uuid(2), uuid(4), uuid(9)}),
              (QSet<QUuid>{uuid(1), uuid(4)}));
    EXPECT_TRUE(selectionEditing::editable(scene, {}).isEmpty());
}

// The layer order runs from back to front, so the front is the end of the list. Neighbouring
// selected objects pass the next one together: 1 and 2 step over 3. Separate runs each take their
// own step, so with 1 and 3 selected the order 1, 2, 3, 4, 5 becomes 2, 1, 4, 3, 5. Objects
// already at the edge stay where they are.
TEST(SelectionEditing, ReorderMovesTheSelectionAsABlock) {
    struct Case {
        const char* name;
        QList<QUuid> order;
        QSet<QUuid> selected;
        bool front;
        bool oneStep;
        QList<QUuid> expected;
    };
    const Case cases[] = {
        {"one step to the front", ids({1, 2, 3, 4}), {uuid(1), uuid(2)}, true, true, ids({3, 1, 2, 4})},
        {"to the front", ids({1, 2, 3, 4}), {uuid(1), uuid(2)}, true, false, ids({3, 4, 1, 2})},
        {"one step to the back", ids({4, 3, 1, 2}), {uuid(1)}, false, true, ids({4, 1, 3, 2})},
        {"to the back", ids({1, 2, 3, 4}), {uuid(3), uuid(4)}, false, false, ids({3, 4, 1, 2})},
        {"frontmost stays", ids({1, 2, 3, 4}), {uuid(4)}, true, true, ids({1, 2, 3, 4})},
        {"backmost stays", ids({1, 2, 3, 4}), {uuid(1)}, false, true, ids({1, 2, 3, 4})},
        {"split runs", ids({1, 2, 3, 4, 5}), {uuid(1), uuid(3)}, true, true, ids({2, 1, 4, 3, 5})},
    };
    for (const auto& c : cases) {
        Scene scene = lines(int(c.order.size()));
        // The marks are always created as 1 up to the count, and only the layer order is changed
        // to the one under test.
        scene.setOrderedIDs(c.order);
        EXPECT_EQ(selectionEditing::reordered(scene, c.selected, c.front, c.oneStep).layerOrder(), c.expected)
            << c.name;
    }
}

TEST(SelectionEditing, DeleteMoveLockAndVisibilityTouchOnlyTheirObjects) {
    Scene scene = lines(2);
    scene.setStickers({sticker(uuid(3))});
    scene = selectionEditing::settingLocked(scene, {uuid(2)}, true);
    scene.nextNumber = 6;
    scene.captureRegion = Rect(0, 0, 50, 50);

    // All three objects are named, but the second is locked and must stay where it is.
    const Scene moved = selectionEditing::moving(scene, {uuid(1), uuid(2), uuid(3)}, 10, -5);
    EXPECT_EQ(moved.marks()[0].points, (QList<Point>{{10, -5}, {20, 5}}));
    EXPECT_EQ(moved.marks()[1].points, scene.marks()[1].points);
    EXPECT_EQ(moved.stickers()[0].frame, Rect(15, 0, 10, 10));
    // An empty selection moves nothing; it does not stand for the whole scene.
    EXPECT_EQ(selectionEditing::moving(scene, {}, 10, -5), scene);

    const Scene deleted = selectionEditing::deleting(scene, {uuid(1), uuid(3)});
    EXPECT_EQ(deleted.marks().size(), 1);
    EXPECT_EQ(deleted.marks()[0].id, uuid(2));
    EXPECT_TRUE(deleted.stickers().isEmpty());
    EXPECT_EQ(deleted.layerOrder(), ids({2}));

    // A lock does not hold back visibility: the second mark is locked and is hidden all the same.
    const Scene hidden = selectionEditing::settingVisible(scene, {uuid(2), uuid(3)}, false);
    EXPECT_TRUE(hidden.marks()[0].visible);
    EXPECT_FALSE(hidden.marks()[1].visible);
    EXPECT_FALSE(hidden.stickers()[0].visible);
    EXPECT_FALSE(selectionEditing::settingLocked(scene, {uuid(2)}, false).marks()[1].locked);

    // Clearing removes the objects and their order but keeps the number counter at 6, so numbering
    // does not start again, and it keeps the capture region.
    const Scene cleared = selectionEditing::cleared(scene);
    EXPECT_TRUE(cleared.marks().isEmpty());
    EXPECT_TRUE(cleared.stickers().isEmpty());
    EXPECT_TRUE(cleared.layerOrder().isEmpty());
    EXPECT_EQ(cleared.nextNumber, 6);
    EXPECT_EQ(cleared.captureRegion, scene.captureRegion);
}

// Scenes over several chunks of marks, with a sticker, and a scene whose marks share ids: deleting takes
// exactly the named objects, keeps the others in their order, and the editable part of a selection leaves
// out locked and missing objects wherever they lie.
TEST(SelectionEditing, DeletingAndEditableFindTheirObjectsAnywhereInALargeScene) {
    Scene large = lines(600);
    large.setStickers({sticker(uuid(700))});
    large = selectionEditing::settingLocked(large, {uuid(300), uuid(700)}, true);
    // The id 1 appears twice on purpose. That makes the layer order invalid, which the checks
    // below confirm, so deleting has to work without one entry per mark.
    QList<Mark> repeated = {lineMark(uuid(1)), lineMark(uuid(2)), lineMark(uuid(1)), lineMark(uuid(3))};
    const Scene shared(repeated, {});
    ASSERT_TRUE(large.hasValidLayerOrder());
    ASSERT_FALSE(shared.hasValidLayerOrder());
    struct Case {
        const Scene* scene;
        QList<int> named;
        QList<int> editable;
    };
    QList<int> many, manyEditable;
    // Gives 5, 65, 125 and so on up to 545, ten marks spread across the scene. The locked 300 is
    // then added, so the editable part is one smaller than the selection.
    for (int n = 5; n <= 600; n += 60)
        many.append(n);
    many.append(300);
    for (int n : std::as_const(many))
        if (n != 300)
            manyEditable.append(n);
    // The ids 300 and 700 are locked and 999 does not exist, so they are missing from the editable
    // sets. Naming 1 in the scene with shared ids must reach both of its marks.
    const Case cases[] = {
        {&large, {299}, {299}},       {&large, {1, 600}, {1, 600}}, {&large, {256, 257, 999}, {256, 257}},
        {&large, {700, 3, 300}, {3}}, {&large, many, manyEditable}, {&large, {}, {}},
        {&shared, {1}, {1}},          {&shared, {3, 1, 9}, {3, 1}},
    };
    for (const Case& c : cases) {
        QSet<QUuid> set, editable;
        for (int n : c.named)
            set.insert(uuid(n));
        for (int n : c.editable)
            editable.insert(uuid(n));
        EXPECT_EQ(selectionEditing::editable(*c.scene, set), editable) << c.named.size();

        const Scene deleted = selectionEditing::deleting(*c.scene, set);
        QList<QUuid> marks, order;
        // What should remain is worked out by a plain filter over the named ids. Locks play no
        // part in it: deleting also takes the locked 300 and 700 when they are named, so a caller
        // that wants to spare them has to filter with the editable selection first.
        for (const Mark& mark : c.scene->marks())
            if (!set.contains(mark.id))
                marks.append(mark.id);
        for (const QUuid& id : c.scene->layerOrder())
            if (!set.contains(id))
                order.append(id);
        QList<QUuid> kept;
        for (const Mark& mark : deleted.marks())
            kept.append(mark.id);
        EXPECT_EQ(kept, marks) << c.named.size();
        EXPECT_EQ(deleted.layerOrder().toList(), order) << c.named.size();
        // The sticker may be gone only if the scene had none or if it was named.
        EXPECT_EQ(deleted.stickers().isEmpty(), c.scene->stickers().isEmpty() || set.contains(uuid(700)));
    }
}

TEST(SelectionEditing, SelectionSceneKeepsLockedObjectsAndTheirOrder) {
    Scene scene = lines(3);
    scene.setStickers({sticker(uuid(4))});
    scene = selectionEditing::settingLocked(scene, {uuid(1)}, true);
    // Puts the layer order at odds with the order of the mark list, so the two can be told apart
    // in the copy.
    scene.setOrderedIDs(ids({3, 1, 4, 2}));
    scene.allowsRepeatedArrowNumbers = true;
    scene.imageFrame =
        ImageFrameStyle(InkColor::black(), 4, 1, InkColor::white(), 0, ImageFramePlacement::outside);
    const Scene copied = selectionEditing::selectionScene(scene, {uuid(1), uuid(4), uuid(3)});
    // The selected objects keep their relative places, so 3, 1, 4, 2 without the second mark gives
    // 3, 1, 4. The mark list keeps its own order, which is why the locked first mark is still at
    // index 0 below.
    EXPECT_EQ(copied.layerOrder(), ids({3, 1, 4}));
    EXPECT_TRUE(copied.marks()[0].locked);
    EXPECT_TRUE(copied.allowsRepeatedArrowNumbers);
    // The image frame belongs to the whole picture and does not come along with a selection.
    EXPECT_FALSE(copied.imageFrame);
    // Unlike the selection scene, an extracted one does not carry the permission to repeat arrow
    // numbers.
    EXPECT_FALSE(selectionEditing::extracted(scene, {uuid(1)}).allowsRepeatedArrowNumbers);
}

TEST(SelectionEditing, InsertPutsFreshCopiesInFrontWithFreeNumbers) {
    Scene scene({test::numberMark(3, uuid(1)), lineMark(uuid(2))}, {});
    scene.nextNumber = 4;
    int asked = 0;
    // Counts its calls, to show that arrow reservations are not gathered when no arrow needs a
    // number.
    const auto noArrows = [&] {
        ++asked;
        return Numbers{};
    };
    const auto held = [] {
        return Numbers{1, 2, 3};
    };

    // The copy arrives with 3, which is reserved, so it takes the counter's 4 and the counter
    // moves on to 5.
    const auto duplicate = selectionEditing::inserting(scene, selectionEditing::extracted(scene, {uuid(1)}),
                                                       selectionEditing::pasteOffset, noArrows, held);
    ASSERT_EQ(duplicate.scene.marks().size(), 3);
    const Mark& copy = duplicate.scene.marks().last();
    EXPECT_EQ(duplicate.inserted, QSet<QUuid>{copy.id});
    EXPECT_NE(copy.id, uuid(1));
    EXPECT_EQ(copy.number, 4);
    EXPECT_EQ(copy.points, (QList<Point>{{26, 26}}));
    EXPECT_EQ(duplicate.scene.layerOrder().last(), copy.id);
    EXPECT_EQ(duplicate.scene.nextNumber, 5);
    EXPECT_EQ(asked, 0);

    // Two pasted badges numbered 7 where 7 is free: the first keeps it, the second moves past the counter.
    const Scene pasted({test::numberMark(7, uuid(10)), test::numberMark(7, uuid(11))}, {});
    // After the first badge has kept 7 the counter stands at 8. That number is reserved, so the
    // second badge gets 9 and the counter ends at 10.
    const auto twice = selectionEditing::inserting(scene, pasted, 16, noArrows, [] { return Numbers{3, 8}; });
    EXPECT_EQ(twice.scene.marks()[2].number, 7);
    EXPECT_EQ(twice.scene.marks()[3].number, 9);
    EXPECT_EQ(twice.scene.nextNumber, 10);
    EXPECT_EQ(twice.inserted.size(), 2);

    // Repeated arrow numbers stay as pasted, and no reservation is asked for.
    Scene repeating({numberedArrow(2, uuid(20))}, {});
    repeating.allowsRepeatedArrowNumbers = true;
    // The extracted scene has lost the permission to repeat, so it is the receiving scene that
    // decides here. The copy keeps 2, and the counter ends one past it.
    const auto arrows = selectionEditing::inserting(
        repeating, selectionEditing::extracted(repeating, {uuid(20)}), 16, noArrows, held);
    EXPECT_EQ(arrows.scene.marks().last().number, 2);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(arrows.scene.nextArrowNumber, 3);

    // Pasting an empty scene must return an equal scene, with the counters unchanged.
    const auto nothing = selectionEditing::inserting(scene, Scene(), 16, noArrows, held);
    EXPECT_EQ(nothing.scene, scene);
    EXPECT_TRUE(nothing.inserted.isEmpty());
}

TEST(SelectionEditing, InsertOfObjectsMissingFromTheOrderPutsStickersFirst) {
    Scene pasted({lineMark(uuid(10))}, {sticker(uuid(11)), sticker(uuid(12))});
    // Only the second sticker is listed; the first sticker and the line are missing from the
    // order.
    pasted.setOrderedIDs(ids({12}));
    // Lines carry no badge, so both callbacks can be left empty. The listed sticker goes in first,
    // directly in front of the existing mark, then the unlisted sticker, and the unlisted line
    // ends up frontmost.
    const auto result = selectionEditing::inserting(lines(1), pasted, 0, {}, {});
    const LayerOrder order = result.scene.layerOrder();
    ASSERT_EQ(order.size(), 4);
    EXPECT_EQ(order[0], uuid(1));
    EXPECT_EQ(order[1], result.scene.stickers()[1].id);
    EXPECT_EQ(order[2], result.scene.stickers()[0].id);
    EXPECT_EQ(order[3], result.scene.marks()[1].id);
}

TEST(SelectionEditing, StickerChangesApplyUnclamped) {
    Scene scene({}, {sticker(uuid(1)), sticker(uuid(2))});
    const QSet<QUuid> first{uuid(1)};
    // The surrounding spaces are ignored and the percentage is divided by 100. The resulting 1.5
    // is stored as it is, although it is above full opacity.
    EXPECT_EQ(selectionEditing::updatingStickers(scene, first,
                                                 selectionEditing::StickerChange::opacityPercent(" 150 "))
                  .stickers()[0]
                  .opacity,
              1.5);
    // Text that is not a number changes nothing, so the scene compares equal.
    EXPECT_EQ(selectionEditing::updatingStickers(scene, first,
                                                 selectionEditing::StickerChange::opacityPercent("x")),
              scene);
    // The change speaks of exclusion while the sticker stores inclusion, so true has to arrive as
    // false.
    const Scene excluded = selectionEditing::updatingStickers(
        scene, first, selectionEditing::StickerChange::captureExclusion(true));
    EXPECT_FALSE(excluded.stickers()[0].includedInCapture);
    EXPECT_TRUE(excluded.stickers()[1].includedInCapture);
    EXPECT_EQ(selectionEditing::updatingStickers(scene, first, selectionEditing::StickerChange::opacity(0.25))
                  .stickers()[0]
                  .opacity,
              0.25);
}

TEST(SelectionEditing, RestylingReshapesLockedAspectShapesOnly) {
    const auto shape = [](Tool tool, int id) {
        Mark mark(tool, {Point{0, 0}, Point{40, 40}}, QString(), test::plainStyle(), 0);
        mark.id = uuid(id);
        return mark;
    };
    // All four shapes start as squares of 40 by 40. The last one is not selected, so it must come
    // back unchanged although it is a rectangle like the first.
    const QList<Mark> marks{shape(Tool::rectangle, 1), shape(Tool::ellipse, 2), shape(Tool::arrow, 3),
                            shape(Tool::rectangle, 4)};
    InkStyle style = test::plainStyle();
    // A ratio of 2 together with the lock is what forces the squares into a new shape; the style
    // is otherwise the plain one they already have.
    style.shapeAspectRatio = 2;
    style.shapeAspectLocked = true;
    QSet<QString> keys;
    const MarkList result =
        selectionEditing::restyled(marks, {uuid(1), uuid(2), uuid(3)}, style, Rect(0, 0, 200, 200), keys);
    // The set passed in is filled with the tool names of the restyled marks, each name once.
    EXPECT_EQ(keys, (QSet<QString>{"rectangle", "ellipse", "arrow"}));
    for (int i : {0, 1}) {
        const Rect bounds = result[i].bounds();
        EXPECT_NEAR(bounds.width() / bounds.height(), 2, 1e-6) << i;
        EXPECT_EQ(result[i].style, style);
    }
    // An arrow takes over the whole style, including the ratio and the lock, but its points stay,
    // since the proportions apply to the rectangle and the ellipse.
    EXPECT_EQ(result[2].points, marks[2].points);
    EXPECT_EQ(result[2].style, style);
    EXPECT_EQ(result[3], marks[3]);

    QSet<QString> unused;
    // Without bounds to fit the shape into, even a locked ratio leaves the points alone.
    const MarkList withoutBounds = selectionEditing::restyled(marks, {uuid(1)}, style, std::nullopt, unused);
    EXPECT_EQ(withoutBounds[0].points, marks[0].points);
}

} // namespace
} // namespace zavo
