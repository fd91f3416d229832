/*
 * Drives a login-item monitor through checks and reads what it broadcast, registered and asked to
 * have shown. The fixture supplies the status and the registration from plain members, counts
 * notifications on its own center and records the statuses handed to the presenting callback. The
 * monitor remembers earlier checks, so the order of checks within a test is part of what is
 * tested.
 */
#include "Application/NotificationCenter.h"
#include "Settings/LoginItemMonitor.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace zavo {
namespace {

using Status = LoginItemAuthorizationMonitor::Status;

// The callbacks capture this, so a fixture has to stay where it was built.
struct MonitorFixture {
    MonitorFixture() {
        center.addObserver(QString::fromLatin1(LoginItemAuthorizationMonitor::didChangeNotification), nullptr,
                           &center, [this](const Notification&) { ++broadcasts; });
    }
    // One check as the application makes it, recording what the guide was asked to show.
    void check(bool desired, bool registerDefault = false, bool canPresent = true) {
        monitor.check(desired, registerDefault, canPresent,
                      [this](Status shown) { presented.push_back(shown); });
    }

    Status status = Status::notRegistered;
    int registrations = 0;
    bool registrationFails = false;
    int broadcasts = 0;
    std::vector<Status> presented;
    NotificationCenter center;
    // Stands last because members are built in order: it takes the address of center, which must
    // exist first and outlive it.
    LoginItemAuthorizationMonitor monitor{[this] { return status; },
                                          [this] {
                                              // Counted before the throw, so a refused attempt
                                              // counts too.
                                              ++registrations;
                                              if (registrationFails)
                                                  throw std::runtime_error("refused");
                                          },
                                          &center};
};

TEST(LoginItemAuthorizationMonitor, BroadcastsTheFirstStatusAndThenOnlyChanges) {
    MonitorFixture fixture;
    fixture.status = Status::enabled;
    fixture.check(true);
    fixture.check(true);
    EXPECT_EQ(fixture.broadcasts, 1);
    fixture.status = Status::requiresApproval;
    fixture.check(true);
    fixture.check(true);
    EXPECT_EQ(fixture.broadcasts, 2);
}

TEST(LoginItemAuthorizationMonitor, PresentsTheGuideOnceForEachStatusThatDoesNotWork) {
    MonitorFixture fixture;
    fixture.status = Status::requiresApproval;
    fixture.check(true);
    fixture.check(true);
    fixture.status = Status::notFound;
    fixture.check(true);
    fixture.status = Status::enabled;
    fixture.check(true);
    fixture.status = Status::requiresApproval;
    fixture.check(true);
    // The repeated requiresApproval adds nothing, notFound is new, and enabled shows nothing but
    // lets requiresApproval be shown a second time.
    EXPECT_EQ(fixture.presented,
              (std::vector<Status>{Status::requiresApproval, Status::notFound, Status::requiresApproval}));
}

TEST(LoginItemAuthorizationMonitor, AStatusThatCouldNotBeShownIsShownAtTheNextChance) {
    MonitorFixture fixture;
    fixture.status = Status::requiresApproval;
    fixture.check(true, false, false);
    EXPECT_TRUE(fixture.presented.empty());
    // canPresent was false, so the status is not remembered as shown, and the next check can still
    // present it.
    EXPECT_FALSE(fixture.monitor.notifiedStatus());
    fixture.check(true, false, true);
    EXPECT_EQ(fixture.presented, std::vector<Status>{Status::requiresApproval});
}

TEST(LoginItemAuthorizationMonitor, WithoutTheWishNothingIsRegisteredOrPresentedButChangesAreBroadcast) {
    MonitorFixture fixture;
    fixture.check(false, true);
    fixture.status = Status::notFound;
    fixture.check(false, true);
    EXPECT_EQ(fixture.registrations, 0);
    EXPECT_TRUE(fixture.presented.empty());
    // notRegistered at the first check and notFound at the second make two.
    EXPECT_EQ(fixture.broadcasts, 2);
}

TEST(LoginItemAuthorizationMonitor, RegistersAtMostOncePerRunAndIgnoresAFailure) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        MonitorFixture fixture;
        fixture.registrationFails = fails;
        fixture.check(true, true);
        fixture.check(true, true);
        fixture.check(true, false);
        // The second check asks again and is held back by the first attempt, even if that one
        // threw; the third does not ask.
        EXPECT_EQ(fixture.registrations, 1);
        EXPECT_TRUE(fixture.monitor.attemptedRegistration());
        // The unchanged status leads to the guide, as any status other than enabled does.
        EXPECT_EQ(fixture.presented, std::vector<Status>{Status::notRegistered});
    }
    MonitorFixture enabled;
    enabled.status = Status::enabled;
    enabled.check(true, true);
    EXPECT_EQ(enabled.registrations, 0);
}

TEST(LoginItemAuthorizationMonitor, ACheckFromWithinTheGuidePresentsNothing) {
    MonitorFixture fixture;
    fixture.status = Status::requiresApproval;
    int nested = 0;
    fixture.monitor.check(true, false, true, [&](Status) {
        fixture.status = Status::notFound;
        // The status is new and canPresent is true, so only the outer check still being in
        // progress can hold this one back.
        fixture.monitor.check(true, false, true, [&](Status) { ++nested; });
    });
    EXPECT_EQ(nested, 0);
}

} // namespace
} // namespace zavo
