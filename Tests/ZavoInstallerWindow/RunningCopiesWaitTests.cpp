/*
 * Tests the wait for running copies to end, and two small decisions of the installer flow. The
 * wait runs on the manual clock, with a probe that counts its polls and records which of its two
 * endings came and when. The flow tests call plain functions with made-up paths and user ids, so
 * they touch neither disk nor processes.
 */
#include "InstallerWindowTestSupport.h"
#include "Window/RunningCopiesWait.h"

#include <gtest/gtest.h>

namespace zavo::installer::test {
namespace {

struct WaitProbe {
    std::shared_ptr<ManualInstallerClock> clock = std::make_shared<ManualInstallerClock>();
    // The poll (1-based) at which the copies are gone; 0 for never.
    int goneAtPoll = 0;
    int polls = 0;
    int gone = 0;
    int expired = 0;
    // Negative until an ending is reported, because 0 is a valid end time.
    double endedAt = -1;

    std::shared_ptr<RunningCopiesWait> start() {
        // True means copies still run. With `goneAtPoll` 3 the first two polls give true and the
        // third false; with 0 the counter never matches, as it is raised before the comparison.
        return RunningCopiesWait::start(clock, {[this] { return ++polls != goneAtPoll; },
                                                [this] {
                                                    ++gone;
                                                    endedAt = clock->now();
                                                },
                                                [this] {
                                                    ++expired;
                                                    endedAt = clock->now();
                                                }});
    }
};

TEST(RunningCopiesWaitTest, EndsWhenTheCopiesAreGoneOrAfterTheLastPoll) {
    struct Case {
        int goneAtPoll;
        int polls;
        int gone;
        int expired;
        double endedAt;
    };
    // Polls come half a second apart from time 0, so poll n falls at (n - 1) * 0.5: the third at
    // 1.0 and the 240th at 119.5.
    const Case cases[] = {
        {1, 1, 1, 0, 0.0},       // nothing ran by the time of the first poll
        {3, 3, 1, 0, 1.0},       // gone at the third poll, a second after the start
        {240, 240, 1, 0, 119.5}, // gone at the very last poll
        {0, 240, 0, 1, 120.0},   // never gone: the last poll's sleep ends the wait
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.goneAtPoll);
        WaitProbe probe;
        probe.goneAtPoll = c.goneAtPoll;
        // The handle has to be kept, since dropping it stops the wait.
        auto wait = probe.start();
        // Lands between the last poll at 119.5 and the expiry at 120.0, proving that the wait does
        // not give up early.
        probe.clock->advance(119.9);
        EXPECT_EQ(probe.expired, 0);
        probe.clock->advance(10);
        EXPECT_EQ(probe.polls, c.polls);
        EXPECT_EQ(probe.gone, c.gone);
        EXPECT_EQ(probe.expired, c.expired);
        EXPECT_DOUBLE_EQ(probe.endedAt, c.endedAt);
        // A finished wait must leave no timer behind.
        EXPECT_EQ(probe.clock->pending(), 0);
    }
}

TEST(RunningCopiesWaitTest, StopsSilentlyWhenCancelledOrDropped) {
    for (const bool drop : {false, true}) {
        SCOPED_TRACE(drop);
        WaitProbe probe;
        auto wait = probe.start();
        // Covers the polls at 0, 0.5 and 1.0, so the wait is stopped while a fourth is due at 1.5.
        probe.clock->advance(1.2);
        EXPECT_EQ(probe.polls, 3);
        if (drop)
            wait.reset();
        else
            wait->cancel();
        // Should a fourth poll still happen, it would now report the copies gone and be caught by
        // the sum below.
        probe.goneAtPoll = 4;
        probe.clock->advance(200);
        EXPECT_EQ(probe.polls, 3);
        EXPECT_EQ(probe.gone + probe.expired, 0);
    }
}

TEST(InstallerFlowTest, PreselectsThePersonalDestinationOnlyForALonePersonalCopy) {
    FakeInstaller fake;
    const InstallerLocations places = fake.locations();
    struct Case {
        QStringList existing;
        InstallDestination expected;
    };
    // The personal place is chosen only when it holds a copy and the system one does not; with
    // both present the system one wins.
    const Case cases[] = {
        {{}, InstallDestination::allUsers},
        {{places.system}, InstallDestination::allUsers},
        {{places.personal}, InstallDestination::onlyMe},
        {{places.system, places.personal}, InstallDestination::allUsers},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.existing.join(QLatin1Char(',')).toStdString());
        EXPECT_EQ(preselectedDestination(places, [&](const QString& p) { return c.existing.contains(p); }),
                  c.expected);
    }
}

TEST(InstallerFlowTest, AsksOnlyTheCopiesOfThisUser) {
    const std::vector<RunningCopy> copies = {{10, 1000}, {11, 0}, {12, 1000}, {13, 1001}};
    // The superuser's copy and that of user 1001 drop out, and the rest keep their order.
    EXPECT_EQ(copiesToAsk(copies, 1000), (std::vector<RunningCopy>{{10, 1000}, {12, 1000}}));
    EXPECT_TRUE(copiesToAsk(copies, 2000).empty());
}

} // namespace
} // namespace zavo::installer::test
