/*
 * Checks how badge numbers are picked for number marks and for numbered arrows, which count
 * separately. The tests build small scenes and history journals and bundle them as Sources,
 * together with an optional second journal and an optional callback for numbers held elsewhere.
 * That bundle feeds both the gathering of reserved numbers and the search for the next free one.
 * Renumbering a scene takes the reserved numbers as an argument instead, and numbering converted
 * arrows asks for them through a callback, so those tests can supply the numbers directly.
 */
#include "Editing/BadgeNumbering.h"
#include "History/HistoryArrowNumbering.h"
#include "HistoryTestSupport.h"

#include <gtest/gtest.h>

namespace zavo {
namespace {

using badgeNumbering::Numbers;
using test::uuid;

// The number is stored whatever the kind, so a filled arrow can carry a number that must not count
// as reserved.
Mark arrow(std::int64_t number, const QUuid& id, ArrowKind kind = ArrowKind::numbered) {
    InkStyle style = test::plainStyle();
    style.arrowKind = kind;
    Mark mark(Tool::arrow, {Point{0, 0}, Point{20, 20}}, QString(), style, number);
    mark.id = id;
    return mark;
}

// The new value travels as decimal text under the one-part path "number", so 9 becomes the single
// byte "9".
HistoryMutation numberPatch(const QUuid& id, std::int64_t number) {
    HistoryMutation mutation;
    mutation.kind = HistoryMutation::Kind::patchMark;
    mutation.objectID = id;
    mutation.properties.append(HistoryPropertyPatch{{"number"}, QByteArray::number(number)});
    return mutation;
}

// A journal over `initial` whose actions each sit in their own version.
ActionHistoryJournal journalWith(const Scene& initial, QList<HistoryAction> actions) {
    // Version ids run from 901 upwards, clear of the small action ids used in these tests. Listing
    // each action in a version matters because the numbers of an unlisted action are not gathered.
    ActionHistoryJournal journal(initial);
    int versionID = 900;
    for (const HistoryAction& action : actions) {
        ActionHistoryJournalTestAccess::actions(journal).append(action);
        ActionHistoryJournalTestAccess::versions(journal).append(test::version(++versionID, {action.id}));
    }
    return journal;
}

// The largest number handed out is 1'000'000, and 1'000'001 is the answer when nothing is left. A
// start below 1 is raised to 1, and a start of 5'000'000 gives the same answer as a full range.
TEST(BadgeNumbering, NextAvailableNumberSkipsTakenNumbersAndStopsWhenNoneIsLeft) {
    const Scene empty;
    const ActionHistoryJournal journal(empty);
    const badgeNumbering::Sources nothing{journal, nullptr, nullptr, empty};
    EXPECT_EQ(badgeNumbering::nextAvailable(nothing, Tool::number, 0, {}), 1);
    EXPECT_EQ(badgeNumbering::nextAvailable(nothing, Tool::number, 5'000'000, {}), 1'000'001);

    const Scene taken(
        {test::numberMark(2, uuid(1)), test::numberMark(3, uuid(2)), test::numberMark(5, uuid(3))}, {});
    const badgeNumbering::Sources some{journal, nullptr, nullptr, taken};
    // From 2 the search passes 2 and 3 and stops at 4, before it reaches the taken 5. Excluding
    // the two marks that hold 2 and 3 makes the start itself free.
    EXPECT_EQ(badgeNumbering::nextAvailable(some, Tool::number, 2, {}), 4);
    EXPECT_EQ(badgeNumbering::nextAvailable(some, Tool::number, 2, {uuid(1), uuid(2)}), 2);
    // Arrows do not count number marks.
    EXPECT_EQ(badgeNumbering::nextAvailable(some, Tool::arrow, 2, {}), 2);

    Numbers all;
    for (std::int64_t n = 1; n <= 1'000'000; ++n)
        all.insert(n);
    EXPECT_EQ(badgeNumbering::firstFree(all, 1), 1'000'001);
    // The callback returns a std::set while firstFree takes Numbers, so the same million numbers
    // are needed in both forms. The lambda captures this set by reference, so the set must outlive
    // the calls that use it.
    const std::set<std::int64_t> allNumbers(all.begin(), all.end());
    const badgeNumbering::ExternalReservations everything = [&](Tool, const std::set<QUuid>&) {
        return allNumbers;
    };
    const badgeNumbering::Sources full{journal, nullptr, &everything, empty};
    EXPECT_EQ(badgeNumbering::nextAvailable(full, Tool::number, 1, {}), 1'000'001);

    // With repeats allowed, reservations no longer matter for arrows: 7 is returned although the
    // scene's own arrow holds it and the callback reserves the whole range. The lower limit still
    // applies, so -3 becomes 1.
    Scene repeats({arrow(7, uuid(4))}, {});
    repeats.allowsRepeatedArrowNumbers = true;
    const badgeNumbering::Sources repeating{journal, nullptr, &everything, repeats};
    EXPECT_EQ(badgeNumbering::nextAvailable(repeating, Tool::arrow, 7, {}), 7);
    EXPECT_EQ(badgeNumbering::nextAvailable(repeating, Tool::arrow, -3, {}), 1);
}

TEST(BadgeNumbering, NextAvailableAgreesWithTheFirstNumberFreeOfTheReservations) {
    // Runs of taken numbers that end on, before and after the edges of 64, out-of-range reservations
    // and starts around them: the quick search must find what walking the reserved set finds.
    std::set<std::int64_t> taken{-4, 0, 1'000'001, 1'000'002, 5'000'000};
    // These runs and the marks numbered 64, 192 and 193 together take 1 to 193 without a gap, so
    // 194 is the first free number. Each run leaves its neighbour to a different source, so a
    // source that is dropped shows up as a hole.
    for (std::int64_t n = 1; n <= 63; ++n)
        taken.insert(n);
    for (std::int64_t n = 65; n <= 191; ++n)
        taken.insert(n);
    // Both ends of this run, 999'936 and 1'000'000, are multiples of 64, and the run reaches the
    // upper limit, so a search that enters it can only end at 1'000'001.
    for (std::int64_t n = 999'936; n <= 1'000'000; ++n)
        taken.insert(n);
    const badgeNumbering::ExternalReservations external = [&](Tool, const std::set<QUuid>&) {
        return taken;
    };
    const Scene scene({test::numberMark(64, uuid(1)), test::numberMark(192, uuid(2))}, {});
    // The mark numbered 193 exists only in the journal's starting scene, which counts without any
    // action or version.
    const ActionHistoryJournal journal(Scene({test::numberMark(193, uuid(3))}, {}));
    const badgeNumbering::Sources sources{journal, nullptr, &external, scene};
    for (const std::int64_t start :
         {-7ll, 0ll, 1ll, 2ll, 63ll, 64ll, 65ll, 127ll, 128ll, 190ll, 192ll, 194ll, 999'935ll, 999'936ll,
          999'999ll, 1'000'000ll, 1'000'001ll, 1'000'002ll}) {
        // Excluding the first and third marks frees 64 and 193 but leaves 192 taken by the second,
        // so the same starts are tried against a set with holes.
        for (const QSet<QUuid>& excluding : {QSet<QUuid>{}, QSet<QUuid>{uuid(1), uuid(3)}}) {
            SCOPED_TRACE(start);
            const Numbers reserved = badgeNumbering::reserved(sources, Tool::number, excluding);
            // Starts at or past the end are answered here without firstFree, because their result
            // is fixed whatever the set holds. The set does contain 1'000'001 and 1'000'002, which
            // must not push the answer further up.
            const std::int64_t expected = start >= badgeNumbering::exhausted
                                              ? badgeNumbering::exhausted
                                              : badgeNumbering::firstFree(reserved, start);
            EXPECT_EQ(badgeNumbering::nextAvailable(sources, Tool::number, start, excluding), expected);
        }
    }
    EXPECT_EQ(badgeNumbering::nextAvailable(sources, Tool::number, 1, {}), 194);
    EXPECT_EQ(badgeNumbering::nextAvailable(sources, Tool::number, 1, {uuid(1)}), 64);
    // The search does not wrap round: 194 is free, but it lies below the start.
    EXPECT_EQ(badgeNumbering::nextAvailable(sources, Tool::number, 999'936, {}), 1'000'001);
}

TEST(BadgeNumbering, ReservationsGatherEveryReachableSource) {
    const Scene initial({test::numberMark(1, uuid(1)), arrow(1, uuid(2))}, {});
    const Mark otherVersion = test::numberMark(8, uuid(3));
    const Mark unlisted = test::numberMark(40, uuid(4));
    // The first action creates a mark numbered 8, the second changes the starting mark from 1 to
    // 9, and the third creates a filled arrow carrying 6.
    ActionHistoryJournal journal =
        journalWith(initial, {test::action(10, {test::creation(otherVersion)}),
                              test::action(11, {numberPatch(uuid(1), 9)}),
                              test::action(12, {test::creation(arrow(6, uuid(5), ArrowKind::filled))})});
    // An action that no version lists is out of reach.
    ActionHistoryJournalTestAccess::actions(journal).append(test::action(13, {test::creation(unlisted)}));

    const Scene current({test::numberMark(20, uuid(6)), arrow(3, uuid(7))}, {});
    const ActionHistoryJournal newest =
        journalWith(Scene(), {test::action(20, {test::creation(test::numberMark(30, uuid(8)))})});
    std::set<QUuid> lastExcluded;
    const badgeNumbering::ExternalReservations external = [&](Tool tool, const std::set<QUuid>& excluding) {
        lastExcluded = excluding;
        return tool == Tool::number ? std::set<std::int64_t>{50} : std::set<std::int64_t>{51};
    };

    const badgeNumbering::Sources sources{journal, &newest, &external, current};
    // The starting scene gives 1, the listed actions 8 and 9, the current scene 20, the second
    // journal 30 and the callback 50. The 1 stays reserved although a later action changes that
    // mark to 9, and the unlisted 40 is absent.
    EXPECT_EQ(badgeNumbering::reserved(sources, Tool::number, {}), (Numbers{1, 8, 9, 20, 30, 50}));
    // The filled arrow's 6 is left out, since only numbered arrows reserve.
    EXPECT_EQ(badgeNumbering::reserved(sources, Tool::arrow, {}), (Numbers{1, 3, 51}));
    // The callback would answer 51 for a pen too, so an empty result shows that its numbers are
    // not taken for a tool without badges.
    EXPECT_TRUE(badgeNumbering::reserved(sources, Tool::pen, {}).isEmpty());

    // The excluded ids are handed on to the callback, which has to apply them to its own numbers.
    badgeNumbering::reserved(sources, Tool::number, {uuid(6)});
    EXPECT_EQ(lastExcluded, std::set<QUuid>{uuid(6)});

    const badgeNumbering::Sources withoutRedo{journal, nullptr, nullptr, current};
    // Excluding the first mark drops both its starting 1 and its patched 9, and excluding the
    // sixth drops 20. Without the second journal and the callback only 8 remains.
    EXPECT_EQ(badgeNumbering::reserved(withoutRedo, Tool::number, {uuid(1), uuid(6)}), (Numbers{8}));
}

// Exclusion goes by object and not by number: 4 stays reserved while the journal's mark still
// holds it, and is free once both holders are excluded.
TEST(BadgeNumbering, ExcludingAnObjectKeepsTheSameNumberHeldByAnother) {
    const Mark first = test::numberMark(4, uuid(1));
    const Mark second = test::numberMark(4, uuid(2));
    const ActionHistoryJournal journal = journalWith(Scene(), {test::action(10, {test::creation(second)})});
    const Scene current({first}, {});
    const badgeNumbering::Sources sources{journal, nullptr, nullptr, current};
    EXPECT_EQ(badgeNumbering::reserved(sources, Tool::number, {uuid(1)}), (Numbers{4}));
    EXPECT_TRUE(badgeNumbering::reserved(sources, Tool::number, {uuid(1), uuid(2)}).isEmpty());
}

TEST(BadgeNumbering, ArrowNumbersComeFromKindChangesAndRenumberings) {
    const Mark filled = arrow(0, uuid(1), ArrowKind::filled);
    HistoryMutation becomesNumbered;
    becomesNumbered.kind = HistoryMutation::Kind::patchMark;
    becomesNumbered.objectID = filled.id;
    // The patch sets the number before the kind. The 12 counts only because the same mutation also
    // turns the filled arrow into a numbered one, so the two properties must be read together.
    becomesNumbered.properties = {HistoryPropertyPatch{{"number"}, QByteArray("12")},
                                  HistoryPropertyPatch{{"style", "arrowKind"}, QByteArray("\"numbered\"")}};
    HistoryMutation renumbering;
    renumbering.kind = HistoryMutation::Kind::renumberArrows;
    // A renumbering carries its own pairs of arrow id and number, and they count even though
    // neither arrow is in the starting scene. Excluding the third id removes 15 and keeps 14.
    renumbering.payload = arrowNumbering::encode({{uuid(2), 14}, {uuid(3), 15}});
    const ActionHistoryJournal journal = journalWith(
        Scene({filled}, {}), {test::action(10, {becomesNumbered}), test::action(11, {renumbering})});
    EXPECT_EQ(badgeNumbering::journalNumbers(journal, Tool::arrow, {uuid(3)}), (Numbers{12, 14}));
    EXPECT_TRUE(badgeNumbering::journalNumbers(journal, Tool::number, {}).isEmpty());
}

TEST(BadgeNumbering, RenumberFillsFreeNumbersAroundTakenOnes) {
    struct Case {
        const char* name;
        QList<std::int64_t> numbers;
        QList<bool> locked;
        QList<std::int64_t> expected;
        std::int64_t nextNumber;
    };
    // In the first case the locked mark keeps 2, so the others take 1, 3 and 4 in list order and
    // the counter moves to 5. In the second case two marks share 4 and come out with separate
    // numbers.
    const Case cases[] = {
        {"locked 2 stays", {2, 5, 7, 9}, {true, false, false, false}, {2, 1, 3, 4}, 5},
        {"repeats", {4, 4, 9}, {false, false, false}, {1, 2, 3}, 4},
    };
    for (const auto& c : cases) {
        QList<Mark> marks;
        for (qsizetype i = 0; i < c.numbers.size(); ++i) {
            Mark mark = test::numberMark(c.numbers[i], uuid(int(i) + 1));
            mark.locked = c.locked[i];
            marks.append(mark);
        }
        // An arrow numbered 1 must neither keep a number mark from getting 1 nor be renumbered
        // itself.
        marks.append(arrow(1, uuid(50)));
        const Scene scene(marks, {});
        const ActionHistoryJournal journal(scene);
        const badgeNumbering::Sources sources{journal, nullptr, nullptr, scene};
        // The marks about to be renumbered are left out of the reservations, so that their own old
        // numbers can be given out again. The journal starts from the same scene, so the exclusion
        // has to work there too.
        const auto result = badgeNumbering::renumbered(
            scene,
            badgeNumbering::reserved(sources, Tool::number, badgeNumbering::renumberableNumberMarks(scene)));
        ASSERT_TRUE(result) << c.name;
        QList<std::int64_t> numbers;
        for (const Mark& mark : result->marks()) {
            if (mark.tool == Tool::number)
                numbers.append(mark.number);
        }
        EXPECT_EQ(numbers, c.expected) << c.name;
        EXPECT_EQ(result->nextNumber, c.nextNumber) << c.name;
        EXPECT_EQ(result->marks().last().number, 1) << c.name;
    }

    // With nothing but a locked mark there is nothing to renumber, and the result is empty instead
    // of an unchanged scene.
    Mark locked = test::numberMark(3, uuid(1));
    locked.locked = true;
    EXPECT_FALSE(badgeNumbering::renumbered(Scene({locked}, {}), {}));

    // A mark that could be renumbered but finds no free number also gives an empty result.
    Numbers crowded;
    for (std::int64_t n = 1; n <= 1'000'000; ++n)
        crowded.insert(n);
    EXPECT_FALSE(badgeNumbering::renumbered(Scene({test::numberMark(3, uuid(1))}, {}), crowded));
}

TEST(BadgeNumbering, OnlyArrowsThatBecameNumberedReceiveNumbers) {
    const Scene current(
        {arrow(0, uuid(1), ArrowKind::filled), arrow(2, uuid(2)), test::numberMark(1, uuid(3))}, {});
    Scene target = current;
    target.nextArrowNumber = 2;
    MarkList marks = current.marks();
    // The first arrow turns from filled to numbered, the second only changes colour, and the
    // appended one is not in the current scene at all. The first and the last need numbers, while
    // the second was numbered before and keeps its 2.
    marks[0].style.arrowKind = ArrowKind::numbered;
    marks[1].style.color = InkColor(0, 1, 0, 1);
    marks.append(arrow(2, uuid(4)));
    int asked = 0;
    badgeNumbering::assignToConvertedArrows(marks, target, current, [&] {
        ++asked;
        return Numbers{2, 3};
    });
    // The reserved numbers are fetched once for both arrows. Starting at the counter's 2, the
    // search passes the reserved 2 and 3, gives 4 and then 5, and leaves the counter at 6.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(marks[0].number, 4);
    EXPECT_EQ(marks[1].number, 2);
    EXPECT_EQ(marks[3].number, 5);
    EXPECT_EQ(target.nextArrowNumber, 6);

    // With repeats allowed the arrows are numbered on from the counter, consulting nothing.
    MarkList again = current.marks();
    again[0].style.arrowKind = ArrowKind::numbered;
    Scene repeating = current;
    repeating.allowsRepeatedArrowNumbers = true;
    repeating.nextArrowNumber = 2;
    // The arrow takes the counter's 2 although another arrow holds it, and the callback is not
    // called, so the tally stays at 1.
    badgeNumbering::assignToConvertedArrows(again, repeating, current, [&] {
        ++asked;
        return Numbers{2};
    });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(again[0].number, 2);
    EXPECT_EQ(repeating.nextArrowNumber, 3);

    // Nothing converted: neither list nor scene changes.
    MarkList unchanged = current.marks();
    Scene untouched = current;
    badgeNumbering::assignToConvertedArrows(unchanged, untouched, current, [] { return Numbers{}; });
    EXPECT_EQ(unchanged, current.marks());
    EXPECT_EQ(untouched, current);
}

} // namespace
} // namespace zavo
