/*
 * Checks how displays join a history that already has undo states, and how the numbers of its
 * marks stay reserved. Reserved numbers are gathered from undone states too, and the answers are
 * kept in a `NumberReservationCache` under display, tool and excluded mark ids. The history turns
 * to another cache when its states change, so an answer does not outlive the states it came from.
 * The last two tests use the cache alone, first at its limits and then from two threads.
 */
#include "DesktopHistoryTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace zavo::test {
namespace {

TEST(DesktopHistoryDisplays, IncludingANewDisplayReachesEveryVersionOfEveryState) {
    Desk desk({1});
    ASSERT_TRUE(desk.stroke({1}));
    ASSERT_TRUE(desk->keepVersion());
    ASSERT_TRUE(desk.stroke({1}));
    // Leaves four states with the cursor on the third, so one state lies ahead for redo, and the
    // last two states hold two versions each.
    ASSERT_TRUE(desk->undo());
    const auto cache = desk->numberReservations();
    const ActionHistoryJournal first = desk->current().journals.at(1);

    // Display 1 is already known, so the scene given for it is ignored. Nothing is added, and the
    // cache stays the same one.
    desk->includeDisplays({{1, Scene({pen(5, Point{1, 1})}, {})}});
    EXPECT_EQ(desk->current().journals.at(1), first);
    EXPECT_EQ(desk->numberReservations(), cache);

    const Scene second({pen(6, Point{2, 2})}, {});
    desk->includeDisplays({{1, Scene()}, {2, second}});
    EXPECT_NE(desk->numberReservations(), cache);
    // The state ahead of the cursor counts as well: without display 2 in it, a redo would lose the
    // display.
    for (const auto& state : desk->controlUndo()) {
        for (const auto& version : state.versions)
            EXPECT_EQ(version.journals.at(2).initialScene(), second);
    }
    EXPECT_EQ(desk->state(), desk->controlUndo()[desk->cursor()]);
    EXPECT_EQ(desk->scenes().at(2), second);
    // The new display joins the next change like any other.
    ASSERT_TRUE(desk.stroke({2}));
    // One mark from the display's initial scene and one from the stroke.
    EXPECT_EQ(desk->scenes().at(2).marks().size(), 2);
}

TEST(DesktopHistoryDisplays, NumbersOfUndoneStatesStayReserved) {
    Desk desk({1, 2});
    ActionHistoryJournal journal = desk->current().journals.at(1);
    journal.append(Scene({numberMark(7, uuid(70))}, {}), "Number", Date{1});
    ASSERT_TRUE(desk->commitJournals({{1, journal}}));
    ASSERT_TRUE(desk->undo());

    EXPECT_TRUE(desk->reservedNumbers(1, Tool::pen, {}).empty());
    EXPECT_EQ(desk->numberReservations()->entryCount(), 0u);
    // Number 7 is used only in the undone state, but a redo would bring it back, so it must not be
    // given out again.
    EXPECT_EQ(desk->reservedNumbers(1, Tool::number, {}), std::set<std::int64_t>{7});
    EXPECT_TRUE(desk->reservedNumbers(1, Tool::number, {uuid(70)}).empty());
    EXPECT_TRUE(desk->reservedNumbers(2, Tool::number, {}).empty());
    // The three number questions differ in display or excluded ids and make three entries; the two
    // empty answers are stored like the other.
    EXPECT_EQ(desk->numberReservations()->entryCount(), 3u);

    // A copy shares the cache until it accepts a state of its own.
    Desktop copy = desk.history;
    EXPECT_EQ(copy.numberReservations(), desk->numberReservations());
    ASSERT_TRUE(copy.keepVersion());
    EXPECT_NE(copy.numberReservations(), desk->numberReservations());
}

// Gives `count` values in a row beginning with `from`: `numbers(1, 3)` is 1, 2 and 3, and a count
// of 0 gives an empty set.
std::set<std::int64_t> numbers(std::int64_t from, std::int64_t count) {
    std::set<std::int64_t> result;
    for (std::int64_t n = from; n < from + count; ++n)
        result.insert(n);
    return result;
}

std::set<QUuid> ids(int count) {
    std::set<QUuid> result;
    for (int i = 0; i < count; ++i)
        result.insert(uuid(i + 1));
    return result;
}

TEST(NumberReservationCache, StoresWithinItsLimitsAndEmptiesAllAtOnce) {
    NumberReservationCache cache;
    int computed = 0;
    const auto compute = [&](std::int64_t count) {
        // `count` is captured by value because it is a parameter, gone by the time the returned
        // lambda runs. `computed` outlives both lambdas and can be counted by reference.
        return [&computed, count] {
            ++computed;
            return numbers(1, count);
        };
    };

    cache.result(1, Tool::number, {}, compute(3));
    cache.result(1, Tool::number, {}, compute(3));
    EXPECT_EQ(computed, 1);

    computed = 0;
    // 513 excluded ids are too many to store, so both calls compute. With 512 the second call gets
    // the stored answer, which makes three computations in all.
    cache.result(1, Tool::number, ids(513), compute(3));
    cache.result(1, Tool::number, ids(513), compute(3));
    EXPECT_EQ(computed, 2);
    cache.result(1, Tool::number, ids(512), compute(3));
    cache.result(1, Tool::number, ids(512), compute(3));
    EXPECT_EQ(computed, 3);

    // The sixty-fifth key empties the cache before it is stored.
    for (DisplayID display = 2; cache.entryCount() < NumberReservationCache::maximumEntries; ++display)
        cache.result(display, Tool::arrow, {}, compute(1));
    // Two entries were there before the loop, so it used displays 2 to 63 to reach 64, and 999 is
    // a new key.
    cache.result(999, Tool::arrow, {}, compute(1));
    EXPECT_EQ(cache.entryCount(), 1u);
    EXPECT_EQ(cache.cachedNumbers(), 1);

    // Too many numbers for one entry: returned, never stored.
    EXPECT_EQ(cache.result(5, Tool::number, {}, compute(64'001)).size(), 64'001u);
    EXPECT_EQ(cache.entryCount(), 1u);
    // Too many numbers in all: the others go.
    cache.result(6, Tool::number, {}, compute(64'000));
    // The one number already stored and 64,000 more would be 64,001 in all, one too many.
    EXPECT_EQ(cache.entryCount(), 1u);
    EXPECT_EQ(cache.cachedNumbers(), 64'000);
}

TEST(NumberReservationCache, ServesTwoThreadsAtOnce) {
    NumberReservationCache cache;
    std::atomic<bool> wrong = false;
    const auto hammer = [&](int seed) {
        for (int i = 0; i < 4'000; ++i) {
            // Eighty displays are more than the 64 entries that fit, so the cache keeps being
            // emptied while both threads use it.
            const auto display = static_cast<DisplayID>((i * 7 + seed) % 80);
            const std::int64_t count = 1 + (i + seed) % 900;
            const auto result = cache.result(display, i % 2 ? Tool::arrow : Tool::number,
                                             display % 3 ? std::set<QUuid>{} : ids(2),
                                             [&] { return numbers(display, count); });
            // Two requests of one key may store different sets here; each must get a set it asked for or
            // one stored under its key.
            if (result.empty() || *result.begin() != display)
                wrong = true;
            // The totals are read while the other thread may be storing, so they must not be over
            // a limit even for a moment.
            if (cache.entryCount() > NumberReservationCache::maximumEntries ||
                cache.cachedNumbers() > NumberReservationCache::maximumNumbers)
                wrong = true;
        }
    };
    std::thread other(hammer, 1);
    hammer(2);
    // The flag is read only after the join, when both threads have finished their rounds.
    other.join();
    EXPECT_FALSE(wrong);
}

} // namespace
} // namespace zavo::test
