/*
 * Covers recording: `difference` turns two scenes into a list of mutations, `append` stores such a
 * list as an action of a version, and `replay` rebuilds the scene from the initial one. Most
 * checks edit a scene, append it and compare the stored mutations or the replay with what the edit
 * should give. The later tests deal with what surrounds an append: image edits and the
 * dependencies on them, the place of insertion with its forks, and the limits, where a refusal
 * must leave the journal equal to its snapshot.
 */
#include "History/ActionHistoryError.h"
#include "History/ActionHistoryJournal.h"
#include "HistoryTestSupport.h"

#include <functional>
#include <gtest/gtest.h>

using namespace zavo;
using namespace zavo::test;
using Access = ActionHistoryJournalTestAccess;
using Kind = HistoryMutation::Kind;

namespace {

// Only id and frame vary, so differences between two of these come from what a test changes.
Sticker sticker(int id, Rect frame) {
    Sticker result(smallPng(), frame, 1, false, true, true);
    result.id = uuid(id);
    return result;
}

// Marks 1 to 3 and sticker 10.
Scene sampleScene() {
    // The sticker does not start on top: raising it in a case below changes the layer order.
    return Scene({pen(1, {10, 10}), pen(2, {20, 20}), pen(3, {30, 30})}, {sticker(10, Rect(0, 0, 8, 8))});
}

// Keeps the sequence as well, because the order in which mutations are emitted is part of what the
// tests expect.
QList<Kind> kindsOf(const QList<HistoryMutation>& mutations) {
    QList<Kind> kinds;
    for (const auto& m : mutations)
        kinds.append(m.kind);
    return kinds;
}

ActionHistoryError historyErrorOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const ActionHistoryError& error) {
        return error;
    }
    ADD_FAILURE() << "no ActionHistoryError";
    return ActionHistoryError::invalidOperation("none");
}

// Appends `count` actions that each add one mark, all to the current version.
void fill(ActionHistoryJournal& journal, int count, int firstID = 1000) {
    // Each round replays what the last one appended. Mark ids run from `firstID`, so a second call
    // on the same journal needs another start to avoid repeated ids.
    for (int i = 0; i < count; ++i) {
        Scene next = journal.replay().scene;
        next.updateMarks([&](MarkList& marks) { marks.append(pen(firstID + i, {1, 1})); });
        // A failed ASSERT leaves this helper but not the calling test, so callers that depend on
        // the count check it themselves.
        ASSERT_TRUE(journal.append(next, "Add", Date{1}));
    }
}

} // namespace

TEST(ActionHistoryRecording, DifferenceRecordsWhatChangedAndReplaysIntoTheNewScene) {
    struct Case {
        const char* name;
        std::function<void(Scene&)> edit;
        QList<Kind> kinds;
    };
    // Removals come first, then patches, creations and, last, the order. The order is recorded
    // when an object comes, goes or changes its layer, not when one is moved or restyled in place.
    const QList<Case> cases = {
        {"nothing", [](Scene&) {}, {}},
        {"move a mark",
         [](Scene& s) { s.updateMarks([](auto& m) { m[1].translate(3, 4); }); },
         {Kind::patchMark}},
        {"add a mark",
         [](Scene& s) { s.updateMarks([](auto& m) {
                            m.append(pen(4, {1, 2}));
                        }); },
         {Kind::createMark, Kind::order}},
        {"delete the sticker", [](Scene& s) { s.setStickers({}); }, {Kind::removeObject, Kind::order}},
        {"delete a mark, add another and restyle a third",
         [](Scene& s) {
             // Indexes shift with the removal: once mark 1 is gone, m[1] is mark 3.
             s.updateMarks([](auto& m) {
                 m.removeAt(0);
                 m[1].style.width = 9;
                 m.append(pen(5, {2, 2}));
             });
         },
         {Kind::removeObject, Kind::patchMark, Kind::createMark, Kind::order}},
        {"raise the sticker and resize it",
         [](Scene& s) {
             s.updateStickers([](auto& st) { st[0].frame = Rect(1, 1, 20, 20); });
             s.moveObjects({uuid(10)}, true);
         },
         {Kind::patchSticker, Kind::order}},
        {"settings",
         [](Scene& s) {
             // Two changed settings still make a single globals mutation.
             s.captureRegion = Rect(0, 0, 50, 40);
             s.nextArrowNumber = 7;
         },
         {Kind::globals}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ActionHistoryJournal journal(sampleScene(), Size{100, 100});
        Scene edited = sampleScene();
        c.edit(edited);
        const auto mutations = ActionHistoryJournal::difference(sampleScene(), edited);
        EXPECT_EQ(kindsOf(mutations), c.kinds);

        const ActionHistoryJournal before = journal;
        const auto id = journal.append(edited, "Edit", Date{5});
        // An edit without effect gives no id and adds no action, so the journal equals its
        // snapshot.
        if (c.kinds.isEmpty()) {
            EXPECT_FALSE(id);
            EXPECT_EQ(journal, before);
            continue;
        }
        ASSERT_TRUE(id);
        ASSERT_EQ(journal.actions().size(), 1);
        EXPECT_EQ(journal.actions().front().id, *id);
        EXPECT_EQ(journal.actions().front().mutations, mutations);
        EXPECT_EQ(journal.currentVersion().actionIDs, QList<QUuid>{*id});
        // The whole scene has to come back, not just the objects that were touched.
        EXPECT_EQ(journal.replay().scene, edited);
    }
}

TEST(ActionHistoryRecording, TheLayerOrderIsStoredAsTheCompactArrayOfIdTexts) {
    // The stored form of an order: exactly what writing the array of upper-case id texts gives.
    const Scene older = sampleScene();
    // A pure reordering, then an order of the sticker alone, then an empty one, which must be
    // stored as an empty array. Each of them ends in an order mutation.
    const std::vector<std::function<void(Scene&)>> changes{
        [](Scene& s) {
            s.setOrderedIDs({uuid(3), uuid(10), uuid(1), uuid(2)});
        },
        [](Scene& s) { s.setMarks({}); },
        [](Scene& s) {
            s.setMarks({});
            s.setStickers({});
        },
    };
    for (const auto& change : changes) {
        Scene newer = older;
        change(newer);
        const auto mutations = ActionHistoryJournal::difference(older, newer);
        ASSERT_FALSE(mutations.isEmpty());
        ASSERT_EQ(mutations.back().kind, Kind::order);
        Json expected = Json::array();
        for (const QUuid& id : newer.layerOrder())
            expected.push_back(json::uuid(id));
        EXPECT_EQ(mutations.back().payload, json::dumpBytes(expected));
        // Held as the scene's ids in memory, it is stored, reckoned and read back as that text.
        HistoryMutation asText = mutations.back();
        // This twin holds its payload as bytes, while the original came from the scene's ids.
        // JSON, estimated size and the value read back must not show which of the two it was.
        asText.payload = json::dumpBytes(expected);
        EXPECT_EQ(mutations.back().toJson(), asText.toJson());
        EXPECT_EQ(mutations.back().estimatedBytes(), asText.estimatedBytes());
        EXPECT_EQ(HistoryMutation::fromJson(mutations.back().toJson()), mutations.back());
        HistoryMutation other = mutations.back();
        // Equality has to look at the content: an order naming another id is not equal.
        other.payload = json::dumpBytes(Json::array({json::uuid(uuid(99))}));
        EXPECT_NE(other, mutations.back());
        // The payload is the order of the newer scene, so swapping the two scenes gives another
        // one.
        EXPECT_NE(mutations.back().payload, ActionHistoryJournal::difference(newer, older).back().payload);
    }
}

TEST(ActionHistoryRecording, MovesCarryPointsAndTextEditsOnlyTheirPatch) {
    const Scene scene = sampleScene();
    Scene moved = scene;
    // A move keeps the complete point lists from before and after instead of an offset.
    moved.updateMarks([](auto& m) { m[0].translate(1, 0); });
    const auto move = ActionHistoryJournal::difference(scene, moved);
    ASSERT_EQ(move.size(), 1);
    EXPECT_EQ(move[0].objectID, uuid(1));
    EXPECT_TRUE(move[0].properties.isEmpty());
    EXPECT_EQ(move[0].oldPoints, scene.marks()[0].points);
    EXPECT_EQ(move[0].newPoints, moved.marks()[0].points);

    Scene retexted = scene;
    retexted.updateMarks([](auto& m) { m[2].text = QStringLiteral("hi"); });
    const auto edit = ActionHistoryJournal::difference(scene, retexted);
    ASSERT_EQ(edit.size(), 1);
    ASSERT_EQ(edit[0].properties.size(), 1);
    EXPECT_EQ(edit[0].properties[0].path, QList<std::string>{"text"});
    EXPECT_FALSE(edit[0].oldPoints);
}

TEST(ActionHistoryRecording, ACopyOfTheSceneRecordsWhatAnUnsharedOneRecords) {
    // An edited copy still shares its untouched marks and most of its layer order with the scene it came
    // from; what it records must not depend on that. 600 marks reach past the blocks the orders are
    // compared in.
    QList<Mark> marks;
    // Ids run from 1 to 600, one above the index, so m[10] is mark 11. Points lie in rows of 90;
    // the last mark, index 599, sits at (59, 6).
    for (int i = 0; i < 600; ++i)
        marks.append(pen(i + 1, {double(i % 90), double(i / 90)}));
    // The sticker's id, 1000, and the new mark's, 5000, stay clear of the marks' range.
    const Scene older(marks, {sticker(1000, Rect(0, 0, 8, 8))});
    struct Case {
        const char* name;
        std::function<void(Scene&)> edit;
        QList<Kind> kinds;
    };
    const QList<Case> cases = {
        {"nothing", [](Scene&) {}, {}},
        {"a mark written with its own value",
         [](Scene& s) { s.updateMarks([](auto& m) { m[300].translate(0, 0); }); },
         {}},
        {"a mark moved",
         [](Scene& s) { s.updateMarks([](auto& m) { m[400].translate(2, 0); }); },
         {Kind::patchMark}},
        {"the first mark removed",
         [](Scene& s) { s.updateMarks([](auto& m) { m.removeFirst(); }); },
         {Kind::removeObject, Kind::order}},
        {"a mark of the second block removed",
         [](Scene& s) { s.updateMarks([](auto& m) { m.removeAt(300); }); },
         {Kind::removeObject, Kind::order}},
        {"the top mark removed",
         [](Scene& s) { s.updateMarks([](auto& m) { m.removeLast(); }); },
         {Kind::removeObject, Kind::order}},
        {"a new mark on top",
         [](Scene& s) { s.updateMarks([](auto& m) {
                            m.append(pen(5000, {1, 1}));
                        }); },
         {Kind::createMark, Kind::order}},
        {"a mark raised", [](Scene& s) { s.moveObjects({uuid(10)}, true); }, {Kind::order}},
        {"a mark put back in its list and raised",
         [](Scene& s) {
             s.updateMarks([](auto& m) {
                 // The mark is copied before the removal, since a reference into the list would
                 // not outlive it. A changed place in the list is not recorded by itself: the case
                 // expects nothing but the new layer order.
                 const Mark moved = m[10];
                 m.removeAt(10);
                 m.append(moved);
             });
             s.moveObjects({uuid(11)}, true);
         },
         {Kind::order}},
    };
    // Going through JSON gives an equal scene that shares no storage with the first, so shortcuts
    // for shared data cannot apply to it.
    const Scene unsharedOlder = Scene::fromJson(older.toJson());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene newer = older;
        c.edit(newer);
        const auto mutations = ActionHistoryJournal::difference(older, newer);
        EXPECT_EQ(kindsOf(mutations), c.kinds);
        EXPECT_EQ(mutations,
                  ActionHistoryJournal::difference(unsharedOlder, Scene::fromJson(newer.toJson())));

        // Replay keeps each object where its list had it and applies the recorded layer order, so it
        // shows what the new scene shows.
        ActionHistoryJournal journal(older, Size{100, 100});
        // The last argument is the base to compare with, used instead of a replay. Cases without a
        // change return no id and have nothing to replay.
        if (journal.append(newer, "Edit", Date{5}, std::nullopt, std::nullopt, std::nullopt, older)) {
            EXPECT_EQ(journal.replay().scene.orderedObjects(), newer.orderedObjects());
        }
    }
}

TEST(ActionHistoryRecording, ImageEditsAreRecordedEvenWithoutOtherChanges) {
    ActionHistoryJournal journal(sampleScene(), Size{100, 80});
    // The caller hands over the scene in the coordinates of the turned image.
    const auto turn = HistoryImageEdit::rotateClockwise();
    // The matrix depends on the size before the turn, so the same 100 by 80 goes in here and into
    // the append.
    const Scene turned =
        ActionHistoryJournal::transform(sampleScene(), ActionHistoryJournal::matrix(turn, Size{100, 80}));
    const auto id = journal.append(turned, "Rotate", Date{1}, turn, Size{100, 80});
    ASSERT_TRUE(id);
    const HistoryAction& recorded = journal.actions().front();
    // The given scene is just what the turn makes of the old one, so no mutation is left to record
    // besides the image edit. A quarter turn swaps the sides, giving 80 by 100.
    EXPECT_TRUE(recorded.mutations.isEmpty());
    EXPECT_EQ(recorded.imageEdit, turn);
    EXPECT_EQ(recorded.inputSize, (Size{100, 80}));
    EXPECT_EQ(journal.replay().size, (Size{80, 100}));

    // A later action rests on the turn.
    Scene more = journal.replay().scene;
    more.updateMarks([](auto& m) { m.append(pen(4, {1, 1})); });
    journal.append(more, "Add", Date{2});
    EXPECT_EQ(journal.actions().back().imageDependencies, QList<QUuid>{*id});
}

TEST(ActionHistoryRecording, GivenSceneIsTheBaseWithoutReplay) {
    ActionHistoryJournal journal(sampleScene());
    Scene shown = sampleScene();
    shown.setStickers({});
    // The scene already shown equals the new one: nothing to record, though the replay differs.
    EXPECT_FALSE(journal.append(shown, "Edit", Date{1}, std::nullopt, std::nullopt, std::nullopt, shown));
    EXPECT_TRUE(journal.actions().isEmpty());
}

TEST(ActionHistoryRecording, LimitsInTheirOrder) {
    ActionHistoryJournal journal(Scene{});
    // The two calls use marks 1000 to 1098 and mark 2000, which makes 100 actions, the most a
    // journal takes.
    fill(journal, 99);
    fill(journal, 1, 2000);
    ASSERT_EQ(journal.actions().size(), 100);
    const ActionHistoryJournal full = journal;

    // Nothing to record is checked before the limit.
    EXPECT_FALSE(journal.append(journal.replay().scene, "Same", Date{1}));
    Scene more = journal.replay().scene;
    more.updateMarks([](auto& m) { m.append(pen(3000, {1, 1})); });
    const auto error = historyErrorOf([&] { journal.append(more, "Add", Date{1}); });
    EXPECT_EQ(error.kind(), ActionHistoryError::Kind::limit);
    EXPECT_EQ(
        error.errorDescription(),
        "History is full. Existing records were preserved. Save this project and start a new document.");
    EXPECT_EQ(journal, full);

    // The action limit comes before the version limit of an insertion.
    EXPECT_EQ(
        historyErrorOf([&] { journal.append(more, "Add", Date{1}, std::nullopt, std::nullopt, 0); }).kind(),
        ActionHistoryError::Kind::limit);
}

TEST(ActionHistoryRecording, InsertingBeforeExistingActionsForks) {
    ActionHistoryJournal journal(Scene{});
    fill(journal, 3);
    const QList<QUuid> original = journal.currentVersion().actionIDs;
    // The scene after the first action alone is the state at position 1, so the capture region is
    // all that an insertion there has to record.
    Scene extra = journal.replay(1).scene;
    extra.captureRegion = Rect(0, 0, 10, 10);

    // At or past the end: the current version grows, even with every version slot taken.
    ActionHistoryJournal crowded = journal;
    // Nineteen more versions bring the list to 20 while the filled one stays current.
    for (int i = 2; i <= 20; ++i)
        Access::versions(crowded).append(version(i));
    Scene atEnd = crowded.replay().scene;
    atEnd.captureRegion = Rect(0, 0, 10, 10);
    // Position 7 is past the three actions and counts as the end, so no fork is needed.
    const auto appended = crowded.append(atEnd, "End", Date{1}, std::nullopt, std::nullopt, 7);
    ASSERT_TRUE(appended);
    EXPECT_EQ(crowded.versions().size(), 20);
    EXPECT_EQ(crowded.currentVersion().actionIDs.back(), *appended);

    // Inside with 20 versions: refused, nothing changes.
    const ActionHistoryJournal crowdedBefore = crowded;
    // Position 1 has two actions after it, which calls for a new version, and no slot is free.
    EXPECT_EQ(historyErrorOf([&] {
                  crowded.append(extra, "Inside", Date{1}, std::nullopt, std::nullopt, 1);
              }).kind(),
              ActionHistoryError::Kind::versionLimit);
    EXPECT_EQ(crowded, crowdedBefore);

    // Inside with room: a new current version holds the action followed by the later ones.
    const QUuid originalVersion = journal.currentVersionID();
    const auto inserted = journal.append(extra, "Inside", Date{1}, std::nullopt, std::nullopt, 1);
    ASSERT_TRUE(inserted);
    ASSERT_EQ(journal.versions().size(), 2);
    EXPECT_EQ(journal.currentVersion().name, "Version 2");
    EXPECT_EQ(journal.currentVersion().actionIDs,
              (QList<QUuid>{original[0], *inserted, original[1], original[2]}));
    EXPECT_EQ(journal.versions().front().id, originalVersion);
    EXPECT_EQ(journal.versions().front().actionIDs, original);
    // The later actions only add marks, so the region set in the middle survives to the end.
    EXPECT_EQ(journal.replay().scene.captureRegion, Rect(0, 0, 10, 10));

    // Below zero counts as the first place.
    const auto first = journal.append(extra, "First", Date{1}, std::nullopt, std::nullopt, -5);
    ASSERT_TRUE(first);
    EXPECT_EQ(journal.currentVersion().name, "Version 3");
    EXPECT_EQ(journal.currentVersion().actionIDs.front(), *first);
}

TEST(ActionHistoryRecording, DependenciesFollowEnabledImageEditsSinceTheLastRestoration) {
    const Size size{200, 200};
    ActionHistoryJournal journal(Scene{}, size);
    const auto crop = [](int n) {
        return HistoryImageEdit::crop(Rect(n, n, 100, 100));
    };
    // Writing the actions straight into the journal allows crops that all claim the same input
    // size, which a real sequence of crops would not have.
    auto& actions = Access::actions(journal);
    auto& version = Access::versions(journal).front();
    // crop 1, restoration 2, crop 3, crop 4 (disabled), restoration 5 (disabled), crop 6
    for (int id : {1, 2, 3, 4, 5, 6}) {
        HistoryAction a = action(id);
        if (id == 2 || id == 5)
            a.restoresInitial = true;
        else
            a.imageEdit = crop(id);
        a.inputSize = size;
        actions.append(a);
        version.actionIDs.append(a.id);
    }
    // Two roles are tested by this: a disabled crop must not count as a dependency, and a disabled
    // restoration must not cut off the ones before it.
    version.disabled = {uuid(4), uuid(5)};

    Scene scene;
    scene.captureRegion = Rect(1, 1, 2, 2);
    // Inserts a small edit at `index` in a copy and returns what it depends on. The empty base
    // scene spares the replay, and the new action is last in `actions` wherever it stands in the
    // version.
    const auto at = [&](std::int64_t index) {
        ActionHistoryJournal copy = journal;
        copy.append(scene, "Edit", Date{1}, std::nullopt, std::nullopt, index, Scene{});
        return copy.actions().back().imageDependencies;
    };
    // At 1 only crop 1 precedes. At 2 the restoration has cut it off, leaving none. At 4 crop 3
    // counts and the disabled crop 4 does not. At 6 crops 3 and 6 both count, because restoration
    // 5 is off.
    EXPECT_EQ(at(1), QList<QUuid>{uuid(1)});
    EXPECT_EQ(at(2), QList<QUuid>{});
    EXPECT_EQ(at(4), QList<QUuid>{uuid(3)});
    EXPECT_EQ(at(6), (QList<QUuid>{uuid(3), uuid(6)}));
}

TEST(ActionHistoryRecording, EditingBudgetRefusesAndKeepsTheJournal) {
    // A sticker image just under the budget leaves no room for one more creation.
    Sticker big = sticker(10, Rect(0, 0, 4, 4));
    // The bytes are no real image; their number is what matters. They leave 600 bytes below the
    // maximum, too few for the journal's other content plus the new pen.
    big.png = QByteArray(static_cast<qsizetype>(ActionHistoryJournal::maximumEditingBytes - 600), 'x');
    ActionHistoryJournal journal(Scene({}, {big}));
    const ActionHistoryJournal before = journal;
    Scene more = journal.initialScene();
    more.updateMarks([](auto& m) { m.append(pen(1, {1, 1})); });
    // The refusal comes from the size, not from the count of actions: this would be the first one.
    EXPECT_EQ(failureOf([&] { journal.append(more, "Add", Date{1}); }), "tooLarge");
    EXPECT_EQ(journal, before);
}
