/*
 * Covers how a journal decides which mark numbers are taken and how it gives arrows new ones.
 * Reservations draw on the initial scene and the actions that versions list, including those
 * switched off. Renumbering appends a single action that holds a number for each numbered arrow it
 * knows, and replaying the journal turns that into the numbers shown. The tests therefore compare
 * both the recorded entries and the replayed scene, and check that a renumbering that can't be
 * carried out leaves the journal as it was.
 */
#include "History/ActionHistoryError.h"
#include "History/ActionHistoryJournal.h"
#include "History/HistoryArrowNumbering.h"
#include "HistoryTestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>

using namespace zavo;
using namespace zavo::test;
using Access = ActionHistoryJournalTestAccess;
using Kind = HistoryMutation::Kind;
using Numbers = std::set<std::int64_t>;

namespace {

// The number is stored whatever the kind, so a filled arrow can carry one that doesn't count until
// the arrow is turned numbered.
Mark arrowMark(int id, std::int64_t number, bool locked = false, ArrowKind kind = ArrowKind::numbered) {
    InkStyle style = plainStyle();
    style.arrowKind = kind;
    Mark mark(Tool::arrow, {Point{10, 10}, Point{40, 40}}, QString(), style, number);
    mark.id = uuid(id);
    mark.locked = locked;
    return mark;
}

// The value is JSON text: "8" stands for a number, while a string needs its own quotes inside the
// bytes.
HistoryMutation patchOf(int object, QList<std::string> path, QByteArray value) {
    HistoryMutation mutation;
    mutation.kind = Kind::patchMark;
    mutation.objectID = uuid(object);
    mutation.properties.append(HistoryPropertyPatch{std::move(path), std::move(value)});
    return mutation;
}

// One mutation carries the numbers of all its arrows as encoded pairs of id and number, so it
// names no single object.
HistoryMutation numbering(arrowNumbering::Entries entries) {
    HistoryMutation mutation;
    mutation.kind = Kind::renumberArrows;
    mutation.payload = arrowNumbering::encode(entries);
    return mutation;
}

// The journal's actions, the first version listing those in `listed` and switching off those in `off`.
ActionHistoryJournal journalOf(Scene scene, QList<HistoryAction> actions, QList<int> listed,
                               std::set<int> off = {}) {
    // Listed ids need not cover all the actions, which lets a test keep an action that no version
    // can show.
    ActionHistoryJournal journal(std::move(scene));
    auto& version = Access::versions(journal).front();
    for (int id : listed)
        version.actionIDs.append(uuid(id));
    for (int id : off)
        version.disabled.insert(uuid(id));
    Access::actions(journal) = std::move(actions);
    return journal;
}

// The numbers the last "Renumber" action gives, by arrow id.
std::map<int, std::int64_t> lastNumbering(const ActionHistoryJournal& journal) {
    // Must be called while the renumbering is still the latest action; it is also expected to be
    // the last one listed by the current version.
    const HistoryAction& renumber = journal.actions().back();
    EXPECT_EQ(renumber.name, "Renumber");
    EXPECT_EQ(journal.currentVersion().actionIDs.back(), renumber.id);
    std::map<int, std::int64_t> result;
    // Turns an id back into the small integer it was made from, by reading the last group of the
    // UUID, twelve characters, as a decimal number.
    for (const auto& [id, number] : arrowNumbering::decode(*renumber.mutations.front().payload))
        result[static_cast<int>(id.toString(QUuid::WithoutBraces).right(12).toInt())] = number;
    return result;
}

std::map<int, std::int64_t> shownNumbers(const ActionHistoryJournal& journal) {
    std::map<int, std::int64_t> result;
    // The scene is kept in a local variable so that it outlives the loop over its marks.
    const Scene scene = journal.replay().scene;
    for (const Mark& mark : scene.marks())
        result[static_cast<int>(mark.id.toString(QUuid::WithoutBraces).right(12).toInt())] = mark.number;
    return result;
}

// Records `edit` of the current scene as one action.
void record(ActionHistoryJournal& journal, const std::function<void(MarkList&)>& edit) {
    // Edits start from the scene as replayed now, so earlier actions that are switched off have no
    // part in it. A failed assertion leaves only this helper; the calling test goes on.
    Scene scene = journal.replay().scene;
    scene.updateMarks(edit);
    ASSERT_TRUE(journal.append(scene, "Edit", Date{1}));
}

} // namespace

TEST(ActionHistoryNumbers, ReservationsCountWhatAnyVersionCanBringBack) {
    const Scene scene({arrowMark(1, 1), arrowMark(3, 3), numberMark(4, uuid(4))}, {});
    const ActionHistoryJournal bare(scene);
    // Arrows and number marks are reserved separately, and ids passed as the second argument are
    // left out: without arrow 3, only 1 remains. Tools that carry no numbers reserve none.
    EXPECT_EQ(bare.reservedNumbers(Tool::arrow), (Numbers{1, 3}));
    EXPECT_EQ(bare.reservedNumbers(Tool::arrow, {uuid(3)}), (Numbers{1}));
    EXPECT_EQ(bare.reservedNumbers(Tool::number), (Numbers{4}));
    for (Tool tool : {Tool::pen, Tool::text, Tool::rectangle})
        EXPECT_TRUE(bare.reservedNumbers(tool).empty());

    // Action 20 sets arrow 1 to 8 and is switched off; action 21, which no version lists, sets it to 9.
    // Action 22 creates number mark 5 and 23 patches it to 6; 24 patches a number onto a filled arrow.
    const ActionHistoryJournal journal =
        journalOf(Scene({arrowMark(1, 1), arrowMark(2, 7, false, ArrowKind::filled)}, {}),
                  {action(20, {patchOf(1, {"number"}, "8")}), action(21, {patchOf(1, {"number"}, "9")}),
                   action(22, {creation(numberMark(5, uuid(5)))}), action(23, {patchOf(5, {"number"}, "6")}),
                   action(24, {patchOf(2, {"number"}, "11"), patchOf(1, {"number"}, "\"bad\"")})},
                  {20, 22, 23, 24}, {20});
    // Arrow 1 keeps both its initial 1 and the 8 it would show if action 20 were switched on
    // again. The 9 is dropped because no version lists its action, the 11 because arrow 2 is not
    // numbered, and "bad" because it is not a number.
    EXPECT_EQ(journal.reservedNumbers(Tool::arrow), (Numbers{1, 8}));
    // The created number 5 stays reserved beside the patched 6, since switching off action 23
    // would show it again. Excluding the mark's id removes both.
    EXPECT_EQ(journal.reservedNumbers(Tool::number), (Numbers{5, 6}));
    EXPECT_EQ(journal.reservedNumbers(Tool::number, {uuid(5)}), Numbers{});
}

TEST(ActionHistoryNumbers, ArrowsTurnedNumberedReserveTheNumberTheyCarryThen) {
    const QByteArray numbered = "\"numbered\"";
    // A filled arrow created with 5, later turned numbered.
    const auto created = action(1, {creation(arrowMark(7, 5, false, ArrowKind::filled))});
    const auto turned = action(3, {patchOf(7, {"style", "arrowKind"}, numbered)});
    // The turn sets only the kind, so the arrow becomes numbered with the 5 it was created with.
    EXPECT_EQ(journalOf(Scene{}, {created, turned}, {1, 3}).reservedArrowNumbers(), (Numbers{5}));
    // Never turned: nothing.
    EXPECT_EQ(journalOf(Scene{}, {created}, {1}).reservedArrowNumbers(), Numbers{});
    // A renumbering before the turn gave it 2.
    const auto renumbered = action(2, {numbering({{uuid(7), 2}})});
    // Order decides here: the arrow already carries 2 when it is turned, so its 5 is never shown
    // on a numbered arrow and is not reserved.
    EXPECT_EQ(journalOf(Scene{}, {created, renumbered, turned}, {1, 2, 3}).reservedArrowNumbers(),
              (Numbers{2}));
}

TEST(ActionHistoryNumbers, RenumberingNumbersFromOneAroundLockedArrows) {
    // Unlocked arrows are numbered in order from 1, passing over numbers that locked arrows hold.
    // Where two locked arrows share 2, both keep it, and the unlocked ones get 1 and 3. A filled
    // arrow gets no entry, and arrows that are already in order are still recorded.
    struct Case {
        const char* name;
        QList<Mark> arrows;
        std::map<int, std::int64_t> expected;
    };
    const QList<Case> cases = {
        {"B locked at 2",
         {arrowMark(1, 7), arrowMark(2, 2, true), arrowMark(3, 9), arrowMark(4, 1)},
         {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {"B locked at 1",
         {arrowMark(1, 7), arrowMark(2, 1, true), arrowMark(3, 9), arrowMark(4, 3)},
         {{1, 2}, {2, 1}, {3, 3}, {4, 4}}},
        {"two locked share 2",
         {arrowMark(1, 2, true), arrowMark(2, 5), arrowMark(3, 2, true), arrowMark(4, 6)},
         {{1, 2}, {2, 1}, {3, 2}, {4, 3}}},
        {"already in order", {arrowMark(1, 1), arrowMark(2, 2), arrowMark(3, 3)}, {{1, 1}, {2, 2}, {3, 3}}},
        {"other kinds left alone", {arrowMark(1, 4), arrowMark(2, 1, false, ArrowKind::filled)}, {{1, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ActionHistoryJournal journal(Scene(c.arrows, {}));
        journal.renumberArrowsFromOne();
        ASSERT_EQ(journal.actions().size(), 1);
        EXPECT_EQ(lastNumbering(journal), c.expected);
        const HistoryAction& renumber = journal.actions().front();
        // Everything is one mutation in one action, so a single switch turns the whole renumbering
        // off.
        EXPECT_EQ(renumber.mutations.size(), 1);
        EXPECT_FALSE(renumber.imageEdit);
        EXPECT_TRUE(renumber.imageDependencies.isEmpty());
        // Only the expected arrows are looked up, because the scene may also show a filled arrow
        // with its own number.
        for (const auto& [id, number] : c.expected)
            EXPECT_EQ(shownNumbers(journal)[id], number);
    }
}

TEST(ActionHistoryNumbers, LockedArrowKeepsTheNumberAnEarlierRenumberingGaveIt) {
    ActionHistoryJournal journal(Scene({arrowMark(1, 3), arrowMark(2, 7)}, {}));
    journal.renumberArrowsFromOne();
    // The id is kept so that this renumbering can be switched off later in the test.
    const QUuid firstRenumber = journal.actions().back().id;
    ASSERT_EQ(shownNumbers(journal), (std::map<int, std::int64_t>{{1, 1}, {2, 2}}));
    record(journal, [](MarkList& marks) {
        // Index 1 is arrow 2, which is locked while it shows 2. The new arrow 3 is still to be
        // numbered.
        marks[1].locked = true;
        marks.append(arrowMark(3, 9));
    });

    // Arrow 2 shows 2 and keeps it; its creation number 7 plays no part.
    ActionHistoryJournal renumbered = journal;
    // Done on a copy, because the second half needs the journal without this renumbering.
    renumbered.renumberArrowsFromOne();
    EXPECT_EQ(lastNumbering(renumbered), (std::map<int, std::int64_t>{{1, 1}, {2, 2}, {3, 3}}));

    // With the first renumbering switched off, arrow 2 shows 7 again and keeps that.
    Access::versions(journal).front().disabled.insert(firstRenumber);
    // Locking keeps the number shown at the time of renumbering, not the one shown when the lock
    // was set. Arrow 2 holds 7, which is out of the way, so arrows 1 and 3 get 1 and 2.
    ASSERT_EQ(shownNumbers(journal)[2], 7);
    journal.renumberArrowsFromOne();
    EXPECT_EQ(lastNumbering(journal), (std::map<int, std::int64_t>{{1, 1}, {2, 7}, {3, 2}}));
    EXPECT_EQ(shownNumbers(journal), (std::map<int, std::int64_t>{{1, 1}, {2, 7}, {3, 2}}));
}

TEST(ActionHistoryNumbers, RemovedArrowsStillTakeANumber) {
    ActionHistoryJournal journal(Scene({arrowMark(1, 5), arrowMark(2, 6), arrowMark(3, 8)}, {}));
    // Arrow 2 leaves the scene, but switching this edit off would bring it back. It therefore
    // still gets 2, and the scene shows 1 and 3 with a gap between.
    record(journal, [](MarkList& marks) { marks.removeAt(1); });
    journal.renumberArrowsFromOne();
    EXPECT_EQ(lastNumbering(journal), (std::map<int, std::int64_t>{{1, 1}, {2, 2}, {3, 3}}));
    EXPECT_EQ(shownNumbers(journal), (std::map<int, std::int64_t>{{1, 1}, {3, 3}}));
}

TEST(ActionHistoryNumbers, RenumberingAtTheActionLimit) {
    ActionHistoryJournal journal(Scene{});
    // A hundred edits reach the limit on actions. They add number marks only, so there is no arrow
    // to renumber yet.
    for (int i = 0; i < 100; ++i) {
        record(journal, [&](MarkList& marks) {
            Mark mark = numberMark(i + 1, uuid(100 + i));
            marks.append(mark);
        });
    }
    // Nothing to number: nothing recorded and no error, though the journal is full.
    const ActionHistoryJournal full = journal;
    journal.renumberArrowsFromOne();
    EXPECT_EQ(journal, full);

    // The creation is added to an existing action, so the journal gains an arrow while its action
    // count stays at the limit.
    Access::actions(journal).back().mutations.append(creation(arrowMark(1, 4)));
    const ActionHistoryJournal withArrow = journal;
    // The error is caught by hand so that its kind can be checked, not just its type.
    try {
        journal.renumberArrowsFromOne();
        FAIL() << "renumbered a full journal";
    } catch (const ActionHistoryError& error) {
        EXPECT_EQ(error.kind(), ActionHistoryError::Kind::limit);
    }
    EXPECT_EQ(journal, withArrow);
}

TEST(ActionHistoryNumbers, RenumberingFailsOnAnUndecodableCreation) {
    HistoryMutation broken = creation(arrowMark(1, 1));
    // A lone brace is not complete JSON, so it can't be known which mark the action creates. The
    // counter upgrade on reading passes over such a creation, but renumbering fails on it.
    broken.payload = QByteArray("{");
    // Arrow 2 in the initial scene gives the renumbering something to do, so it can't end early
    // for want of arrows.
    ActionHistoryJournal journal = journalOf(Scene({arrowMark(2, 4)}, {}), {action(5, {broken})}, {5});
    const ActionHistoryJournal before = journal;
    // Any failure will do, as the text is not fixed here; what matters is that nothing was
    // recorded.
    EXPECT_NE(failureOf([&] { journal.renumberArrowsFromOne(); }), "ok");
    EXPECT_EQ(journal, before);
}
