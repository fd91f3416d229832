/*
 * Tests transferStickers, which takes chosen stickers out of one scene, puts them into another and
 * returns both results, the source's first. The tests cover how a sticker is scaled and placed
 * when the two sizes differ, which objects stay behind and in what layer order the others arrive,
 * and which inputs are refused with a TransferError. Objects are followed by their ids, because a
 * move must keep them.
 */
#include "CanvasHistoryTestSupport.h"
#include "Desktop/DesktopStickerTransfer.h"

#include <gtest/gtest.h>
#include <limits>

namespace zavo::test {
namespace {

using DesktopSceneOperations::TransferError;
using DesktopSceneOperations::transferStickers;

// Stickers made here must differ in id, since the layer order checks tell them apart by nothing
// else.
Sticker stickerAt(Rect frame, bool locked = false) {
    return Sticker(smallPng(), frame, 1, locked, true, true);
}

const Sticker& only(const Scene& scene) {
    EXPECT_EQ(scene.stickers().size(), 1);
    return scene.stickers().first();
}

TEST(DesktopStickerTransfer, ScalesAndPlacesToFitTheTarget) {
    struct Case {
        const char* name;
        Size source;
        Rect frame;
        Size target;
        // The origin scales with the ratio of the two sizes, each axis for itself, and is then
        // clamped so the sticker lies inside the target. The size changes only when the sticker
        // would not fit.
        Rect expected;
    };
    // In the first row y is 250 x 500 / 1000 = 125, within the limit of 500 - 200. In the second
    // the width allows 800 / 1000 = 0.8, so 400 high becomes 320. In the third the origin doubles
    // to (200, 300) but 40 x 30 stays.
    const Case cases[] = {
        // 1000 x 1500 / 2000 = 750, clamped to 1000 - 400.
        {"kept size, clamped",
         {2000, 1000},
         Rect(1500, 250, 400, 200),
         {1000, 500},
         Rect(600, 125, 400, 200)},
        {"shrunk to the width", {2000, 1000}, Rect(0, 0, 1000, 400), {800, 600}, Rect(0, 0, 800, 320)},
        {"never enlarged", {400, 300}, Rect(100, 150, 40, 30), {800, 600}, Rect(200, 300, 40, 30)},
        {"negative origin clamped", {400, 300}, Rect(-50, -10, 40, 30), {400, 300}, Rect(0, 0, 40, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Sticker sticker = stickerAt(c.frame);
        // The mark is not among the ids to move; it shows that the rest of the source survives.
        const Scene source({markAt(Tool::rectangle, 5, 5)}, {sticker});
        const auto [left, arrived] = transferStickers({sticker.id}, source, Scene(), c.source, c.target);
        EXPECT_TRUE(left.stickers().isEmpty());
        EXPECT_EQ(left.marks().size(), 1);
        // The moved sticker must leave the layer order too, not just the sticker list.
        EXPECT_EQ(left.layerOrder().size(), 1);
        EXPECT_EQ(only(arrived).frame, c.expected);
        EXPECT_EQ(only(arrived).id, sticker.id);
        EXPECT_EQ(only(arrived).png, sticker.png);
    }
}

TEST(DesktopStickerTransfer, LockedStickersAndMarksStayAndNewOnesGoOnTopInTheirOrder) {
    const Sticker back = stickerAt(Rect(0, 0, 10, 10));
    const Sticker locked = stickerAt(Rect(20, 0, 10, 10), true);
    const Sticker front = stickerAt(Rect(40, 0, 10, 10));
    const Mark mark = markAt(Tool::rectangle, 5, 5);
    Scene source({mark}, {front, locked, back});
    // Bottom to top. The sticker list above runs the other way, so an order taken from that list
    // would put front below back and fail.
    source.setOrderedIDs({back.id, mark.id, locked.id, front.id});
    const Sticker resident = stickerAt(Rect(0, 0, 10, 10));
    const Scene target({}, {resident});

    // The ids of a locked sticker and of a mark are passed on purpose: they are skipped, not
    // refused, and the rest still move.
    const auto [left, arrived] =
        transferStickers({back.id, locked.id, front.id, mark.id}, source, target, {100, 100}, {100, 100});
    EXPECT_EQ(left.layerOrder(), (QList<QUuid>{mark.id, locked.id}));
    EXPECT_EQ(arrived.layerOrder(), (QList<QUuid>{resident.id, back.id, front.id}));

    // Nothing movable: both come back as they were, whatever the sizes.
    const auto [same, untouched] =
        transferStickers({locked.id, mark.id}, source, target, {0, std::nan("")}, {-1, 0});
    // With anything to move, sizes like these raise invalidGeometry, as the next test shows for a
    // zero width. With nothing to move they must not matter.
    EXPECT_EQ(same, source);
    EXPECT_EQ(untouched, target);
}

TEST(DesktopStickerTransfer, RefusesBadGeometryAndIdentityConflicts) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Rect frame;
        Size source;
        Size target;
        bool conflict;
        TransferError::Kind expected;
    };
    // Each row breaks a single condition and keeps the rest valid, so the error kind can only come
    // from that one.
    const Case cases[] = {
        {"zero-sized target",
         Rect(0, 0, 10, 10),
         {100, 100},
         {0, 100},
         false,
         TransferError::Kind::invalidGeometry},
        {"non-finite source",
         Rect(0, 0, 10, 10),
         {infinity, 100},
         {100, 100},
         false,
         TransferError::Kind::invalidGeometry},
        {"non-finite frame",
         Rect(nan, 0, 10, 10),
         {100, 100},
         {100, 100},
         false,
         TransferError::Kind::invalidGeometry},
        {"empty frame",
         Rect(0, 0, 0, 10),
         {100, 100},
         {100, 100},
         false,
         TransferError::Kind::invalidGeometry},
        {"identity taken",
         Rect(0, 0, 10, 10),
         {100, 100},
         {100, 100},
         true,
         TransferError::Kind::identityConflict},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Sticker sticker = stickerAt(c.frame);
        const Scene source({}, {sticker});
        // Using the source as the target means the sticker's id is already there when it arrives.
        const Scene target = c.conflict ? source : Scene();
        try {
            transferStickers({sticker.id}, source, target, c.source, c.target);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here, and the test framework reports it as a failure.
            ADD_FAILURE() << "moved";
        } catch (const TransferError& error) {
            EXPECT_EQ(error.kind(), c.expected);
        }
    }
    // A target already full of stickers takes no more.
    const Sticker moving = stickerAt(Rect(0, 0, 10, 10));
    // Filled to exactly the maximum, so a single arrival is one too many.
    QList<Sticker> many;
    for (qsizetype i = 0; i < Scene::maximumStickers; ++i)
        many.append(stickerAt(Rect(0, 0, 1, 1)));
    try {
        transferStickers({moving.id}, Scene({}, {moving}), Scene({}, many), {100, 100}, {100, 100});
        ADD_FAILURE() << "moved";
    } catch (const TransferError& error) {
        EXPECT_EQ(error.kind(), TransferError::Kind::sceneLimit);
    }
    // Compared word for word, so a change to the message has to be made here as well.
    EXPECT_STREQ(TransferError(TransferError::Kind::identityConflict).what(),
                 "The destination already contains one of these objects. The stickers were not moved.");
}

} // namespace
} // namespace zavo::test
