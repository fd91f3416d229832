/*
 * Exercises changes made to history that is already recorded: keeping a version, restoring or
 * clearing to the initial state, replacing a past action, switching actions off and gathering an
 * abandoned future. The tests grow a journal by replaying it, editing the scene and appending the
 * result, then run an operation on the journal or on a copy of it. Journals copy by value and
 * compare with ==, so a snapshot taken beforehand shows that a refused operation changed nothing.
 * Versions refer to actions by id, which is why a fork can leave the older arrangement as it was.
 */
#include "History/ActionHistoryError.h"
#include "History/ActionHistoryJournal.h"
#include "HistoryTestSupport.h"

#include <functional>
#include <gtest/gtest.h>

using namespace zavo;
using namespace zavo::test;
using Access = ActionHistoryJournalTestAccess;
using ErrorKind = ActionHistoryError::Kind;

namespace {

// Arrows that get different ids but the same number are what a number conflict is made of, so both
// are parameters.
Mark numberedArrow(int id, std::int64_t number) {
    InkStyle style = plainStyle();
    style.arrowKind = ArrowKind::numbered;
    Mark mark(Tool::arrow, {Point{10, 10}, Point{40, 40}}, QString(), style, number);
    mark.id = uuid(id);
    return mark;
}

// What `body` fails with as an ActionHistoryError; "ok" without one, "other: ..." for any other failure.
std::string historyFailureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const ActionHistoryError& error) {
        switch (error.kind()) {
        case ErrorKind::limit:
            return "limit";
        case ErrorKind::versionLimit:
            return "versionLimit";
        case ErrorKind::numberConflict:
            return "numberConflict";
        // The message is returned here instead of a kind name, so that a test can tell one refused
        // operation from another.
        case ErrorKind::invalidOperation:
            return error.errorDescription();
        }
    } catch (const std::exception& other) {
        return std::string("other: ") + other.what();
    }
    return "ok";
}

// Appends an edit on top of what the current version replays to. `append` returns no id when
// nothing changed, so `edit` has to change something; if it doesn't, the expectation fails and a
// null id is returned instead of reading an empty optional.
QUuid record(ActionHistoryJournal& journal, const std::function<void(Scene&)>& edit) {
    Scene scene = journal.replay().scene;
    edit(scene);
    const auto id = journal.append(scene, "Edit", Date{1});
    EXPECT_TRUE(id);
    return id.value_or(QUuid());
}

// `id` is the id of the new mark; the returned id is that of the action which adds it.
QUuid addPen(ActionHistoryJournal& journal, int id) {
    return record(journal, [&](Scene& s) { s.updateMarks([&](auto& m) { m.append(pen(id, {1, 1})); }); });
}

// Fills version slots directly, without `keepVersion`, so the current version stays current. The
// number passed on is 500 plus the present size: from one version the first added is 501, and no
// number repeats within a call.
void addVersionsUpTo(ActionHistoryJournal& journal, qsizetype count) {
    while (journal.versions().size() < count)
        Access::versions(journal).append(version(500 + static_cast<int>(journal.versions().size())));
}

} // namespace

TEST(ActionHistoryPastEditing, KeepingAVersionCutsItsActionsAndDisabledSet) {
    ActionHistoryJournal journal(Scene{});
    const QList<QUuid> ids{addPen(journal, 1), addPen(journal, 2), addPen(journal, 3)};
    // With the first and third action off, a cut after the second has to drop one disabled id and
    // keep the other.
    journal.setEnabled({ids[0], ids[2]}, false);

    // `at` is how many leading actions the new version keeps; the other two fields are what it
    // must then hold.
    struct Case {
        std::optional<std::int64_t> at;
        QList<QUuid> actions;
        std::set<QUuid> disabled;
    };
    // No position and a position past the end, 9, keep all three actions; 0 and -4 keep none.
    // Position 2 keeps the first two, and ids[2] leaves the disabled set because its action is no
    // longer in the version.
    for (const Case& c : {Case{std::nullopt, ids, {ids[0], ids[2]}}, Case{0, {}, {}}, Case{-4, {}, {}},
                          Case{2, {ids[0], ids[1]}, {ids[0]}}, Case{9, ids, {ids[0], ids[2]}}}) {
        // A fresh copy per case keeps the results independent: the new version is the second one
        // each time and is named for that.
        ActionHistoryJournal copy = journal;
        copy.keepVersion(c.at);
        EXPECT_EQ(copy.versions().size(), 2);
        EXPECT_EQ(copy.currentVersion().name, "Version 2");
        EXPECT_EQ(copy.currentVersion().actionIDs, c.actions);
        EXPECT_EQ(copy.currentVersion().disabled, c.disabled);
        EXPECT_EQ(copy.versions().front(), journal.currentVersion());
    }

    // Nineteen versions leave one slot. The first call takes it and is named "Version 20" after
    // the resulting count; the second is refused, and the snapshot shows that it was refused
    // before anything changed.
    addVersionsUpTo(journal, 19);
    journal.keepVersion();
    EXPECT_EQ(journal.currentVersion().name, "Version 20");
    const ActionHistoryJournal full = journal;
    EXPECT_EQ(historyFailureOf([&] { journal.keepVersion(); }), "versionLimit");
    EXPECT_EQ(journal, full);
}

TEST(ActionHistoryPastEditing, RestoringTheInitialStateForksOnlyBeforeExistingActions) {
    const QUuid image = uuid(77);
    ActionHistoryJournal journal(Scene{}, Size{200, 100}, image);
    // The scene does not change, but an image edit is recorded all the same, so the optional holds
    // an id. The crop takes 200 by 100 to 50 by 40, which the input sizes below depend on.
    const QUuid crop =
        *journal.append(Scene{}, "Crop", Date{1}, HistoryImageEdit::crop(Rect(0, 0, 50, 40)), Size{200, 100});
    addVersionsUpTo(journal, 20);
    const QUuid versionBefore = journal.currentVersionID();

    // At the end: no version is needed, even with every slot taken; the size is the cropped one.
    ActionHistoryJournal atEnd = journal;
    // Position 5 lies past the single action and counts as the end.
    const QUuid restoredAtEnd = atEnd.restoreInitial(5);
    EXPECT_EQ(atEnd.currentVersionID(), versionBefore);
    EXPECT_EQ(atEnd.currentVersion().actionIDs, (QList<QUuid>{crop, restoredAtEnd}));
    const HistoryAction& restoration = atEnd.actions().back();
    EXPECT_EQ(restoration.name, "Restore initial");
    EXPECT_TRUE(restoration.restoresInitial);
    EXPECT_EQ(restoration.inputSize, (Size{50, 40}));
    EXPECT_EQ(restoration.imageEdit, HistoryImageEdit::replace(image, Size{200, 100}));

    // A negative position counts as the first place. That lies before the crop, so a new version
    // is needed, and all 20 slots are taken.
    EXPECT_EQ(historyFailureOf([&] { journal.restoreInitial(-1); }), "versionLimit");
    // The current version is the first in the list, so cutting the list to one entry makes room
    // and leaves the current id valid.
    Access::versions(journal).resize(1);
    const QUuid first = journal.restoreInitial(-1);
    EXPECT_EQ(journal.currentVersion().name, "Version 2");
    EXPECT_EQ(journal.currentVersion().actionIDs, (QList<QUuid>{first, crop}));
    EXPECT_EQ(journal.versions().front().actionIDs, QList<QUuid>{crop});
    // The restoration is last in `actions`, which grows in order of recording, though it comes
    // first in the version's ids, which give the order of replay. Placed before the crop, it sees
    // the full 200 by 100.
    EXPECT_EQ(journal.actions().back().inputSize, (Size{200, 100}));

    // Without an image of its own the history has nothing to put back.
    ActionHistoryJournal withoutImage(Scene{}, Size{200, 100});
    withoutImage.restoreInitial();
    EXPECT_FALSE(withoutImage.actions().back().imageEdit);
}

TEST(ActionHistoryPastEditing, ClearingKeepsTheCurrentFrameSettingsAndResetsNumbering) {
    ActionHistoryJournal journal(Scene{}, Size{200, 100}, uuid(77));
    // All these values differ from the defaults, so a reset can be told from a value that was
    // never set.
    record(journal, [](Scene& s) {
        s.captureRegion = Rect(1, 2, 30, 40);
        s.nextArrowNumber = 7;
        s.nextNumber = 4;
        s.allowsRepeatedArrowNumbers = true;
        s.updateMarks([](auto& m) { m.append(pen(1, {1, 1})); });
    });
    // A second version gives the clearing something to drop besides the actions.
    journal.keepVersion();

    journal.clearAllToInitial(true);
    const Scene& initial = journal.initialScene();
    EXPECT_EQ(initial.captureRegion, Rect(1, 2, 30, 40));
    EXPECT_TRUE(initial.marks().isEmpty());
    EXPECT_TRUE(initial.layerOrder().isEmpty());
    EXPECT_EQ(initial.nextArrowNumber, 1);
    EXPECT_EQ(initial.nextNumber, 1);
    EXPECT_FALSE(initial.allowsRepeatedArrowNumbers);
    EXPECT_EQ(journal.initialSize(), (Size{200, 100}));
    EXPECT_EQ(journal.initialImageID(), uuid(77));
    EXPECT_TRUE(journal.actions().isEmpty());
    ASSERT_EQ(journal.versions().size(), 1);
    EXPECT_EQ(journal.currentVersion().name, "Original");
    // Names count from the remaining version again: the next one is "Version 2", not "Version 3".
    journal.keepVersion();
    EXPECT_EQ(journal.currentVersion().name, "Version 2");
}

TEST(ActionHistoryPastEditing, EditingAPastActionReplacesItInANewVersion) {
    ActionHistoryJournal journal(Scene{});
    const QUuid added = addPen(journal, 1);
    const QUuid later = addPen(journal, 2);
    // The action is switched off before it is edited, to show that its replacement is switched off
    // too.
    journal.setEnabled({added}, false);
    const QUuid original = journal.currentVersionID();
    const ActionHistoryJournal before = journal;

    EXPECT_EQ(failureOf([&] { journal.editAction(uuid(99), Scene{}); }), "unknown history action");
    // The scene the action already gives changes nothing.
    journal.editAction(added, journal.sceneForEditingAction(added));
    EXPECT_EQ(journal, before);

    // The scene includes the action's own effect even while the action is disabled, so m[0] is the
    // pen it adds.
    Scene edited = journal.sceneForEditingAction(added);
    edited.updateMarks([](auto& m) { m[0] = pen(1, {50, 50}); });
    journal.editAction(added, edited);
    ASSERT_EQ(journal.versions().size(), 2);
    // The edited action is a new entry at the end of `actions`; the old one stays, since the first
    // version still lists it. Unlike an edited crop, it does not name the action it stands in for.
    const HistoryAction& replacement = journal.actions().back();
    EXPECT_EQ(replacement.name, "Edit");
    EXPECT_FALSE(replacement.replacesActionID);
    EXPECT_EQ(journal.currentVersion().name, "Version 2");
    EXPECT_EQ(journal.currentVersion().actionIDs, (QList<QUuid>{replacement.id, later}));
    EXPECT_EQ(journal.currentVersion().disabled, std::set<QUuid>{replacement.id});
    EXPECT_EQ(journal.versions().front(), before.currentVersion());
    EXPECT_EQ(journal.versions().front().id, original);
    EXPECT_EQ(journal.sceneForEditingAction(replacement.id).marks().front().points.front(), (Point{50, 50}));
}

TEST(ActionHistoryPastEditing, ImageActionsAreEditedOnlyThroughTheirCrop) {
    ActionHistoryJournal journal(Scene{}, Size{200, 100});
    const QUuid crop = *journal.append(Scene{}, "Crop", Date{1}, HistoryImageEdit::crop(Rect(10, 10, 50, 40)),
                                       Size{200, 100});
    const QUuid turn =
        *journal.append(Scene{}, "Rotate", Date{1}, HistoryImageEdit::rotateClockwise(), Size{50, 40});
    const QUuid pen1 = addPen(journal, 1);
    const ActionHistoryJournal before = journal;

    // A refused request, not a damaged project.
    EXPECT_EQ(historyFailureOf([&] { journal.editAction(crop, Scene{}); }),
              "Edit image transforms with the image controls.");
    EXPECT_EQ(journal, before);

    const std::string onlyCrops = "Only crop actions have editable image parameters.";
    const std::string outside = "Crop must fit inside its source image.";
    struct Case {
        QUuid action;
        HistoryImageEdit edit;
        std::string failure;
    };
    // A new crop is measured against the input size of the crop it replaces, 200 by 100. Starting
    // at 150 with width 51 reaches 201, one too far; a negative origin and a width of 0.5 are
    // refused too, while the full image is accepted. An unknown id gets the same answer as an
    // action that is no crop.
    for (const Case& c : {
             Case{turn, HistoryImageEdit::crop(Rect(0, 0, 10, 10)), onlyCrops},
             Case{pen1, HistoryImageEdit::crop(Rect(0, 0, 10, 10)), onlyCrops},
             Case{uuid(99), HistoryImageEdit::crop(Rect(0, 0, 10, 10)), onlyCrops},
             Case{crop, HistoryImageEdit::rotateClockwise(), onlyCrops},
             Case{crop, HistoryImageEdit::crop(Rect(150, 0, 51, 100)), outside},
             Case{crop, HistoryImageEdit::crop(Rect(-1, 0, 10, 10)), outside},
             Case{crop, HistoryImageEdit::crop(Rect(0, 0, 0.5, 10)), outside},
             Case{crop, HistoryImageEdit::crop(Rect(0, 0, 200, 100)), "ok"},
         }) {
        ActionHistoryJournal copy = journal;
        EXPECT_EQ(historyFailureOf([&] { copy.editImageAction(c.action, c.edit); }), c.failure)
            << c.edit.rect.size.width;
        if (c.failure != "ok") {
            EXPECT_EQ(copy, journal);
            continue;
        }
        // The replacement takes the crop's place, and the turn and the pen after it keep their
        // ids.
        const HistoryAction& replacement = copy.actions().back();
        EXPECT_EQ(replacement.replacesActionID, crop);
        EXPECT_EQ(replacement.imageEdit, c.edit);
        EXPECT_EQ(replacement.inputSize, (Size{200, 100}));
        EXPECT_EQ(copy.currentVersion().actionIDs, (QList<QUuid>{replacement.id, turn, pen1}));
        EXPECT_EQ(copy.versions().front(), journal.currentVersion());
    }
}

TEST(ActionHistoryPastEditing, SwitchingActionsOffRefusesRepeatedArrowNumbers) {
    for (const bool repeatsAllowed : {false, true}) {
        // The arrows start as 1 and 2. The first action turns the 2 into 3, the second turns the 1
        // into 2, so both together give 2 and 3. Without the first, both arrows would carry 2,
        // which is refused unless the scene allows repeats.
        Scene initial({numberedArrow(1, 1), numberedArrow(2, 2)}, {});
        initial.allowsRepeatedArrowNumbers = repeatsAllowed;
        ActionHistoryJournal journal(initial);
        const QUuid moveAway =
            record(journal, [](Scene& s) { s.updateMarks([](auto& m) { m[1].number = 3; }); });
        record(journal, [](Scene& s) { s.updateMarks([](auto& m) { m[0].number = 2; }); });
        const ActionHistoryJournal before = journal;
        EXPECT_EQ(historyFailureOf([&] {
                      // The unknown id is passed over: where repeats are allowed, the call still
                      // succeeds.
                      journal.setEnabled({moveAway, uuid(99)}, false);
                  }),
                  repeatsAllowed ? "ok" : "numberConflict");
        EXPECT_EQ(journal == before, !repeatsAllowed);
    }
    ActionHistoryJournal journal(Scene{});
    EXPECT_EQ(failureOf([&] { journal.selectVersion(uuid(99)); }), "unknown history version");
}

TEST(ActionHistoryPastEditing, PreservingAFutureKeepsEveryArrangement) {
    ActionHistoryJournal journal(Scene{});
    addPen(journal, 1);
    // The copy shares the origin, the first action and the id of "Original". After this point each
    // side adds its own action, so one version id stands for two different arrangements.
    ActionHistoryJournal abandoned = journal;
    const QUuid redo = addPen(abandoned, 2);
    abandoned.keepVersion();
    const QUuid made = addPen(journal, 3);
    const QUuid current = journal.currentVersionID();

    journal.preserveFuture(abandoned);
    // The shared action is not taken twice: the first pen, the one made here and the redo from the
    // other side make three.
    EXPECT_EQ(journal.actions().size(), 3);
    EXPECT_EQ(journal.actions().back().id, redo);
    EXPECT_EQ(journal.currentVersionID(), current);
    EXPECT_EQ(journal.currentVersion().actionIDs.back(), made);
    // The changed "Original" comes in under a new id, then the kept version as it is.
    ASSERT_EQ(journal.versions().size(), 3);
    // The incoming "Original" is renamed by count, so it has the same name as the kept version
    // after it. Versions are told apart by id, not by name.
    EXPECT_EQ(journal.versions()[1].name, "Version 2");
    EXPECT_NE(journal.versions()[1].id, abandoned.versions()[0].id);
    EXPECT_EQ(journal.versions()[1].actionIDs, abandoned.versions()[0].actionIDs);
    EXPECT_EQ(journal.versions()[2], abandoned.versions()[1]);

    // Gathering refuses another origin and an action that changed under its id.
    ActionHistoryJournal changed = journal;
    Access::actions(changed).back().name = "Renamed";
    EXPECT_EQ(failureOf([&] { journal.includingActions({changed}); }), "history action changed identity");
    EXPECT_EQ(failureOf([&] {
                  journal.includingActions({ActionHistoryJournal(Scene{}, Size{1, 1})});
              }),
              "incompatible history navigation source");
}
