#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "CanvasHistoryTestSupport.h"
#include "Desktop/DesktopController.h"
#include "Desktop/DesktopToolbarHost.h"
#include "Desktop/WindowLevel.h"
#include "Editing/SceneModel.h"
#include "Inspectors/ImageInspectorController.h"
#include "Inspectors/LayerInspectorView.h"
#include "Kit/ActionButton.h"
#include "Properties/AnnotationPropertyBar.h"
#include "Properties/StylePanel.h"
#include "Shell/AppDesktopToolbar.h"
#include "Shell/ClipboardHistorySession.h"
#include "Shell/TaskInspectors.h"
#include "ShellTestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <functional>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

QWidget* shownStylePanel() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<StylePanel*>(window) && window->isVisible())
            return window;
    return nullptr;
}

// The style panel and the layers window opened from the desktop toolbar belong to the running session:
// they go when it ends, pauses or gives the screen to another window, and the toolbar stays where the
// session keeps it.
TEST(DesktopInspectors, CloseWhenTheSessionEndsPausesOrIsSuspended) {
    struct Case {
        const char* name;
        std::function<bool(DesktopController&)> leave;
        bool toolbarStays;
    };
    const Case cases[] = {
        {"end", [](DesktopController& desktop) { return desktop.endSession(true); }, false},
        {"pause", [](DesktopController& desktop) { return desktop.pauseSession(); }, true},
        {"suspend", [](DesktopController& desktop) { return desktop.suspend(); }, false},
    };
    for (const Case& c : cases) {
        ShellFixture shell;
        ASSERT_TRUE(shell.app().applicationDidFinishLaunching());
        auto& desktop = dynamic_cast<DesktopController&>(*shell.app().sessions().desktop);
        ASSERT_TRUE(desktop.show(std::nullopt));
        settle();
        DesktopScreen* current = desktop.current();
        ASSERT_TRUE(current);
        CanvasView& canvas = *current->canvas;
        ASSERT_TRUE(canvas.model().commit(adding(canvas.model().scene(), markAt(Tool::rectangle, 10, 10))));

        const auto host = makeDesktopToolbarHost(shell.app().desktopPeers());
        host->showStyle(*current->model);
        host->showLayers(canvas);
        settle();
        const QPointer<QWidget> style(shownStylePanel());
        const QPointer<QWidget> layers(layersWindow(&canvas));
        ASSERT_TRUE(style) << c.name;
        ASSERT_TRUE(layers && layers->isVisible()) << c.name;

        ASSERT_TRUE(c.leave(desktop)) << c.name;
        settle();
        EXPECT_FALSE(style && style->isVisible()) << c.name;
        EXPECT_FALSE(layers && layers->isVisible()) << c.name;
        QWidget* toolbar = desktop.toolbarPanel();
        ASSERT_TRUE(toolbar) << c.name;
        EXPECT_EQ(toolbar->isVisible(), c.toolbarStays) << c.name;
        desktop.endSession(true);
        settle();
    }
}

// A window the desktop toolbar opens floats above the toolbar, which floats above the displays, and
// clicking the toolbar keeps it.
TEST(DesktopInspectors, WindowsOpenedFromTheToolbarStayAboveIt) {
    ShellFixture shell;
    ASSERT_TRUE(shell.app().applicationDidFinishLaunching());
    auto& desktop = dynamic_cast<DesktopController&>(*shell.app().sessions().desktop);
    ASSERT_TRUE(desktop.show(std::nullopt));
    settle();
    DesktopScreen* current = desktop.current();
    ASSERT_TRUE(current);
    CanvasView& canvas = *current->canvas;
    QWidget* toolbar = desktop.toolbarPanel();
    ASSERT_TRUE(toolbar && toolbar->isVisible());
    ActionButton* layersButton = nullptr;
    for (ActionButton* button : toolbar->findChildren<ActionButton*>())
        if (button->title() == QLatin1String("Layers") && button->isVisibleTo(toolbar))
            layersButton = button;
    ASSERT_TRUE(layersButton);
    layersButton->performClick();
    settle();
    const QPointer<QWidget> layers(layersWindow(&canvas));
    ASSERT_TRUE(layers && layers->isVisible());
    EXPECT_EQ(platform::WindowLevel::of(layers), platform::WindowLevel::of(toolbar) + 1);
    auto* presentation = EditingAuxiliaryPresentation::binding(layers);
    ASSERT_TRUE(presentation);
    EXPECT_TRUE(presentation->belongsToOwner(toolbar));
    desktop.endSession(true);
    settle();
}

// The display's style panel, opened from the toolbar's "Style…" or from its property bar, floats above
// the toolbar, and turning to the toolbar (to type in one of its fields) keeps it shown and presented.
TEST(DesktopInspectors, TheStylePanelStaysAboveTheToolbarAndItsFields) {
    struct Case {
        const char* name;
        std::function<void(DesktopToolbarHost&, CanvasView&)> open;
    };
    const Case cases[] = {
        {"Style…",
         [](DesktopToolbarHost& host, CanvasView& canvas) {
             host.showStyle(canvas.model());
         }},
        {"property bar",
         [](DesktopToolbarHost& host, CanvasView& canvas) {
             std::unique_ptr<QWidget> bar(host.propertyBar(canvas.model(), canvas));
             ASSERT_TRUE(showCanvasStyle(canvas, false));
         }},
    };
    for (const Case& c : cases) {
        ShellFixture shell;
        ASSERT_TRUE(shell.app().applicationDidFinishLaunching());
        auto& desktop = dynamic_cast<DesktopController&>(*shell.app().sessions().desktop);
        ASSERT_TRUE(desktop.show(std::nullopt));
        settle();
        ASSERT_TRUE(desktop.current());
        CanvasView& canvas = *desktop.current()->canvas;
        QWidget* toolbar = desktop.toolbarPanel();
        ASSERT_TRUE(toolbar && toolbar->isVisible()) << c.name;

        const auto host = makeDesktopToolbarHost(shell.app().desktopPeers());
        c.open(*host, canvas);
        settle();
        const QPointer<QWidget> style(shownStylePanel());
        ASSERT_TRUE(style) << c.name;
        EXPECT_EQ(platform::WindowLevel::of(style), platform::WindowLevel::of(toolbar) + 1) << c.name;
        auto* presentation = EditingAuxiliaryPresentation::binding(style);
        ASSERT_TRUE(presentation) << c.name;
        EXPECT_TRUE(presentation->belongsToOwner(toolbar)) << c.name;

        presentation->keyChanged(toolbar);
        settle();
        EXPECT_TRUE(style && style->isVisible()) << c.name;
        EXPECT_TRUE(presentation->presented()) << c.name;
        EXPECT_TRUE(EditingAuxiliaryPresentation::inputWindows(&canvas).contains(style.data())) << c.name;
        desktop.endSession(true);
        settle();
    }
}

// The magnifier opened over a display while the toolbar is up stays above the toolbar, as the toolbar's
// other windows do, and clicking the toolbar keeps it.
TEST(DesktopInspectors, TheMagnifierOverADisplayStaysAboveTheToolbar) {
    ShellFixture shell;
    ASSERT_TRUE(shell.app().applicationDidFinishLaunching());
    auto& desktop = dynamic_cast<DesktopController&>(*shell.app().sessions().desktop);
    ASSERT_TRUE(desktop.show(std::nullopt));
    settle();
    ASSERT_TRUE(desktop.current());
    QWidget* toolbar = desktop.toolbarPanel();
    ASSERT_TRUE(toolbar && toolbar->isVisible());

    TaskInspectors& inspectors = shell.app().inspectors();
    inspectors.inspectCurrentCanvasPixels();
    // The picture is made in the background; the window shows when it is back.
    QPointer<QWidget> magnifier;
    spinUntil([&] {
        magnifier = inspectors.inspector().window();
        return magnifier && magnifier->isVisible();
    });
    ASSERT_TRUE(magnifier && magnifier->isVisible());
    EXPECT_GT(platform::WindowLevel::of(magnifier), platform::WindowLevel::of(toolbar));
    auto* presentation = EditingAuxiliaryPresentation::binding(magnifier);
    ASSERT_TRUE(presentation);
    EXPECT_TRUE(presentation->belongsToOwner(toolbar));
    desktop.endSession(true);
    settle();
}

// "Import from clipboard" of the desktop toolbar and of the desktop page opens the clipboard picker for
// the current display, which imports into it, not the clipboard window of the workspace.
TEST(DesktopInspectors, ImportFromClipboardOpensThePickerForTheCurrentDisplay) {
    ShellFixture shell;
    shell.keepsClipboardHistory = true;
    ASSERT_TRUE(shell.app().applicationDidFinishLaunching());
    auto& desktop = dynamic_cast<DesktopController&>(*shell.app().sessions().desktop);
    ASSERT_TRUE(desktop.show(std::nullopt));
    settle();
    ASSERT_TRUE(desktop.current());
    CanvasView& canvas = *desktop.current()->canvas;

    makeDesktopToolbarHost(shell.app().desktopPeers())->showClipboardHistory(canvas);
    settle();
    auto& clipboard = dynamic_cast<ClipboardHistorySession&>(*shell.app().sessions().clipboardHistory);
    ClipboardHistoryController* picker = clipboard.importWindow();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->isTaskImport());
    EXPECT_TRUE(picker->window() && picker->window()->isVisible());
    EXPECT_TRUE(picker->onImportSelection && picker->onInsertText) << "it imports into the display's canvas";
    EXPECT_FALSE(clipboard.window() && clipboard.window()->window() &&
                 clipboard.window()->window()->isVisible());
    desktop.endSession(true);
    clipboard.stop();
    settle();
}

} // namespace
} // namespace zavo::test
