/*
 * Walks a three-display desktop history through 150 pseudo-random commands for each of two seeds
 * and checks its rules after every step. A step records a snapshot, runs one command, and treats a
 * false result or an exception as a refusal, which must leave the snapshot unchanged. It then
 * compares the groups with the journals and the live state with the undo stack, and tries an undo
 * and redo on a copy. The step text grows as the command is chosen, so a failure names the seed,
 * step and command.
 */
#include "DesktopHistoryTestSupport.h"

#include <gtest/gtest.h>
#include <random>

namespace zavo::test {
namespace {

// Every version's groups list each display's visible actions in journal order, and the live state is the
// stack entry under the cursor.
void expectConsistent(const Desktop& history, const std::string& step) {
    for (const auto& version : history.state().versions) {
        for (const auto& [display, journal] : version.journals)
            ASSERT_EQ(Desk::grouped(version, display), journal.currentVersion().actionIDs)
                << step << ", version " << version.name << ", display " << display;
    }
    ASSERT_EQ(history.state(), history.controlUndo().at(history.cursor())) << step;
}

TEST(DesktopHistoryRandom, StrokesVersionsAndNavigationKeepTheGroupsWhole) {
    for (unsigned seed : {1u, 2u}) {
        std::mt19937 random(seed);
        // Returns 0 to n - 1. n must be positive, so a branch that picks a group first checks that
        // there is one.
        const auto below = [&](int n) {
            return static_cast<int>(random() % static_cast<unsigned>(n));
        };
        Desk desk;
        int changes = 0;
        int blockedSteps = 0;
        for (int i = 0; i < 150; ++i) {
            const auto groups = static_cast<int>(desk->current().groups.size());
            // Out of 20 values, 0-6 draw, 7-8 move, 9-11 switch a group, 12 changes version, 13-15
            // undo, 16-18 redo and 19 jumps. With no groups yet, 9-11 fall through to undo.
            const int choice = below(20);
            std::string step = "seed " + std::to_string(seed) + " step " + std::to_string(i);
            const Navigation before(desk.history);
            bool refused = false;
            try {
                if (choice <= 6) {
                    step += " stroke";
                    std::initializer_list<DisplayID> sets[] = {{1}, {2}, {3}, {1, 2}, {2, 3}, {1, 2, 3}};
                    refused = !desk.stroke(sets[below(6)]);
                } else if (choice <= 8) {
                    // A stroke moved on one display while another display gains one: the group depends on
                    // the stroke's own group, so switching that off blocks it.
                    step += " move";
                    const auto moving = static_cast<DisplayID>(1 + below(3));
                    // Differs from the moving display whatever is drawn: moving 3 gives 1 + 3 % 3
                    // = 1 or 1 + 4 % 3 = 2.
                    const auto drawing = static_cast<DisplayID>(1 + (moving + below(2)) % 3);
                    refused =
                        !desk->commitJournals({{moving, desk.moved(moving)}, {drawing, desk.drawn(drawing)}});
                } else if (choice <= 11 && groups > 0) {
                    step += " enable";
                    refused = !desk->setActionsEnabled({desk.group(below(groups)).id}, below(3) == 0);
                } else if (choice == 12) {
                    step += below(2) ? " keep" : " select";
                    refused = step.ends_with("keep")
                                  ? !desk->keepVersion()
                                  : !desk->selectVersion(
                                        desk->state().versions[below(desk->state().versions.size())].id);
                } else if (choice <= 15) {
                    step += " undo";
                    // The result is ignored here and for redo and jump, so a step with nothing to
                    // undo still counts as a change.
                    desk->undo();
                } else if (choice <= 18) {
                    step += " redo";
                    desk->redo();
                } else {
                    step += " jump";
                    desk->jump(below(groups + 1));
                }
            } catch (const std::exception& error) {
                step += std::string(" failed: ") + error.what();
                refused = true;
            }
            if (refused) {
                ASSERT_EQ(Navigation(desk.history), before) << step;
            } else {
                ++changes;
            }
            expectConsistent(desk.history, step);
            blockedSteps += !desk->projection().blockedGroups.empty();

            const auto scenes = desk->scenes();
            // The copy takes the extra undo and redo, leaving the walk's own cursor where the
            // command put it.
            Desktop copy = desk.history;
            if (copy.undo()) {
                ASSERT_EQ(copy.redo(), scenes) << step;
            }
        }
        EXPECT_GT(changes, 90) << "seed " << seed;
        // The moves must keep producing groups that the projection blocks, or half the model goes untried.
        EXPECT_GT(blockedSteps, 0) << "seed " << seed;
    }
}

} // namespace
} // namespace zavo::test
