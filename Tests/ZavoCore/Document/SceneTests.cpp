/*
 * Pins down the rules a scene keeps for its layer order, numbering counters, JSON form and size
 * limits. The layer order is one back-to-front list of ids over two separate object lists, marks
 * and stickers, and has to be brought up to date whenever a change to either list adds, drops or
 * renames an id. The order tests start from a few objects with known ids and compare the resulting
 * id lists. The JSON tests write scenes out, alter the values and read them back. The budget tests
 * build oversized scenes directly through the constructor.
 */
#include "Document/Scene.h"
#include "TestSupport.h"

#include <functional>
#include <gtest/gtest.h>

using namespace zavo;

namespace {

// Expected messages are this prefix plus a reason, compared as a whole, so a scene refused by a
// different check than the intended one fails the test.
const std::string damaged = "The project is damaged or unsupported: ";

InkStyle plainStyle() {
    return InkStyle(InkColor(1, 0, 0, 1), 2, 12, false, QStringLiteral("Helvetica"));
}

Mark markOf(Tool tool, std::int64_t number = 1, qsizetype pointCount = 2, QString text = {}) {
    QList<Point> points;
    for (qsizetype i = 0; i < pointCount; ++i)
        points.append(Point{double(i), double(i)});
    return Mark(tool, std::move(points), std::move(text), plainStyle(), number);
}

Mark arrowOf(ArrowKind kind, std::int64_t number) {
    Mark mark = markOf(Tool::arrow, number);
    mark.style.arrowKind = kind;
    return mark;
}

// The default bytes are no real image. Ordering and the JSON round trip work on them all the same,
// because neither needs the sticker decoded.
Sticker stickerOf(QByteArray png = QByteArray("png")) {
    return Sticker(std::move(png), Rect(0, 0, 10, 10), 1, false, true, true);
}

std::string readFailure(const Json& value, const DecoderUserInfo& userInfo = {}) {
    return test::messageOf<CoreError>([&] { Scene::fromJson(value, userInfo); });
}

QList<QUuid> idsOf(std::initializer_list<QUuid> ids) {
    return QList<QUuid>(ids);
}

// Marks a, b and sticker s, in the default order [s, a, b].
struct ThreeObjects {
    Mark a = markOf(Tool::pen);
    Mark b = markOf(Tool::line);
    Sticker s = stickerOf();
    // Members are initialised in declaration order, so the scene has to stay last: it is built
    // from a, b and s and shares their ids.
    Scene scene{{a, b}, {s}};
};

} // namespace

TEST(Scene, CountersFollowTheNumberedMarks) {
    struct Case {
        const char* name;
        QList<Mark> marks;
        std::int64_t arrow;
        std::int64_t number;
    };
    // Each counter is one more than the largest number of its own kind, held between 1 and
    // 1,000,001. Numbered arrows 3 and 9 give 10, and the outline arrow's 20 is ignored. A badge
    // numbered INT64_MAX gives 1,000,001 without overflowing, and -4 gives 1. With no numbered
    // mark the counter is 1.
    const std::vector<Case> cases = {
        {"none", {markOf(Tool::pen, 50)}, 1, 1},
        {"numbered arrows only count",
         {arrowOf(ArrowKind::numbered, 3), arrowOf(ArrowKind::numbered, 9), arrowOf(ArrowKind::outline, 20)},
         10,
         1},
        {"largest badge number",
         {arrowOf(ArrowKind::numbered, 1'000'000), markOf(Tool::number, 999'999)},
         1'000'001,
         1'000'000},
        {"held at the top", {markOf(Tool::number, INT64_MAX)}, 1, 1'000'001},
        {"held at the bottom", {markOf(Tool::number, -4), arrowOf(ArrowKind::numbered, 0)}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Scene scene(c.marks, {});
        EXPECT_EQ(scene.nextArrowNumber, c.arrow);
        EXPECT_EQ(scene.nextNumber, c.number);
    }
}

TEST(SceneLayerOrder, FollowsTheObjectLists) {
    ThreeObjects o;
    const QUuid a = o.a.id, b = o.b.id, s = o.s.id, stranger = QUuid::createUuid();
    EXPECT_EQ(o.scene.layerOrder(), idsOf({s, a, b}));

    // Assigned orders are normalized: strangers and repeats go, the unlisted are appended.
    const std::vector<std::pair<QList<QUuid>, QList<QUuid>>> assigned = {
        {{b, stranger, a, b, s}, {b, a, s}},
        {{b}, {b, s, a}},
        {{}, {s, a, b}},
    };
    // In the first case the stranger and the second b are dropped, leaving b, a, s. In the second
    // only b is listed, so the rest follow with stickers before marks: b, s, a.
    for (const auto& [given, expected] : assigned) {
        Scene scene = o.scene;
        scene.setOrderedIDs(given);
        EXPECT_EQ(scene.orderedIDs(), expected);
        EXPECT_TRUE(scene.hasValidLayerOrder());
    }

    // This scene starts without stickers, so s arrives as a new object and goes on top. Passed to
    // the constructor together with the marks, it would have been at the back.
    Scene scene(QList<Mark>{o.a, o.b}, {});
    scene.setStickers({o.s});
    EXPECT_EQ(scene.layerOrder(), idsOf({a, b, s})) << "a new object lands on top";
    scene.setMarks({o.b});
    EXPECT_EQ(scene.layerOrder(), idsOf({b, s}));
    // A position in the mark list does not decide the layer: a is put first in the list, but its
    // id is new to the order and goes last.
    scene.updateMarks([&](MarkList& marks) { marks.prepend(o.a); });
    EXPECT_EQ(scene.layerOrder(), idsOf({b, s, a}));
}

TEST(SceneLayerOrder, ObjectsSharingAnIdMakeItInvalid) {
    ThreeObjects o;
    Mark twin = markOf(Tool::rectangle);
    twin.id = o.a.id;
    Scene scene = o.scene;
    // The order lists an id once, so four objects give only three entries and one mark has no
    // layer of its own. That is what makes the order invalid.
    scene.setMarks({o.a, o.b, twin});
    EXPECT_EQ(scene.layerOrder(), idsOf({o.s.id, o.a.id, o.b.id}));
    EXPECT_FALSE(scene.hasValidLayerOrder());

    Sticker sharing = stickerOf();
    sharing.id = o.b.id;
    scene = o.scene;
    // The old sticker's id leaves the order [s, a, b] and the new one's id is already there as b,
    // so two ids remain for three objects.
    scene.setStickers({sharing});
    EXPECT_FALSE(scene.hasValidLayerOrder());
    // The sticker wins the lookup; the id is handed out once.
    const QList<SceneObject> objects = scene.orderedObjects();
    ASSERT_EQ(objects.size(), 2);
    EXPECT_EQ(objects[0].id(), o.a.id);
    EXPECT_TRUE(objects[1].isSticker());
}

// A change of some marks brings the order up to date by the marks it stored anew; the answer must be the
// one a normalization of the whole scene gives, valid or not.
TEST(SceneLayerOrder, ChangedMarksGiveTheOrderOfAWholeNormalization) {
    QList<Mark> marks;
    for (int i = 0; i < 6; ++i)
        marks.append(markOf(i % 2 ? Tool::pen : Tool::line));
    const Sticker sticker = stickerOf();
    Scene plain(marks, {sticker});
    // An order unlike the lists': mark 1 at the back, mark 4 at the front.
    plain.moveObjects({marks[1].id}, false);
    plain.moveObjects({marks[4].id}, true);
    // The moves leave the order 1, sticker, 0, 2, 3, 5, 4, from which the cases on plain start.
    // The twinned scene has a seventh mark that repeats the id of mark 3, so its cases start from
    // an invalid order.
    Scene twinned = plain;
    Mark twin = markOf(Tool::rectangle);
    twin.id = marks[3].id;
    twinned.updateMarks([&](MarkList& list) { list.append(twin); });
    ASSERT_FALSE(twinned.hasValidLayerOrder());
    // More marks than an edit of a few compares one by one.
    MarkList nine;
    for (int i = 0; i < 9; ++i)
        nine.append(markOf(Tool::pen));
    Scene many = plain;
    many.updateMarks([&](MarkList& list) { list.append(nine); });

    struct Case {
        const char* name;
        // Held by reference, so plain, twinned and many must outlive the table.
        const Scene& from;
        // Each change runs twice, once on a plain copy of the list and once inside updateMarks,
        // and both runs must give the same ids. New marks are therefore made once, outside the
        // lambdas, and captured.
        std::function<void(MarkList&)> change;
        bool valid;
    };
    const Mark fresh = markOf(Tool::ellipse);
    // The last field is true exactly when the changed marks and the sticker all have different
    // ids. Swapping two ids or storing the same marks anew keeps the set of ids, so the order has
    // to stay as it was.
    const std::vector<Case> cases = {
        {"append", plain, [&](MarkList& m) { m.append(fresh); }, true},
        {"insert at the front", plain, [&](MarkList& m) { m.prepend(fresh); }, true},
        {"delete in the middle", plain, [](MarkList& m) { m.removeAt(2); }, true},
        {"delete the one in front", plain, [](MarkList& m) { m.removeAt(4); }, true},
        {"move one", plain, [](MarkList& m) { m[3].translate(4, 5); }, true},
        {"delete one and add one", plain, [&](MarkList& m) { m.removeAt(1), m.append(fresh); }, true},
        {"a new id", plain, [&](MarkList& m) { m[2].id = fresh.id; }, true},
        {"swap two ids", plain, [](MarkList& m) { std::swap(m[1].id, m[5].id); }, true},
        {"all stored anew", plain, [](MarkList& m) { m = MarkList(m.toList()); }, true},
        {"remove all", plain, [](MarkList& m) { m.clear(); }, true},
        {"the id of another mark", plain, [](MarkList& m) { m[2].id = m[4].id; }, false},
        {"the id of the sticker", plain, [&](MarkList& m) { m[0].id = sticker.id; }, false},
        {"two new marks with one id", plain, [&](MarkList& m) { m.append(fresh), m.append(fresh); }, false},
        {"a twin", plain, [&](MarkList& m) { m.append(twin); }, false},
        {"nine new marks", plain, [&](MarkList& m) { m.append(nine); }, true},
        {"nine new marks, one with the sticker's id", plain,
         [&](MarkList& m) {
             m.append(nine);
             m.last().id = sticker.id;
         },
         false},
        {"delete nine", many,
         [](MarkList& m) {
             // The list holds the six first marks and then the nine, so this removes all six and
             // the first three of the nine.
             for (int i = 0; i < 9; ++i)
                 m.removeFirst();
         },
         true},
        {"move the twin", twinned, [](MarkList& m) { m.last().translate(1, 1); }, false},
        {"delete the twin", twinned, [](MarkList& m) { m.removeLast(); }, true},
        {"delete its original", twinned, [](MarkList& m) { m.removeAt(3); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkList changed = c.from.marks();
        c.change(changed);
        // The whole normalization: the old order kept where it still names objects, the rest appended.
        Scene whole(changed, c.from.stickers());
        // For the case "a new id", the old order 1, sticker, 0, 2, 3, 5, 4 loses the former id of
        // mark 2, and the fresh id is appended: 1, sticker, 0, 3, 5, 4, fresh.
        whole.setOrderedIDs(c.from.layerOrder());

        Scene updated = c.from;
        // The edit runs on the scene's own list here, while setMarks below receives a finished
        // list. Both ways must end in the same order and the same validity, whichever marks they
        // find changed.
        updated.updateMarks(c.change);
        EXPECT_EQ(updated.layerOrder(), whole.layerOrder());
        EXPECT_EQ(updated.hasValidLayerOrder(), c.valid);

        Scene set = c.from;
        set.setMarks(changed);
        EXPECT_EQ(set.layerOrder(), whole.layerOrder());
        EXPECT_EQ(set.hasValidLayerOrder(), c.valid);
    }
}

TEST(SceneLayerOrder, OrderedObjectsFollowTheOrder) {
    ThreeObjects o;
    // The sticker sits between the two marks, an order that joining one list to the other could
    // not produce.
    o.scene.setOrderedIDs({o.b.id, o.s.id, o.a.id});
    const QList<SceneObject> objects = o.scene.orderedObjects();
    ASSERT_EQ(objects.size(), 3);
    EXPECT_EQ(objects[0], SceneObject(o.b));
    EXPECT_EQ(objects[1], SceneObject(o.s));
    EXPECT_EQ(objects[2], SceneObject(o.a));
}

TEST(SceneLayerOrder, MovesObjectsToTheFrontOrBack) {
    QList<Mark> marks;
    for (int i = 0; i < 5; ++i)
        marks.append(markOf(Tool::pen));
    const Scene base(marks, {});
    const auto ids = [&](std::initializer_list<int> indices) {
        QList<QUuid> list;
        for (int i : indices)
            list.append(marks[i].id);
        return list;
    };
    const QSet<QUuid> bd = {marks[1].id, marks[3].id};
    struct Case {
        QSet<QUuid> moved;
        bool toFront;
        QList<QUuid> expected;
    };
    // The moved ids come as a set without an order, so they keep the order they had in the scene:
    // 1 and 3 go to the front as 1, 3, never 3, 1. An empty set or an unknown id changes nothing.
    const std::vector<Case> cases = {
        {bd, true, ids({0, 2, 4, 1, 3})},
        {bd, false, ids({1, 3, 0, 2, 4})},
        {{}, true, ids({0, 1, 2, 3, 4})},
        {{QUuid::createUuid()}, false, ids({0, 1, 2, 3, 4})},
    };
    for (const Case& c : cases) {
        Scene scene = base;
        scene.moveObjects(c.moved, c.toFront);
        EXPECT_EQ(scene.layerOrder(), c.expected);
    }
}

TEST(SceneLayerOrder, ReplacesObjectsInPlace) {
    ThreeObjects o;
    o.scene.setOrderedIDs({o.a.id, o.s.id, o.b.id});
    const Scene before = o.scene;

    Mark edited = o.a;
    edited.points.append(Point{9, 9});
    edited.locked = true;
    Scene scene = before;
    EXPECT_TRUE(scene.replaceMark(0, edited));
    EXPECT_EQ(scene.marks()[0], edited);
    EXPECT_EQ(scene.layerOrder(), before.layerOrder()) << "the same id keeps its place";

    const Mark fresh = markOf(Tool::ellipse);
    // The order was a, s, b. The id of a disappears with the old mark, and the fresh one is
    // appended instead of taking over the freed place.
    EXPECT_TRUE(scene.replaceMark(0, fresh));
    EXPECT_EQ(scene.layerOrder(), idsOf({o.s.id, o.b.id, fresh.id})) << "a new id goes to the top";

    Mark takenByMark = markOf(Tool::ellipse);
    takenByMark.id = o.b.id;
    Mark takenBySticker = markOf(Tool::ellipse);
    takenBySticker.id = o.s.id;
    // An id held by another mark or by the sticker is refused, as are the indices on either side
    // of the valid 0 and 1. A refusal returns false and must leave the scene untouched, so the
    // caller can carry on with it.
    for (const auto& [index, mark] : std::vector<std::pair<qsizetype, Mark>>{
             {0, takenByMark}, {0, takenBySticker}, {-1, fresh}, {2, fresh}}) {
        scene = before;
        EXPECT_FALSE(scene.replaceMark(index, mark));
        EXPECT_EQ(scene, before);
    }

    Sticker stickerTakenByMark = stickerOf();
    stickerTakenByMark.id = o.a.id;
    scene = before;
    EXPECT_FALSE(scene.replaceSticker(0, stickerTakenByMark));
    EXPECT_FALSE(scene.replaceSticker(1, stickerOf()));
    EXPECT_EQ(scene, before);
    const Sticker freshSticker = stickerOf("other");
    EXPECT_TRUE(scene.replaceSticker(0, freshSticker));
    EXPECT_EQ(scene.layerOrder(), idsOf({o.a.id, o.b.id, freshSticker.id}));
}

TEST(SceneJson, WritesKeysInOrderAndReadsBackEqual) {
    const Scene empty;
    // Optional parts that are not set are left out instead of being written as null. The
    // comparison is on text, so the order of the keys counts too.
    EXPECT_EQ(json::dump(empty.toJson()),
              R"({"marks":[],"stickers":[],"layerOrder":[],"nextArrowNumber":1,"nextNumber":1,)"
              R"("allowsRepeatedArrowNumbers":false})");

    ThreeObjects o;
    Scene full = o.scene;
    full.setOrderedIDs({o.b.id, o.a.id, o.s.id});
    full.imageFrame =
        ImageFrameStyle(InkColor(0, 0, 0, 1), 4, 1, InkColor::white(), 0, ImageFramePlacement::outside);
    full.outputOptions =
        ImageOutputOptions{ImageOutputFormat::jpeg,     0.8, false, ImageOutputScale::custom, 640, 480, true,
                           ImageOutputDimension::height};
    full.nextArrowNumber = 7;
    // This is the highest value the reader accepts, and the region below has a negative width, so
    // the round trip also shows that neither is adjusted on the way.
    full.nextNumber = 1'000'001;
    full.allowsRepeatedArrowNumbers = true;
    full.captureRegion = Rect(10, 10, -5, 20);
    full.captureAspectRatio = 1.5;

    const Json written = full.toJson();
    std::vector<std::string> keys;
    for (const auto& item : written.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "marks", "stickers", "layerOrder", "imageFrame", "outputOptions", "nextArrowNumber",
                        "nextNumber", "allowsRepeatedArrowNumbers", "captureRegion", "captureAspectRatio"}));
    EXPECT_EQ(Scene::fromJsonBytes(json::dumpBytes(written)), full);
    EXPECT_EQ(Scene::fromJson(empty.toJson()), empty);
}

TEST(SceneJson, DefaultsAndTheLayerOrderRequirement) {
    const Json bare = Json::parse(R"({"marks":[],"stickers":[]})");
    const Scene scene = Scene::fromJson(bare);
    EXPECT_EQ(scene, Scene());

    DecoderUserInfo strict;
    strict.insert(Scene::requiresLayerOrder, true);
    DecoderUserInfo notBoolean;
    // Only a boolean true turns the requirement on; the text "true" is ignored and the bare scene
    // still reads.
    notBoolean.insert(Scene::requiresLayerOrder, QStringLiteral("true"));
    EXPECT_EQ(readFailure(bare, strict), damaged + "missing scene layer order");
    EXPECT_NO_THROW(Scene::fromJson(bare, notBoolean));
    Json withNull = bare;
    // A null order counts as a missing one, while the empty array below satisfies the requirement,
    // since an empty scene has no ids to list.
    withNull["layerOrder"] = nullptr;
    EXPECT_EQ(readFailure(withNull, strict), damaged + "missing scene layer order");
    Json withOrder = bare;
    withOrder["layerOrder"] = Json::array();
    EXPECT_NO_THROW(Scene::fromJson(withOrder, strict));

    // Without an order: stickers first, then marks; absent counters are derived.
    ThreeObjects o;
    // With its three keys erased the document falls back on derived values: the arrow numbered 41
    // gives 42, and without a number mark the other counter is 1.
    Json noOrder = Scene(QList<Mark>{o.a, arrowOf(ArrowKind::numbered, 41)}, {o.s}).toJson();
    noOrder.erase("layerOrder");
    noOrder.erase("nextArrowNumber");
    noOrder.erase("nextNumber");
    const Scene read = Scene::fromJson(noOrder);
    EXPECT_EQ(read.layerOrder(), idsOf({o.s.id, o.a.id, read.marks()[1].id}));
    EXPECT_EQ(read.nextArrowNumber, 42);
    EXPECT_EQ(read.nextNumber, 1);
}

TEST(SceneJson, RefusesDamagedScenesWithTheirReason) {
    // Small committed files, each with one fault.
    const std::vector<std::pair<const char*, std::string>> fixtures = {
        {"layer-order-repeats-mark.json", "invalid scene layer order"},
        {"layer-order-names-unknown-id.json", "invalid scene layer order"},
        {"mark-and-sticker-share-id.json", "invalid scene layer order"},
        {"capture-region-too-far.json", "invalid capture region"},
        {"capture-ratio-overflows.json", "malformed scene"},
        {"output-quality-zero.json", "invalid task output options"},
        {"number-sequence-past-limit.json", "invalid number sequence"},
        {"truncated.json", "malformed scene"},
    };
    for (const auto& [name, reason] : fixtures) {
        SCOPED_TRACE(name);
        const QByteArray bytes = test::readFixture(QStringLiteral("Scenes/") + QString::fromLatin1(name));
        EXPECT_EQ(test::messageOf<CoreError>([&] { Scene::fromJsonBytes(bytes); }), damaged + reason);
    }

    // Field checks, on an otherwise valid scene with one mark.
    const Json valid = Scene({markOf(Tool::pen)}, {}).toJson();
    const auto with = [&](const char* key, Json value) {
        Json changed = valid;
        changed[key] = std::move(value);
        return changed;
    };
    const auto without = [&](const char* key) {
        Json changed = valid;
        changed.erase(key);
        return changed;
    };
    // A value of the wrong type, an unreadable id or a missing list is reported as a malformed
    // scene; a well-formed value that breaks a rule gets the reason of its own check. The counter
    // 1,000,002 and the ratio 10,001 are one past their limits, the region has zero width, and the
    // empty order leaves out the scene's one mark.
    const std::vector<std::pair<Json, std::string>> cases = {
        {with("nextNumber", 0), "invalid number sequence"},
        {with("nextArrowNumber", 1'000'002), "invalid arrow sequence"},
        {with("nextArrowNumber", "2"), "malformed scene"},
        {with("captureRegion", Json::parse("[[0,0],[0,20]]")), "invalid capture region"},
        {with("captureAspectRatio", 0), "invalid capture aspect ratio"},
        {with("captureAspectRatio", 10'001), "invalid capture aspect ratio"},
        {with("layerOrder", Json::array()), "invalid scene layer order"},
        {with("layerOrder", Json::array({"not an id"})), "malformed scene"},
        {with("marks", Json::object()), "malformed scene"},
        {with("imageFrame", Json::parse(R"({"color":{"r":0,"g":0,"b":0,"a":1},"width":0})")),
         "invalid image frame"},
        {without("marks"), "malformed scene"},
        {without("stickers"), "malformed scene"},
    };
    for (const auto& [value, reason] : cases) {
        SCOPED_TRACE(json::dump(value).substr(0, 120));
        EXPECT_EQ(readFailure(value), damaged + reason);
    }

    // Each passes: the bounds themselves and a region stored with a negative size.
    for (const Json& value : {with("nextNumber", 1'000'001), with("captureAspectRatio", 10'000),
                              with("captureRegion", Json::parse("[[10,10],[-5,20]]"))})
        EXPECT_NO_THROW(Scene::fromJson(value));
    // The region is stored as given, not turned into the equal one with origin (5, 10) and a
    // positive width.
    EXPECT_EQ(Scene::fromJson(with("captureRegion", Json::parse("[[10,10],[-5,20]]"))).captureRegion,
              Rect(10, 10, -5, 20));
}

// Large documents are built as JSON values from one element repeated with fresh ids: writing and
// parsing them as text would cost far more than the reading under test.
Json::array_t repeated(const Json& element, qsizetype count) {
    Json::array_t list(static_cast<std::size_t>(count), element);
    // The copies start out with the same id, and objects that share an id make the layer order
    // invalid.
    for (Json& copy : list)
        copy["id"] = json::uuid(QUuid::createUuid());
    return list;
}

// A pen mark with the required keys only.
Json markJson(qsizetype pointCount, qsizetype textBytes = 0) {
    Json mark = Json::object();
    mark["id"] = json::uuid(QUuid::createUuid());
    mark["tool"] = "pen";
    mark["points"] = Json::array_t(static_cast<std::size_t>(pointCount), Json::array({0.5, 0.5}));
    mark["text"] = std::string(static_cast<std::size_t>(textBytes), 'a');
    mark["style"] = Json::parse(R"({"color":{"r":1,"g":0,"b":0,"a":1},"width":2,"fontSize":12,)"
                                R"("outline":false,"fontName":"Helvetica"})");
    mark["number"] = 1;
    mark["textRotation"] = 0;
    return mark;
}

Json sceneJson(Json::array_t marks, Json::array_t stickers) {
    // No layer order or counters are written, so reading such a scene also derives them.
    Json scene = Json::object();
    scene["marks"] = std::move(marks);
    scene["stickers"] = std::move(stickers);
    return scene;
}

TEST(SceneJson, StopsAtTheDocumentLimits) {
    EXPECT_EQ(Scene::fromJson(sceneJson(repeated(markJson(1), Scene::maximumMarks), {})).marks().size(),
              Scene::maximumMarks);
    // The count is refused before any element is looked at.
    const Json::array_t nulls(Scene::maximumMarks + 1, nullptr);
    // A null is not a mark, so decoding even one element would have given another reason than the
    // count.
    EXPECT_EQ(readFailure(sceneJson(nulls, {})), damaged + "too many annotations");
    EXPECT_EQ(readFailure(sceneJson({}, Json::array_t(Scene::maximumStickers + 1, nullptr))),
              damaged + "too many stickers");

    // The totals over all marks, at their bounds and one past them.
    Json points = sceneJson({markJson(Scene::maximumTotalPoints - 1), markJson(1)}, {});
    EXPECT_NO_THROW(Scene::fromJson(points));
    points["marks"][1]["points"].push_back(Json::array({1, 1}));
    EXPECT_EQ(readFailure(points), damaged + "annotation resources exceed budget");
    // Eight marks carry the longest text a mark may have and the ninth takes what is left of the
    // total. No text is too long by itself, so the total alone decides when the ninth grows by one
    // byte.
    Json::array_t texts(8, markJson(1, Scene::maximumMarkTextBytes));
    texts.push_back(markJson(1, Scene::maximumTotalTextBytes - 8 * Scene::maximumMarkTextBytes));
    for (Json& mark : texts)
        mark["id"] = json::uuid(QUuid::createUuid());
    Json text = sceneJson(texts, {});
    EXPECT_NO_THROW(Scene::fromJson(text));
    text["marks"][8]["text"] =
        std::string(Scene::maximumTotalTextBytes - 8 * Scene::maximumMarkTextBytes + 1, 'b');
    EXPECT_EQ(readFailure(text), damaged + "annotation resources exceed budget");

    EXPECT_EQ(Scene::fromJson(sceneJson({}, repeated(stickerOf().toJson(), Scene::maximumStickers)))
                  .stickers()
                  .size(),
              Scene::maximumStickers);
    // 64 MiB in two stickers reads; one byte more does not.
    constexpr qsizetype half = Scene::maximumTotalStickerBytes / 2;
    const Json first = stickerOf(QByteArray(half, 'x')).toJson();
    EXPECT_NO_THROW(Scene::fromJson(sceneJson({}, {first, stickerOf(QByteArray(half, 'y')).toJson()})));
    EXPECT_EQ(readFailure(sceneJson({}, {first, stickerOf(QByteArray(half + 1, 'y')).toJson()})),
              damaged + "sticker resources exceed budget");
}

TEST(SceneJson, ReadsTheLegacyMarksForm) {
    const Mark first = arrowOf(ArrowKind::numbered, 5);
    const Mark second = markOf(Tool::number, 8);
    const Json marks = Json::array({first.toJson(), second.toJson()});
    // The older form is a bare array of marks with no order or counters around it. The order
    // therefore follows the array, and the numbers 5 and 8 give the counters 6 and 9.
    const Scene scene = Scene::decodeLegacyMarks(json::dumpBytes(marks));
    EXPECT_EQ(scene, Scene({first, second}, {}));
    EXPECT_EQ(scene.layerOrder(), idsOf({first.id, second.id}));
    EXPECT_EQ(scene.nextArrowNumber, 6);
    EXPECT_EQ(scene.nextNumber, 9);

    // An object with a marks key is not accepted here, even though an array stands inside it; the
    // two forms are not told apart for the caller.
    EXPECT_EQ(test::messageOf<CoreError>([] { Scene::decodeLegacyMarks(R"({"marks":[]})"); }),
              damaged + "malformed scene");
}

TEST(SceneBudget, EstimatesAndLimits) {
    const Scene scene({markOf(Tool::pen, 1, 3, QStringLiteral("h\u00e9")), markOf(Tool::text, 1, 1)},
                      {stickerOf(QByteArray(100, 'x'))});
    // A mark costs 16 bytes a point, its text in UTF-8 and 256 more; a sticker costs its image
    // bytes and 128. The accented letter takes two bytes, so the text counts 3, not 2, and the sum
    // is 307 + 272 + 228 = 807.
    EXPECT_EQ(scene.estimatedEditingBytes(), (16 * 3 + 3 + 256) + (16 * 1 + 0 + 256) + (100 + 128));
    EXPECT_TRUE(scene.isWithinEditingBudget());

    // The constructor accepts these scenes, and only the budget check reports them. Each goes over
    // by the smallest step: 600,000 and 400,001 points fit separately but add up to 1,000,001,
    // while exactly 1,000,000 in one mark passes below.
    const std::vector<std::pair<const char*, Scene>> outside = {
        {"one text too long", Scene({markOf(Tool::text, 1, 1, QString(1'000'001, QLatin1Char('a')))}, {})},
        {"points together", Scene({markOf(Tool::pen, 1, 600'000), markOf(Tool::pen, 1, 400'001)}, {})},
        {"sticker bytes together", Scene({}, {stickerOf(QByteArray(Scene::maximumTotalStickerBytes, 'x')),
                                              stickerOf(QByteArray(1, 'y'))})},
        {"too many stickers", Scene({}, QList<Sticker>(Scene::maximumStickers + 1, stickerOf()))},
    };
    for (const auto& [name, over] : outside)
        EXPECT_FALSE(over.isWithinEditingBudget()) << name;
    EXPECT_TRUE(Scene({markOf(Tool::pen, 1, 1'000'000)}, {}).isWithinEditingBudget());
}
