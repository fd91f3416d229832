/*
 * Covers the way from two states to property patches and back. A value becomes a dictionary,
 * `patches` compares two dictionaries key by key, and `applying` puts the found patches onto a
 * value and decodes it again. Mark points and sticker frames take another way, in fields of the
 * mutation itself, and global settings go through `globalsPatches`, which treats the image frame
 * specially.
 */
#include "History/ActionHistoryJournal.h"
#include "HistoryTestSupport.h"

#include <gtest/gtest.h>

using namespace zavo;
using namespace zavo::test;
using Patches = QList<HistoryPropertyPatch>;
using Dictionary = ActionHistoryJournal::PropertyDictionary;

namespace {

Mark penMark() {
    Mark mark(Tool::pen, {Point{1, 2}, Point{3, 4}}, QStringLiteral("a"), plainStyle(), 1);
    mark.id = uuid(5);
    return mark;
}

// The value is JSON text, so a string needs its own quotes inside the literal, as in R"("x")",
// while a number is plain "4". No value means that the key is removed.
HistoryPropertyPatch patch(QList<std::string> path, std::optional<const char*> value) {
    return {std::move(path), value ? std::optional<QByteArray>(QByteArray(*value)) : std::nullopt};
}

// Everything but width and placement is fixed, so two of these frames differ in nothing else.
ImageFrameStyle frame(double width, ImageFramePlacement placement) {
    return ImageFrameStyle(InkColor(1, 0, 0, 1), width, 1, InkColor::white(), 0, placement);
}

} // namespace

TEST(PropertyPatches, DifferencesOfDictionaries) {
    const auto d = [](const char* text) {
        return Dictionary::parse(text);
    };
    // Objects present on both sides are compared inside, giving a path such as style, width. An
    // array, or an object in place of a scalar, is recorded whole. Keys come out sorted and depth
    // first, so both changes under "a" precede the one to "b"; the order matters because the lists
    // are compared in sequence.
    const struct {
        const char* name;
        Dictionary older;
        Dictionary newer;
        Patches expected;
    } cases[] = {
        {"equal", d(R"({"a":1,"b":{"c":[1,2]}})"), d(R"({"b":{"c":[1,2]},"a":1})"), {}},
        {"nested change",
         d(R"({"style":{"width":2,"x":1}})"),
         d(R"({"style":{"width":4,"x":1}})"),
         {patch({"style", "width"}, "4")}},
        {"array as a whole", d(R"({"p":[1,2,3]})"), d(R"({"p":[1,2,4]})"), {patch({"p"}, "[1,2,4]")}},
        {"removed and added keys, sorted",
         d(R"({"z":1,"b":true})"),
         d(R"({"a":"x","b":true})"),
         {patch({"a"}, R"("x")"), patch({"z"}, std::nullopt)}},
        {"object replacing a scalar",
         d(R"({"f":1})"),
         d(R"({"f":{"w":2,"a":1}})"),
         {patch({"f"}, R"({"a":1,"w":2})")}},
        {"depth first",
         d(R"({"a":{"y":1},"b":1})"),
         d(R"({"a":{"x":0,"y":2},"b":2})"),
         {patch({"a", "x"}, "0"), patch({"a", "y"}, "2"), patch({"b"}, "2")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ActionHistoryJournal::patches(c.older, c.newer), c.expected) << c.name;
    // The third argument is put in front of the found paths, here turning "a" into imageFrame, a.
    EXPECT_EQ(ActionHistoryJournal::patches(d(R"({"a":1})"), d(R"({"a":2})"), {"imageFrame"}),
              (Patches{patch({"imageFrame", "a"}, "2")}));
    EXPECT_EQ(failureOf([] { ActionHistoryJournal::dictionaryOf(Json::array()); }),
              "expected an object property record");
}

TEST(PropertyPatches, ApplyingToMarks) {
    const Mark mark = penMark();
    Mark wider = mark;
    wider.style.width = 7.5;
    const auto found = ActionHistoryJournal::patches(ActionHistoryJournal::dictionary(mark),
                                                     ActionHistoryJournal::dictionary(wider));
    ASSERT_EQ(found, (Patches{patch({"style", "width"}, "7.5")}));
    EXPECT_EQ(ActionHistoryJournal::applying(found, mark), wider);
    EXPECT_EQ(ActionHistoryJournal::applying({}, mark), mark);

    // The later of two patches of one path wins; a bare scalar is a value of its own.
    const Mark texted =
        ActionHistoryJournal::applying({patch({"text"}, R"("b")"), patch({"text"}, R"("c")")}, mark);
    EXPECT_EQ(texted.text, QStringLiteral("c"));

    // Removing a required key cannot decode; text that is no JSON cannot parse.
    EXPECT_NE(failureOf([&] { ActionHistoryJournal::applying({patch({"tool"}, std::nullopt)}, mark); }),
              "ok");
    EXPECT_NE(failureOf([&] { ActionHistoryJournal::applying({patch({"text"}, "{oops")}, mark); }), "ok");
}

TEST(PropertyPatches, SetCreatesIntermediateObjects) {
    Dictionary d = Dictionary::parse(R"({"a":1,"b":{"c":2}})");
    const std::string path[] = {"a", "x", "y"};
    // The scalar 1 under "a" gives way to an object so that the rest of the path has somewhere to
    // go: a, x, y ends up as 3.
    ActionHistoryJournal::set(path, Dictionary(3), d);
    EXPECT_EQ(d, Dictionary::parse(R"({"a":{"x":{"y":3}},"b":{"c":2}})"));
    const std::string inner[] = {"b", "c"};
    // Without a value the last key is removed, and its parent stays behind as an empty object.
    ActionHistoryJournal::set(inner, std::nullopt, d);
    EXPECT_EQ(d, Dictionary::parse(R"({"a":{"x":{"y":3}},"b":{}})"));
    // An empty path is ignored; it does not replace the whole dictionary.
    ActionHistoryJournal::set({}, Dictionary(1), d);
    EXPECT_EQ(d, Dictionary::parse(R"({"a":{"x":{"y":3}},"b":{}})"));
}

TEST(PropertyPatches, ObjectChangesLeavePointsAndFramesOutOfThePatches) {
    const Mark mark = penMark();
    Mark moved = mark;
    moved.points = {Point{2, 2}, Point{4, 4}};
    const HistoryMutation move = ActionHistoryJournal::patchMutation(mark, moved);
    EXPECT_EQ(move.kind, HistoryMutation::Kind::patchMark);
    EXPECT_EQ(move.objectID, mark.id);
    EXPECT_TRUE(move.properties.isEmpty());
    EXPECT_EQ(move.oldPoints, mark.points);
    EXPECT_EQ(move.newPoints, moved.points);

    Mark retexted = mark;
    retexted.text = QStringLiteral("b");
    const HistoryMutation edit = ActionHistoryJournal::patchMutation(mark, retexted);
    EXPECT_EQ(edit.properties, (Patches{patch({"text"}, R"("b")")}));
    // Old points are left unset when the points did not change, so their presence marks a move.
    EXPECT_FALSE(edit.oldPoints);

    Sticker sticker(smallPng(), Rect(0, 0, 4, 4), 1, false, true, true);
    Sticker changed = sticker;
    changed.frame = Rect(1, 1, 4, 4);
    changed.opacity = 0.5;
    // Both ways are used at once here: the opacity becomes a patch, while the frame goes into the
    // old and new frame fields.
    const HistoryMutation stickerEdit = ActionHistoryJournal::patchMutation(sticker, changed);
    EXPECT_EQ(stickerEdit.kind, HistoryMutation::Kind::patchSticker);
    EXPECT_EQ(stickerEdit.properties, (Patches{patch({"opacity"}, "0.5")}));
    EXPECT_EQ(stickerEdit.oldFrame, sticker.frame);
    EXPECT_EQ(stickerEdit.newFrame, changed.frame);
}

TEST(PropertyPatches, GlobalsRecordFrameWidthAndPlacementTogether) {
    HistoryGlobals older;
    older.imageFrame = frame(4, ImageFramePlacement::legacyInset);
    HistoryGlobals newer = older;
    // Only the width changes, yet the unchanged placement is recorded after it. In the reverse
    // case below the placement comes first and the unchanged width, 4.0, follows.
    newer.imageFrame->width = 6;
    EXPECT_EQ(ActionHistoryJournal::globalsPatches(older, newer),
              (Patches{patch({"imageFrame", "width"}, "6.0"),
                       patch({"imageFrame", "placement"}, R"("legacyInset")")}));

    newer = older;
    newer.imageFrame->placement = ImageFramePlacement::outside;
    EXPECT_EQ(
        ActionHistoryJournal::globalsPatches(older, newer),
        (Patches{patch({"imageFrame", "placement"}, R"("outside")"), patch({"imageFrame", "width"}, "4.0")}));

    // A new frame is one patch of the whole frame; a removed capture region a patch without value.
    HistoryGlobals bare;
    bare.captureRegion = Rect(0, 0, 5, 5);
    HistoryGlobals framed;
    framed.imageFrame = frame(4, ImageFramePlacement::outside);
    const auto added = ActionHistoryJournal::globalsPatches(bare, framed);
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(added[0].path, (QList<std::string>{"captureRegion"}));
    EXPECT_FALSE(added[0].value);
    EXPECT_EQ(added[1].path, (QList<std::string>{"imageFrame"}));
    EXPECT_EQ(ActionHistoryJournal::applying(added, bare), framed);
}
