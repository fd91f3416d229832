/*
 * Checks the geometry behind the history: the matrix that an image edit stands for, how marks,
 * stickers and scenes are carried through a matrix, and how a whole journal is rescaled to another
 * pixel size. The first half calls the static functions of ActionHistoryJournal with small values
 * that can be worked out by hand. The second half puts actions into a journal through journalOf,
 * calls pixelScaled and reads the recorded payloads and patches back, so it depends on the JSON
 * forms of marks, stickers and frames.
 */
#include "History/ActionHistoryJournal.h"
#include "HistoryTestSupport.h"
#include "Rendering/SceneRenderer.h"

#include <gtest/gtest.h>
#include <numbers>

using namespace zavo;
using namespace zavo::test;

namespace {

Mark markOf(Tool tool, QList<Point> points) {
    return Mark(tool, std::move(points), QString(), plainStyle(), 1);
}

// Maps (x, y) to (100 - y, x), a clockwise quarter turn of an image 100 high with y pointing down.
// For example (1, 2) goes to (98, 1).
const Transform turn100{0, 1, -1, 0, 100, 0};

} // namespace

TEST(HistoryGeometry, ImageEditMatrices) {
    const Transform crop = ActionHistoryJournal::matrix(HistoryImageEdit::crop(Rect(10, 20, 100, 50)), {});
    EXPECT_EQ(crop.apply(Point{10, 20}), (Point{0, 0}));
    // A rectangle with negative sizes is taken standardised.
    EXPECT_EQ(ActionHistoryJournal::matrix(HistoryImageEdit::crop(Rect(110, 70, -100, -50)), {}), crop);
    EXPECT_EQ(ActionHistoryJournal::matrix(HistoryImageEdit::replace(uuid(1), Size{5, 5}), {}),
              Transform::identity());

    // The turned image is 200 wide and 300 high, and (x, y) goes to (200 - y, x). The old top left
    // corner becomes the top right one, and the old bottom right becomes the bottom left.
    const Transform turn = ActionHistoryJournal::matrix(HistoryImageEdit::rotateClockwise(), Size{300, 200});
    EXPECT_TRUE(turn.isQuarterTurn());
    EXPECT_EQ(turn.apply(Point{0, 0}), (Point{200, 0}));
    EXPECT_EQ(turn.apply(Point{300, 200}), (Point{0, 300}));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const Rect& bad : {Rect(0, 0, 0, 5), Rect(0, 0, 5, 0), Rect(nan, 0, 5, 5), Rect(0, inf, 5, 5),
                            Rect(0, 0, inf, 5), Rect(0, 0, 5, nan)})
        EXPECT_EQ(failureOf([&] { ActionHistoryJournal::matrix(HistoryImageEdit::crop(bad), {}); }),
                  "invalid history crop");
    // The turn shifts by the image's height, so it cannot be computed without a size. Crop and
    // replace above manage with none.
    EXPECT_EQ(failureOf([] { ActionHistoryJournal::matrix(HistoryImageEdit::rotateClockwise(), {}); }),
              "missing history image size");
}

TEST(HistoryGeometry, QuarterTurnTest) {
    // The pairs bracket the tolerance: 0.0009 still counts as zero and 0.001 does not, 0.995 still
    // counts as one and 0.99 does not. Both directions of turning qualify. Half a turn does not,
    // as it leaves width and height in place.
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
    // An elbow with two points has an implied corner, here (10, 0): across first, then down.
    // Turned, that corner is (100, 10), but the two turned ends alone would imply (95, 0). The
    // corner therefore has to be written out as a third point. Under the identity the mark keeps
    // its two points.
    Mark elbow = markOf(Tool::arrow, {Point{0, 0}, Point{10, 5}});
    elbow.style.arrowKind = ArrowKind::elbow;
    EXPECT_EQ(ActionHistoryJournal::transform(elbow, turn100).points,
              (QList<Point>{{100, 0}, {100, 10}, {95, 10}}));
    EXPECT_EQ(ActionHistoryJournal::transform(elbow, Transform::identity()), elbow);
    Mark straight = elbow;
    straight.style.arrowKind = ArrowKind::filled;
    EXPECT_EQ(ActionHistoryJournal::transform(straight, turn100).points, (QList<Point>{{100, 0}, {95, 10}}));

    // The ratio is width to height, 20 to 10, and a quarter turn swaps the sides, so 2 becomes
    // 1/2. A translation leaves it alone.
    Mark box = markOf(Tool::rectangle, {Point{0, 0}, Point{20, 10}});
    box.style.shapeAspectRatio = 2;
    EXPECT_EQ(ActionHistoryJournal::transform(box, turn100).style.shapeAspectRatio, 0.5);
    const Mark shifted = ActionHistoryJournal::transform(box, Transform::translation(-5, -5));
    EXPECT_EQ(shifted.style.shapeAspectRatio, 2);
    EXPECT_EQ(shifted.points, (QList<Point>{{-5, -5}, {15, 5}}));

    Mark text = markOf(Tool::text, {Point{1, 1}});
    text.textRotation = 0.25;
    EXPECT_DOUBLE_EQ(ActionHistoryJournal::transform(text, turn100).textRotation,
                     0.25 + std::numbers::pi / 2);
    // Only the points of a pen mark turn. Setting textRotation as well would record the turn
    // twice.
    Mark pen = markOf(Tool::pen, {Point{1, 1}});
    EXPECT_EQ(ActionHistoryJournal::transform(pen, turn100).textRotation, 0);
}

TEST(HistoryGeometry, StickerTransformTurnsTheImageOnlyForQuarterTurns) {
    QImage tall(2, 3, QImage::Format_ARGB32);
    tall.fill(0xff112233);
    const Sticker sticker(pngOf(tall), Rect(10, 10, 20, 30), 1, false, true, true);

    const Sticker moved = ActionHistoryJournal::transform(sticker, Transform::translation(-5, -5));
    EXPECT_EQ(moved.png, sticker.png);
    EXPECT_EQ(moved.frame, Rect(5, 5, 20, 30));

    // The corners (10, 10) and (30, 40) go to (90, 10) and (60, 30), which gives a frame at (60,
    // 10) of 30 x 20. The image is encoded again with its sides swapped, so that it fills the new
    // frame without distortion.
    const Sticker turned = ActionHistoryJournal::transform(sticker, turn100);
    EXPECT_NE(turned.png, sticker.png);
    EXPECT_EQ(turned.frame, Rect(60, 10, 30, 20));
    const QImage image = SceneRenderer::decodeImage(turned.png, SceneRenderer::maximumDecodedBytes);
    EXPECT_EQ(image.size(), QSize(3, 2));
    EXPECT_EQ(image.pixel(0, 0), 0xff112233u);

    // Half a turn is two quarter turns: the image keeps its shape.
    const Sticker flipped = ActionHistoryJournal::transform(sticker, Transform::rotation(std::numbers::pi));
    EXPECT_EQ(SceneRenderer::decodeImage(flipped.png, SceneRenderer::maximumDecodedBytes).size(),
              QSize(2, 3));

    // The bytes are decoded only when the image has to be turned, so a broken sticker can still be
    // moved but not rotated.
    const Sticker broken(QByteArray("not an image"), Rect(0, 0, 5, 5), 1, false, true, true);
    EXPECT_NO_THROW(ActionHistoryJournal::transform(broken, Transform::translation(1, 1)));
    EXPECT_ANY_THROW(ActionHistoryJournal::transform(broken, turn100));
}

TEST(HistoryGeometry, SceneTransformMapsObjectsAndCaptureSettings) {
    Scene scene({markOf(Tool::pen, {Point{1, 2}})},
                {Sticker(smallPng(), Rect(0, 0, 4, 4), 1, false, true, true)});
    scene.captureRegion = Rect(0, 0, 40, 20);
    scene.captureAspectRatio = 2;
    const LayerOrder order = scene.layerOrder();

    // The region's corners (0, 0) and (40, 20) go to (100, 0) and (80, 40), which gives (80, 0)
    // with size 20 x 40, and its ratio is inverted to match. The layer order has to stay equal, so
    // the objects must keep their ids.
    const Scene turned = ActionHistoryJournal::transform(scene, turn100);
    EXPECT_EQ(turned.marks().front().points.front(), (Point{98, 1}));
    EXPECT_EQ(turned.stickers().front().frame, Rect(96, 0, 4, 4));
    EXPECT_EQ(turned.captureRegion, Rect(80, 0, 20, 40));
    EXPECT_EQ(turned.captureAspectRatio, 0.5);
    EXPECT_EQ(turned.layerOrder(), order);

    // The region may start at negative coordinates; it is shifted, not clipped to the image.
    const Scene cropped = ActionHistoryJournal::transform(scene, Transform::translation(-1, -1));
    EXPECT_EQ(cropped.captureRegion, Rect(-1, -1, 40, 20));
    EXPECT_EQ(cropped.captureAspectRatio, 2);
    EXPECT_EQ(cropped.stickers().front().png, scene.stickers().front().png);
}

namespace {

using Access = ActionHistoryJournalTestAccess;

// Sets the actions directly and lists their ids in the first version, without going through
// append, so a test can hold mutations that no edit produced. The ids have to be collected before
// actions is moved from.
ActionHistoryJournal journalOf(QList<HistoryAction> actions, Scene scene = {},
                               std::optional<Size> size = std::nullopt) {
    ActionHistoryJournal journal(std::move(scene), size);
    for (const auto& a : actions)
        Access::versions(journal).front().actionIDs.append(a.id);
    Access::actions(journal) = std::move(actions);
    return journal;
}

// The value of the first patch with `path` after scaling the mutation by `factor`.
std::optional<QByteArray> scaledValue(const HistoryMutation& mutation, const QList<std::string>& path,
                                      double factor) {
    // Looks only at the first mutation of the single action. The result is empty both when no
    // patch has the path and when the patch has no value.
    const auto scaled = journalOf({action(1, {mutation})}).pixelScaled(factor);
    for (const auto& patch : scaled.actions().front().mutations.front().properties) {
        if (patch.path == path)
            return patch.value;
    }
    return std::nullopt;
}

double number(const std::optional<QByteArray>& value) {
    return json::toDouble(json::parse(value.value_or("null"), "x"), "x");
}

QByteArray frameText(double width, ImageFramePlacement placement) {
    return json::dumpBytes(
        ImageFrameStyle(InkColor(1, 0, 0, 1), width, 1, InkColor::white(), 0, placement).toJson());
}

} // namespace

// Zero, negative and non-finite factors share one message. There is no lower bound near zero: 1e-9
// is accepted for this journal without actions.
TEST(HistoryPixelScaling, RefusesFactorsThatAreNotFiniteAndPositive) {
    const auto journal = journalOf({});
    for (double f :
         {0.0, -0.0, -2.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(failureOf([&] { journal.pixelScaled(f); }), "tooLarge") << f;
    EXPECT_EQ(failureOf([&] { journal.pixelScaled(1e-9); }), "ok");

    // Payloads are read again even when nothing changes.
    HistoryMutation broken;
    broken.kind = HistoryMutation::Kind::createMark;
    broken.payload = QByteArray("{}");
    EXPECT_NE(failureOf([&] { journalOf({action(1, {broken})}).pixelScaled(1); }), "ok");
}

TEST(HistoryPixelScaling, ScalesRecordedGeometry) {
    Mark pen(Tool::pen, {Point{1, 2}, Point{3, 4}}, QString(), plainStyle(), 1);
    const Sticker sticker(smallPng(), Rect(1, 2, 3, 4), 1, false, true, true);
    // The patch has no properties, only the points before and after, which are fields of the
    // mutation itself and have to be scaled separately.
    HistoryMutation move = patchOf(HistoryMutation::Kind::patchMark, {});
    move.oldPoints = QList<Point>{{1, 1}};
    move.newPoints = QList<Point>{{2, 3}};
    HistoryMutation resize = patchOf(HistoryMutation::Kind::patchSticker, {});
    resize.oldFrame = Rect(1, 1, 2, 2);
    resize.newFrame = Rect(2, 2, 4, 4);
    auto crop = action(2);
    crop.imageEdit = HistoryImageEdit::crop(Rect(10, 20, 100, 50));
    crop.inputSize = Size{300, 200};
    auto turn = action(3);
    turn.imageEdit = HistoryImageEdit::rotateClockwise();
    auto replace = action(4);
    replace.imageEdit = HistoryImageEdit::replace(uuid(70), Size{30, 40});
    const auto journal =
        journalOf({action(1, {creation(pen), creation(sticker), move, resize}), crop, turn, replace},
                  Scene({pen}, {}), Size{300, 200});

    const auto scaled = journal.pixelScaled(2);
    EXPECT_EQ(scaled.initialSize(), (Size{600, 400}));
    EXPECT_EQ(scaled.initialScene().marks().front().points, (QList<Point>{{2, 4}, {6, 8}}));
    // The estimate has to be that of the scaled scene, not the figure carried over from the old
    // one.
    EXPECT_EQ(scaled.initialEstimatedBytes(), scaled.initialScene().estimatedEditingBytes());
    const auto& mutations = scaled.actions()[0].mutations;
    const Mark createdMark = Mark::fromJson(json::parse(*mutations[0].payload, "x"));
    EXPECT_EQ(createdMark.points, (QList<Point>{{2, 4}, {6, 8}}));
    EXPECT_EQ(createdMark.style.width, 4);
    const Sticker createdSticker = Sticker::fromJson(json::parse(*mutations[1].payload, "x"));
    EXPECT_EQ(createdSticker.frame, Rect(2, 4, 6, 8));
    // Only the frame is scaled. The sticker's image keeps its own pixels and is not encoded again.
    EXPECT_EQ(createdSticker.png, sticker.png);
    EXPECT_EQ(mutations[2].oldPoints, (QList<Point>{{2, 2}}));
    EXPECT_EQ(mutations[2].newPoints, (QList<Point>{{4, 6}}));
    EXPECT_EQ(mutations[3].oldFrame, Rect(2, 2, 4, 4));
    EXPECT_EQ(mutations[3].newFrame, Rect(4, 4, 8, 8));
    EXPECT_EQ(scaled.actions()[1].imageEdit, HistoryImageEdit::crop(Rect(20, 40, 200, 100)));
    EXPECT_EQ(scaled.actions()[1].inputSize, (Size{600, 400}));
    EXPECT_EQ(scaled.actions()[2].imageEdit, HistoryImageEdit::rotateClockwise());
    EXPECT_EQ(scaled.actions()[3].imageEdit, HistoryImageEdit::replace(uuid(70), Size{60, 80}));
    // Versions hold ids and no lengths, so scaling must not touch them.
    EXPECT_EQ(scaled.versions(), journal.versions());

    const auto same = journal.pixelScaled(1);
    EXPECT_EQ(same.initialScene(), journal.initialScene());
    EXPECT_EQ(same.actions()[1], journal.actions()[1]);
}

TEST(HistoryPixelScaling, RewritesLengthPatchesOnly) {
    using Kind = HistoryMutation::Kind;
    const auto p = [](QList<std::string> path, QByteArray value) {
        return HistoryPropertyPatch{path, value};
    };
    // Patch values are JSON text, so a string carries its own quotation marks.
    const QByteArray inset = "\"legacyInset\"";
    const QByteArray outside = "\"outside\"";
    // Stroke width, font size and text width follow the factor; outline width and rotation do not.
    // A patch of the frame's width follows it only when the same mutation also sets the placement
    // to legacyInset: 10 becomes 20 at factor 2, but stays 10 for outside or when no placement is
    // given.
    const struct {
        const char* name;
        HistoryMutation mutation;
        QList<std::string> path;
        double factor;
        double expected;
    } cases[] = {
        {"stroke width", patchOf(Kind::patchMark, {p({"style", "width"}, "4")}), {"style", "width"}, 2, 8},
        {"outline width",
         patchOf(Kind::patchMark, {p({"style", "outlineWidth"}, "4")}),
         {"style", "outlineWidth"},
         2,
         4},
        {"font size",
         patchOf(Kind::patchMark, {p({"style", "fontSize"}, "12")}),
         {"style", "fontSize"},
         0.5,
         6},
        {"text width",
         patchOf(Kind::patchMark, {p({"textContainerWidth"}, "100")}),
         {"textContainerWidth"},
         3,
         300},
        {"rotation", patchOf(Kind::patchMark, {p({"textRotation"}, "1")}), {"textRotation"}, 3, 1},
        {"inset frame width",
         patchOf(Kind::globals, {p({"imageFrame", "width"}, "10"), p({"imageFrame", "placement"}, inset)}),
         {"imageFrame", "width"},
         2,
         20},
        {"outside frame width",
         patchOf(Kind::globals, {p({"imageFrame", "width"}, "10"), p({"imageFrame", "placement"}, outside)}),
         {"imageFrame", "width"},
         2,
         10},
        {"frame width alone",
         patchOf(Kind::globals, {p({"imageFrame", "width"}, "10")}),
         {"imageFrame", "width"},
         2,
         10},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(number(scaledValue(c.mutation, c.path, c.factor)), c.expected) << c.name;

    // Here one patch replaces the whole frame, so the placement is read from the value itself. The
    // rule is the same: at factor 3 a width of 10 becomes 30 inset and stays 10 outside.
    const auto frameWidth = [&](ImageFramePlacement placement) {
        const auto value = scaledValue(patchOf(Kind::globals, {p({"imageFrame"}, frameText(10, placement))}),
                                       {"imageFrame"}, 3);
        return ImageFrameStyle::fromJson(json::parse(*value, "x")).width;
    };
    EXPECT_EQ(frameWidth(ImageFramePlacement::legacyInset), 30);
    EXPECT_EQ(frameWidth(ImageFramePlacement::outside), 10);

    const auto region =
        scaledValue(patchOf(Kind::globals, {p({"captureRegion"}, "[[1,2],[3,4]]")}), {"captureRegion"}, 2);
    EXPECT_EQ(json::toRect(json::parse(*region, "x"), "x"), Rect(2, 4, 6, 8));

    // A length that is not a number makes the whole scaling fail; it is not passed through
    // unscaled.
    EXPECT_NE(failureOf([&] {
                  journalOf({action(1, {patchOf(Kind::patchMark, {p({"style", "width"}, "\"wide\"")})})})
                      .pixelScaled(2);
              }),
              "ok");
}
