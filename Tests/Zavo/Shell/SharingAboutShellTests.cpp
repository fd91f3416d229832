/*
 * Drives a real application object through its sidebar and checks that one page object survives
 * navigation. The tests click a button by object name, let events settle, then look the page up
 * beneath the home window's current page.
 */
#include "Kit/ActionButton.h"
#include "ShellTestSupport.h"
#include "Update/SharingAboutView.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

namespace zavo::test {
namespace {

// The explicit send is needed because processEvents alone does not deliver deferred deletes
// outside a running event loop; the last pass handles what those deletions post.
void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

SharingAboutView* shownPage(AppController& app) {
    WorkspaceWindow* home = app.workspace().home();
    return home && home->page()
               ? home->page()->findChild<SharingAboutView*>(QStringLiteral("sharing-about-page"))
               : nullptr;
}

void choose(AppController& app, const char* button) {
    auto* item = app.workspace().home()->findChild<ActionButton*>(QString::fromLatin1(button));
    ASSERT_NE(item, nullptr) << button;
    item->performClick();
    settle();
}

// The sidebar's entry shows the page; leaving and coming back shows the same page, made once.
TEST(SharingAboutShell, TheSidebarShowsOnePageKeptForTheRun) {
    ShellFixture shell;
    AppController& app = shell.app();
    app.workspace().showHome();
    settle();
    choose(app, "product-navigation-7");
    SharingAboutView* first = shownPage(app);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(app.workspace().workspaceSection(), ProductNavigationSection::sharingAbout);
    EXPECT_TRUE(shell.toasts.shown.empty()) << "no stand-in says it is missing";

    // Null here shows the page has left the current page's tree, so the equal pointer below means
    // reuse.
    choose(app, "product-navigation-0");
    EXPECT_EQ(shownPage(app), nullptr);
    choose(app, "product-navigation-7");
    EXPECT_EQ(shownPage(app), first);
}

} // namespace
} // namespace zavo::test
