/*
 * Checks how history edits become matrices and how those matrices move marks, stickers and whole
 * scenes. Crops shift, clockwise turns rotate, and replacing the image moves nothing. The
 * recurring theme is the quarter turn, which does more than map points: it swaps the sides of
 * aspect ratios, adds to text rotation and re-encodes sticker images, while a shift leaves all of
 * these alone.
 */
#include "ActionHistoryJournal.h"
#include "HistoryTestSupport.h"
#include "SceneRenderer.h"

#include <gtest/gtest.h>
#include <numbers>

using namespace zavo;
using namespace zavo::test;

namespace {

Mark markOf(Tool tool, QList<Point> points) {
    return Mark(tool, std::move(points), QString(), plainStyle(), 1);
}

// Maps (x, y) to (100 - y, x), a clockwise quarter turn of an image 100 high. For example, (10, 5)
// goes to (95, 10); the expected values below follow from this.
const Transform turn100{0, 1, -1, 0, 100, 0};

} // namespace

TEST(HistoryGeometry, ImageEditMatrices) {
    // A crop moves its own corner to the origin, here by (-10, -20), and needs no image size.
    const Transform crop = ActionHistoryJournal::matrix(HistoryImageEdit::crop(Rect(10, 20, 100, 50)), {});
    EXPECT_EQ(crop.apply(Point{10, 20}), (Point{0, 0}));
    // A rectangle with negative sizes is taken standardised.
    EXPECT_EQ(ActionHistoryJournal::matrix(HistoryImageEdit::crop(Rect(110, 70, -100, -50)), {}), crop);
    EXPECT_EQ(ActionHistoryJournal::matrix(HistoryImageEdit::replace(uuid(1), Size{5, 5}), {}),
              Transform::identity());

    // The turn needs the old height, because that becomes the new width: with 300 by 200, (x, y)
    // goes to (200 - y, x), which keeps the result at non-negative coordinates.
    const Transform turn = ActionHistoryJournal::matrix(HistoryImageEdit::rotateClockwise(), Size{300, 200});
    EXPECT_TRUE(turn.isQuarterTurn());
    EXPECT_EQ(turn.apply(Point{0, 0}), (Point{200, 0}));
    EXPECT_EQ(turn.apply(Point{300, 200}), (Point{0, 300}));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Every rectangle here has a zero side or a value that is not finite. Such a crop must throw
    // instead of yielding a matrix that would spoil all later points.
    for (const Rect& bad : {Rect(0, 0, 0, 5), Rect(0, 0, 5, 0), Rect(nan, 0, 5, 5), Rect(0, inf, 5, 5),
                            Rect(0, 0, inf, 5), Rect(0, 0, 5, nan)})
        EXPECT_EQ(failureOf([&] { ActionHistoryJournal::matrix(HistoryImageEdit::crop(bad), {}); }),
                  "invalid history crop");
    EXPECT_EQ(failureOf([] { ActionHistoryJournal::matrix(HistoryImageEdit::rotateClockwise(), {}); }),
              "missing history image size");
}

TEST(HistoryGeometry, QuarterTurnTest) {
    // The tolerance is narrow and its ends are excluded: 0.0009 passes where 0 is ideal but 0.001
    // fails, and 0.995 passes where 1 is ideal but 0.99 fails. A half turn does not count.
    const struct {
        Transform m;
        bool quarter;
    } cases[] = {
        {turn100, true},
        {{0, -1, 1, 0, 0, 0}, true},
        {{0.0009, 0.995, -1, 0, 0, 0}, true},
        {{0.001, 1, -1, 0, 0, 0}, false},
        {{0, 0.99, -1, 0, 0, 0}, false},
        {Transform::translation(4, 5), false},
        {Transform::rotation(std::numbers::pi), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.m.isQuarterTurn(), c.quarter) << c.m.a << " " << c.m.b;
}

TEST(HistoryGeometry, MarkTransform) {
    Mark elbow = markOf(Tool::arrow, {Point{0, 0}, Point{10, 5}});
    elbow.style.arrowKind = ArrowKind::elbow;
    // The elbow's bend is implied by its two ends and would fall elsewhere after a turn, so it is
    // written out as a third point: (10, 0) becomes (100, 10). A straight arrow has no bend and
    // keeps two points.
    EXPECT_EQ(ActionHistoryJournal::transform(elbow, turn100).points,
              (QList<Point>{{100, 0}, {100, 10}, {95, 10}}));
    EXPECT_EQ(ActionHistoryJournal::transform(elbow, Transform::identity()), elbow);
    Mark straight = elbow;
    straight.style.arrowKind = ArrowKind::filled;
    EXPECT_EQ(ActionHistoryJournal::transform(straight, turn100).points, (QList<Point>{{100, 0}, {95, 10}}));

    Mark box = markOf(Tool::rectangle, {Point{0, 0}, Point{20, 10}});
    // Matches the 20 by 10 box. A quarter turn swaps the sides, so 2 becomes 1 / 2 = 0.5, while a
    // shift keeps it.
    box.style.shapeAspectRatio = 2;
    EXPECT_EQ(ActionHistoryJournal::transform(box, turn100).style.shapeAspectRatio, 0.5);
    const Mark shifted = ActionHistoryJournal::transform(box, Transform::translation(-5, -5));
    EXPECT_EQ(shifted.style.shapeAspectRatio, 2);
    EXPECT_EQ(shifted.points, (QList<Point>{{-5, -5}, {15, 5}}));

    Mark text = markOf(Tool::text, {Point{1, 1}});
    text.textRotation = 0.25;
    EXPECT_DOUBLE_EQ(ActionHistoryJournal::transform(text, turn100).textRotation,
                     0.25 + std::numbers::pi / 2);
    // Rotation is added for text only; a pen mark is turned through its points and keeps 0.
    Mark pen = markOf(Tool::pen, {Point{1, 1}});
    EXPECT_EQ(ActionHistoryJournal::transform(pen, turn100).textRotation, 0);
}

TEST(HistoryGeometry, StickerTransformTurnsTheImageOnlyForQuarterTurns) {
    // Unequal sides make a turned image recognisable by its size, 3 by 2 instead of 2 by 3.
    QImage tall(2, 3, QImage::Format_ARGB32);
    tall.fill(0xff112233);
    const Sticker sticker(pngOf(tall), Rect(10, 10, 20, 30), 1, false, true, true);

    const Sticker moved = ActionHistoryJournal::transform(sticker, Transform::translation(-5, -5));
    EXPECT_EQ(moved.png, sticker.png);
    EXPECT_EQ(moved.frame, Rect(5, 5, 20, 30));

    const Sticker turned = ActionHistoryJournal::transform(sticker, turn100);
    EXPECT_NE(turned.png, sticker.png);
    // The old frame spans y from 10 to 40, which gives x from 60 to 90, and its x from 10 to 30
    // becomes y.
    EXPECT_EQ(turned.frame, Rect(60, 10, 30, 20));
    const QImage image = SceneRenderer::decodeImage(turned.png, SceneRenderer::maximumDecodedBytes);
    EXPECT_EQ(image.size(), QSize(3, 2));
    EXPECT_EQ(image.pixel(0, 0), 0xff112233u);

    // Half a turn is two quarter turns: the image keeps its shape.
    const Sticker flipped = ActionHistoryJournal::transform(sticker, Transform::rotation(std::numbers::pi));
    EXPECT_EQ(SceneRenderer::decodeImage(flipped.png, SceneRenderer::maximumDecodedBytes).size(),
              QSize(2, 3));

    // Shows when the image gets decoded: a shift never looks at the bytes, whereas a quarter turn
    // has to and therefore throws.
    const Sticker broken(QByteArray("not an image"), Rect(0, 0, 5, 5), 1, false, true, true);
    EXPECT_NO_THROW(ActionHistoryJournal::transform(broken, Transform::translation(1, 1)));
    EXPECT_ANY_THROW(ActionHistoryJournal::transform(broken, turn100));
}

TEST(HistoryGeometry, SceneTransformMapsObjectsAndCaptureSettings) {
    Scene scene({markOf(Tool::pen, {Point{1, 2}})},
                {Sticker(smallPng(), Rect(0, 0, 4, 4), 1, false, true, true)});
    scene.captureRegion = Rect(0, 0, 40, 20);
    scene.captureAspectRatio = 2;
    const QList<QUuid> order = scene.layerOrder();

    const Scene turned = ActionHistoryJournal::transform(scene, turn100);
    EXPECT_EQ(turned.marks().front().points.front(), (Point{98, 1}));
    EXPECT_EQ(turned.stickers().front().frame, Rect(96, 0, 4, 4));
    // The region covers y from 0 to 20, so x runs from 80 to 100, and its 40 by 20 size becomes 20
    // by 40.
    EXPECT_EQ(turned.captureRegion, Rect(80, 0, 20, 40));
    EXPECT_EQ(turned.captureAspectRatio, 0.5);
    EXPECT_EQ(turned.layerOrder(), order);

    const Scene cropped = ActionHistoryJournal::transform(scene, Transform::translation(-1, -1));
    // The region is shifted but not clipped, so it may begin at negative coordinates.
    EXPECT_EQ(cropped.captureRegion, Rect(-1, -1, 40, 20));
    EXPECT_EQ(cropped.captureAspectRatio, 2);
    EXPECT_EQ(cropped.stickers().front().png, scene.stickers().front().png);
}
