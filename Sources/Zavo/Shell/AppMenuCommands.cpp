// The commands of the main menu that act on a canvas, a document, the capture or the program's visibility,
// and the desktop pause item.
#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "Foundation/ProgramNames.h"
#include "Localization/Localizer.h"
#include "Shell/AppController.h"
#include "Shell/AppMenus.h"
#include "Shell/AppSessions.h"
#include "Shell/TaskHistories.h"
#include "Workspace/CapturePause.h"
#include "Workspace/TaskCommands.h"
#include "Workspace/WorkspaceController.h"

#include <QAction>

namespace zavo {

namespace {

const QString pauseItemID = QStringLiteral("desktop-menu-pause");

// The ordering and numbering commands change the selection's objects: the text being typed is committed
// first (a refusal stops the command) and a drag in progress is dropped, so it cannot land on a stale scene.
bool readyForObjectCommand(CanvasView& canvas) {
    if (!canvas.finishText())
        return false;
    canvas.cancelGesture();
    return true;
}

} // namespace

void AppMenus::installOutputCommands() {
    QPointer<AppMenus> menus(this);
    // The commands act on the document whose canvas the menu targets; elsewhere they do nothing.
    const auto target = [menus]() -> ImageDocument* {
        if (!menus)
            return nullptr;
        auto* canvas = qobject_cast<CanvasView*>(menus->currentCanvas());
        return canvas ? menus->app_.histories().documentOf(*canvas) : nullptr;
    };
    commandHandlers[QStringLiteral("export-image")] = [target] {
        if (ImageDocument* document = target())
            document->exportImage();
    };
    commandHandlers[QStringLiteral("copy-image")] = [target] {
        if (ImageDocument* document = target())
            document->copyImage(false);
    };
}

void AppMenus::installCommands() {
    installOutputCommands();
    // Last: it completes "Copy image" of the output commands with the capture panels' own copy.
    QPointer<AppMenus> menus(this);
    QPointer<AppController> self(&app_);
    const auto set = [this](const char* id, std::function<void()> run) {
        commandHandlers[QString::fromLatin1(id)] = std::move(run);
    };
    set("check-updates", [self] {
        if (self)
            self->showAppUpdates();
    });
    set("settings", [self] {
        if (self)
            self->sessions().settings->show();
    });
    set("capture-scrolling", [self] {
        if (self)
            self->sessions().longCapture->begin();
    });
    set("clipboard-history", [self] {
        if (self)
            self->sessions().clipboardHistory->showWindow();
    });
    set("desktop-annotation", [self] {
        if (self)
            self->sessions().desktop->show(std::nullopt);
    });
    set("find-toolbar", [self] {
        if (self)
            self->sessions().desktop->findToolbar();
    });

    set("hide", [menus] {
        if (menus)
            menus->hideApplicationByUser();
    });
    const auto capture = [self](CaptureKind kind) {
        return [self, kind] {
            if (self)
                self->capture(kind);
        };
    };
    set("capture-region", capture(CaptureKind::region));
    set("capture-full-screen", capture(CaptureKind::fullScreen));
    set("cancel-capture", [self] {
        if (self)
            self->cancelCapture();
    });

    // Edit commands act on the canvas the menu targets; without one they do nothing.
    const auto onCanvas = [menus](std::function<void(AppController&, CanvasView&)> work) {
        return [menus, work = std::move(work)] {
            if (!menus)
                return;
            if (auto* canvas = qobject_cast<CanvasView*>(menus->currentCanvas()))
                work(menus->app_, *canvas);
        };
    };
    const auto objectCommand = [&](std::function<void(SceneModel&)> work) {
        return onCanvas([work = std::move(work)](AppController&, CanvasView& canvas) {
            if (!readyForObjectCommand(canvas))
                return;
            work(canvas.model());
            canvas.update();
        });
    };
    set("duplicate", objectCommand([](SceneModel& model) { model.duplicate(); }));
    set("renumber", objectCommand([](SceneModel& model) { model.renumber(); }));
    set("send-to-back", objectCommand([](SceneModel& model) { model.reorder(false, false); }));
    set("bring-to-front", objectCommand([](SceneModel& model) {
            // Locked objects stay where they are; with nothing else selected there is nothing to record.
            const QSet<QUuid> editable = model.editableSelection();
            if (editable.isEmpty())
                return;
            Scene scene = model.scene();
            scene.moveObjects(editable, true);
            model.commit(scene);
        }));
    // Styles are copied as the canvas shows them; the text being typed is not committed for that.
    set("copy-style", onCanvas([](AppController&, CanvasView& canvas) { canvas.copyStyle(); }));
    set("paste-style", onCanvas([](AppController&, CanvasView& canvas) { canvas.pasteStyle(); }));
    set("restore-initial", onCanvas([](AppController& app, CanvasView& canvas) {
            const TaskCommandHooks hooks = app.histories().taskCommandHooks();
            if (taskCommandMayRun(canvas, hooks) && hooks.restoreInitial)
                hooks.restoreInitial(canvas);
        }));
    set("clear-canvas", onCanvas([](AppController& app, CanvasView& canvas) {
            clearTaskCanvas(canvas, app.histories().taskCommandHooks());
        }));

    // "Copy image" copies the document's picture; over a capture panel it is the panel's own copy.
    const std::function<void()> documentCopy = commandHandlers[QStringLiteral("copy-image")];
    set("copy-image", onCanvas([documentCopy](AppController& app, CanvasView& canvas) {
            if (app.histories().documentOf(canvas)) {
                if (documentCopy)
                    documentCopy();
            } else if (canvas.onCopyImage) {
                canvas.onCopyImage();
            }
        }));

    // Zoom commands need a document: over a capture panel they do nothing.
    const auto onDocument = [onCanvas](std::function<void(ImageDocument&)> work) {
        return onCanvas([work = std::move(work)](AppController& app, CanvasView& canvas) {
            if (ImageDocument* document = app.histories().documentOf(canvas))
                work(*document);
        });
    };
    set("fit", onDocument([](ImageDocument& document) { document.fit(); }));
    set("actual-size", onDocument([](ImageDocument& document) { document.setZoom(1); }));

    // What each of these commands acts on, asked when its menu opens: with nothing there the item is
    // disabled rather than offered to do nothing.
    const auto canvas = [menus]() -> CanvasView* {
        return menus ? qobject_cast<CanvasView*>(menus->currentCanvas()) : nullptr;
    };
    const auto hasCanvas = [canvas] {
        return canvas() != nullptr;
    };
    const auto hasDocument = [menus, canvas] {
        CanvasView* current = canvas();
        return current && menus->app_.histories().documentOf(*current) != nullptr;
    };
    for (const char* id : {"duplicate", "renumber", "send-to-back", "bring-to-front", "copy-style",
                           "paste-style", "restore-initial", "clear-canvas", "editing-history", "layers"})
        commandAvailability[QString::fromLatin1(id)] = hasCanvas;
    for (const char* id : {"save-project", "save-project-as", "export-image", "fit", "actual-size"})
        commandAvailability[QString::fromLatin1(id)] = hasDocument;
    commandAvailability[QStringLiteral("copy-image")] = [menus, canvas] {
        CanvasView* current = canvas();
        return current && (menus->app_.histories().documentOf(*current) || current->onCopyImage);
    };
}

void AppMenus::hideApplicationByUser() {
    // A reading prompt goes with the program's windows.
    app_.sessions().readingReminder->interruptForCapture();
    app_.workspace().capturePause().hideApplicationByUser();
}

bool AppMenus::desktopPauseEnabled() const {
    const DesktopControl* desktop = app_.sessions().desktop.get();
    return desktop && desktop->active() && !desktop->suspended();
}

MenuEntry AppMenus::desktopPauseMenuEntry() {
    QPointer<AppMenus> self(this);
    const bool paused = app_.sessions().desktop && app_.sessions().desktop->paused();
    MenuEntry entry = MenuEntry::command(pauseItemID,
                                         paused ? QStringLiteral("Resume desktop annotation")
                                                : QStringLiteral("Pause desktop annotation"),
                                         [self] {
                                             if (self)
                                                 self->toggleDesktopPause();
                                         });
    entry.enabled = desktopPauseEnabled();
    return entry;
}

void AppMenus::registerDesktopPauseMenuItem(QAction* item) {
    if (!item)
        return;
    if (!observesDesktopPauseMenus_) {
        observesDesktopPauseMenus_ = true;
        QPointer<AppMenus> self(this);
        desktopPauseToken_ = app_.notifications().addObserver(
            notices::desktopSessionDidChange, nullptr, this, [self](const Notification& notice) {
                // Only the application's own session speaks for the pause items.
                if (self && notice.sender &&
                    notice.sender == static_cast<const void*>(self->app_.sessions().desktop.get()))
                    self->refreshDesktopPauseMenuItems();
            });
    }
    desktopPauseMenuItems_.removeAll(nullptr);
    if (!desktopPauseMenuItems_.contains(item))
        desktopPauseMenuItems_.append(item);
    refreshDesktopPauseMenuItems();
}

void AppMenus::refreshDesktopPauseMenuItems() {
    const bool paused = app_.sessions().desktop && app_.sessions().desktop->paused();
    const QString title = app_.localizer().string(paused ? QStringLiteral("Resume desktop annotation")
                                                         : QStringLiteral("Pause desktop annotation"));
    const bool enabled = desktopPauseEnabled();
    // Items of menus rebuilt since have gone with their menus.
    desktopPauseMenuItems_.removeAll(nullptr);
    for (const QPointer<QAction>& item : std::as_const(desktopPauseMenuItems_)) {
        item->setText(title);
        item->setEnabled(enabled);
    }
}

void AppMenus::toggleDesktopPause() {
    DesktopControl* desktop = app_.sessions().desktop.get();
    if (!desktop || !desktop->active() || desktop->suspended())
        return;
    if (desktop->paused())
        desktop->resume();
    else
        desktop->pause();
}

} // namespace zavo
