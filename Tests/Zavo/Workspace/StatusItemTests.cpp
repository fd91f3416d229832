/*
 * Exercises the menu that the workspace's status item builds: its entries and their order, which
 * are enabled, what they trigger, and when there is a menu at all. Most tests set state on the
 * fixture (stored defaults, screen names, the capturing flag), call setupStatus() to build the
 * menu afresh, and read it back through builtMenu(). State must therefore be set before the build
 * that should show it. The later tests go through the workspace instead, either applying the
 * preferences, which sets the item up on its own, or switching pages to read the window level.
 */
#include "Workspace/StatusItem.h"
#include "WorkspaceTestSupport.h"

#include <QMenu>

namespace zavo::test {
namespace {

// Both lookups below dereference builtMenu() unchecked, so a test may call them only after a setup
// that leaves a menu. When the item may be hidden, test builtMenu() itself.
class StatusItemTest : public WorkspaceTest {
protected:
    // The tray answer is replaced before a test can call setupStatus(), so results do not depend
    // on whether the desktop running the tests has a tray.
    StatusItemTest() {
        item().trayAvailable = [] {
            return false;
        };
    }
    StatusItem& item() { return workspace->statusItem(); }
    // Separators become "-", so comparing the list checks the grouping as well as the order.
    // Entries of submenus are not included.
    QStringList titles() const {
        QStringList result;
        for (QAction* action : workspace->statusItem().builtMenu()->actions())
            result.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return result;
    }
    // Gives the first entry whose shown text equals the title, or nullptr. The text is the
    // translated one, so after a language change an English title may find nothing.
    QAction* entry(const QString& title) const {
        for (QAction* action : workspace->statusItem().builtMenu()->actions())
            if (action->text() == title)
                return action;
        return nullptr;
    }
};

TEST_F(StatusItemTest, MenuListsItsCommandsInOrder) {
    item().setupStatus();
    EXPECT_EQ(titles(), (QStringList{"Zavo",
                                     "Desktop annotation",
                                     "Pause desktop annotation",
                                     "Switch mode",
                                     "Hide / show annotations",
                                     "Find toolbar",
                                     "-",
                                     "Scrolling capture…",
                                     "Capture region",
                                     "Capture window…",
                                     "Capture full screen",
                                     "Repeat last region",
                                     "Repeat last window",
                                     "Cancel capture",
                                     "Continue current screenshot",
                                     "-",
                                     "Clipboard history…",
                                     "-",
                                     "Open image or project…",
                                     "Home",
                                     "Settings…",
                                     "End desktop annotation",
                                     "Quit app"}));
    // The product name is a heading, not a command, hence disabled.
    EXPECT_FALSE(entry("Zavo")->isEnabled());
    entry("Capture region")->trigger();
    // Stops the test here if nothing was recorded, since the next line would otherwise index an
    // empty container.
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(captures[0].kind, CaptureKind::region);
    entry("Home")->trigger();
    EXPECT_EQ(workspace->workspaceSection(), ProductNavigationSection::start);
    EXPECT_NE(workspace->home(), nullptr);
}

TEST_F(StatusItemTest, ChooseDisplayAppearsOnlyWithSeveralDisplays) {
    screens = {QStringLiteral("One")};
    item().setupStatus();
    EXPECT_FALSE(titles().contains("Choose display"));
    // The second name takes effect only through the setupStatus() that follows; the menu already
    // built keeps its entries.
    screens = {QStringLiteral("One"), QStringLiteral("Two")};
    item().setupStatus();
    QAction* choose = entry("Choose display");
    ASSERT_NE(choose, nullptr);
    ASSERT_NE(choose->menu(), nullptr);
    // Action 1 is the second display, "Two", and the recorded capture must carry the same
    // zero-based index.
    choose->menu()->actions().at(1)->trigger();
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(captures[0].screen, 1);
}

TEST_F(StatusItemTest, ContinueIsEnabledByTheCaptureStateAtBuildTime) {
    item().setupStatus();
    EXPECT_FALSE(entry("Continue current screenshot")->isEnabled());
    capturing = true;
    item().setupStatus();
    EXPECT_TRUE(entry("Continue current screenshot")->isEnabled());
    // A capture that ended without a rebuild is looked at again when the menu opens.
    capturing = false;
    // Emitting the signal by hand stands in for opening the menu, so nothing pops up on screen.
    // The flag went back to false after the last build, and the entry must turn disabled without
    // another one.
    emit item().builtMenu()->aboutToShow();
    EXPECT_FALSE(entry("Continue current screenshot")->isEnabled());
}

TEST_F(StatusItemTest, PreferenceHidesTheItemOnlyWhenItIsTheBooleanFalse) {
    // Only a stored boolean false hides the item. The text "false" and the number 0 are other
    // types and count as no valid choice, so the item shows, just as with no value at all.
    const std::vector<std::pair<std::optional<DefaultsValue>, bool>> cases{
        {std::nullopt, true},
        {DefaultsValue(true), true},
        {DefaultsValue(false), false},
        {DefaultsValue(QStringLiteral("false")), true},
        {DefaultsValue(0), true}};
    for (const auto& [value, shown] : cases) {
        // Without the erase, the value of the case before would survive into a case that stores
        // nothing.
        defaults.values.erase(QStringLiteral("showStatusBarIcon"));
        if (value)
            defaults.set(QStringLiteral("showStatusBarIcon"), *value);
        item().setupStatus();
        EXPECT_EQ(StatusItem::wanted(defaults), shown);
        // The order of the cases matters: the third follows two that built a menu, so setup must
        // also take an existing menu away, and the fourth must bring one back.
        EXPECT_EQ(item().builtMenu() != nullptr, shown);
    }
}

TEST_F(StatusItemTest, LanguageChangeRetitlesEveryEntryButTheProductName) {
    item().setupStatus();
    localizer().setChoice(LocaleChoice::chinese);
    item().setupStatus();
    EXPECT_EQ(titles().first(), "Zavo");
    EXPECT_FALSE(titles().contains("Capture region"));
    // The expected text comes from the localizer, so the test holds no translation of its own and
    // survives a rewording.
    EXPECT_TRUE(titles().contains(localizer().string(QStringLiteral("Capture region"))));
}

TEST_F(StatusItemTest, NoTrayStillBuildsTheMenuAndSaysSoOnce) {
    // The second setup runs with the missing tray already reported. A missing tray costs the icon,
    // not the menu, which other tests in this fixture rely on.
    item().setupStatus();
    item().setupStatus();
    EXPECT_EQ(item().icon(), nullptr);
    EXPECT_TRUE(item().reportedMissingTray());
    EXPECT_NE(item().builtMenu(), nullptr);
}

} // namespace
} // namespace zavo::test

namespace zavo::test {
namespace {

TEST_F(StatusItemTest, PreferencesNeverLeaveTheProgramWithoutTaskbarEntryAndStatusItem) {
    struct Case {
        std::optional<bool> dock;
        std::optional<bool> status;
        bool listed;
        std::optional<bool> statusAfter;
    };
    // With both preferences false, the program would have no visible entry point, so the status
    // preference is written back as true. A missing dock preference counts as shown: with status
    // false the program stays listed and the false is kept. A missing status preference already
    // means shown, so nothing is written for it.
    for (const Case& c : {Case{false, false, false, true}, Case{true, false, true, false},
                          Case{std::nullopt, false, true, false},
                          Case{false, std::nullopt, false, std::nullopt}, Case{false, true, false, true}}) {
        defaults.values.clear();
        if (c.dock)
            defaults.set(QStringLiteral("showDockIcon"), DefaultsValue(*c.dock));
        if (c.status)
            defaults.set(QStringLiteral("showStatusBarIcon"), DefaultsValue(*c.status));
        workspace->applyProductPreferences();
        EXPECT_EQ(workspace->listedInTaskbar(), c.listed);
        const auto stored = defaults.object(QStringLiteral("showStatusBarIcon"));
        // Keeps "nothing stored" apart from a stored true, which tells a preference left alone
        // from one that was corrected.
        EXPECT_EQ(stored ? stored->boolean() : std::nullopt, c.statusAfter);
        // An empty optional differs from one holding false, so the missing preference expects a
        // menu, as true does.
        EXPECT_EQ(item().builtMenu() != nullptr, c.statusAfter != std::optional<bool>(false));
    }
}

// At launch the status item waits for the event loop (asking for a tray waits for the session bus), but
// it still comes, once, with the preferences applied.
TEST_F(StatusItemTest, AStatusItemLeftForTheEventLoopIsSetUpThere) {
    workspace->applyProductPreferences(WorkspaceController::StatusItemTiming::onceEventLoopRuns);
    // Still null straight after the call, which proves that the setup was put off; processEvents()
    // then runs the queued work.
    EXPECT_EQ(item().builtMenu(), nullptr);
    QCoreApplication::processEvents();
    ASSERT_NE(item().builtMenu(), nullptr);
    EXPECT_TRUE(titles().contains("Capture region"));
}

TEST_F(StatusItemTest, WorkspaceFloatsAboveCapturePanelsOnlyWhileOneShows) {
    bool panel = false;
    bool longShot = false;
    workspace->actions().capturePanelVisible = [&] {
        return panel;
    };
    workspace->actions().longScreenshotVisible = [&] {
        return longShot;
    };
    struct Case {
        bool panel;
        bool longShot;
        bool start;
        int level;
    };
    // A visible capture panel raises the workspace even on the home page. A long screenshot raises
    // it on the capture hub but not on the home page: the third and fourth cases differ in the
    // page alone and give 0 and 26. The last case shows that the level drops again once neither is
    // visible.
    for (const Case& c :
         {Case{false, false, true, 0}, Case{true, false, true, 26}, Case{false, true, true, 0},
          Case{false, true, false, 26}, Case{false, false, false, 0}}) {
        // The hooks hold references to these two locals, so assigning them changes the next
        // answers. They are set before the page is shown, because the level is checked right after
        // that.
        panel = c.panel;
        longShot = c.longShot;
        if (c.start)
            workspace->showHome();
        else
            workspace->showCaptureHub();
        EXPECT_EQ(workspace->workspaceLevel(), c.level) << c.panel << c.longShot << c.start;
    }
}

} // namespace
} // namespace zavo::test
