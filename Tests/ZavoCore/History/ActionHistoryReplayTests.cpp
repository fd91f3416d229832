/*
 * Checks what replaying an action journal yields: the scene, the image size, the image edits in
 * force and the records that tell how actions fared. The helpers build a journal by hand, one
 * version plus a set of switched-off ids, and the tests compare replay() with points and
 * rectangles worked out on paper. Actions store positions on the image they were recorded on, so
 * when an earlier crop or turn is switched off or replaced, replay has to carry them onto the
 * current image. Targets that are missing are reported on the record, while damaged actions make
 * the replay throw.
 */
#include "History/ActionHistoryJournal.h"
#include "History/HistoryArrowNumbering.h"
#include "HistoryTestSupport.h"

#include <gtest/gtest.h>

using namespace zavo;
using namespace zavo::test;
using Access = ActionHistoryJournalTestAccess;
using Kind = HistoryMutation::Kind;

namespace {

const char* const disabled = "Disabled";
const char* const dependencyOff = "An earlier image transform is disabled";
const char* const outside = "The crop is outside the active source image";
const char* const withoutEffect = "The target object's creation or image dependency is disabled";

Mark penAt(int id, Point p) {
    Mark mark(Tool::pen, {p}, QString(), plainStyle(), 1);
    mark.id = uuid(id);
    return mark;
}

// The dependencies name the image actions behind the picture on which the positions were recorded.
// A mark drawn on a cropped image lists the crop here, which lets replay convert its points when
// the crop is off.
HistoryAction plain(int id, QList<HistoryMutation> mutations, QList<int> dependencies = {}) {
    HistoryAction result = action(id, std::move(mutations));
    for (int dependency : dependencies)
        result.imageDependencies.append(uuid(dependency));
    return result;
}

// `input` is the size the edit was recorded on, not the size it produces. A crop to 100 x 50 out
// of a 200 x 100 image passes 200 x 100, and an edit made on its result passes 100 x 50.
HistoryAction imageAction(int id, HistoryImageEdit edit, std::optional<Size> input,
                          QList<int> dependencies = {}) {
    HistoryAction result = plain(id, {}, dependencies);
    result.imageEdit = edit;
    result.inputSize = input;
    return result;
}

HistoryMutation mutation(Kind kind, std::optional<int> object, std::optional<QByteArray> payload = {}) {
    HistoryMutation result;
    result.kind = kind;
    if (object)
        result.objectID = uuid(*object);
    result.payload = std::move(payload);
    return result;
}

HistoryMutation orderOf(QList<int> ids) {
    Json list = Json::array();
    for (int id : ids)
        list.push_back(json::uuid(uuid(id)));
    return mutation(Kind::order, std::nullopt, json::dumpBytes(list));
}

// A journal whose one version lists `actions` in order, with the given ones switched off.
ActionHistoryJournal journalOf(QList<HistoryAction> actions, std::set<int> off = {}, Scene scene = {},
                               std::optional<Size> size = std::nullopt) {
    // Writing versions and actions straight into the journal lets a test set up replacement
    // cycles, unknown ids and patches of missing marks.
    ActionHistoryJournal journal(std::move(scene), size);
    auto& version = Access::versions(journal).front();
    for (const auto& a : actions)
        version.actionIDs.append(a.id);
    for (int id : off)
        version.disabled.insert(uuid(id));
    Access::actions(journal) = std::move(actions);
    return journal;
}

Point pointOf(const Scene& scene, int id) {
    for (const Mark& mark : scene.marks()) {
        if (mark.id == uuid(id))
            return mark.points.front();
    }
    ADD_FAILURE() << "no mark " << id;
    return {};
}

// The three values are checked together because they vary separately: an action can be enabled
// without being effective, and one that works only in part is effective and still carries a
// reason.
struct Outcome {
    bool enabled;
    bool effective;
    std::optional<std::string> reason;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << "{enabled " << o.enabled << ", effective " << o.effective << ", "
               << o.reason.value_or("no reason") << "}";
}

Outcome outcome(const HistoryRecord& record) {
    return {record.enabled, record.effective, record.inactiveReason};
}

} // namespace

// The initial scene is no action, so it survives limit 0 and adds one mark to the counts; records
// therefore number one less than marks. A negative limit acts as 0, and one past the end replays
// everything.
TEST(HistoryReplay, LimitCountsActionsOfTheCurrentVersion) {
    const Scene initial({penAt(90, {1, 1})}, {});
    const ActionHistoryJournal empty(initial, Size{50, 40});
    const auto fresh = empty.replay();
    EXPECT_EQ(fresh.scene, initial);
    EXPECT_EQ(fresh.size, (Size{50, 40}));
    EXPECT_TRUE(fresh.imageActions.isEmpty());
    EXPECT_TRUE(fresh.records.isEmpty());

    const auto journal = journalOf(
        {plain(1, {creation(penAt(11, {1, 2}))}), plain(2, {creation(penAt(12, {3, 4}))})}, {}, initial);
    const struct {
        std::optional<std::int64_t> limit;
        qsizetype marks;
    } cases[] = {{std::nullopt, 3}, {0, 1}, {-5, 1}, {1, 2}, {2, 3}, {99, 3}};
    for (const auto& c : cases) {
        const auto replayed = journal.replay(c.limit);
        EXPECT_EQ(replayed.scene.marks().size(), c.marks) << c.limit.value_or(-100);
        EXPECT_EQ(replayed.records.size(), c.marks - 1);
    }
    EXPECT_EQ(journal.replay(0).scene, initial);
}

TEST(HistoryReplay, CropsMoveEarlierMarksAndLeaveLaterOnesOnTheImage) {
    const Size size{200, 200};
    const auto crop = imageAction(2, HistoryImageEdit::crop(Rect(5, 5, 100, 100)), size);
    const QList<HistoryAction> actions{plain(1, {creation(penAt(11, {10, 10}))}), crop,
                                       plain(3, {creation(penAt(13, {10, 10}))}, {2})};

    // Mark 11 was drawn before the crop, so the crop's origin is taken off: (10, 10) - (5, 5) =
    // (5, 5). Mark 13 names the crop as a dependency, so its point already lies on the cropped
    // image and stays.
    const auto on = journalOf(actions, {}, {}, size).replay();
    EXPECT_EQ(pointOf(on.scene, 11), (Point{5, 5}));
    EXPECT_EQ(pointOf(on.scene, 13), (Point{10, 10}));
    EXPECT_EQ(on.size, (Size{100, 100}));
    ASSERT_EQ(on.imageActions.size(), 1);
    EXPECT_EQ(on.imageActions.front().imageEdit, HistoryImageEdit::crop(Rect(5, 5, 100, 100)));
    EXPECT_EQ(on.imageActions.front().inputSize, size);

    // With the crop off, mark 11 is not moved, while mark 13 still holds a position on the cropped
    // image. Adding the origin back gives (10, 10) + (5, 5) = (15, 15), the same spot of the
    // picture.
    const auto off = journalOf(actions, {2}, {}, size).replay();
    EXPECT_EQ(pointOf(off.scene, 11), (Point{10, 10}));
    EXPECT_EQ(pointOf(off.scene, 13), (Point{15, 15}));
    EXPECT_EQ(off.size, size);
    EXPECT_TRUE(off.imageActions.isEmpty());
    EXPECT_EQ(outcome(off.records[1]), (Outcome{false, false, disabled}));
    EXPECT_EQ(off.records[1].action, crop);
    EXPECT_EQ(outcome(off.records[2]), (Outcome{true, true, std::nullopt}));
}

// A clockwise turn of an image of height H sends (x, y) to (H - y, x) and swaps the sides. Mark 12
// was recorded after the turn and needs no change while the turn is on.
TEST(HistoryReplay, QuarterTurnSwapsTheSizeAndLaterPointsFollowTheImage) {
    const Size size{300, 200};
    const QList<HistoryAction> actions{imageAction(1, HistoryImageEdit::rotateClockwise(), size),
                                       plain(2, {creation(penAt(12, {10, 20}))}, {1})};
    const auto on = journalOf(actions, {}, {}, size).replay();
    EXPECT_EQ(on.size, (Size{200, 300}));
    EXPECT_EQ(pointOf(on.scene, 12), (Point{10, 20}));

    const auto off = journalOf(actions, {1}, {}, size).replay();
    EXPECT_EQ(off.size, size);
    // The way back sends (u, v) to (v, H - u), so (10, 20) becomes (20, 200 - 10) = (20, 190).
    EXPECT_EQ(pointOf(off.scene, 12), (Point{20, 190}));

    // Without a known size the edit is applied as recorded and the size stays unknown.
    const auto unknown = journalOf(actions).replay();
    EXPECT_EQ(unknown.size, std::nullopt);
    EXPECT_EQ(unknown.imageActions.front().inputSize, size);
}

TEST(HistoryReplay, MutationsOfAnImageActionApplyOnTheEditedImage) {
    // The mark was added together with the crop, on the cropped image; the patch of a missing mark counts
    // for nothing, since an image action's effect is its edit.
    auto crop = imageAction(1, HistoryImageEdit::crop(Rect(5, 5, 100, 100)), Size{200, 200});
    crop.mutations = {creation(penAt(11, {10, 10})), mutation(Kind::patchMark, 50)};
    const auto replayed = journalOf({crop}, {}, {}, Size{200, 200}).replay();
    // If the mutations ran before the crop, its origin would be taken off the mark and the point
    // would be (5, 5).
    EXPECT_EQ(pointOf(replayed.scene, 11), (Point{10, 10}));
    EXPECT_EQ(outcome(replayed.records[0]), (Outcome{true, true, std::nullopt}));
}

TEST(HistoryReplay, ImageActionsThatCannotApplyAreReportedAndChangeNothing) {
    const Size size{200, 100};
    const Scene initial({penAt(90, {50, 50})}, {});
    const auto first = imageAction(1, HistoryImageEdit::crop(Rect(10, 10, 100, 50)), size);
    const auto second = imageAction(2, HistoryImageEdit::crop(Rect(0, 0, 40, 40)), Size{100, 50}, {1});

    // The second crop would fit into the full image, but it was chosen on the result of the first.
    // With that one off and nothing in its place, the crop is skipped and reported, whereas a
    // plain action would be converted.
    const auto afterDisabled = journalOf({first, second}, {1}, initial, size).replay();
    EXPECT_EQ(outcome(afterDisabled.records[1]), (Outcome{true, false, dependencyOff}));
    EXPECT_EQ(afterDisabled.size, size);
    EXPECT_EQ(afterDisabled.scene, initial);

    // The rectangle starts beyond the 200 x 100 image and shares no area with it. That is a reason
    // on the record, not an error, and the state stays as it was.
    const auto missing = imageAction(3, HistoryImageEdit::crop(Rect(500, 500, 10, 10)), size);
    const auto outsideImage = journalOf({missing}, {}, initial, size).replay();
    EXPECT_EQ(outcome(outsideImage.records[0]), (Outcome{true, false, outside}));
    EXPECT_EQ(outsideImage.size, size);
    EXPECT_EQ(outsideImage.scene, initial);
    EXPECT_TRUE(outsideImage.imageActions.isEmpty());

    // A crop reaching past the image is cut to it.
    const auto overlapping = imageAction(4, HistoryImageEdit::crop(Rect(150, 50, 100, 100)), size);
    const auto cut = journalOf({overlapping}, {}, initial, size).replay();
    EXPECT_EQ(cut.size, (Size{50, 50}));
    // From (150, 50) only 50 x 50 of the image is left. The replayed edit holds the cut rectangle,
    // so imageActions can differ from the actions stored in the journal.
    EXPECT_EQ(cut.imageActions.front().imageEdit, HistoryImageEdit::crop(Rect(150, 50, 50, 50)));
}

TEST(HistoryReplay, CropOfAnEditedPastIsMappedThroughTheCurrentImage) {
    // The second crop was recorded on the image of the first; with the first replaced by a turn, its
    // rectangle is carried back to the original image and through the turn.
    const Size size{300, 200};
    const auto first = imageAction(1, HistoryImageEdit::crop(Rect(100, 0, 200, 200)), size);
    const auto second = imageAction(2, HistoryImageEdit::crop(Rect(0, 0, 50, 20)), Size{200, 200}, {1});
    const auto replayed = journalOf({first, second}, {}, {}, size).replay();
    EXPECT_EQ(replayed.imageActions[1].imageEdit, HistoryImageEdit::crop(Rect(0, 0, 50, 20)));
    EXPECT_EQ(replayed.size, (Size{50, 20}));

    auto turn = imageAction(3, HistoryImageEdit::rotateClockwise(), size);
    // This link keeps the second crop alive: it depends on action 1, which is off, and the turn
    // now counts in its place. Without the link the crop would be reported as having a disabled
    // dependency.
    turn.replacesActionID = uuid(1);
    const auto edited = journalOf({first, turn, second}, {1}, {}, size).replay();
    // (100, 0, 50, 20) on the original becomes (180, 100, 20, 50) after the turn with H = 200.
    ASSERT_EQ(edited.imageActions.size(), 2);
    // On the original the crop starts at (0, 0) + (100, 0). The turn makes x = 200 - 0 - 20 = 180
    // and y = 100, the old x, and width and height change places.
    EXPECT_EQ(edited.imageActions[1].imageEdit, HistoryImageEdit::crop(Rect(180, 100, 20, 50)));
    EXPECT_EQ(edited.size, (Size{20, 50}));
    EXPECT_EQ(outcome(edited.records[2]), (Outcome{true, true, std::nullopt}));
}

// The dependent names action 3, which a covers because a replaces 2 and 2 replaces 3. The next
// link leads back to 2, so the walk must stop at an id it has already met or replay would never
// return.
TEST(HistoryReplay, ReplacementChainsStopAtACycle) {
    auto a = imageAction(1, HistoryImageEdit::rotateClockwise(), Size{10, 20});
    auto b = imageAction(2, HistoryImageEdit::rotateClockwise(), Size{10, 20});
    auto c = imageAction(3, HistoryImageEdit::rotateClockwise(), Size{10, 20});
    b.replacesActionID = uuid(3);
    c.replacesActionID = uuid(2);
    a.replacesActionID = uuid(2);
    const auto dependent = imageAction(4, HistoryImageEdit::rotateClockwise(), Size{20, 10}, {3});
    // Only a and the dependent are listed; b and c are reached through the chain a -> b -> c -> b.
    auto journal = journalOf({a, b, c, dependent});
    Access::versions(journal).front().actionIDs = {uuid(1), uuid(4)};
    const auto replayed = journal.replay();
    EXPECT_EQ(outcome(replayed.records[1]), (Outcome{true, true, std::nullopt}));
}

TEST(HistoryReplay, RestorationBringsBackTheInitialState) {
    const Size size{200, 100};
    const Scene initial({penAt(90, {50, 50})}, {});
    auto restore = action(3);
    restore.restoresInitial = true;
    const QList<HistoryAction> actions{imageAction(1, HistoryImageEdit::crop(Rect(10, 10, 50, 50)), size),
                                       plain(2, {creation(penAt(12, {1, 1}))}), restore,
                                       plain(4, {creation(penAt(14, {30, 30}))})};
    // The restoring action drops what came before it: the crop and mark 12 are gone, and mark 90
    // is back at its own place. Action 4 then builds on the restored state, which leaves two
    // marks.
    const auto replayed = journalOf(actions, {}, initial, size).replay();
    EXPECT_EQ(replayed.size, size);
    EXPECT_TRUE(replayed.imageActions.isEmpty());
    ASSERT_EQ(replayed.scene.marks().size(), 2);
    EXPECT_EQ(pointOf(replayed.scene, 90), (Point{50, 50}));
    EXPECT_EQ(pointOf(replayed.scene, 14), (Point{30, 30}));

    auto replacing = restore;
    // One action can restore and edit the image. The reset does not wipe out its own edit, so the
    // size is that of the new image and this action is the single image action left.
    replacing.imageEdit = HistoryImageEdit::replace(uuid(70), Size{80, 60});
    auto withImage = actions;
    withImage[2] = replacing;
    const auto replaced = journalOf(withImage, {}, initial, size).replay();
    EXPECT_EQ(replaced.size, (Size{80, 60}));
    ASSERT_EQ(replaced.imageActions.size(), 1);
    EXPECT_EQ(replaced.imageActions.front(), replacing);
}

// Action 1 is switched off in these runs, so mark 50 does not exist. A missed target sets the
// reason, and the action still counts as effective if another of its changes took hold, as with a
// created mark or the counter. A new order does not make up for a missed target.
TEST(HistoryReplay, EffectOfPlainActions) {
    const Scene initial({penAt(90, {1, 1}), penAt(91, {2, 2})}, {});
    const auto frameWidth = globalsPatch({"imageFrame", "width"}, QByteArray("10"));
    auto frameAndNumber = frameWidth;
    frameAndNumber.properties.append(HistoryPropertyPatch{{"nextNumber"}, QByteArray("7")});
    const struct {
        const char* name;
        QList<HistoryMutation> mutations;
        Outcome expected;
    } cases[] = {
        {"patch of a mark whose creation is off",
         {mutation(Kind::patchMark, 50)},
         {true, false, withoutEffect}},
        {"creation with a patch of a missing mark",
         {creation(penAt(60, {3, 3})), mutation(Kind::patchMark, 51)},
         {true, true, withoutEffect}},
        {"creation of an existing id", {creation(penAt(90, {3, 3}))}, {true, false, withoutEffect}},
        {"order alone", {orderOf({91, 90})}, {true, true, std::nullopt}},
        {"removal of a missing object with an order",
         {mutation(Kind::removeObject, 52), orderOf({91, 90})},
         {true, false, withoutEffect}},
        {"order naming an unknown id", {orderOf({53, 91})}, {true, false, withoutEffect}},
        {"frame width without a frame", {frameWidth}, {true, false, withoutEffect}},
        {"frame width and counter without a frame", {frameAndNumber}, {true, true, withoutEffect}},
        {"no mutations", {}, {true, false, std::nullopt}},
        {"removal", {mutation(Kind::removeObject, 90)}, {true, true, std::nullopt}},
    };
    for (const auto& c : cases) {
        auto creator = plain(1, {creation(penAt(50, {4, 4}))});
        const auto replayed = journalOf({creator, plain(2, c.mutations)}, {1}, initial).replay();
        EXPECT_EQ(outcome(replayed.records[1]), c.expected) << c.name;
    }

    // The order is applied even though its record says it had no effect: the unknown id 53 is
    // skipped, 91 comes first, and 90, which the list leaves out, follows.
    const auto ordered = journalOf({plain(2, {orderOf({53, 91})})}, {}, initial).replay();
    EXPECT_EQ(ordered.scene.layerOrder(), (QList<QUuid>{uuid(91), uuid(90)}));
    const auto patched = journalOf({plain(2, {frameAndNumber})}, {}, initial).replay();
    // The width finds no frame and does not create one, yet the counter in the same mutation is
    // set. That is why the table expects this action to be effective and to carry a reason.
    EXPECT_EQ(patched.scene.nextNumber, 7);
    EXPECT_FALSE(patched.scene.imageFrame);
}

TEST(HistoryReplay, PatchesFollowTheConversion) {
    // The mark was moved by (5, 0) on the turned image; with the turn switched off the move is (0, -5).
    const Size size{300, 200};
    Mark box(Tool::rectangle, {Point{10, 10}, Point{30, 20}}, QString(), plainStyle(), 1);
    box.id = uuid(20);
    box.style.shapeAspectRatio = 2;
    HistoryMutation move = mutation(Kind::patchMark, 20);
    // Equally long point lists are applied as a difference, so the box moves from where it is, not
    // to the recorded points. Turned back, (100, 100) and (105, 100) are (100, 100) and (100, 95),
    // and the box corner (10, 10) ends at (10, 5).
    move.oldPoints = QList<Point>{{100, 100}, {120, 110}};
    move.newPoints = QList<Point>{{105, 100}, {125, 110}};
    move.properties = {HistoryPropertyPatch{{"style", "shapeAspectRatio"}, QByteArray("4")},
                       HistoryPropertyPatch{{"textRotation"}, QByteArray("1")}};
    const QList<HistoryAction> actions{imageAction(1, HistoryImageEdit::rotateClockwise(), size),
                                       plain(2, {move}, {1})};
    const auto off = journalOf(actions, {1}, Scene({box}, {}), size).replay();
    const Mark& moved = off.scene.marks().front();
    EXPECT_EQ(moved.points, (QList<Point>{{10, 5}, {30, 15}}));
    // A quarter turn swaps width and height, so the ratio 4 becomes 1/4, and the text angle
    // recorded on the turned image loses pi / 2.
    EXPECT_DOUBLE_EQ(*moved.style.shapeAspectRatio, 0.25);
    EXPECT_DOUBLE_EQ(moved.textRotation, 1 - M_PI / 2);

    // Point lists of another length replace the points.
    move.oldPoints = QList<Point>{{0, 0}};
    const auto replaced = journalOf({plain(2, {move})}, {}, Scene({box}, {})).replay();
    EXPECT_EQ(replaced.scene.marks().front().points, (QList<Point>{{105, 100}, {125, 110}}));
}

TEST(HistoryReplay, FramesAndCaptureSettingsFollowTheConversion) {
    // Recorded on the image turned clockwise (H = 200): the sticker grew 20 wide, a capture region and
    // ratio were set. With the turn switched off the growth is 20 in height and the region turns back.
    const Size size{300, 200};
    Sticker sticker(smallPng(), Rect(10, 10, 20, 40), 1, false, true, true);
    sticker.id = uuid(40);
    HistoryMutation resize = mutation(Kind::patchSticker, 40);
    resize.oldFrame = Rect(150, 10, 40, 20);
    resize.newFrame = Rect(150, 10, 60, 20);
    HistoryMutation capture = globalsPatch({"captureRegion"}, QByteArray("[[0,0],[100,50]]"));
    capture.properties.append(HistoryPropertyPatch{{"captureAspectRatio"}, QByteArray("2")});
    const QList<HistoryAction> actions{imageAction(1, HistoryImageEdit::rotateClockwise(), size),
                                       plain(2, {resize, capture}, {1})};
    const Scene initial({}, {sticker});

    const auto on = journalOf(actions, {}, initial, size).replay();
    EXPECT_EQ(on.scene.stickers().front().frame, Rect(150, 10, 60, 20));
    EXPECT_EQ(on.scene.captureRegion, Rect(0, 0, 100, 50));
    EXPECT_EQ(on.scene.captureAspectRatio, 2);

    const auto off = journalOf(actions, {1}, initial, size).replay();
    // The new frame covers x 150 to 210 and y 10 to 30 on the turned image. Turned back, that is x
    // 10 to 30 and y 200 - 210 = -10 to 50; the part above the image is kept, not clipped.
    EXPECT_EQ(off.scene.stickers().front().frame, Rect(10, -10, 20, 60));
    EXPECT_EQ(off.scene.captureRegion, Rect(0, 100, 50, 100));
    EXPECT_EQ(off.scene.captureAspectRatio, 0.5);
    EXPECT_EQ(outcome(off.records[1]), (Outcome{true, true, std::nullopt}));
}

TEST(HistoryReplay, ArrowNumbering) {
    Mark numbered(Tool::arrow, {Point{0, 0}, Point{9, 9}}, QString(), plainStyle(), 1);
    numbered.id = uuid(30);
    numbered.style.arrowKind = ArrowKind::numbered;
    Mark other = numbered;
    other.id = uuid(31);
    other.style.arrowKind = ArrowKind::filled;
    const Scene initial({numbered, other}, {});
    const auto renumber = [&](arrowNumbering::Entries entries) {
        return journalOf({plain(1, {mutation(Kind::renumberArrows, std::nullopt,
                                             arrowNumbering::encode(entries))})},
                         {}, initial)
            .replay()
            .scene;
    };
    const Scene numberedScene = renumber({{uuid(30), 3}, {uuid(31), 9}});
    // Only the numbered arrow takes its entry; the filled one keeps 1. The counter goes by the
    // entries, not by the arrows that used them, so the 9 makes the next number 10, and an empty
    // map gives 1.
    EXPECT_EQ(numberedScene.marks()[0].number, 3);
    EXPECT_EQ(numberedScene.marks()[1].number, 1);
    EXPECT_EQ(numberedScene.nextArrowNumber, 10);
    EXPECT_EQ(renumber({}).nextArrowNumber, 1);
}

// Unlike a missing target or a crop outside the image, these states are not reported on a record:
// replay throws, and the message is compared in full.
TEST(HistoryReplay, DamagedActionsEndTheReplay) {
    Mark stray = penAt(40, {1, 1});
    auto mismatch = creation(stray);
    mismatch.objectID = uuid(41);
    // The count is refused before any entry is read, so one entry repeated makes the oversized map.
    QByteArray tooMany = "[";
    // Ids and numbers alternate in one flat array. The loop includes the maximum itself, which
    // makes one entry too many, and the last comma is then overwritten to close the array.
    const QByteArray entry = "\"" + uuid(1).toString(QUuid::WithoutBraces).toUpper().toLatin1() + "\",1,";
    for (int i = 0; i <= arrowNumbering::maximumEntries; ++i)
        tooMany += entry;
    tooMany.back() = ']';
    const struct {
        const char* name;
        HistoryAction action;
        std::string expected;
    } cases[] = {
        {"created id differs", plain(1, {mismatch}), "history object identity mismatch"},
        {"order without payload", plain(1, {mutation(Kind::order, std::nullopt)}), "missing history order"},
        {"numbering without payload", plain(1, {mutation(Kind::renumberArrows, std::nullopt)}),
         "missing arrow numbering"},
        {"number 0",
         plain(1, {mutation(Kind::renumberArrows, std::nullopt, arrowNumbering::encode({{uuid(1), 0}}))}),
         "invalid arrow numbering"},
        {"number too large",
         plain(1, {mutation(Kind::renumberArrows, std::nullopt,
                            arrowNumbering::encode({{uuid(1), 1'000'001}}))}),
         "invalid arrow numbering"},
        {"too many numbers", plain(1, {mutation(Kind::renumberArrows, std::nullopt, tooMany)}),
         "invalid arrow numbering"},
        {"unknown dependency of a plain action", plain(1, {}, {77}), "invalid history coordinate space"},
        {"empty crop", imageAction(1, HistoryImageEdit::crop(Rect(0, 0, 0, 5)), Size{9, 9}),
         "invalid history crop"},
        {"turn without any size", imageAction(1, HistoryImageEdit::rotateClockwise(), std::nullopt),
         "missing history image size"},
    };
    for (const auto& c : cases) {
        auto journal = journalOf({c.action}, {}, {}, c.action.inputSize);
        EXPECT_EQ(failureOf([&] { journal.replay(); }), c.expected) << c.name;
    }
    // A replaced id that is no action counts as applied, but gives no image to map a crop from.
    auto turn = imageAction(1, HistoryImageEdit::rotateClockwise(), Size{9, 9});
    turn.replacesActionID = uuid(77);
    EXPECT_EQ(failureOf([&] {
                  journalOf(
                      {turn, imageAction(2, HistoryImageEdit::crop(Rect(0, 0, 5, 5)), Size{9, 9}, {77})}, {},
                      {}, Size{9, 9})
                      .replay();
              }),
              "invalid crop coordinate space");
    // A dependency that is a plain action has no image to map from.
    EXPECT_EQ(failureOf([] {
                  journalOf({plain(1, {}), plain(2, {}, {1})}).replay();
              }),
              "invalid history coordinate space");
}

TEST(HistoryReplay, IntermediateValidationStopsAtTheFirstBadScene) {
    const auto journal =
        journalOf({plain(1, {creation(penAt(41, {1, 1}))}),
                   plain(2, {globalsPatch({"captureRegion"}, QByteArray("[[0,0],[0,0]]"))})});
    // The second argument turns on the check of scenes along the way. Limit 1 stops before the
    // action that sets the empty capture region, the full run reaches it and throws, and the
    // default replay lets it through.
    EXPECT_NO_THROW(journal.replay(1, true));
    EXPECT_EQ(failureOf([&] { journal.replay(std::nullopt, true); }), "invalid capture region");
    EXPECT_NO_THROW(journal.replay());
}
