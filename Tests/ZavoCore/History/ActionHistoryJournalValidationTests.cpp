/*
 * Checks what validate() refuses in a journal held in memory, by planting a fault in an otherwise
 * acceptable journal and comparing the failure text. The test access class writes the faulty lists
 * directly, and validate() is called only afterwards. Its checks cover counts and ids, the content
 * of each action and the estimated memory, and it also replays each version and examines the scene
 * that results. Because of that split, an action can pass while no version lists it and fail once
 * one does.
 */
#include "History/ActionHistoryJournal.h"
#include "HistoryTestSupport.h"

#include <functional>
#include <gtest/gtest.h>

using namespace zavo;
using namespace zavo::test;
using Access = ActionHistoryJournalTestAccess;

namespace {

// Actions kept by the journal but listed by no version: validation checks every action, whichever
// version shows it.
ActionHistoryJournal journalKeeping(QList<HistoryAction> actions) {
    ActionHistoryJournal journal{Scene()};
    Access::actions(journal) = std::move(actions);
    return journal;
}

// Starts from an ordinary action without mutations or dependencies, so the flag and the optional
// image edit are all that a restoration case adds.
HistoryAction restoration(int id, std::optional<HistoryImageEdit> edit = std::nullopt) {
    HistoryAction result = action(id);
    result.restoresInitial = true;
    result.imageEdit = edit;
    return result;
}

} // namespace

TEST(ActionHistoryJournalValidation, RefusesMalformedJournals) {
    using Kind = HistoryMutation::Kind;
    using Edit = std::function<void(ActionHistoryJournal&)>;
    // The actions are captured by value because the returned function runs later, in the loop over
    // the cases, when the argument is gone. The journal's own empty version and current id stay in
    // place.
    const auto keeping = [](QList<HistoryAction> actions) -> Edit {
        return [actions](ActionHistoryJournal& j) {
            Access::actions(j) = actions;
        };
    };
    const auto versionsOf = [](QList<HistoryAction> actions, QList<HistoryVersion> versions,
                               QUuid current) -> Edit {
        // Copies everything for the same reason, and replaces all three parts so that a case can
        // make versions, current id and actions disagree.
        return [=](ActionHistoryJournal& j) {
            Access::actions(j) = actions;
            Access::versions(j) = versions;
            Access::currentVersionID(j) = current;
        };
    };
    // Every action here is acceptable alone and has its own id; the 101st is one more than a
    // journal may keep.
    QList<HistoryAction> hundredOne;
    for (int i = 1; i <= 101; ++i)
        hundredOne.append(action(i));
    QList<HistoryVersion> twentyOne;
    for (int i = 0; i < 21; ++i)
        twentyOne.append(version(200 + i));
    HistoryVersion longName = version(50);
    longName.name = std::string(1025, 'v');

    const Mark mark = numberMark(3, uuid(91));
    // The payload still describes mark 91 while the mutation claims to create 92.
    HistoryMutation foreignID = creation(mark);
    foreignID.objectID = uuid(92);
    HistoryMutation noPayload = creation(mark);
    noPayload.payload.reset();
    Mark farAway = mark;
    // A coordinate of twenty million lies outside the accepted range, so the mark itself is
    // refused although its creation is well formed.
    farAway.points = {Point{2e7, 0}};
    // Each of the 257 patches is ordinary, with a short path and no value; only their number is
    // refused.
    HistoryMutation manyProperties = patchOf(Kind::globals, {});
    for (int i = 0; i < 257; ++i)
        manyProperties.properties.append(HistoryPropertyPatch{{"a"}, std::nullopt});

    // Action 2 names itself as the one it replaces. Of the next two, one names an action the
    // journal lacks, and the other names action 1, which is allowed and is part of the "valid"
    // case.
    HistoryAction withReplaced = action(2);
    withReplaced.replacesActionID = uuid(2);
    HistoryAction replacingUnknown = action(2);
    replacingUnknown.replacesActionID = uuid(7);
    HistoryAction replacingKnown = action(2);
    replacingKnown.replacesActionID = uuid(1);
    HistoryAction longLabel = action(1);
    longLabel.name = std::string(1025, 'a');
    // Action 1 is in the journal for this case, so the repetition is the fault and not an unknown
    // id.
    HistoryAction twiceDependent = action(2);
    twiceDependent.imageDependencies = {uuid(1), uuid(1)};
    HistoryAction unknownDependency = action(2);
    unknownDependency.imageDependencies = {uuid(7)};
    // The patch would be acceptable in an ordinary action; a restoration may not carry mutations
    // at all.
    HistoryAction restorationWithMutation = restoration(1);
    restorationWithMutation.mutations = {globalsPatch({"nextNumber"}, QByteArray("2"))};

    // The two lengths sit on either side of the limit: a value of exactly the maximum passes, and
    // one byte more is refused.
    const QByteArray exactValue(HistoryPropertyPatch::maximumValueBytes, 'v');
    const QByteArray overValue(HistoryPropertyPatch::maximumValueBytes + 1, 'v');

    // The expected text names the check that stopped validation, so a case that fails for an
    // unintended reason is noticed. The identity rule looks at the first key of a mark or sticker
    // path, as {"id", "x"} shows, while a globals patch may use the same key. Paths of nine keys
    // or with a key of 129 characters are refused as properties.
    struct Case {
        const char* what;
        Edit edit;
        std::string expected;
    } cases[] = {
        {"valid", keeping({action(1), replacingKnown}), "ok"},
        {"101 actions", keeping(hundredOne), "invalid history"},
        {"no versions", versionsOf({}, {}, uuid(50)), "invalid history"},
        {"21 versions", versionsOf({}, twentyOne, uuid(200)), "invalid history"},
        {"shared action id", keeping({action(1), action(1)}), "invalid history"},
        {"shared version id", versionsOf({}, {version(50), version(50)}, uuid(50)), "invalid history"},
        {"unknown current version", versionsOf({}, {version(50)}, uuid(51)), "invalid history"},
        {"invalid initial scene",
         [](ActionHistoryJournal& j) {
             // The setter takes the scene without complaint; a ratio of zero is reported only when
             // validate() looks at the initial scene.
             Scene scene;
             scene.captureAspectRatio = 0;
             j.setInitialScene(scene);
         },
         "invalid capture ratio"},
        {"disables an unlisted action", versionsOf({action(1)}, {version(50, {}, {uuid(1)})}, uuid(50)),
         "invalid history version"},
        {"long version name", versionsOf({}, {longName}, uuid(50)), "invalid history version"},
        {"repeated version action", versionsOf({action(1)}, {version(50, {uuid(1), uuid(1)})}, uuid(50)),
         "invalid history version"},
        {"unknown version action", versionsOf({}, {version(50, {uuid(1)})}, uuid(50)),
         "invalid history version"},
        {"restoration with a mutation", keeping({restorationWithMutation}),
         "invalid initial-state restoration"},
        {"restoration with an image edit but no initial image",
         keeping({restoration(1, HistoryImageEdit::rotateClockwise())}), "invalid initial-state restoration"},
        {"restoration with a dependency",
         keeping({action(2),
                  [] {
                      // Action 2 is kept beside the restoration, so the dependency is known and is
                      // refused only because a restoration may have none.
                      auto r = restoration(1);
                      r.imageDependencies = {uuid(2)};
                      return r;
                  }()}),
         "invalid initial-state restoration"},
        {"replaces itself", keeping({action(1), withReplaced}), "invalid replaced history action"},
        {"replaces an unknown action", keeping({action(1), replacingUnknown}),
         "invalid replaced history action"},
        {"long label", keeping({longLabel}), "invalid history action"},
        {"repeated dependency", keeping({action(1), twiceDependent}), "invalid history action"},
        {"unknown dependency", keeping({action(1), unknownDependency}), "invalid history action"},
        {"creation without payload", keeping({action(1, {noPayload})}), "missing history creation"},
        {"creation under another id", keeping({action(1, {foreignID})}),
         "history creation identity mismatch"},
        {"invalid created mark", keeping({action(1, {creation(farAway)})}), "invalid coordinates or colors"},
        {"257 properties", keeping({action(1, {manyProperties})}), "too many history properties"},
        {"sticker tool patch",
         keeping(
             {action(1, {patchOf(Kind::patchSticker, {HistoryPropertyPatch{{"tool"}, QByteArray("1")}})})}),
         "history cannot change object identity"},
        {"mark id patch",
         keeping(
             {action(1, {patchOf(Kind::patchMark, {HistoryPropertyPatch{{"id", "x"}, QByteArray("1")}})})}),
         "history cannot change object identity"},
        {"globals may name id",
         keeping({action(1, {patchOf(Kind::globals, {HistoryPropertyPatch{{"id"}, QByteArray("1")}})})}),
         "ok"},
        {"empty path",
         keeping({action(1, {patchOf(Kind::patchMark, {HistoryPropertyPatch{{}, std::nullopt}})})}),
         "invalid history property"},
        {"nine keys",
         keeping(
             {action(1, {patchOf(Kind::patchMark, {HistoryPropertyPatch{QList<std::string>(9, "k"), {}}})})}),
         "invalid history property"},
        {"long key",
         keeping({action(
             1, {patchOf(Kind::patchMark, {HistoryPropertyPatch{{std::string(129, 'k')}, std::nullopt}})})}),
         "invalid history property"},
        {"8 MiB value",
         keeping({action(1, {patchOf(Kind::patchMark, {HistoryPropertyPatch{{"text"}, exactValue}})})}),
         "ok"},
        {"8 MiB + 1 value",
         keeping({action(1, {patchOf(Kind::patchMark, {HistoryPropertyPatch{{"text"}, overValue}})})}),
         "invalid history property"},
        {"undecodable created sticker",
         keeping({action(
             1, {creation(Sticker(QByteArray("not an image"), Rect(0, 0, 4, 4), 1, false, true, true))})}),
         CoreError::invalidImage().message()},
    };
    for (const auto& c : cases) {
        // Every case starts from a fresh journal. The edit runs outside failureOf, so only what
        // validate() reports is compared.
        auto journal = journalKeeping({});
        c.edit(journal);
        EXPECT_EQ(failureOf([&] { journal.validate(); }), c.expected) << c.what;
    }
}

TEST(ActionHistoryJournalValidation, RestorationMustBringBackTheOriginalImage) {
    // With both the initial image id and the initial size known, a restoration must carry exactly
    // this replacement; a height of 49 in place of 48 is already refused. If either is unknown,
    // there is no original to name and the restoration must carry no image edit.
    const auto edit = HistoryImageEdit::replace(uuid(70), Size{64, 48});
    struct Case {
        std::optional<QUuid> imageID;
        std::optional<Size> size;
        std::optional<HistoryImageEdit> restored;
        std::string expected;
    } cases[] = {
        {uuid(70), Size{64, 48}, edit, "ok"},
        {uuid(70), Size{64, 48}, std::nullopt, "invalid initial-state restoration"},
        {uuid(70), Size{64, 48}, HistoryImageEdit::replace(uuid(70), Size{64, 49}),
         "invalid initial-state restoration"},
        {uuid(70), std::nullopt, std::nullopt, "ok"},
        {uuid(70), std::nullopt, edit, "invalid initial-state restoration"},
        {std::nullopt, Size{64, 48}, std::nullopt, "ok"},
    };
    for (const auto& c : cases) {
        // No version lists the restoration, so the rule is seen to apply to the kept action itself
        // and not to a replay.
        auto journal = journalKeeping({restoration(1, c.restored)});
        journal.setInitialImageID(c.imageID);
        journal.setInitialSize(c.size);
        EXPECT_EQ(failureOf([&] { journal.validate(); }), c.expected);
    }
}

TEST(ActionHistoryJournalValidation, CreatedStickersCountAgainstTheImageBudget) {
    // The counterpart of the "not an image" case: the same kind of creation passes when the
    // sticker's bytes are a real PNG.
    const Sticker sticker(smallPng(), Rect(0, 0, 4, 4), 1, false, true, true);
    EXPECT_EQ(failureOf([&] { journalKeeping({action(1, {creation(sticker)})}).validate(); }), "ok");
}

TEST(ActionHistoryJournalValidation, EditingBudgetIsInclusive) {
    // Twelve actions of one globals patch each; the shared value bytes cost memory once.
    const auto journalOf = [](std::int64_t total) {
        // The fixed cost of an action with one patch: 128 for the action, 256 for the mutation and
        // 128 for the property, 512 together.
        const std::int64_t perAction = 128 + 256 + 128;
        // Eleven actions carry a value of the largest size and the twelfth makes up the rest,
        // after 12 times 512 bytes of fixed cost. The rest must lie between zero and the largest
        // value, or the limit on single values would be met before the budget.
        const std::int64_t lastValue =
            total - 12 * perAction - 11 * std::int64_t(HistoryPropertyPatch::maximumValueBytes);
        // QByteArray shares its data between copies, so the eleven values use one buffer, while
        // the estimate counts each in full.
        const QByteArray full(HistoryPropertyPatch::maximumValueBytes, '1');
        QList<HistoryAction> actions;
        // No version lists these actions, so the long runs of digits are weighed but never
        // replayed as a counter.
        for (int i = 1; i <= 12; ++i)
            actions.append(
                action(i, {globalsPatch({"nextNumber"}, i < 12 ? full : QByteArray(lastValue, '1'))}));
        return journalKeeping(actions);
    };
    // The exact match also shows that the empty scene and the empty version add nothing to the
    // estimate.
    const auto exact = journalOf(ActionHistoryJournal::maximumEditingBytes);
    EXPECT_EQ(exact.estimatedEditingBytes(), ActionHistoryJournal::maximumEditingBytes);
    EXPECT_EQ(failureOf([&] { exact.validate(); }), "ok");
    EXPECT_EQ(failureOf([&] { journalOf(ActionHistoryJournal::maximumEditingBytes + 1).validate(); }),
              "tooLarge");
}

TEST(ActionHistoryJournalValidation, EveryVersionIsReplayedAndItsSceneChecked) {
    // Actions the journal keeps in every case; only the versions that list them differ.
    const HistoryAction breaks = action(1, {globalsPatch({"captureRegion"}, QByteArray("[[0,0],[0,0]]"))});
    // A patch without a value clears the field, which removes the empty region that action 1 set.
    const HistoryAction mends = action(2, {globalsPatch({"captureRegion"}, std::nullopt)});
    // Nothing objects to the missing payload while the action is merely kept; it is found only
    // when a version replays the action.
    HistoryMutation orderWithoutPayload;
    orderWithoutPayload.kind = HistoryMutation::Kind::order;
    const HistoryAction unreplayable = action(3, {orderWithoutPayload});
    // Fine on its own; the image it puts in place is wider than any output may be.
    HistoryAction widens = action(4);
    widens.imageEdit = HistoryImageEdit::replace(uuid(70), Size{40'000, 1});
    widens.inputSize = Size{2, 2};

    // Only the scene at the end of a version's replay counts. Action 1 leaves an empty region,
    // which is accepted if action 2 clears it afterwards and refused if action 2 is disabled. A
    // version that is not current is held to the same rule.
    struct Case {
        const char* what;
        QList<HistoryVersion> versions;
        std::string expected;
    } cases[] = {
        {"listed by no version", {version(50)}, "ok"},
        {"broken, then mended", {version(50, {uuid(1), uuid(2)})}, "ok"},
        {"broken at the end", {version(50, {uuid(1)})}, "invalid capture region"},
        {"mending action disabled", {version(50, {uuid(1), uuid(2)}, {uuid(2)})}, "invalid capture region"},
        {"broken in a version that is not current",
         {version(50), version(51, {uuid(1)})},
         "invalid capture region"},
        {"replay fails", {version(50, {uuid(3)})}, "missing history order"},
        {"replayed image size", {version(50, {uuid(4)})}, "tooLarge"},
    };
    for (const auto& c : cases) {
        auto journal = journalKeeping({breaks, mends, unreplayable, widens});
        Access::versions(journal) = c.versions;
        // Each case includes version 50, so the current id is known and can't be the cause of a
        // refusal.
        Access::currentVersionID(journal) = uuid(50);
        EXPECT_EQ(failureOf([&] { journal.validate(); }), c.expected) << c.what;
    }

    // The initial scene is checked without its images; the scenes that versions show bring them in.
    const Sticker undecodable(QByteArray("not an image"), Rect(0, 0, 4, 4), 1, false, true, true);
    // The journal's one version lists no actions and so shows the initial scene unchanged, which
    // is enough to have the sticker's image decoded and refused.
    ActionHistoryJournal shown(Scene({}, {undecodable}));
    EXPECT_EQ(failureOf([&] { shown.validate(); }), CoreError::invalidImage().message());
}
