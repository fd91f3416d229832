#include "Capture/LoginItemMonitor.h"
#include "ShellTestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace zavo {
namespace {

using Status = platform::LoginItemStatus;

// Launches with a login item that is never registered, and counts what the launch made of it.
struct LoginItemLaunch {
    explicit LoginItemLaunch(std::optional<bool> installed) {
        fixture.services.installedProgram = installed;
        fixture.services.loginItemStatus = [] {
            return Status::notRegistered;
        };
        fixture.services.registerLoginItem = [this] {
            ++registrations;
        };
    }
    void launch() {
        EXPECT_TRUE(fixture.app().applicationDidFinishLaunching());
        // The launch queues its first check on the event loop.
        QCoreApplication::processEvents();
    }
    test::ShellFixture fixture;
    int registrations = 0;
};

TEST(AppControllerAuthorization, AnInstalledProgramRegistersItsLoginItemOnceAfterLaunch) {
    LoginItemLaunch run(true);
    run.fixture.app().checkLoginItemAuthorization(true);
    EXPECT_EQ(run.registrations, 0) << "nothing is checked before launch has finished";
    run.launch();
    EXPECT_EQ(run.registrations, 1);
    run.fixture.app().checkLoginItemAuthorization(true);
    EXPECT_EQ(run.registrations, 1);
    EXPECT_EQ(run.fixture.app().loginItemMonitor().previousStatus(), Status::notRegistered);
}

TEST(AppControllerAuthorization, ABuildTreeCopyOrAWishTurnedOffRegistersNothing) {
    LoginItemLaunch buildTree(false);
    buildTree.launch();
    EXPECT_EQ(buildTree.registrations, 0);
    EXPECT_FALSE(buildTree.fixture.app().loginItemMonitor().previousStatus());

    LoginItemLaunch unwished(true);
    ASSERT_TRUE(unwished.fixture.defaults->set("launchAtLoginDesired", false));
    unwished.launch();
    EXPECT_EQ(unwished.registrations, 0);
    EXPECT_EQ(unwished.fixture.app().authorizationGuideRequests(), 0);
}

} // namespace
} // namespace zavo
