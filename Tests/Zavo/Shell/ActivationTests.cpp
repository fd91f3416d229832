#include "Capture/CaptureRecords.h"
#include "Capture/FakeScreenCaptureBackend.h"
#include "Desktop/DesktopOverlayPanel.h"
#include "Document/ImageDocument.h"
#include "Kit/ActionButton.h"
#include "LongScreenshot/LongCaptureController.h"
#include "Shell/AppLongCapture.h"
#include "Shell/CaptureResults.h"
#include "ShellTestSupport.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QAction>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace zavo {
namespace {

TEST(Activation, QuickStartFollowsTheInterfaceLanguage) {
    const struct {
        const char* language;
        const char* file;
    } cases[] = {
        {"zh-Hans", "/docs/QUICKSTART.zh-Hans.md"}, {"th", "/docs/QUICKSTART.th.md"},
        {"en", "/docs/QUICKSTART.en.md"},           {"de", "/docs/QUICKSTART.en.md"},
        {"zh-Hant", "/docs/QUICKSTART.en.md"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HelpCommands::quickStartPath("/docs", c.language), c.file) << c.language;
        // Every language the program offers ships its document.
        EXPECT_TRUE(QFileInfo(HelpCommands::quickStartPath(ZAVO_SOURCE_DIR "/Sources/Zavo/docs", c.language))
                        .isFile())
            << c.language;
    }
}

TEST(Activation, AboutAndMissingQuickStartShowTheirAlerts) {
    test::ShellFixture fixture;
    AppController& app = fixture.app();
    app.help().about();
    app.help().quickStart();
    ASSERT_EQ(fixture.alerts.size(), 2u);
    EXPECT_TRUE(fixture.alerts[0].first.startsWith("Zavo · "));
    EXPECT_EQ(fixture.alerts[0].second,
              "Native local build • Linux (X11)\nBundle: zavo.orvik.app\nLocal processing. No account or "
              "upload.\nQt " +
                  QString::fromLatin1(qVersion()));
    EXPECT_EQ(fixture.alerts[1].first, "Quick start");
    EXPECT_TRUE(fixture.alerts[1].second.startsWith("Choose Desktop, draw an arrow"));
}

TEST(Activation, ReopenWithNothingVisibleShowsHomeAndClosingHomeRenewsTheEpoch) {
    test::ShellFixture fixture;
    AppController& app = fixture.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    ASSERT_NE(app.home(), nullptr);
    app.home()->hide();
    const QUuid before = app.workspace().homePresentationEpoch();
    EXPECT_TRUE(app.activation().applicationShouldHandleReopen());
    const QUuid shown = app.workspace().homePresentationEpoch();
    EXPECT_NE(shown, before);
    // Closing the home window only hides it; opens that began before compare a new epoch.
    app.home()->close();
    EXPECT_NE(app.workspace().homePresentationEpoch(), shown);
    EXPECT_NE(app.home(), nullptr);
    app.activation().windowWillClose(nullptr);
}

// A pinned image is part of the desktop, not a way into the program: with only the desktop overlay that
// holds the pins on screen, and the overlay holding the focus, starting the program again shows the home
// page.
TEST(Activation, ReopenWithOnlyAPinnedImageShowsHome) {
    test::ShellFixture fixture;
    AppController& app = fixture.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    app.home()->hide();
    DesktopOverlayPanel pin(QRect(10, 10, 40, 30));
    pin.show();
    pin.activateWindow();
    ASSERT_TRUE(test::spinUntil([&] { return QApplication::activeWindow() == &pin; }));
    const QUuid before = app.workspace().homePresentationEpoch();
    // The home page is presented: its epoch is renewed.
    EXPECT_TRUE(app.activation().applicationShouldHandleReopen());
    EXPECT_NE(app.workspace().homePresentationEpoch(), before);
}

// A task the user left on screen in a floating window of its own is what a second start brings back, even
// while another program holds the focus; the home page is not put over it.
TEST(Activation, ReopenBringsBackTheFloatingTaskOnScreenRatherThanHome) {
    const struct {
        const char* name;
        std::function<QWidget*(AppController&)> putOnScreen;
        std::function<void(AppController&)> end;
    } tasks[] = {
        {"capture result panel",
         [](AppController& app) {
             QImage base(40, 30, QImage::Format_ARGB32_Premultiplied);
             base.fill(Qt::darkGreen);
             app.results().presentResult(CaptureResult{base, Scene(), Size{40, 30}, base, std::nullopt});
             return app.results().resultPanel();
         },
         [](AppController& app) {
             app.results().dismissResult(app.results().resultPanel());
         }},
        {"long screenshot",
         [](AppController& app) -> QWidget* {
             app.menus().runCommand("capture-scrolling");
             test::spinUntil([&] { return !app.sessions().longCapture->presentationWindows().isEmpty(); });
             const QList<QWidget*> windows = app.sessions().longCapture->presentationWindows();
             return windows.isEmpty() ? nullptr : windows.last();
         },
         [](AppController& app) {
             app.sessions().longCapture->cancel();
         }},
    };
    for (const auto& task : tasks) {
        SCOPED_TRACE(task.name);
        test::ShellFixture fixture;
        auto backend = std::make_shared<platform::FakeScreenCaptureBackend>();
        backend->screens = {{1, Rect(0, 0, 400, 300), 1, Size{400, 300}, Rect(0, 0, 400, 300)}};
        fixture.services.captureBackend = backend;
        AppController& app = fixture.app();
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        app.home()->hide();
        const QPointer<QWidget> window = task.putOnScreen(app);
        ASSERT_TRUE(window && window->isVisible());
        // Another program has the focus, as when the program is started again from the launcher.
        DesktopOverlayPanel elsewhere(QRect(300, 200, 40, 30));
        elsewhere.show();
        elsewhere.activateWindow();
        ASSERT_TRUE(test::spinUntil([&] { return QApplication::activeWindow() == &elsewhere; }));
        const QUuid epoch = app.workspace().homePresentationEpoch();

        EXPECT_FALSE(app.activation().applicationShouldHandleReopen());
        EXPECT_FALSE(app.home()->isVisible());
        EXPECT_EQ(app.workspace().homePresentationEpoch(), epoch);
        EXPECT_TRUE(window && window->isVisible());
        task.end(app);
    }
}

// The program's own windows come back when the user asks for them, minimized or closed: the workspace by
// View > Home, by starting the program again, after "Close" (Ctrl+W) of its menu and by the editor's
// "Return to Home"; the clipboard window by its menu item.
TEST(Activation, MinimizedOrClosedWindowsComeBackWhenAskedFor) {
    test::ShellFixture fixture;
    fixture.services.showsWindows = true;
    fixture.keepsClipboardHistory = true;
    AppController& app = fixture.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    test::spinUntil([] { return false; }, 100);
    WorkspaceWindow* home = app.home();
    ASSERT_NE(home, nullptr);
    QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    ImageDocument* document = app.openings().openImageDocument(image, QStringLiteral("/tmp/return.png"));
    ASSERT_NE(document, nullptr);
    const auto menuItem = [&](const char* id) {
        return home->findChild<QAction*>(QStringLiteral("menu-") + QString::fromLatin1(id));
    };
    const struct {
        const char* name;
        std::function<void()> putAway;
        std::function<void()> askBack;
    } roads[] = {
        {"minimized, View > Home", [&] { home->showMinimized(); },
         [&] {
             menuItem("home")->trigger();
         }},
        {"minimized, a second start", [&] { home->showMinimized(); },
         [&] {
             app.activation().applicationShouldHandleReopen();
         }},
        {"closed from the menu, a second start",
         [&] {
             QApplication::setActiveWindow(home);
             menuItem("close")->trigger();
         },
         [&] {
             app.activation().applicationShouldHandleReopen();
         }},
        // The editor goes and the workspace comes back in its place, so a window is left on screen.
        {"minimized, Return to Home of the editor",
         [&] {
             home->showMinimized();
             document->window()->show();
         },
         [&] {
             auto* back = document->window()->findChild<ActionButton*>(QStringLiteral("image-return-home"));
             ASSERT_NE(back, nullptr);
             back->click();
             EXPECT_FALSE(document->window()->isVisible());
         }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        // An editor on screen would be the window a second start brings forward.
        document->window()->hide();
        app.showHome();
        ASSERT_NE(menuItem("home"), nullptr);
        road.putAway();
        ASSERT_TRUE(home->isMinimized() || !home->isVisible());
        road.askBack();
        test::spinUntil([] { return false; }, 50);
        EXPECT_TRUE(home->isVisible());
        EXPECT_FALSE(home->isMinimized());
    }

    // The clipboard history is a page of the workspace window, which comes back with it.
    app.menus().runCommand(QStringLiteral("clipboard-history"));
    ASSERT_EQ(app.workspace().workspaceSection(), ProductNavigationSection::clipboard);
    ASSERT_NE(home->findChild<QWidget*>(QStringLiteral("clipboard-page")), nullptr);
    home->showMinimized();
    app.menus().runCommand(QStringLiteral("clipboard-history"));
    test::spinUntil([] { return false; }, 50);
    EXPECT_TRUE(home->isVisible());
    EXPECT_FALSE(home->isMinimized());
    EXPECT_NE(home->findChild<QWidget*>(QStringLiteral("clipboard-page")), nullptr);
    delete document;
}

} // namespace
} // namespace zavo
