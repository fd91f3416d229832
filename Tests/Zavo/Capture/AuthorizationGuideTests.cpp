/*
 * Tests the permissions and setup guide at two levels: the state record that turns login,
 * clipboard and shortcut facts into status words, and the live window of a launched application.
 * GuideFixture puts lambdas over its own fields in place of the login-item services, launches the
 * application and shows the guide. A test then changes a field or clicks a button, refreshes the
 * guide where needed, settles it so that the replaced page is gone, and reads labels by object
 * name and buttons by localization key. The last test also compares the guide with the start
 * page's warning and the Settings page.
 */
#include "../Shell/ShellTestSupport.h"
#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Document/ImageDocument.h"
#include "Kit/ActionButton.h"
#include "Settings/HotKeyManager.h"
#include "Settings/LoginAtLogin.h"
#include "Settings/SettingsControls.h"
#include "Shell/AppSessions.h"
#include "Shell/AuthorizationGuide.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace zavo {
namespace {

using platform::LoginItemStatus;

// The rows fix the precedence of the clipboard words: switched off wins over denied access, and so
// does paused, while missing access surfaces in the row that is neither. A choice the user made,
// such as not wishing to start at login, still counts as ready. A wished login item that is not
// enabled, missing clipboard access or a single failed shortcut does not.
TEST(AuthorizationState, StatusesAndSummaryFollowEveryPoint) {
    const struct {
        const char* name;
        // Filled by position: after the login status come the wish to start at login, whether the
        // clipboard is recorded, whether it is paused, its access word, the number of failed
        // shortcuts and the language. A field inserted in the middle would shift the values in
        // every row.
        AuthorizationState state;
        const char* clipboard;
        const char* login;
        bool ready;
    } cases[] = {
        {"all satisfied",
         {true, LoginItemStatus::enabled, true, true, false, "unrestricted", 0, "en"},
         "Enabled",
         "Enabled",
         true},
        {"login waits for approval",
         {true, LoginItemStatus::requiresApproval, true, true, false, "unrestricted", 0, "en"},
         "Enabled",
         "Not enabled",
         false},
        {"login not wished",
         {true, LoginItemStatus::notRegistered, false, true, false, "unrestricted", 0, "en"},
         "Enabled",
         "Disabled by you",
         true},
        {"clipboard stopped without access",
         {true, LoginItemStatus::enabled, true, false, false, "denied", 0, "en"},
         "Disabled by you",
         "Enabled",
         true},
        {"clipboard paused",
         {true, LoginItemStatus::enabled, true, true, true, "denied", 0, "en"},
         "Paused",
         "Enabled",
         true},
        {"clipboard needs access",
         {true, LoginItemStatus::enabled, true, true, false, "needsApproval", 0, "en"},
         "Needs authorization",
         "Enabled",
         false},
        {"a shortcut failed",
         {true, LoginItemStatus::enabled, true, true, false, "authorized", 1, "en"},
         "Enabled",
         "Enabled",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.state.clipboardStatus(), QString::fromUtf8(c.clipboard));
        EXPECT_EQ(c.state.loginStatus(), QString::fromUtf8(c.login));
        EXPECT_EQ(c.state.isReady(), c.ready);
    }
    // The key joins all eight fields in declaration order with bars and writes the login status as
    // its number, 3 for notFound. Reordering the fields or the enumerators changes this string.
    const AuthorizationState state{false, LoginItemStatus::notFound, true, false, true, "unknown", 2, "th"};
    EXPECT_EQ(state.key(), QStringLiteral("false|3|true|false|true|unknown|2|th"));
}

// A launched application with its guide open and a login item the test controls. The service
// lambdas capture this, so the fixture has to stay where it was built and must not be copied or
// moved.
struct GuideFixture {
    explicit GuideFixture(bool installed = true) {
        // The services are replaced before the launch below, so that start-up already runs against
        // them and not the real autostart entry.
        fixture.services.installedProgram = installed;
        // An installed copy registers its entry once after launch; here that registration fails, as it
        // does in a folder that cannot be written.
        fixture.services.registerLoginItem = [] {
        };
        // Reads the field on each call, so a test can assign loginItem and have the next refresh()
        // see the new status.
        fixture.services.loginItemStatus = [this] {
            return loginItem;
        };
        // The throw comes before the assignment, so a refused change leaves loginItem as it was,
        // like an entry that could not be written.
        fixture.services.setLoginItem = [this](bool enabled) {
            if (loginFails)
                throw platform::LoginItemError("refused");
            loginItem = enabled ? LoginItemStatus::enabled : LoginItemStatus::notRegistered;
        };
        // An EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(fixture.app().applicationDidFinishLaunching());
        fixture.app().authorization().showAuthorizationGuide();
    }
    // Needs a guide that already exists; the constructor sees to that by showing it.
    AuthorizationGuide& guide() { return *fixture.app().authorization().authorizationGuide(); }
    // A label that is not on the page yields "<missing>" instead of a null dereference, so the
    // comparison fails with a readable value.
    QString text(const char* name) {
        auto* label = guide().window()->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<missing>");
    }
    // Matches the localization key and not the displayed title, so the lookup does not depend on
    // the interface language. Buttons marked stale belong to a replaced page that still awaits
    // deletion and are skipped; without that check a click could land on the old page. The result
    // is null when the current page has no such button.
    ActionButton* button(const char* key) {
        for (ActionButton* candidate : guide().window()->findChildren<ActionButton*>())
            if (candidate->localizationKey() == QString::fromUtf8(key) &&
                !candidate->property("stale").toBool())
                return candidate;
        return nullptr;
    }
    // The page replaced by a rebuild is deleted once control returns to the event loop.
    void settle() {
        QCoreApplication::processEvents();
        // processEvents() alone does not reliably carry out deleteLater() requests, so the
        // deferred deletions are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    test::ShellFixture fixture;
    // The starting status leaves the login step unfinished, so a fresh guide opens with something
    // to report.
    LoginItemStatus loginItem = LoginItemStatus::requiresApproval;
    bool loginFails = false;
};

TEST(AuthorizationGuide, ALoginItemWaitingForApprovalNeedsAttention) {
    GuideFixture guide;
    EXPECT_EQ(guide.guide().window()->windowTitle(), QStringLiteral("Permissions and setup"));
    EXPECT_EQ(guide.text("authorization-screen-status"), QStringLiteral("No permission needed"));
    EXPECT_EQ(guide.text("authorization-login-status"), QStringLiteral("Not enabled"));
    EXPECT_EQ(
        guide.text("authorization-summary"),
        QStringLiteral(
            "Some permissions need attention. You can finish later and continue editing local images."));
    ASSERT_NE(guide.button("Retry"), nullptr);
    // Retry is present but disabled while the entry waits for approval, so both its existence and
    // its state are checked.
    EXPECT_FALSE(guide.button("Retry")->commandEnabled());
    EXPECT_EQ(guide.guide().window()->findChild<QWidget*>(QStringLiteral("authorization-shortcuts")),
              nullptr);
    // The timer belongs to the visible guide: it runs while the window is open and has to stop
    // with it.
    EXPECT_TRUE(guide.guide().isTimerRunning());
    guide.guide().window()->close();
    EXPECT_FALSE(guide.guide().isTimerRunning());
}

// The login card and the screen card describe this desktop's autostart folder and X11 capture, never
// another system's settings panes, in every interface language.
TEST(AuthorizationGuide, SpeaksOfThisDesktopInEveryLanguage) {
    // contains() is case-sensitive here, so both spellings of the settings name are listed, and
    // "Mac" would not catch "macOS".
    const QStringList foreign{"macOS",           "Mac",         "Login Items",      "System Settings",
                              "system settings", "App Store",   "登录项",           "รายการเข้าสู่ระบบ",
                              "系统设置",        "การตั้งค่าระบบ", "Screen Recording", "屏幕录制"};
    for (const LocaleChoice language : {LocaleChoice::english, LocaleChoice::chinese, LocaleChoice::thai})
        for (const LoginItemStatus status : {LoginItemStatus::requiresApproval, LoginItemStatus::notFound}) {
            // Packs both loop values into one number: the tens give the language and the last
            // digit the status, so a trace ending in 3 is a notFound case.
            SCOPED_TRACE(static_cast<int>(language) * 10 + static_cast<int>(status));
            GuideFixture guide;
            // The language and the status change after the guide was built, so the refresh() below
            // has to produce a new page from both.
            guide.fixture.localizer.setChoice(language);
            guide.loginItem = status;
            guide.guide().refresh();
            // The search below takes in all labels and buttons, stale ones included, so the old
            // page must be deleted first or its texts would be judged as well.
            guide.settle();
            QStringList shown;
            for (const QLabel* label : guide.guide().window()->findChildren<QLabel*>())
                shown << label->text();
            for (const ActionButton* button : guide.guide().window()->findChildren<ActionButton*>())
                shown << button->title();
            const QString description = LoginAtLogin::description(status, guide.fixture.localizer);
            // Proves that the login text was really collected. Without it, an empty list would
            // pass the search for foreign words.
            EXPECT_TRUE(shown.contains(description)) << description.toStdString();
            for (const QString& text : shown)
                for (const QString& word : foreign)
                    EXPECT_FALSE(text.contains(word)) << text.toStdString();
        }
}

// On X11 capture and the clipboard need no permission: their cards show the step done and offer only
// commands that act, never a button that can never do anything.
TEST(AuthorizationGuide, CapturePermissionStepsAreDoneWithoutDeadControls) {
    GuideFixture guide;
    EXPECT_EQ(guide.text("authorization-screen-status"), QStringLiteral("No permission needed"));
    EXPECT_EQ(guide.text("authorization-clipboard-status"), QStringLiteral("Enabled"));
    for (const char* card : {"authorization-screen", "authorization-clipboard"}) {
        const auto* surface = guide.guide().window()->findChild<QWidget*>(QString::fromLatin1(card));
        ASSERT_NE(surface, nullptr) << card;
        const QList<ActionButton*> buttons = surface->findChildren<ActionButton*>();
        // A card without buttons would slip through the loop below unchecked, so there must be at
        // least one.
        EXPECT_FALSE(buttons.isEmpty()) << card;
        for (const ActionButton* button : buttons)
            EXPECT_TRUE(button->commandEnabled()) << button->localizationKey().toStdString();
    }
}

TEST(AuthorizationGuide, TogglesWriteTheUsersChoiceAndRebuildOnlyOnChange) {
    GuideFixture guide;
    // Counted after the fixture opened the guide, so only the refresh() that follows can raise the
    // number.
    const int rebuilds = guide.guide().rebuilds();
    guide.guide().refresh();
    EXPECT_EQ(guide.guide().rebuilds(), rebuilds) << "an unchanged state rebuilt the page";

    // The click stores the choice and swaps the page. The card then offers the opposite command,
    // which is why the next lookup uses another key.
    guide.button("Stop clipboard history")->click();
    guide.settle();
    EXPECT_EQ(guide.fixture.defaults->object("clipboardRecordingEnabled"), DefaultsValue(false));
    EXPECT_EQ(guide.text("authorization-clipboard-status"), QStringLiteral("Disabled by you"));
    ASSERT_NE(guide.button("Enable clipboard history"), nullptr);

    // The wish to start at login still stands although the entry only waits for approval, so the
    // card offers to disable it. The click drops the wish and, through the fixture's service, sets
    // the entry to notRegistered.
    guide.button("Disable launch at login")->click();
    guide.settle();
    EXPECT_EQ(guide.fixture.defaults->object("launchAtLoginDesired"), DefaultsValue(false));
    EXPECT_EQ(guide.text("authorization-login-status"), QStringLiteral("Disabled by you"));
    // Both steps are now off by choice, and the summary reads as ready: refusals are not counted
    // as open work.
    EXPECT_EQ(guide.text("authorization-summary"),
              QStringLiteral("Setup is ready. Your recording and startup choices are respected."));

    // A login item that cannot be changed keeps the stored wish and reports the error.
    guide.loginFails = true;
    guide.button("Enable launch at login")->click();
    guide.settle();
    EXPECT_EQ(guide.fixture.defaults->object("launchAtLoginDesired"), DefaultsValue(false));
    // The count covers the whole test, so it also shows that the launch and the two successful
    // toggles raised no alert.
    EXPECT_EQ(guide.fixture.alerts.size(), 1u);
}

// A shortcut that failed at start-up adds its card; its "Settings" closes the guide and opens the settings
// page.
TEST(AuthorizationGuide, AFailedShortcutOffersSettings) {
    GuideFixture guide;
    // Checked before the failure is planted, so the card found later can only come from it.
    EXPECT_EQ(guide.guide().window()->findChild<QWidget*>(QStringLiteral("authorization-shortcuts")),
              nullptr);
    // Writes the failure straight into the record kept from start-up instead of provoking a real
    // clash over a key.
    guide.fixture.app().hotkeys().startupFailures.emplace(GlobalAction::region,
                                                          HotKeyError::registration(-1));
    guide.guide().refresh();
    guide.settle();
    EXPECT_EQ(guide.text("authorization-shortcuts-status"), QStringLiteral("Needs attention"));
    ASSERT_NE(guide.button("Settings"), nullptr);
    guide.button("Settings")->click();
    EXPECT_FALSE(guide.guide().window()->isVisible());
    EXPECT_EQ(guide.fixture.app().workspace().workspaceSection(), ProductNavigationSection::settings);
}

// The guide stays above the task the user works on: the current canvas's window when it is on screen,
// else the home window when that is, else it comes forward on its own; a task window that is hidden
// refuses it, as every auxiliary window of a task.
TEST(AuthorizationGuide, ShowsAboveTheTaskTheUserWorksOn) {
    // none means that the guide is visible without an owner, notShown that it stays hidden.
    // Neither has a presentation bound, so only the visibility tells them apart.
    enum class Owner { document, home, none, notShown };
    const struct {
        const char* name;
        bool documentShown;
        bool homeShown;
        bool documentIsCurrent;
        Owner owner;
    } cases[] = {
        {"the current document's window", true, true, true, Owner::document},
        {"the home window while the document is hidden", false, true, true, Owner::home},
        {"the home window without a current canvas", true, true, false, Owner::home},
        {"no task and no home window", false, false, false, Owner::none},
        {"a hidden task window and no home window", false, false, true, Owner::notShown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Uses the plain shell fixture, since GuideFixture would show the guide before the windows
        // and the current canvas are arranged.
        test::ShellFixture fixture;
        AppController& app = fixture.app();
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        QImage image(80, 60, QImage::Format_ARGB32_Premultiplied);
        // A QImage made from a size starts with undefined pixels, so it is filled before use.
        image.fill(Qt::white);
        ImageDocument* document = app.openings().openImageDocument(image, QStringLiteral("/tmp/guide.png"));
        ASSERT_NE(document, nullptr);
        // Opening a document may already have shown windows, so both are set explicitly to what
        // the row asks for.
        document->window()->setVisible(c.documentShown);
        app.home()->setVisible(c.homeShown);
        // The lambda refers to the loop's row and to the document, so it must be removed before
        // either goes away.
        app.menus().currentCanvasProvider = [&]() -> QObject* {
            return c.documentIsCurrent ? &document->canvas() : nullptr;
        };

        app.authorization().showAuthorizationGuide();
        // The guide and its window exist even when showing was refused, so the notShown row can
        // examine them too.
        QWidget* window = app.authorization().authorizationGuide()->window();
        EXPECT_EQ(window->isVisible(), c.owner != Owner::notShown);
        EXPECT_EQ(app.authorization().authorizationGuide()->isTimerRunning(), c.owner != Owner::notShown);
        const EditingAuxiliaryPresentation* presentation = EditingAuxiliaryPresentation::binding(window);
        switch (c.owner) {
        case Owner::document:
            ASSERT_NE(presentation, nullptr);
            EXPECT_EQ(presentation->owner(), document->window());
            break;
        case Owner::home:
            ASSERT_NE(presentation, nullptr);
            EXPECT_EQ(presentation->owner(), app.home());
            break;
        case Owner::none:
        case Owner::notShown:
            EXPECT_EQ(presentation, nullptr);
            break;
        }
        window->close();
        // Cleared before the document is deleted, so that nothing can ask the provider for a
        // canvas that is gone.
        app.menus().currentCanvasProvider = nullptr;
        delete document;
    }
}

// The guide, the start page's warning and the Settings box all read the autostart entry: a copy run from
// its build folder says it is not installed and asks for nothing; an installed copy whose wish is unmet
// asks in all three; an entry written from the guide shows in Settings at once.
TEST(AuthorizationGuide, TheLoginItemTellsOneTruthEverywhere) {
    const QString notInstalled = QStringLiteral(
        "This copy runs from its build folder and is not installed, so it does not start at login.");
    const struct {
        const char* name;
        bool installed;
        LoginItemStatus entry;
        const char* guideStatus;
        // One flag drives two checks: the start page warns exactly when the guide's summary is not
        // the ready one. The build folder's copy counts as ready, since nothing is asked of it.
        bool homeWarns;
        bool ticked;
        QString note;
    } cases[] = {
        {"a build folder's copy", false, LoginItemStatus::notRegistered, "Not installed", false, false,
         notInstalled},
        {"an installed copy without its entry", true, LoginItemStatus::notRegistered, "Not enabled", true,
         false, QStringLiteral("This app will not open automatically at login.")},
        {"an installed copy with its entry", true, LoginItemStatus::enabled, "Enabled", false, true,
         QStringLiteral("Enabled for the next login.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GuideFixture guide(c.installed);
        // Replaces the status the guide was opened with, so the page has to be refreshed before it
        // is read.
        guide.loginItem = c.entry;
        guide.guide().refresh();
        guide.settle();
        AppController& app = guide.fixture.app();
        EXPECT_EQ(guide.text("authorization-login-status"), QString::fromUtf8(c.guideStatus));
        EXPECT_EQ(guide.text("authorization-summary").startsWith(QStringLiteral("Setup is ready")),
                  !c.homeWarns);
        EXPECT_EQ(app.workspace().actions().loginItemNeedsApproval(), c.homeWarns);
        app.sessions().settings->show();
        guide.settle();
        // Both lambdas search again on each call, so no pointer is kept to a widget that a rebuild
        // may have replaced.
        const auto toggle = [&] {
            return app.home()->findChild<SettingsToggle*>(QStringLiteral("settings-launch-at-login"));
        };
        const auto note = [&] {
            auto* label = app.home()->findChild<QLabel*>(QStringLiteral("settings-login-status"));
            return label ? label->text() : QStringLiteral("<missing>");
        };
        ASSERT_NE(toggle(), nullptr);
        EXPECT_EQ(toggle()->isChecked(), c.ticked);
        EXPECT_EQ(note(), c.note);

        // With the entry in place there is nothing left to enable, so the steps below do not
        // apply.
        if (c.entry == LoginItemStatus::enabled)
            continue;
        ASSERT_NE(guide.button("Enable launch at login"), nullptr);
        if (!c.installed) {
            // Neither place offers an entry pointing into the build folder, nor writes one when asked.
            EXPECT_FALSE(guide.button("Enable launch at login")->commandEnabled());
            EXPECT_FALSE(toggle()->isEnabled());
            guide.button("Enable launch at login")->click();
            // Goes past the disabled button to the controller itself. Had the request reached the
            // fixture's service, loginItem would now be enabled.
            app.authorization().setLoginItemEnabled(true);
            guide.guide().refresh();
            guide.settle();
            EXPECT_EQ(guide.loginItem, LoginItemStatus::notRegistered);
            EXPECT_EQ(guide.text("authorization-login-status"), QStringLiteral("Not installed"));
            continue;
        }
        EXPECT_TRUE(toggle()->isEnabled());
        guide.button("Enable launch at login")->click();
        guide.settle();
        EXPECT_EQ(guide.text("authorization-login-status"), QStringLiteral("Enabled"));
        // Settings was neither reopened nor refreshed by hand, so the tick and the note must have
        // followed the change made in the guide.
        EXPECT_TRUE(toggle()->isChecked());
        EXPECT_EQ(note(), QStringLiteral("Enabled for the next login."));
        EXPECT_FALSE(app.workspace().actions().loginItemNeedsApproval());
    }
}

} // namespace
} // namespace zavo
