/*
 * Carries out the commands of the desktop toolbar and the desktop page by passing them to the
 * application's peers, and builds both of these surfaces. Each surface gets a command host of its
 * own, which watches the application through a guarded pointer, so a command that comes after the
 * application object has gone does nothing. Style editing first finds the session canvas that
 * shows the given model. Recovering a display renders a blank picture in the background and then
 * opens it with the scene as a document. The toolbar's undo, redo and sticker moves skip the host
 * and ask the desktop controller directly.
 */
#include "Shell/AppDesktopToolbar.h"

#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Capture/CaptureFlow.h"
#include "Capture/CaptureService.h"
#include "Desktop/DesktopPage.h"
#include "Desktop/DesktopToolbar.h"
#include "Desktop/DesktopToolbarHost.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "Kit/ActionButton.h"
#include "Kit/CommandRows.h"
#include "Kit/OperationProgress.h"
#include "Localization/Localizer.h"
#include "Output/ClipboardCopy.h"
#include "Output/FileExportQueue.h"
#include "Output/ImageWorkQueue.h"
#include "Preferences/UserDefaults.h"
#include "Properties/AnnotationPropertyBar.h"
#include "Properties/StylePanel.h"
#include "Rendering/SceneRenderer.h"
#include "Shell/AppDesktopPeers.h"
#include "Shell/AppMenus.h"
#include "Shell/AppPresentation.h"
#include "Shell/AppSessions.h"
#include "Shell/CaptureMenu.h"
#include "Shell/DocumentOpenings.h"
#include "Shell/DocumentPresentationContext.h"
#include "Shell/FileOpening.h"
#include "Shell/TaskAuxiliaries.h"
#include "Shell/TaskHistories.h"
#include "Shell/TaskInspectors.h"
#include "Workspace/ProductNavigation.h"
#include "Workspace/TaskCommands.h"
#include "Workspace/WorkspaceController.h"
#include "Workspace/WorkspaceWindow.h"

#include <QMenu>
#include <QPointer>

namespace zavo {

void presentDesktopPage(AppDesktopPeers& app);

namespace {

// The notification center and the defaults are taken as references at construction, so they are
// answered without a look at `app_`; the other commands check `app_` first. The host keeps one
// piece of state of its own, the style panel it opened last.
class AppDesktopToolbarHost : public DesktopToolbarHost {
public:
    explicit AppDesktopToolbarHost(AppDesktopPeers& app)
        : app_(&app), center_(app.notifications()), defaults_(app.defaults()) {}

    NotificationCenter& notifications() override { return center_; }
    DefaultsStore& defaults() override { return defaults_; }

    // `region` picks only the kind of capture; the display is passed on unchanged, empty included.
    void capture(bool region, std::optional<std::uint32_t> screen) override {
        if (app_)
            app_->capture(region ? CaptureKind::region : CaptureKind::fullScreen, screen);
    }
    // The menu is filled in place from the application's current menus, and left as it was when
    // the application has gone.
    void fillCaptureMenu(QMenu& menu) override {
        if (app_)
            MainMenu::fill(menu, captureMenu(app_->menus()), app_->localizer());
    }
    void showLayers(CanvasView& canvas) override {
        if (app_)
            app_->inspectors().showLayers(canvas);
    }
    // The picker of the display's task, as every task's "Import from clipboard" opens.
    void showClipboardHistory(CanvasView& canvas) override {
        if (app_)
            app_->sessions().clipboardHistory->showImport(canvas);
    }
    void showEditingHistory(CanvasView& canvas) override {
        if (app_)
            app_->histories().showEditingHistory(canvas);
    }
    // The toolbar's own command opens the panel for the marks' style; the text background is
    // reached through the property bar's `showStyle`.
    void showStyle(SceneModel& model) override { presentStyle(model, false); }
    // One style panel for the session; one opened for another display or mode is replaced.
    void presentStyle(SceneModel& model, bool textBackground) {
        // These checks come before the old panel is closed: a model that none of the session's
        // displays shows, or text that cannot be finished yet, leaves an open panel standing.
        CanvasView* canvas = canvasOf(model);
        if (!app_ || !canvas || !canvas->finishText())
            return;
        // The old panel deletes itself on close, and `style_` is a guarded pointer, so a panel the
        // user has already closed and that is deleted reads as null here.
        if (style_)
            style_->close();
        // Made on the heap and deleted by its own close, which is why the refusal below closes it
        // rather than leaving it hidden.
        auto* panel = new StylePanel(model, canvas, textBackground);
        panel->setAttribute(Qt::WA_DeleteOnClose);
        const QPointer<AppDesktopPeers> app(app_);
        // The panel keeps this callback for its own lifetime, so it holds a guarded pointer
        // instead of the host or a plain reference.
        panel->toast = [app](const QString& message) {
            if (app)
                app->presentation().toast(message);
        };
        style_ = panel;
        // Through the task's presentation, so that the panel floats above the toolbar as well as the
        // display and stays when the user turns to the toolbar's fields.
        if (!app_->auxiliaries().presentTaskAuxiliary(panel, canvas, nullptr, true))
            panel->close();
    }
    void restoreInitial(CanvasView& canvas) override {
        if (!app_)
            return;
        // The hooks are fetched anew for each command. Both tests are needed: the task may refuse
        // commands at the moment, and calling an empty `restoreInitial` would throw.
        const TaskCommandHooks hooks = app_->histories().taskCommandHooks();
        if (taskCommandMayRun(canvas, hooks) && hooks.restoreInitial)
            hooks.restoreInitial(canvas);
    }
    // Answers the history buttons as plain widgets in the order they were made, or an empty list
    // once the application has gone.
    QList<QWidget*> historyCommands(CanvasView& canvas) override {
        QList<QWidget*> views;
        if (app_)
            for (ActionButton* button :
                 taskHistoryCommands(&canvas, true, app_->histories().taskCommandHooks(), center_))
                views.append(button);
        return views;
    }
    QWidget* propertyBar(SceneModel& model, CanvasView& canvas) override {
        // The bar's style buttons open the display's style panel, as the More menu's "Style…" does, and
        // its refusals are told as every toast of the session is.
        const QPointer<AppDesktopPeers> app(app_);
        // The canvas can go before a style button is pressed, so the callback watches it and takes
        // the model from it only at that moment.
        const QPointer<CanvasView> shown(&canvas);
        PropertyBarServices services;
        services.toast = [app](const QString& key) {
            if (app)
                app->presentation().toast(key);
        };
        // `this` is captured unguarded because `presentStyle` works on the host's `style_`, so the
        // host has to be alive whenever the bar calls this.
        services.showStyle = [this, app, shown](bool textBackground) {
            if (app && shown)
                presentStyle(shown->model(), textBackground);
        };
        return annotationProperties(model, canvas, services);
    }
    void openImage() override {
        if (app_)
            app_->files().openPanel();
    }
    void pasteImage() override {
        if (app_)
            app_->files().pasteImage();
    }
    void showSettings() override {
        if (app_)
            app_->sessions().settings->show();
    }
    void showHome() override {
        if (app_)
            app_->showHome();
    }
    bool canSwitchWorkspace() const override { return app_ && app_->canSwitchWorkspace(); }
    void presentDesktopPage() override {
        // The qualification is needed: inside the class the plain name finds this member, which
        // takes no argument, and hides the free function.
        if (app_)
            zavo::presentDesktopPage(*app_);
    }
    void exportAnnotations(bool copy) override {
        if (app_)
            exportDesktopAnnotations(*app_, copy);
    }
    void saveDesktop() override {
        if (app_)
            saveDesktopProject(*app_);
    }
    void addSticker() override {
        if (app_)
            addDesktopSticker(*app_);
    }
    void recoverDisplay(const Scene& scene, QSizeF size) override;
    void showDisconnectedInput(std::uint32_t display) override {
        // With no application or no session the cast yields null and the command is dropped.
        if (auto* desktop = app_ ? dynamic_cast<DesktopController*>(app_->sessions().desktop.get()) : nullptr)
            desktop->showDisconnectedInput(display);
    }

private:
    // Compares addresses, not contents, so two displays with equal scenes are still told apart.
    // Null means that no canvas of the session shows this very model.
    CanvasView* canvasOf(SceneModel& model) const {
        if (!app_)
            return nullptr;
        for (CanvasView* canvas : app_->sessions().desktop->canvases())
            if (&canvas->model() == &model)
                return canvas;
        return nullptr;
    }

    QPointer<AppDesktopPeers> app_;
    NotificationCenter& center_;
    DefaultsStore& defaults_;
    // Becomes null by itself when the panel is deleted, so nothing has to reset it.
    QPointer<QWidget> style_;
};

// Runs in two steps: the picture is rendered on the image work queue, then the callback opens it
// as a document. The operation begun here must be finished on each way out of the callback, or its
// progress would stay up.
void AppDesktopToolbarHost::recoverDisplay(const Scene& scene, QSizeF size) {
    if (!app_)
        return;
    // Records the presentation state before the work starts; the callback compares it with the
    // state at the end to learn whether the user has moved on.
    auto context =
        std::make_shared<DocumentPresentationContext>(app_->presentation().presentationState(), false);
    auto operation = app_->operations().beginOperation(
        app_->localizer().string(QStringLiteral("Recovering display…")), QString());
    // The size in points is also the size in pixels, as the picture is composed at scale 1: a
    // display of 1440 by 900 points gives 1440 by 900 pixels, whatever its density.
    const Size points(size.width(), size.height());
    const QPointer<AppDesktopPeers> app(app_);
    // The display's own overlay keeps its content; the document gets a copy of the scene over a
    // transparent picture of one pixel per point.
    ImageWorkQueue::shared().perform<QImage>(
        operation->cancellation(),
        [points] {
            // Composed from an empty scene on purpose. The marks and stickers travel separately in
            // `loaded.scene` and stay editable; drawn here as well, they would appear twice.
            return SceneRenderer::composite(std::nullopt, Scene(QList<Mark>(), QList<Sticker>()), points, 1,
                                            std::nullopt, false, true);
        },
        app_.data(),
        [app, context, operation, scene](AsyncResult<QImage> result) {
            if (!app) {
                operation->finish();
                return;
            }
            // The token is asked as well as the result, so that a cancel arriving after the render
            // has succeeded still keeps the document from opening.
            const bool cancelled = result.isCancelled() || operation->cancellation()->isCancelled();
            const bool current = context->isCurrent(app->presentation().presentationState());
            // A failure is shown as an error only while the user is still where the command was
            // given; otherwise a warning toast tells of it without interrupting. A cancelled run
            // says nothing.
            if (!cancelled && result.error()) {
                if (current)
                    app->presentation().error(result.error());
                else
                    app->presentation().toast(app->presentation().localizedError(result.error()),
                                              TransientToastContent::Kind::warning);
            } else if (!cancelled) {
                // The scene is the copy captured when the command was given, so later edits on the
                // display do not reach the document.
                LoadedDocument loaded;
                loaded.image = result.get();
                loaded.scene = scene;
                loaded.name = app->localizer().string(QStringLiteral("Recovered display"));
                DocumentRegistry::Opening how;
                how.imageWindow = true;
                // Once another window has come to the front, the document waits behind it; the registry
                // then says where to find it.
                how.forward = current;
                // Runs when the registry lists the document. The empty import window is hidden
                // only if the document comes to the front; when the user has moved on, the windows
                // are left alone.
                how.listed = [app, current](OpenDocument&) {
                    if (QWidget* importWindow =
                            app && current ? app->workspace().emptyImageWindow() : nullptr)
                        importWindow->hide();
                };
                app->documentRegistry().open(std::move(loaded), how);
            }
            // Reached after success, failure and cancel alike.
            operation->finish();
        });
}

} // namespace

std::unique_ptr<DesktopToolbarHost> makeDesktopToolbarHost(AppDesktopPeers& app) {
    return std::make_unique<AppDesktopToolbarHost>(app);
}

// Each call builds a new page with a new host. Without a session the page is still shown, with a
// null controller and an empty set of screens.
void presentDesktopPage(AppDesktopPeers& app) {
    auto* desktop = dynamic_cast<DesktopController*>(app.sessions().desktop.get());
    auto* page =
        new DesktopWorkspaceView(makeDesktopToolbarHost(app), desktop,
                                 desktop ? ToolPanel::Screens::system(*desktop) : ToolPanel::Screens{});
    app.workspace().presentWorkspace(ProductNavigationSection::desktop, page);
}

std::unique_ptr<DesktopToolbar> makeDesktopToolbar(AppDesktopPeers& app, DesktopController& desktop) {
    // The toolbar keeps its host for as long as it lives.
    struct Owned : ToolPanel {
        // The base is built first, from `*host`, while the parameter still owns the object; only
        // then does `host_` take it over. The move changes the owner and not the address, so the
        // reference given to the base stays valid.
        Owned(std::unique_ptr<AppDesktopToolbarHost> host, DesktopController& session)
            : ToolPanel(*host, session, Screens::system(session)), host_(std::move(host)) {}
        std::unique_ptr<AppDesktopToolbarHost> host_;
    };
    auto toolbar = std::make_unique<Owned>(std::make_unique<AppDesktopToolbarHost>(app), desktop);
    // Undo and redo walk the session's one history across displays, and stickers move through it.
    QPointer<DesktopController> session(&desktop);
    // The callbacks watch the session through a guarded pointer, so a toolbar that outlasts it
    // reports nothing to undo or redo.
    toolbar->sessionCanUndo = [session] {
        return session && session->canUndoEditing();
    };
    toolbar->sessionCanRedo = [session] {
        return session && session->canRedoEditing();
    };
    // The number names the display the selected stickers should move to; with the session gone the
    // call does nothing.
    toolbar->moveSelectedStickers = [session](std::uint32_t display) {
        if (session)
            session->moveSelectedStickers(display);
    };
    return toolbar;
}

} // namespace zavo
