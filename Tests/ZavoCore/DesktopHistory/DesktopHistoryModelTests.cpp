/*
 * Checks the rules a desktop state must meet and the views worked out from it. The budget tests
 * cover version and group counts, the order of groups against the journals, and decoded image
 * sizes; a commit that breaks a rule must leave the history unchanged. The projection tests cover
 * how many actions each display shows and which groups are blocked because part of them cannot
 * take effect, a result that `scenes` and `records` then reflect. The view tests show that records
 * and steps describe the groups whatever the preview shows.
 */
#include "DesktopHistoryTestSupport.h"
#include "Foundation/Sha256.h"
#include "ImageSamples.h"

#include <gtest/gtest.h>

namespace zavo::test {
namespace {

// A state of `versionCount` versions without journals whose groups have the ids 1 ... `groupCount`,
// dealt out over the versions; with `shared`, every version holds all of them.
Desktop::State stateOf(int versionCount, int groupCount, bool shared) {
    Desktop::State state;
    for (int v = 0; v < versionCount; ++v)
        state.versions.append(Desktop::Version{uuid(1000 + v), "V", {}, {}});
    for (int g = 0; g < groupCount; ++g) {
        // Without `shared`, group `g` goes to version `g % versionCount`, so 100 groups over 20
        // versions are five each. At least one version is needed, both for the remainder and for
        // `front()` below.
        for (int v = 0; v < versionCount; ++v) {
            if (shared || g % versionCount == v)
                state.versions[v].groups.append(Desktop::Group{uuid(g + 1), "G", Date{}, {}});
        }
    }
    state.current = state.versions.front().id;
    return state;
}

TEST(DesktopHistoryBudget, CountsVersionsAndDistinctGroups) {
    struct Case {
        const char* name;
        int versions;
        int groups;
        bool shared;
        std::string expected;
    };
    // The shared case lists 2 x 100 = 200 groups but only 100 different ids, so it passes. The
    // twenty-first version comes with just 21 groups, so only the version count can refuse it.
    const Case cases[] = {
        {"twenty versions, a hundred groups", 20, 100, false, "ok"},
        {"groups shared by versions count once", 2, 100, true, "ok"},
        {"a twenty-first version", 21, 21, false, Desktop::historyFullReason},
        {"a hundred and first group", 3, 101, false, Desktop::historyFullReason},
    };
    for (const Case& c : cases) {
        // The state to judge is passed in, so an empty history is enough here.
        Desktop history;
        EXPECT_EQ(failureOf([&] { history.validateBudget(stateOf(c.versions, c.groups, c.shared)); }),
                  c.expected)
            << c.name;
    }
}

TEST(DesktopHistoryBudget, GroupsMustListEveryJournalsVisibleActionsInOrder) {
    Desk desk;
    ASSERT_TRUE(desk.stroke({1}));
    ASSERT_TRUE(desk.stroke({1, 2}));
    // Display 3 is in no group and has no actions: that is consistent.
    EXPECT_EQ(failureOf([&] { desk->validateBudget(desk->state()); }), "ok");
    const Navigation before(desk.history);

    Desktop::State swapped = desk->state();
    // Both groups hold an action of display 1, so the swap reverses that display's order although
    // no action is missing.
    swapped.currentVersion().groups.swapItemsAt(0, 1);
    EXPECT_EQ(failureOf([&] { desk->validateBudget(swapped); }), Desktop::invalidGroupsReason);

    Desktop::State unlisted = desk->state();
    // Without the last group, display 1's second action and display 2's only one are visible in
    // their journals but listed in no group.
    unlisted.currentVersion().groups.removeLast();
    EXPECT_EQ(failureOf([&] { desk->validateBudget(unlisted); }), Desktop::invalidGroupsReason);
    EXPECT_EQ(Navigation(desk.history), before);

    Desktop::State restored = swapped;
    EXPECT_EQ(failureOf([&] {
                  // The first state is valid and the second is not, so checking only the first
                  // would let the broken one in.
                  Desktop::restoring({desk->state(), restored}, 1, std::nullopt);
              }),
              Desktop::invalidGroupsReason);
}

TEST(DesktopHistoryBudget, ImagesAreMeasuredFromTheirHeadersOnce) {
    const QByteArray one = pngOf(QImage(1, 1, QImage::Format_ARGB32));
    const QByteArray wide = pngOf(QImage(17, 2, QImage::Format_ARGB32));
    const auto sizes = Desktop::resources({one, wide, one});
    // The repeated image has the same SHA-256 key and makes one entry. A decoded row takes four
    // bytes a pixel, rounded up to a multiple of 64: one pixel gives 64, and 17 pixels give 68,
    // rounded up to 128, which over two rows is 256.
    ASSERT_EQ(sizes.size(), 2);
    EXPECT_EQ(sizes.value(QString::fromStdString(Sha256::hex(one))), 64);
    EXPECT_EQ(sizes.value(QString::fromStdString(Sha256::hex(wide))), 256);
    // Only the header is read: pixel data that does not inflate does not matter.
    EXPECT_EQ(Desktop::resources({pngHeaderOnly(100, 10)}).begin().value(), 448 * 10);
}

// The 10 by 10 frame is independent of the PNG's own pixel size, and it is the pixel size that the
// budget measures.
Sticker stickerOf(const QByteArray& png) {
    return Sticker(png, Rect{Point{0, 0}, Size{10, 10}}, 1, false, true, true);
}

// The journal of `display` with one more action made of `mutations`, listed at the end of every version.
ActionHistoryJournal withAction(Desk& desk, DisplayID display, int id, QList<HistoryMutation> mutations) {
    // Works on a copy, so the desk does not change until the caller commits the returned journal.
    ActionHistoryJournal journal = desk->current().journals.at(display);
    HistoryAction added = action(id, std::move(mutations));
    ActionHistoryJournalTestAccess::actions(journal).append(added);
    for (auto& version : ActionHistoryJournalTestAccess::versions(journal))
        version.actionIDs.append(added.id);
    return journal;
}

TEST(DesktopHistoryBudget, ASharedImageCountsOnceAcrossScenesActionsAndDisplays) {
    // 300,000,000 decoded bytes: once fits the budget, twice does not.
    const QByteArray big = pngHeaderOnly(10'000, 7'500);
    Desk desk(std::initializer_list<DisplayID>{});
    desk->includeDisplays({{1, Scene({}, {stickerOf(big)})}, {2, Scene({}, {stickerOf(big)})}});
    // The actions go to displays 1, 2 and 1. Together with the two initial scenes they hold the
    // image five times, so these commits pass only if it is counted once.
    for (int i = 0; i < 3; ++i) {
        const DisplayID display = 1 + i % 2;
        ASSERT_TRUE(
            desk->commitJournals({{display, withAction(desk, display, 10 + i, {creation(stickerOf(big))})}}));
    }
    const Navigation before(desk.history);
    // One more row makes a different image with a hash of its own and 300,040,000 bytes. The two
    // together come to 600,040,000, which is over the budget.
    EXPECT_EQ(failureOf([&] {
                  desk->commitJournals(
                      {{1, withAction(desk, 1, 20, {creation(stickerOf(pngHeaderOnly(10'000, 7'501)))})}});
              }),
              "tooLarge");
    EXPECT_EQ(Navigation(desk.history), before);
}

TEST(DesktopHistoryBudget, RefusesImagesAndPatchesItCannotMeasure) {
    QByteArray cut = smallPng();
    // In a PNG the width ends at byte 20 and the height follows, so this header stops before the
    // height.
    cut.truncate(20);
    // The patch value is JSON text holding the image as Base64. It can fail as JSON, as Base64 or
    // as an image, and the last gives a different error from the first two.
    const auto pngPatch = [](QByteArray value) {
        return patchOf(HistoryMutation::Kind::patchSticker,
                       {HistoryPropertyPatch{{"png"}, std::move(value)}});
    };
    struct Case {
        const char* name;
        HistoryMutation mutation;
        std::string expected;
    };
    const std::string undecodable = CoreError::invalidImage().message();
    // The 40,000 by 10 image would decode to only 1,600,000 bytes, far within the budget, so it is
    // refused for the width it claims and not for its size in memory.
    const Case cases[] = {
        {"a header claiming 40,000 pixels", creation(stickerOf(pngHeaderOnly(40'000, 10))), undecodable},
        {"a header cut short", creation(stickerOf(cut)), undecodable},
        {"a png patch that is not JSON", pngPatch("not json"), "invalid sticker image property"},
        {"a png patch that is not Base64", pngPatch("\"&&&&\""), "invalid sticker image property"},
        {"a png patch of an unreadable image", pngPatch(json::dumpBytes(json::bytes(cut))), undecodable},
    };
    for (const Case& c : cases) {
        Desk desk;
        ASSERT_TRUE(desk.stroke({1}));
        ASSERT_TRUE(desk->jump(0));
        // Taken after the jump, so each failure is compared with a history that is showing a
        // preview.
        const Navigation before(desk.history);
        const ActionHistoryJournal journal = withAction(desk, 2, 50, {c.mutation});
        EXPECT_EQ(failureOf([&] { desk->commitJournals({{2, journal}}); }), c.expected) << c.name;
        EXPECT_EQ(Navigation(desk.history), before) << c.name;
        // Nothing of a failed measurement is remembered as passed.
        EXPECT_EQ(failureOf([&] { desk->commitJournals({{2, journal}}); }), c.expected) << c.name;
    }
}

// ---- projection

TEST(DesktopHistoryProjection, CountsTheActionsOfTheGroupsShown) {
    Desk desk;
    // Display 1 is in all five groups, display 2 in groups 0, 2 and 4, and display 3 in groups 1
    // and 3. The first two groups therefore give the limits 2, 1 and 1.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(desk.stroke({1, static_cast<DisplayID>(2 + i % 2)}));
    const Desktop::ActionLimits none{{1, 0}, {2, 0}, {3, 0}};
    const Desktop::ActionLimits two{{1, 2}, {2, 1}, {3, 1}};
    const Desktop::ActionLimits all{{1, 5}, {2, 3}, {3, 2}};
    EXPECT_EQ(desk->projection(0).actionLimits, none);
    EXPECT_TRUE(desk->projection(0).blockedGroups.empty());
    // A count outside the range is brought to the nearest end: -4 works like 0, and 9 like all
    // five groups.
    EXPECT_EQ(desk->projection(-4).actionLimits, none);
    EXPECT_EQ(desk->projection().actionLimits, all);
    EXPECT_EQ(desk->projection(9).actionLimits, all);
    // Without an argument the projection follows the preview; an explicit count takes precedence
    // over it.
    ASSERT_TRUE(desk->jump(2));
    EXPECT_EQ(desk->projection().actionLimits, two);
    EXPECT_EQ(desk->projection(5).actionLimits, all);
}

// The mutations of a group's actions on all its displays.
qsizetype mutationsOf(const Desktop& history, const Desktop::Group& group) {
    // A group's record joins its actions from all displays into one action, so the record's
    // mutation count is checked against this sum.
    qsizetype count = 0;
    for (const auto& [display, ids] : group.members) {
        for (const HistoryAction& action : history.current().journals.at(display).actions()) {
            if (ids.contains(action.id))
                count += action.mutations.size();
        }
    }
    return count;
}

struct Chain : Desk {
    QUuid source, first, second;

    // A mark on display 1; a group moving it and drawing on display 2; a group moving that drawing and
    // drawing on display 3.
    Chain() {
        // EXPECT is used because gtest's ASSERT macros cannot be used in a constructor.
        EXPECT_TRUE(stroke({1}));
        // Each of these commits changes two displays, so a move that loses its target on one
        // display also decides about the drawing on the other.
        EXPECT_TRUE(history.commitJournals({{1, moved(1)}, {2, drawn(2)}}));
        EXPECT_TRUE(history.commitJournals({{2, moved(2)}, {3, drawn(3)}}));
        source = group(0).id;
        first = group(1).id;
        second = group(2).id;
    }
};

TEST(DesktopHistoryProjection, BlocksGroupsThatCannotTakeEffectOnEveryDisplayOverSeveralPasses) {
    Chain chain;
    EXPECT_TRUE(chain->projection().blockedGroups.empty());
    // With the source off, the first group's move on display 1 has no mark to act on, so the whole
    // group is blocked, its drawing on display 2 included. That drawing is what the second group
    // moves, so the second group falls too, but only in a pass after the first one is blocked.
    ASSERT_TRUE(chain->setActionsEnabled({chain.source}, false));

    const auto projected = chain->projection();
    EXPECT_EQ(projected.blockedGroups, (std::set<QUuid>{chain.first, chain.second}));
    const auto& drawnOnThree = chain.group(2).members.at(3);
    EXPECT_TRUE(projected.journals.at(3).currentVersion().disabled.contains(drawnOnThree.front()));
    // The history's own journals are untouched; only the projection switches the actions off.
    EXPECT_TRUE(chain->current().journals.at(3).currentVersion().disabled.empty());
    // Both drawings would work on their own displays; they are missing because their groups failed
    // elsewhere.
    const auto scenes = chain->scenes();
    EXPECT_TRUE(scenes.at(2).marks().isEmpty());
    EXPECT_TRUE(scenes.at(3).marks().isEmpty());

    const auto records = chain->records();
    ASSERT_EQ(records.size(), 3);
    EXPECT_FALSE(records[0].enabled);
    EXPECT_FALSE(records[0].effective);
    EXPECT_EQ(records[0].inactiveReason, "Disabled");
    // Blocked is not the same as disabled: the user's switch stays on, the reason differs from the
    // source's, and the record still carries all of the group's mutations.
    for (qsizetype i : {1, 2}) {
        EXPECT_TRUE(records[i].enabled);
        EXPECT_FALSE(records[i].effective);
        EXPECT_EQ(records[i].inactiveReason, Desktop::blockedReason);
        EXPECT_EQ(records[i].action.mutations.size(), mutationsOf(chain.history, chain.group(i)));
    }
    // With the chain's second group not shown, only the first is judged.
    EXPECT_EQ(chain->projection(2).blockedGroups, std::set<QUuid>{chain.first});
}

TEST(DesktopHistoryViews, AGroupOnOneDisplayCarriesItsActionsOwnReason) {
    Desk desk;
    ASSERT_TRUE(desk.stroke({1}));
    // The move depends on the mark made by the first group, so it loses its effect when that group
    // is switched off.
    ASSERT_TRUE(desk->commitJournals({{1, desk.moved(1)}}));
    ASSERT_TRUE(desk->setActionsEnabled({desk.group(0).id}, false));

    const auto journalRecords = desk->current().journals.at(1).replay().records;
    ASSERT_EQ(journalRecords.size(), 2);
    ASSERT_TRUE(journalRecords[1].inactiveReason);
    const auto records = desk->records();
    ASSERT_EQ(records.size(), 2);
    EXPECT_TRUE(records[1].enabled);
    EXPECT_FALSE(records[1].effective);
    EXPECT_EQ(records[1].inactiveReason, journalRecords[1].inactiveReason);
    // The group has no other display that must be kept in step, so it is ineffective without being
    // blocked and shows the journal's reason, not `blockedReason`.
    EXPECT_TRUE(desk->projection().blockedGroups.empty());
}

TEST(DesktopHistoryViews, AnEmptyDesktopHasOneStepAndNoRecords) {
    Desk desk;
    // The opening step stands for the desktop before any group, so there is one even when there
    // are no records.
    ASSERT_EQ(desk->steps().size(), 1);
    EXPECT_EQ(desk->steps().front().name, "Desktop");
    // The opening step's date lies far below those that strokes get, such as 1001, so it comes
    // before every group's.
    EXPECT_LT(desk->steps().front().date, Date{-6e10});
    EXPECT_TRUE(desk->records().isEmpty());
    ASSERT_EQ(desk->versions().size(), 1);
    EXPECT_EQ(desk->versions().front().name, "Original");
    EXPECT_TRUE(desk->versions().front().actionIDs.isEmpty());
}

TEST(DesktopHistoryViews, RecordsAndStepsFollowTheGroupsNotThePreview) {
    Desk desk;
    ASSERT_TRUE(desk.stroke({1, 2}, "Pen"));
    ASSERT_TRUE(desk.stroke({3}, "Arrow"));
    ASSERT_TRUE(desk->restoreInitial());
    // Only the first group is shown from here on, yet all three records and all four steps are
    // expected.
    ASSERT_TRUE(desk->jump(1));

    const auto records = desk->records();
    ASSERT_EQ(records.size(), 3);
    // A record stands for a whole group, so its action has the group's id and name and not those
    // of an action in a journal.
    EXPECT_EQ(records[0].action.id, desk.group(0).id);
    EXPECT_EQ(records[0].action.name, "Move stickers to display");
    EXPECT_EQ(records[0].action.mutations.size(), mutationsOf(desk.history, desk.group(0)));
    EXPECT_TRUE(records[0].effective);
    EXPECT_FALSE(records[0].inactiveReason);
    EXPECT_FALSE(records[0].action.restoresInitial);
    EXPECT_EQ(records[1].action.name, "Arrow");
    EXPECT_TRUE(records[2].action.restoresInitial);

    const auto steps = desk->steps();
    // The opening step comes before the three groups, so step `i` belongs to group `i - 1`, and
    // `steps[2]` is the arrow of group 1.
    ASSERT_EQ(steps.size(), 4);
    EXPECT_EQ(steps[2], (Desktop::Step{"Arrow", desk.group(1).date}));
}

} // namespace
} // namespace zavo::test
