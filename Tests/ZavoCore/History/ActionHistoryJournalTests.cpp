/*
 * Exercises a journal as a value that is created, stored, read back and updated. Most journals
 * here are assembled by writing actions and versions straight into the journal through the test
 * access class, which allows states to be set up without recording edits. Stored journals then go
 * through written JSON text and the parser before being read, and the tests compare either the
 * whole journal or the exact failure text. Reading, updating and rearranging versions each have
 * their own refusals, so the expected messages differ between the tests.
 */
#include "History/ActionHistoryError.h"
#include "History/ActionHistoryJournal.h"
#include "HistoryTestSupport.h"

#include <gtest/gtest.h>

using namespace zavo;
using namespace zavo::test;
using Access = ActionHistoryJournalTestAccess;

namespace {

// A journal with the given actions, all listed by its one version.
ActionHistoryJournal journalWith(QList<HistoryAction> actions, Scene scene = {}) {
    // A new journal already holds one version, which is why front() can be used without adding
    // one.
    ActionHistoryJournal journal(std::move(scene));
    // The ids have to be copied before the actions are moved into the journal, because the list
    // can't be relied on after the move.
    for (const auto& a : actions)
        Access::versions(journal).front().actionIDs.append(a.id);
    Access::actions(journal) = std::move(actions);
    return journal;
}

// Goes through dumped text instead of handing the Json value over, so that writing and parsing are
// part of every read in these tests.
ActionHistoryJournal read(const Json& stored) {
    return ActionHistoryJournal::fromJson(json::parse(json::dump(stored), "x"));
}

} // namespace

TEST(ActionHistoryJournal, NewJournalHasOneEmptyOriginalVersion) {
    const Scene scene({numberMark(4, uuid(90))}, {});
    // The scene's one mark, the size and the image id are all given, so each constructor argument
    // can be told apart in the checks below.
    const ActionHistoryJournal journal(scene, Size{30, 20}, uuid(80));
    EXPECT_EQ(journal.initialScene(), scene);
    EXPECT_EQ(journal.initialSize(), (Size{30, 20}));
    EXPECT_EQ(journal.initialImageID(), uuid(80));
    EXPECT_TRUE(journal.actions().isEmpty());
    ASSERT_EQ(journal.versions().size(), 1);
    EXPECT_EQ(journal.versions().front().name, "Original");
    EXPECT_TRUE(journal.versions().front().actionIDs.isEmpty());
    EXPECT_TRUE(journal.versions().front().disabled.empty());
    EXPECT_EQ(journal.currentVersion().id, journal.currentVersionID());
    EXPECT_FALSE(journal.currentVersionID().isNull());

    // The argument is how many versions exist already: with none the name is "Original", with one
    // the next is "Version 2", and with nineteen it is "Version 20", the last that the limit of
    // twenty versions leaves room for.
    EXPECT_EQ(ActionHistoryJournal::nameForNewVersion(0), "Original");
    EXPECT_EQ(ActionHistoryJournal::nameForNewVersion(1), "Version 2");
    EXPECT_EQ(ActionHistoryJournal::nameForNewVersion(19), "Version 20");
}

TEST(ActionHistoryJournal, JsonRoundTrip) {
    ActionHistoryJournal bare(Scene({numberMark(2, uuid(90))}, {}));
    const Json written = bare.toJson();
    // An unset size or image id is left out of the object altogether, not written as null.
    EXPECT_FALSE(written.contains("initialSize"));
    EXPECT_FALSE(written.contains("initialImageID"));
    std::vector<std::string> keys;
    // Keys are gathered into a vector, not a set, so the order in which they are written is
    // checked as well.
    for (const auto& item : written.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"initialScene", "actions", "versions", "currentVersionID"}));
    const auto again = read(written);
    EXPECT_EQ(again, bare);
    // The estimate is not among the stored keys, so a journal that was read has to arrive at the
    // same figure from its scene.
    EXPECT_EQ(again.initialEstimatedBytes(), bare.initialEstimatedBytes());

    // This journal fills what the bare one leaves empty: both optional fields, an action with a
    // mutation, a disabled action, and a second version that lists only one of the two actions.
    auto full = journalWith({action(1, {globalsPatch({"nextArrowNumber"}, QByteArray("4"))}), action(2)});
    full.setInitialSize(Size{640, 480});
    full.setInitialImageID(uuid(70));
    Access::versions(full).front().disabled = {uuid(2)};
    Access::versions(full).append(version(60, {uuid(2)}));
    EXPECT_EQ(read(full.toJson()), full);

    // Equality has to notice a change in an action's name; if it ignored the actions, the round
    // trip checks above would prove little.
    auto renamed = full;
    Access::actions(renamed)[0].name = "Other";
    EXPECT_NE(renamed, full);
}

TEST(ActionHistoryJournal, ReadingRefusesOversizedAndInconsistentJournals) {
    // Builds an acceptable journal first and then overwrites the versions and the current id in
    // its JSON. The faults therefore reach the reader in stored form, and the actions always have
    // the ids 1 to actionCount.
    const auto storedWith = [](int actionCount, QList<HistoryVersion> versions, QUuid current) {
        QList<HistoryAction> actions;
        for (int i = 1; i <= actionCount; ++i)
            actions.append(action(i));
        auto journal = journalWith(actions);
        Json stored = journal.toJson();
        Json list = Json::array();
        for (const auto& v : versions)
            list.push_back(v.toJson());
        stored["versions"] = list;
        stored["currentVersionID"] = json::uuid(current);
        return stored;
    };
    // The ids run from 200 to 219, and the extra version gets 300, so nothing is shared and the
    // count alone is at fault in the case with twenty-one versions.
    QList<HistoryVersion> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.append(version(200 + i));
    QList<HistoryVersion> twentyOne = twenty;
    twentyOne.append(version(300));

    // Version 50 lists no action here, so the refusal can only come from two actions sharing the
    // first one's id.
    Json duplicateAction = storedWith(2, {version(50)}, uuid(50));
    duplicateAction["actions"][1]["id"] = json::uuidText(uuid(1));

    // Both limits are inclusive: 100 actions and 20 versions are read, one more of either is
    // refused. The limits have messages of their own, while faults in ids and in what a version
    // lists or disables share one.
    struct Case {
        const char* what;
        Json stored;
        std::string expected;
    } cases[] = {
        {"100 actions", storedWith(100, {version(50)}, uuid(50)), "ok"},
        {"101 actions", storedWith(101, {version(50)}, uuid(50)), "too many history actions"},
        {"20 versions", storedWith(1, twenty, uuid(200)), "ok"},
        {"21 versions", storedWith(1, twentyOne, uuid(200)), "too many history versions"},
        {"no versions", storedWith(1, {}, uuid(50)), "invalid history identity"},
        {"unknown current version", storedWith(1, {version(50)}, uuid(51)), "invalid history identity"},
        {"duplicate versions", storedWith(1, {version(50), version(50)}, uuid(50)),
         "invalid history identity"},
        {"duplicate actions", duplicateAction, "invalid history identity"},
        {"unknown action", storedWith(1, {version(50, {uuid(9)})}, uuid(50)), "invalid history identity"},
        {"repeated action", storedWith(1, {version(50, {uuid(1), uuid(1)})}, uuid(50)),
         "invalid history identity"},
        {"disables an unlisted action", storedWith(2, {version(50, {uuid(1)}, {uuid(2)})}, uuid(50)),
         "invalid history identity"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf([&] { read(c.stored); }), c.expected) << c.what;
}

TEST(ActionHistoryJournal, LegacyJournalsGainNumberCounterPatches) {
    // Looks at the last mutation only and gives its value if it patches nextNumber and nothing
    // else. The action must have at least one mutation, and a matching patch must carry a value,
    // since both are used without a check.
    const auto numberPatch = [](const HistoryAction& a) -> std::optional<std::string> {
        const auto& last = a.mutations.back();
        if (last.kind != HistoryMutation::Kind::globals || last.properties.size() != 1 ||
            last.properties.front().path != QList<std::string>{"nextNumber"})
            return std::nullopt;
        return last.properties.front().value->toStdString();
    };
    // The change is made in the payload's text and depends on the compact form with no space after
    // the colon. The payload stays well-formed JSON, but its number is now five million, far above
    // the one million that the "largest number" case still accepts.
    HistoryMutation undecodable = creation(numberMark(5, uuid(95)));
    undecodable.payload->replace("\"number\":5", "\"number\":5000000");

    // An action that creates number marks gains a patch with the running counter, which is raised
    // to one past a created number if that is higher. In the carry-over case the initial mark 10
    // starts the counter at 11: creating 3 leaves it at 11, creating 12 raises it to 13, and
    // creating 4 leaves it at 13.
    struct Case {
        const char* what;
        Scene initial;
        QList<HistoryAction> actions;
        bool storesCounter;
        // Per action: the mutations the upgrade appends, and the counter patch the action ends with.
        std::vector<qsizetype> added;
        std::vector<std::optional<std::string>> expected;
    } cases[] = {
        {"second action creates 7",
         Scene(),
         {action(1, {globalsPatch({"nextArrowNumber"}, QByteArray("2"))}),
          action(2, {creation(numberMark(7, uuid(91)))})},
         false,
         {0, 1},
         {std::nullopt, "8"}},
        {"already patched",
         Scene(),
         {action(1, {creation(numberMark(7, uuid(91))), globalsPatch({"nextNumber"}, QByteArray("20"))})},
         false,
         {0},
         {"20"}},
        {"counter stored",
         Scene(),
         {action(1, {creation(numberMark(7, uuid(91)))})},
         true,
         {0},
         {std::nullopt}},
        {"largest number",
         Scene(),
         {action(1, {creation(numberMark(1'000'000, uuid(91)))})},
         false,
         {1},
         {"1000001"}},
        {"counter starts at the initial scene's and carries over",
         Scene({numberMark(10, uuid(90))}, {}),
         {action(1, {creation(numberMark(3, uuid(91)))}), action(2, {creation(numberMark(12, uuid(92)))}),
          action(3, {creation(numberMark(4, uuid(93)))})},
         false,
         {1, 1, 1},
         {"11", "13", "13"}},
        {"undecodable creation is passed by",
         Scene(),
         {action(1, {undecodable})},
         false,
         {0},
         {std::nullopt}},
    };
    for (const auto& c : cases) {
        // A missing nextNumber in the stored initial scene is what sets off the upgrade. When the
        // key stays, as in "counter stored", the journal is read as it is, even though its action
        // creates mark 7 without a patch.
        Json stored = journalWith(c.actions, c.initial).toJson();
        if (!c.storesCounter)
            stored["initialScene"].erase("nextNumber");
        const auto journal = read(stored);
        ASSERT_EQ(journal.actions().size(), c.actions.size()) << c.what;
        for (qsizetype i = 0; i < c.actions.size(); ++i) {
            const auto& got = journal.actions()[i];
            // The final patch alone can't show who put it there: "already patched" ends with 20
            // before and after reading. Comparing the mutation counts shows that nothing was added
            // to it.
            EXPECT_EQ(got.mutations.size() - c.actions[i].mutations.size(), c.added[i])
                << c.what << " action " << i;
            EXPECT_EQ(numberPatch(got), c.expected[i]) << c.what << " action " << i;
        }
    }
}

TEST(ActionHistoryJournal, EditingEstimateCountsContent) {
    // The accented letter takes two bytes in UTF-8, so the five characters of the text count as
    // six bytes.
    Mark mark(Tool::text, {Point{0, 0}, Point{1, 1}, Point{2, 2}}, QStringLiteral("héllo"), plainStyle(), 1);
    Sticker sticker(QByteArray(10, 'p'), Rect(0, 0, 5, 5), 1, false, true, true);
    HistoryMutation moved;
    moved.kind = HistoryMutation::Kind::patchMark;
    // Old and new points differ in number, so that the estimate has to count each list by itself.
    // The second property has no value and should still cost its fixed share.
    moved.oldPoints = QList<Point>{{0, 0}, {1, 1}};
    moved.newPoints = QList<Point>{{2, 2}};
    moved.properties = {HistoryPropertyPatch{{"text"}, QByteArray("\"abc\"")},
                        HistoryPropertyPatch{{"a"}, {}}};
    const auto journal = journalWith({action(1, {moved, creation(mark)})}, Scene({mark}, {sticker}));

    // Three points at 16 bytes, 6 bytes of text and a fixed 256 make 310 for the mark; 10 image
    // bytes and a fixed 128 make 138 for the sticker, so the scene comes to 448.
    const std::int64_t sceneBytes = (16 * 3 + 6 + 256) + (10 + 128);
    // A creation is charged for its payload as written JSON plus 256 for the mutation, not by the
    // formula used for marks in a scene.
    const std::int64_t creationBytes = json::dumpBytes(mark.toJson()).size() + 256;
    // The points give 32 and 16, the five value bytes with their property 133, the property
    // without a value 128, and the mutation itself 256: 565 in all.
    const std::int64_t movedBytes = 16 * 2 + 16 * 1 + (5 + 128) + (0 + 128) + 256;
    EXPECT_EQ(journal.initialEstimatedBytes(), sceneBytes);
    // The lone 128 is the fixed cost of the one action that holds both mutations.
    EXPECT_EQ(journal.estimatedEditingBytes(), sceneBytes + 128 + movedBytes + creationBytes);
}

// An update runs on a copy, which replaces the journal only if the callback returns and the result
// passes its checks. Both ways of failing are tried, then a success.
TEST(ActionHistoryJournal, FailedUpdateLeavesTheJournalUntouched) {
    auto journal = journalWith({action(1, {globalsPatch({"nextArrowNumber"}, QByteArray("4"))})});
    const QByteArray before = json::dumpBytes(journal.toJson());
    const auto unchanged = journal;

    // A step that fails after earlier steps have changed the copy.
    EXPECT_THROW(journal.update([](ActionHistoryJournal& copy) {
        // A plain field and the action list are both changed before the throw, so a leak of either
        // into the journal would show.
        copy.setInitialSize(Size{1, 1});
        Access::actions(copy).append(action(2));
        throw ActionHistoryError::limit();
    }),
                 ActionHistoryError);
    // Stored text and equality are both compared, so a difference that one of them overlooks can
    // still be caught by the other.
    EXPECT_EQ(json::dumpBytes(journal.toJson()), before);
    EXPECT_EQ(journal, unchanged);

    // Every step succeeds but the result passes the editing budget.
    const QByteArray big(ActionHistoryJournal::maximumEditingBytes, 'x');
    // The image bytes already equal the whole budget, so the sticker's fixed 128 bytes are enough
    // to go over it.
    EXPECT_EQ(failureOf([&] {
                  journal.update([&](ActionHistoryJournal& copy) {
                      copy.setInitialScene(Scene({}, {Sticker(big, Rect(0, 0, 1, 1), 1, false, true, true)}));
                  });
              }),
              "tooLarge");
    EXPECT_EQ(json::dumpBytes(journal.toJson()), before);

    // On success the callback's return value is handed through to the caller.
    const int result = journal.update([](ActionHistoryJournal& copy) {
        copy.setInitialImageID(uuid(5));
        return 7;
    });
    EXPECT_EQ(result, 7);
    EXPECT_EQ(journal.initialImageID(), uuid(5));
}

TEST(ActionHistoryJournal, NavigationArrangementMustFitTheActions) {
    const auto journal = journalWith({action(1), action(2)});
    // The result is a new journal with the given versions and current id; the actions are carried
    // over and the journal it was called on keeps its own arrangement.
    const auto arranged = journal.withNavigation(
        {version(50, {uuid(2)}), version(51, {uuid(1), uuid(2)}, {uuid(1)})}, uuid(51));
    EXPECT_EQ(arranged.versions().size(), 2);
    EXPECT_EQ(arranged.currentVersionID(), uuid(51));
    EXPECT_EQ(arranged.actions(), journal.actions());
    // Action 1 is disabled in version 51 and still counted: currentActions gives what the version
    // lists, in the version's order, whether switched on or not.
    ASSERT_EQ(arranged.currentActions().size(), 2);
    EXPECT_EQ(arranged.currentActions()[0].id, uuid(1));

    HistoryVersion longName = version(50);
    longName.name = std::string(1025, 'n');
    QList<HistoryVersion> tooMany;
    // Ids 100 to 120 are distinct and the case names 100 as current, so only the count is wrong.
    for (int i = 0; i < 21; ++i)
        tooMany.append(version(100 + i));
    // The journal holds actions 1 and 2, which makes 3 unknown. Action 2 exists, but a version
    // that lists only action 1 may not disable it. Unlike reading, this call gives one message for
    // every fault, the count included.
    struct Case {
        const char* what;
        QList<HistoryVersion> versions;
        QUuid current;
    } cases[] = {
        {"none", {}, uuid(50)},
        {"21 versions", tooMany, uuid(100)},
        {"shared id", {version(50), version(50)}, uuid(50)},
        {"no current", {version(50)}, uuid(51)},
        {"long name", {longName}, uuid(50)},
        {"repeated action", {version(50, {uuid(1), uuid(1)})}, uuid(50)},
        {"unknown action", {version(50, {uuid(3)})}, uuid(50)},
        {"disables an unlisted action", {version(50, {uuid(1)}, {uuid(2)})}, uuid(50)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf([&] { journal.withNavigation(c.versions, c.current); }),
                  "invalid history navigation version")
            << c.what;
}

TEST(ActionHistoryJournal, GlobalsMirrorTheScene) {
    Scene scene({numberMark(6, uuid(90))}, {});
    scene.captureRegion = Rect(1, 2, 30, 40);
    scene.captureAspectRatio = 0.75;
    scene.allowsRepeatedArrowNumbers = true;
    const auto globals = ActionHistoryJournal::Globals::of(scene);
    // One past the highest number mark, 6. The scene has no arrows, so the arrow counter below is
    // still at 1.
    EXPECT_EQ(globals.nextNumber, 7);
    EXPECT_EQ(globals.allowsRepeatedArrowNumbers, true);
    EXPECT_EQ(globals.nextArrowNumber, 1);
    // The text is compared whole, which fixes the key order, the region as two pairs of values,
    // and the decimal point kept on whole coordinates.
    EXPECT_EQ(json::dump(globals.toJson()),
              R"({"nextArrowNumber":1,"nextNumber":7,"allowsRepeatedArrowNumbers":true,)"
              R"("captureRegion":[[1.0,2.0],[30.0,40.0]],"captureAspectRatio":0.75})");
    EXPECT_EQ(HistoryGlobals::fromJson(globals.toJson()), globals);

    // The arrow counter is the one field that must be present. The others stay unset when absent
    // and are not filled with defaults, and leaving out the arrow counter is a failure.
    const auto minimal = HistoryGlobals::fromJson(Json{{"nextArrowNumber", 3}});
    EXPECT_EQ(minimal.nextArrowNumber, 3);
    EXPECT_FALSE(minimal.nextNumber.has_value());
    EXPECT_FALSE(minimal.allowsRepeatedArrowNumbers.has_value());
    EXPECT_NE(failureOf([] { HistoryGlobals::fromJson(Json{{"nextNumber", 3}}); }), "ok");
}
