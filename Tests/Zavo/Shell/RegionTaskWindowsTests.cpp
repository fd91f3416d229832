#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "CanvasHistoryTestSupport.h"
#include "Capture/CaptureFlow.h"
#include "Capture/CaptureResultPanel.h"
#include "Capture/FakeScreenCaptureBackend.h"
#include "Desktop/DesktopController.h"
#include "Desktop/WindowLevel.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "Foundation/Json.h"
#include "History/CanvasHistory.h"
#include "HistoryWindow/ActionHistoryPanel.h"
#include "HistoryWindow/HistoryWindowOpener.h"
#include "Inspectors/ImageInspectorController.h"
#include "Inspectors/LayerInspectorView.h"
#include "Kit/ActionButton.h"
#include "Kit/ProductNativeModalPresentation.h"
#include "MemoryDefaults.h"
#include "Properties/StylePanel.h"
#include "Region/RegionCaptureOverlay.h"
#include "Region/RegionCommandBar.h"
#include "Settings/ProductPreferences.h"
#include "Settings/TaskGeneralSettingsController.h"
#include "Shell/AppCaptureHost.h"
#include "Shell/CaptureResults.h"
#include "Shell/TaskInspectors.h"
#include "ShellTestSupport.h"
#include "Workspace/StatusItem.h"
#include "Workspace/TaskCommands.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QBuffer>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <stdexcept>

namespace zavo::test {
namespace {

using platform::WindowLevel;

// A region capture of the application object's host over a fake display, so that the overlay's bar gets
// the application's commands.
struct RegionTaskFixture {
    RegionTaskFixture() {
        backend->screens = {
            CaptureDisplayState{1, Rect(0, 0, 400, 300), 1, Size{400, 300}, Rect(0, 0, 400, 300)}};
        QImage frame(400, 300, QImage::Format_RGB32);
        frame.fill(Qt::darkCyan);
        backend->displayImages.insert(1, frame);
        shell.services.captureBackend = backend;
    }
    ~RegionTaskFixture() {
        flow().cancelCapture();
        if (QWidget* inspector = shell.app().inspectors().inspector().window())
            inspector->close();
        if (shell.app().results().resultPanel())
            shell.app().results().dismissResult(shell.app().results().resultPanel());
        QCoreApplication::processEvents();
    }
    RegionCaptureOverlay* start() {
        flow().capture(CaptureKind::region, 1u);
        spinUntil([this] { return flow().selectionPanel() != nullptr; }, 2000);
        RegionCaptureOverlay* overlay = flow().selectionPanel();
        if (overlay)
            overlay->setSelectionRect(Rect(20, 30, 120, 80));
        return overlay;
    }
    static void press(CanvasView& canvas, QPoint at) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), canvas.mapToGlobal(QPointF(at)),
                          Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&canvas, &event);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), canvas.mapToGlobal(QPointF(at)),
                            Qt::LeftButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(&canvas, &release);
    }
    static QWidget* presentedOwner(QWidget* window) {
        const EditingAuxiliaryPresentation* presentation = EditingAuxiliaryPresentation::binding(window);
        return presentation && presentation->presented() ? presentation->owner() : nullptr;
    }

    ShellFixture shell;
    std::shared_ptr<platform::FakeScreenCaptureBackend> backend =
        std::make_shared<platform::FakeScreenCaptureBackend>();
    CaptureFlow& flow() { return shell.app().captureFlow(); }
};

// A window opened for the task lowers the overlay and takes the keyboard; touching the canvas or the
// overlay becoming key again brings both back, but never for an overlay that no longer acts.
TEST(RegionTaskWindows, LoweringLendsTheKeyboardAndTheOverlayTakesBothBack) {
    RegionTaskFixture f;
    RegionCaptureOverlay* overlay = f.start();
    ASSERT_TRUE(overlay);
    QWidget* panel = overlay->window();
    EXPECT_EQ(WindowLevel::of(panel), WindowLevel::capturePanel);
    ASSERT_EQ(QWidget::keyboardGrabber(), overlay);

    overlay->lowerPanel();
    EXPECT_EQ(WindowLevel::of(panel), WindowLevel::normal);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    EXPECT_TRUE(overlay->lendsKeyboard());

    // The ways back: a press on the canvas, the panel becoming key.
    const std::vector<std::pair<const char*, std::function<void()>>> returns{
        {"canvas touched",
         [&] {
             RegionTaskFixture::press(overlay->canvas(), QPoint(60, 60));
         }},
        {"panel became key",
         [&] {
             overlay->restorePanelLevel();
         }},
    };
    for (const auto& [name, back] : returns) {
        overlay->lowerPanel();
        back();
        EXPECT_EQ(WindowLevel::of(panel), WindowLevel::capturePanel) << name;
        EXPECT_EQ(QWidget::keyboardGrabber(), overlay) << name;
        EXPECT_FALSE(overlay->lendsKeyboard()) << name;
    }

    // While a dialog runs the overlay stays down; so it does once the display it froze has changed.
    overlay->lowerPanel();
    ProductNativeModalPresentation::withModal(nullptr, [&] { overlay->restorePanelLevel(); });
    EXPECT_EQ(WindowLevel::of(panel), WindowLevel::normal);
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    const auto screens = f.backend->screens;
    f.backend->screens[0].frame = Rect(0, 0, 800, 600);
    RegionTaskFixture::press(overlay->canvas(), QPoint(60, 60));
    EXPECT_EQ(WindowLevel::of(panel), WindowLevel::normal);
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    f.backend->screens = screens;

    // A canvas error is shown above the lowered overlay.
    overlay->restorePanelLevel();
    ASSERT_EQ(WindowLevel::of(panel), WindowLevel::capturePanel);
    overlay->canvas().onError(std::runtime_error("The mark could not be drawn."));
    EXPECT_EQ(WindowLevel::of(panel), WindowLevel::normal);
    ASSERT_EQ(f.shell.alerts.size(), 1u);

    // An ended session never takes the keyboard again, and its canvas errors are dropped.
    f.flow().cancelCapture();
    if (overlay->canvas().onError)
        overlay->canvas().onError(std::runtime_error("The mark could not be drawn."));
    EXPECT_EQ(f.shell.alerts.size(), 1u);
    overlay->restorePanelLevel();
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    EXPECT_FALSE(overlay->holdsKeyboard());
}

// "Layers" and "Magnifier and color picker" of the region bar open their windows above the lowered
// overlay, for the overlay's canvas; neither says it is unavailable.
TEST(RegionTaskWindows, LayersAndTheInspectorOpenAboveTheLoweredOverlay) {
    RegionTaskFixture f;
    RegionCaptureOverlay* overlay = f.start();
    ASSERT_TRUE(overlay);
    QWidget* panel = overlay->window();
    CanvasView& canvas = overlay->canvas();

    overlay->commandBar().actions.layers();
    QWidget* layers = layersWindow(&canvas);
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(RegionTaskFixture::presentedOwner(layers), panel);
    EXPECT_EQ(WindowLevel::of(panel), WindowLevel::normal);
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    // Turning back to the overlay restores it with the keyboard; turning to the layers window again
    // lends the keyboard to it, the overlay staying at its level below it.
    ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == layers->windowHandle(); }));
    panel->activateWindow();
    ASSERT_TRUE(spinUntil([&] { return WindowLevel::of(panel) == WindowLevel::capturePanel; }));
    EXPECT_EQ(QWidget::keyboardGrabber(), overlay);
    layers->activateWindow();
    ASSERT_TRUE(spinUntil([&] { return QWidget::keyboardGrabber() == nullptr; }));
    EXPECT_EQ(WindowLevel::of(panel), WindowLevel::capturePanel);
    EXPECT_TRUE(overlay->lendsKeyboard());
    // The same command brings the same window forward.
    overlay->commandBar().actions.layers();
    EXPECT_EQ(layersWindow(&canvas), layers);
    layers->close();
    QCoreApplication::processEvents();

    overlay->restorePanelLevel();
    overlay->commandBar().actions.inspector();
    ASSERT_TRUE(spinUntil([&] { return f.shell.app().inspectors().inspector().window() != nullptr; }));
    QWidget* inspector = f.shell.app().inspectors().inspector().window();
    EXPECT_EQ(RegionTaskFixture::presentedOwner(inspector), panel);
    EXPECT_EQ(WindowLevel::of(panel), WindowLevel::normal);
    EXPECT_TRUE(f.shell.toasts.shown.empty());

    // Once the capture ended, the overlay's canvas is no task's any more: no layers window for it.
    f.flow().cancelCapture();
    f.shell.app().inspectors().showLayers(canvas);
    EXPECT_EQ(layersWindow(&canvas), nullptr);
}

// The region bar's "General settings" opens the task's settings above the lowered overlay, for the
// overlay's canvas; once it closes, the overlay has the keyboard again.
TEST(RegionTaskWindows, GeneralSettingsOpenAboveTheLoweredOverlay) {
    RegionTaskFixture f;
    RegionCaptureOverlay* overlay = f.start();
    ASSERT_TRUE(overlay);
    QWidget* panel = overlay->window();
    ASSERT_TRUE(overlay->commandBar().actions.settings);
    overlay->commandBar().actions.settings();
    QWidget* settings = TaskGeneralSettingsController::windowOf(&overlay->canvas());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(RegionTaskFixture::presentedOwner(settings), panel);
    EXPECT_EQ(WindowLevel::of(panel), WindowLevel::normal);
    EXPECT_TRUE(f.shell.toasts.shown.empty());
    ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == settings->windowHandle(); }));
    settings->close();
    EXPECT_TRUE(spinUntil([&] { return QWidget::keyboardGrabber() == overlay; }));
}

// The result panel's "Layers" serves its canvas while the panel is current, above the panel.
TEST(RegionTaskWindows, TheResultPanelCanvasHasItsLayersWhileCurrent) {
    RegionTaskFixture f;
    QImage base(300, 200, QImage::Format_ARGB32_Premultiplied);
    base.fill(Qt::darkGreen);
    f.shell.app().results().presentResult(CaptureResult{base, Scene(), Size{300, 200}, base, std::nullopt});
    auto* panel = qobject_cast<CaptureResultPanel*>(f.shell.app().results().resultPanel());
    ASSERT_TRUE(panel && panel->content());
    CanvasView& canvas = panel->content()->canvas();
    auto* button = panel->findChild<ActionButton*>(QStringLiteral("capture-result-layers"));
    ASSERT_NE(button, nullptr);
    button->click();
    QWidget* layers = layersWindow(&canvas);
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(RegionTaskFixture::presentedOwner(layers), panel);
    layers->close();
    QCoreApplication::processEvents();

    const QPointer<CaptureResultEditingView> view(panel->content());
    f.shell.app().results().dismissResult(panel);
    if (view)
        f.shell.app().inspectors().showLayers(view->canvas());
    EXPECT_EQ(layersWindow(view ? &view->canvas() : nullptr), nullptr);
}

// "Custom color and outline…" in a task's "Layers" opens the style panel of that task, the one its own
// property bar opens, above the task.
TEST(RegionTaskWindows, LayersOpenTheStylePanelOfTheirTask) {
    RegionTaskFixture f;
    const auto openStylePanel = [](CanvasView& canvas) -> StylePanel* {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* panel = qobject_cast<StylePanel*>(window); panel && panel->isVisible()) {
                const EditingAuxiliaryPresentation* binding = EditingAuxiliaryPresentation::binding(panel);
                if (binding && binding->canvas() == &canvas)
                    return panel;
            }
        return nullptr;
    };
    const auto region = [&]() -> CanvasView* {
        RegionCaptureOverlay* overlay = f.start();
        return overlay ? &overlay->canvas() : nullptr;
    };
    const auto result = [&]() -> CanvasView* {
        f.flow().cancelCapture();
        QImage base(300, 200, QImage::Format_ARGB32_Premultiplied);
        base.fill(Qt::darkGreen);
        f.shell.app().results().presentResult(
            CaptureResult{base, Scene(), Size{300, 200}, base, std::nullopt});
        auto* panel = qobject_cast<CaptureResultPanel*>(f.shell.app().results().resultPanel());
        return panel && panel->content() ? &panel->content()->canvas() : nullptr;
    };
    const std::vector<std::pair<const char*, std::function<CanvasView*()>>> tasks{{"region overlay", region},
                                                                                  {"result panel", result}};
    for (const auto& [name, start] : tasks) {
        SCOPED_TRACE(name);
        CanvasView* canvas = start();
        ASSERT_NE(canvas, nullptr);
        f.shell.app().inspectors().showLayers(*canvas);
        QWidget* layers = layersWindow(canvas);
        ASSERT_NE(layers, nullptr);
        auto* custom = layers->findChild<ActionButton*>(QStringLiteral("inspector-custom-style"));
        ASSERT_NE(custom, nullptr);
        EXPECT_EQ(openStylePanel(*canvas), nullptr);
        custom->click();
        spinUntil([&] { return openStylePanel(*canvas) != nullptr; }, 1000);
        StylePanel* style = openStylePanel(*canvas);
        ASSERT_NE(style, nullptr);
        style->close();
        layers->close();
        QCoreApplication::processEvents();
    }
}

// "Editing history" of the region bar and of the result panel opens the capture's own history above the
// panel that shows it, headed "Capture result"; the window drives the canvas and goes with the capture.
TEST(RegionTaskWindows, EditingHistoryOfACaptureOpensAboveItsPanel) {
    RegionTaskFixture f;
    QImage base(300, 200, QImage::Format_ARGB32_Premultiplied);
    base.fill(Qt::darkGreen);
    const std::vector<std::pair<const char*, std::function<CanvasView*()>>> captures{
        {"region overlay",
         [&]() -> CanvasView* {
             RegionCaptureOverlay* overlay = f.start();
             // Recorded as the release of a drag records it, so that undo keeps the region.
             if (overlay)
                 overlay->canvas().recordRegion();
             return overlay ? &overlay->canvas() : nullptr;
         }},
        {"result panel",
         [&]() -> CanvasView* {
             f.shell.app().results().presentResult(
                 CaptureResult{base, Scene(), Size{300, 200}, base, std::nullopt});
             auto* panel = qobject_cast<CaptureResultPanel*>(f.shell.app().results().resultPanel());
             return panel && panel->content() ? &panel->content()->canvas() : nullptr;
         }},
    };
    for (const auto& [name, start] : captures) {
        SCOPED_TRACE(name);
        CanvasView* canvas = start();
        ASSERT_NE(canvas, nullptr);
        QWidget* panel = canvas->window();
        Scene next = canvas->model().scene();
        next.updateMarks([&](MarkList& marks) {
            marks.append(Mark(Tool::rectangle, {{30, 40}, {60, 70}}, {}, canvas->model().style(), 1));
        });
        ASSERT_TRUE(canvas->model().commit(next));
        // The bar's "Editing history" runs the overlay's history hook, as the result panel's button does.
        if (RegionCaptureOverlay* overlay = f.flow().selectionPanel()) {
            TaskCommandHooks& hooks = overlay->commandBar().historyHooks;
            ASSERT_TRUE(hooks.showEditingHistory);
            hooks.showEditingHistory(*canvas, false);
        } else {
            auto* button = panel->findChild<ActionButton*>(QStringLiteral("task-editing-history"));
            ASSERT_NE(button, nullptr);
            ASSERT_TRUE(button->commandEnabled());
            button->click();
        }
        ActionHistoryPanel* history = editingHistoryPanel(canvas);
        ASSERT_NE(history, nullptr);
        EXPECT_EQ(history->scope(), QStringLiteral("Capture result"));
        EXPECT_EQ(RegionTaskFixture::presentedOwner(history->window()), panel);
        ActionButton* undo = nullptr;
        for (ActionButton* candidate : history->window()->findChildren<ActionButton*>())
            if (candidate->localizationKey() == QStringLiteral("Undo"))
                undo = candidate;
        ASSERT_NE(undo, nullptr);
        ASSERT_TRUE(undo->commandEnabled());
        auto* own = dynamic_cast<CanvasSceneHistory*>(&canvas->model().history());
        ASSERT_NE(own, nullptr);
        ASSERT_FALSE(own->canvas().canRedo());
        undo->click();
        EXPECT_TRUE(own->canvas().canRedo());
        EXPECT_TRUE(canvas->model().scene().marks().empty());

        const QPointer<QWidget> window = history->window();
        f.flow().cancelCapture();
        if (f.shell.app().results().resultPanel())
            f.shell.app().results().dismissResult(f.shell.app().results().resultPanel());
        EXPECT_TRUE(spinUntil([&] { return !window || !window->isVisible(); }));
    }
}

// The result panel is as tall as its editing history: the history opens beside the panel, on the screen,
// and leaves the panel's Cancel to click.
TEST(RegionTaskWindows, EditingHistoryOfTheResultPanelLeavesItsCancelClear) {
    RegionTaskFixture f;
    QImage base(300, 200, QImage::Format_ARGB32_Premultiplied);
    base.fill(Qt::darkGreen);
    f.shell.app().results().presentResult(CaptureResult{base, Scene(), Size{300, 200}, base, std::nullopt});
    auto* panel = qobject_cast<CaptureResultPanel*>(f.shell.app().results().resultPanel());
    ASSERT_TRUE(panel && panel->content());
    QCoreApplication::processEvents();
    auto* cancel = panel->findChild<ActionButton*>(QStringLiteral("capture-result-cancel"));
    auto* open = panel->findChild<ActionButton*>(QStringLiteral("task-editing-history"));
    ASSERT_TRUE(cancel && open);
    CanvasView& canvas = panel->content()->canvas();
    ASSERT_TRUE(canvas.model().commit(adding(canvas.model().scene(), markAt(Tool::rectangle, 10, 10))));
    ASSERT_TRUE(open->commandEnabled());
    open->click();
    ActionHistoryPanel* history = editingHistoryPanel(&canvas);
    ASSERT_NE(history, nullptr);
    QWidget* window = history->window();
    ASSERT_EQ(RegionTaskFixture::presentedOwner(window), panel);
    ASSERT_GE(window->height(), panel->height()) << "the case where centring hides the panel's edges";
    const QRect cancelArea(cancel->mapToGlobal(QPoint(0, 0)), cancel->size());
    // Where a click on it lands.
    EXPECT_FALSE(window->frameGeometry().contains(cancelArea.center()));
    EXPECT_TRUE(panel->screen()->availableGeometry().contains(window->frameGeometry()));
    window->close();
    QCoreApplication::processEvents();
}

// The application object as the program builds it, over one fake display, with the desktop session it
// makes itself running on that display.
struct DesktopCaptureFixture {
    DesktopCaptureFixture() {
        backend->screens = {
            CaptureDisplayState{1, Rect(0, 0, 400, 300), 1, Size{400, 300}, Rect(0, 0, 400, 300)}};
        QImage frame(400, 300, QImage::Format_RGB32);
        frame.fill(Qt::darkCyan);
        backend->displayImages.insert(1, frame);
        shell.services.captureBackend = backend;
    }
    ~DesktopCaptureFixture() {
        shell.app().captureFlow().cancelCapture();
        desktop().endSession(true);
        QCoreApplication::processEvents();
    }
    DesktopController& desktop() { return dynamic_cast<DesktopController&>(*shell.app().sessions().desktop); }

    // The scene a region capture of the display starts from.
    std::optional<Scene> captured(std::uint32_t display) {
        CaptureFlow& flow = shell.app().captureFlow();
        flow.capture(CaptureKind::region, display);
        spinUntil([&] { return flow.selectionPanel() != nullptr; }, 2000);
        std::optional<Scene> scene;
        if (RegionCaptureOverlay* overlay = flow.selectionPanel())
            scene = overlay->canvas().model().scene();
        flow.cancelCapture();
        QCoreApplication::processEvents();
        return scene;
    }

    ShellFixture shell;
    std::shared_ptr<platform::FakeScreenCaptureBackend> backend =
        std::make_shared<platform::FakeScreenCaptureBackend>();
};

QByteArray smallPng() {
    QImage art(12, 8, QImage::Format_ARGB32);
    art.fill(Qt::magenta);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    art.save(&buffer, "png");
    return png;
}

// What the user drew over the live screen is not in the capture's pixels (the program's windows never
// are): it comes in as the capture's scene, marks by "includeAnnotations" and each sticker by its own flag,
// and only while the drawing layer shows on that display.
TEST(DesktopCaptureScene, ACaptureStartsFromTheAnnotationsTheDesktopShowsOnItsDisplay) {
    DesktopCaptureFixture f;
    ASSERT_TRUE(f.desktop().show(std::nullopt));
    ASSERT_EQ(f.desktop().screens().size(), 1u);
    // The fake display is the one the desktop session shows on.
    const std::uint32_t display = f.desktop().screens().begin()->first;
    f.backend->screens[0].screenID = display;
    f.backend->displayImages.insert(display, f.backend->displayImages.value(1));
    SceneModel& model = *f.desktop().screens().begin()->second->model;
    Scene drawn = adding(model.scene(), markAt(Tool::rectangle, 10, 10));
    const QByteArray png = smallPng();
    drawn.updateStickers([&](QList<Sticker>& stickers) {
        stickers.append(Sticker(png, Rect(60, 60, 12, 8), 1, false, true, true));
        stickers.append(Sticker(png, Rect(90, 60, 12, 8), 1, false, false, true));
    });
    ASSERT_TRUE(model.commit(drawn));
    const QUuid kept = drawn.stickers().at(0).id;
    // The default image frame comes with every capture, with the desktop's drawing or without it.
    const ImageFrameStyle frame(InkColor::blue(), 6, 1, InkColor::white(), 0, ImageFramePlacement::outside);
    f.shell.defaults->set(ProductPreferences::defaultImageFrameKey,
                          DefaultsValue(json::dumpBytes(frame.toJson())));

    struct Case {
        const char* name;
        std::function<void()> change;
        qsizetype marks;
        qsizetype stickers;
    };
    const std::vector<Case> cases{
        {"annotations included", [&] { ASSERT_TRUE(f.shell.defaults->set("includeAnnotations", true)); }, 1,
         1},
        {"annotations left out: stickers still follow their own flag",
         [&] { ASSERT_TRUE(f.shell.defaults->set("includeAnnotations", false)); }, 0, 1},
        {"the drawing layer hidden",
         [&] {
             ASSERT_TRUE(f.shell.defaults->set("includeAnnotations", true));
             f.desktop().toggleVisibility();
             ASSERT_FALSE(f.desktop().visible());
         },
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        const std::optional<Scene> scene = f.captured(display);
        ASSERT_TRUE(scene);
        EXPECT_EQ(scene->imageFrame, frame);
        EXPECT_TRUE(scene->outputOptions);
        EXPECT_EQ(scene->marks().size(), c.marks);
        ASSERT_EQ(scene->stickers().size(), c.stickers);
        if (c.stickers) {
            EXPECT_EQ(scene->stickers().at(0).id, kept);
        }
    }
    // The desktop's own scene is left as it was.
    EXPECT_EQ(model.scene().marks().size(), 1);
    EXPECT_EQ(model.scene().stickers().size(), 2);
}

// An editor that a region capture inside the desktop session opened takes the session off the screen
// without holding it. With no tray to come back through, the workspace shows the session's page once the
// last editor has gone, whichever way it closed; while another editor still shows, nothing comes.
TEST(DesktopCaptureEditor, TheSessionsPageShowsWhenTheLastEditorOverItCloses) {
    DesktopCaptureFixture f;
    ASSERT_FALSE(f.shell.app().workspace().statusItem().shownInTray());
    f.shell.app().openings().configureDocument = [](ImageDocument& document) {
        document.prompts().review = [](const QString&, const QString&) {
            return ImageDocument::ReviewAnswer::discardChanges;
        };
        document.prompts().copyComposite = [](const QImage&, std::function<void()> copied) {
            copied();
        };
    };
    DesktopController& desktop = f.desktop();
    DocumentRegistry& documents = f.shell.app().documentRegistry();
    CaptureFlow& flow = f.shell.app().captureFlow();
    WorkspaceController& workspace = f.shell.app().workspace();
    const auto listed = [&](const ImageDocument* document) {
        return documents.imageDocuments().contains(document);
    };
    // The fixture's workspace installs its pages without showing its window.
    const auto pageShows = [&] {
        return workspace.home() && workspace.workspaceSection() == ProductNavigationSection::desktop;
    };
    // The region bar's "Open in image editor" over a capture begun inside the session.
    const auto openFromRegion = [&]() -> ImageDocument* {
        flow.capture(CaptureKind::region, 1u);
        spinUntil([&] { return flow.selectionPanel() != nullptr; }, 2000);
        RegionCaptureOverlay* overlay = flow.selectionPanel();
        if (!overlay)
            return nullptr;
        overlay->setSelectionRect(Rect(20, 30, 120, 80));
        const qsizetype before = documents.imageDocuments().size();
        overlay->commandBar().actions.openEditor();
        spinUntil([&] { return documents.imageDocuments().size() > before && !flow.selectionPanel(); }, 2000);
        return documents.imageDocuments().size() > before ? documents.imageDocuments().last() : nullptr;
    };

    struct Road {
        const char* name;
        std::function<void(ImageDocument&)> close;
    };
    const std::vector<Road> roads{
        {"closed unsaved, \"Discard changes\"",
         [](ImageDocument& document) {
             document.window()->close();
         }},
        {"\"Copy and finish\"",
         [](ImageDocument& document) {
             document.copyImage(false);
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        workspace.showHome();
        ASSERT_TRUE(desktop.show(std::nullopt));
        ASSERT_TRUE(spinUntil([&] { return desktop.active() && !desktop.suspended(); }, 2000));
        ImageDocument* editor = openFromRegion();
        ASSERT_TRUE(editor);
        EXPECT_FALSE(flow.captureID());
        EXPECT_TRUE(desktop.suspended());
        EXPECT_FALSE(desktop.toolbarPanel()->isVisible());
        EXPECT_FALSE(pageShows());
        road.close(*editor);
        ASSERT_TRUE(spinUntil([&] { return !listed(editor); }, 5000));
        EXPECT_TRUE(spinUntil(pageShows, 2000));
        // The session stays as the editor left it, for the page to start or resume.
        EXPECT_TRUE(desktop.active());
        EXPECT_TRUE(desktop.suspended());
    }

    // A second editor still on the screen: nothing comes until it closes too.
    workspace.showHome();
    ASSERT_TRUE(desktop.show(std::nullopt));
    ImageDocument* first = openFromRegion();
    ASSERT_TRUE(first);
    QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    ImageDocument* second =
        f.shell.app().openings().openImageDocument(image, QStringLiteral("/tmp/other.png"));
    ASSERT_TRUE(second);
    second->window()->show();
    first->window()->close();
    ASSERT_FALSE(listed(first));
    spinUntil([] { return false; }, 200);
    EXPECT_FALSE(pageShows());
    second->window()->close();
    ASSERT_FALSE(listed(second));
    EXPECT_TRUE(spinUntil(pageShows, 2000));
}

} // namespace
} // namespace zavo::test
