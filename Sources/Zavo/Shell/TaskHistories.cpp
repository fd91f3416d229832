#include "Shell/TaskHistories.h"

#include "Canvas/CanvasView.h"
#include "Canvas/EditingAuxiliaryPresentation.h"
#include "Capture/CaptureFlow.h"
#include "Capture/CaptureResultPanel.h"
#include "Desktop/DesktopControl.h"
#include "Document/ArchivedDesktopHistoryContext.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"
#include "HistoryWindow/HistoryWindowOpener.h"
#include "Localization/Localizer.h"
#include "Properties/ImageFrameWindow.h"
#include "Region/RegionCaptureOverlay.h"
#include "Shell/AppCapture.h"
#include "Shell/AppHost.h"
#include "Shell/AppMenus.h"
#include "Shell/AppPresentation.h"
#include "Shell/AppSessions.h"
#include "Shell/CaptureResults.h"
#include "Shell/TaskAuxiliaries.h"
#include "Workspace/TaskCommands.h"

#include <QApplication>

namespace zavo {

namespace {

CanvasHistory* ownHistory(CanvasView& canvas) {
    auto* history = dynamic_cast<CanvasSceneHistory*>(&canvas.model().history());
    return history ? &history->canvas() : nullptr;
}

// The action being edited in `history` changes the image frame and no object: its edit goes on in the
// image frame window.
bool editsImageFrame(CanvasHistory& history) {
    const std::optional<QUuid>& editing = history.editingAction();
    if (!editing)
        return false;
    for (const HistoryRecord& record : history.records()) {
        if (record.id() != *editing)
            continue;
        if (!record.action.objectIDs().empty())
            return false;
        for (const HistoryMutation& mutation : record.action.mutations)
            for (const HistoryPropertyPatch& patch : mutation.properties)
                if (!patch.path.isEmpty() && patch.path.front() == "imageFrame")
                    return true;
        return false;
    }
    return false;
}

bool restoreOwnHistory(CanvasView& canvas) {
    CanvasHistory* history = ownHistory(canvas);
    return history && history->restoreInitial();
}

bool clearOwnHistory(CanvasView& canvas, bool preservingCurrentGlobals) {
    CanvasHistory* history = ownHistory(canvas);
    return history && history->clearAllToInitial(preservingCurrentGlobals);
}

} // namespace

TaskHistories::TaskHistories(AppHost& host, DocumentRegistry& documents, AppSessions& sessions,
                             const Localizer& localizer, NotificationCenter& center,
                             Peer<AppPresentation> presentation, Peer<AppMenus> menus,
                             Peer<TaskAuxiliaries> auxiliaries, Peer<CaptureResults> results,
                             Peer<AppCapture> capture)
    : host_(host), documents_(documents), sessions_(sessions), localizer_(localizer), center_(center),
      presentation_(presentation), menus_(menus), auxiliaries_(auxiliaries), results_(results),
      capture_(capture) {}

TaskHistories::~TaskHistories() = default;

ArchivedDesktopHistoryContext* TaskHistories::archivedContextOf(const CanvasView& canvas) const {
    const ImageDocument* document = documentOf(canvas);
    return document ? document->archivedHistoryContext() : nullptr;
}

ImageDocument* TaskHistories::documentOf(const CanvasView& canvas) const {
    for (ImageDocument* document : documents_.imageDocuments())
        if (document && &document->canvas() == &canvas && document->isOpen())
            return document;
    return nullptr;
}

bool TaskHistories::isTaskCanvasCurrent(const CanvasView& canvas) const {
    if (documentOf(canvas))
        return true;
    // Documents made by other means (the workspace's records) are open while they are listed.
    for (const auto& document : documents_.documents())
        if (document->canvas() == &canvas)
            return true;
    if (capturePanel(canvas))
        return true;
    if (sessions_.longCapture->outputCanvas() == &canvas)
        return true;
    const DesktopControl& desktop = *sessions_.desktop;
    return desktop.active() && !desktop.suspended() && !desktop.paused() &&
           desktop.canvases().contains(&canvas);
}

QWidget* TaskHistories::capturePanel(const CanvasView& canvas) const {
    if (const CaptureResultEditingView* view = results_->resultView())
        if (&view->canvas() == &canvas && view->isCurrent())
            return results_->resultPanel();
    if (RegionCaptureOverlay* overlay = capture_->flow().liveSelectionPanel())
        if (&overlay->canvas() == &canvas)
            return overlay;
    return nullptr;
}

TaskCommandHooks TaskHistories::taskCommandHooks() {
    QPointer<TaskHistories> self(this);
    TaskCommandHooks hooks;
    hooks.isTaskCanvasCurrent = [self](CanvasView& canvas) {
        return self && self->isTaskCanvasCurrent(canvas);
    };
    // Clear-all lowers the capture panel that shows the canvas while its question is up.
    hooks.capturePanel = [self](CanvasView& canvas) -> QWidget* {
        if (!self)
            return nullptr;
        if (QWidget* panel = self->capturePanel(canvas))
            return panel;
        return self->auxiliaries_->capturePanelWindow ? self->auxiliaries_->capturePanelWindow(canvas)
                                                      : nullptr;
    };
    hooks.showEditingHistory = [self](CanvasView& canvas, bool desktopSession) {
        if (!self)
            return;
        if (desktopSession)
            self->showDesktopEditingHistory(canvas);
        else
            self->showEditingHistory(canvas);
    };
    // A display's canvas of the desktop session resets the session's history, not its own.
    // A document showing an archived desktop resets the archived history over all its displays.
    hooks.ownerRestoreInitial = [self](CanvasView& canvas) {
        if (!self)
            return false;
        DesktopControl& desktop = *self->sessions_.desktop;
        if (desktop.canvases().contains(&canvas))
            return desktop.restoreInitial();
        if (ArchivedDesktopHistoryContext* archived = self->archivedContextOf(canvas))
            return archived->restoreInitial();
        return restoreOwnHistory(canvas);
    };
    hooks.ownerClearAllToInitial = [self](CanvasView& canvas, bool preservingCurrentGlobals) {
        if (!self)
            return false;
        DesktopControl& desktop = *self->sessions_.desktop;
        if (desktop.canvases().contains(&canvas))
            return desktop.clearAllToInitial();
        if (ArchivedDesktopHistoryContext* archived = self->archivedContextOf(canvas))
            return archived->clearAllToInitial();
        return clearOwnHistory(canvas, preservingCurrentGlobals);
    };
    hooks.desktopCanUndo = [self] {
        return self && self->sessions_.desktop->canUndoEditing();
    };
    hooks.desktopCanRedo = [self] {
        return self && self->sessions_.desktop->canRedoEditing();
    };
    hooks.desktopHasHistory = [self] {
        return self && self->sessions_.desktop->hasHistoryRecords();
    };
    // Any display's objects keep the session's clear button on, whichever display the toolbar is on.
    hooks.desktopHasContent = [self] {
        if (!self)
            return false;
        for (CanvasView* canvas : self->sessions_.desktop->canvases()) {
            const Scene& scene = canvas->model().scene();
            if (!scene.marks().isEmpty() || !scene.stickers().isEmpty())
                return true;
        }
        return false;
    };
    // Restore and clear-all act on the document canvas's own history (the shared task commands).
    hooks.restoreInitial = [self](CanvasView& canvas) {
        if (self)
            restoreTaskInitial(canvas, self->taskCommandHooks());
    };
    return hooks;
}

void TaskHistories::installCommands(std::function<QObject*()> commandCanvas) {
    QPointer<TaskHistories> self(this);
    menus_->commandHandlers[QStringLiteral("editing-history")] = [self,
                                                                  commandCanvas = std::move(commandCanvas)] {
        if (!self)
            return;
        if (auto* canvas = qobject_cast<CanvasView*>(commandCanvas()))
            self->showEditingHistory(*canvas);
    };
}

void TaskHistories::showDesktopEditingHistory(CanvasView& canvas) {
    DesktopControl& desktop = *sessions_.desktop;
    QPointer<CanvasView> asking(&canvas);
    if (!desktop.show(std::nullopt) || !asking)
        return;
    std::optional<ActionHistoryPanelBinding> binding = desktop.actionHistoryBinding(canvas);
    if (!binding)
        return;
    QPointer<TaskHistories> self(this);
    TaskHistoryHost host;
    host.canvas = &canvas;
    host.taskWindow = canvas.window();
    host.desktopSession = true;
    host.owner = &desktop;
    host.ownerValid = binding->valid;
    host.hasMarkedFieldText = [asking] {
        return asking && asking->hasMarkedFieldText();
    };
    host.toast = [self](const QString& message) {
        if (self)
            self->presentation_->toast(message);
    };
    host.error = [self](const std::exception&) {
        if (self)
            self->presentation_->error(std::current_exception());
    };
    host.present = [self, asking](QWidget* window) {
        return self && asking && self->auxiliaries_->presentTaskAuxiliary(window, asking, nullptr, true);
    };
    // Every history window clears the canvas it was opened for; the session's binding leaves that to
    // the application's command.
    binding->clearCanvas = [self, asking] {
        return self && asking && clearTaskCanvas(*asking, self->taskCommandHooks());
    };
    host.showOutputSettings = [self, asking] {
        if (self && asking)
            self->host_.showTaskSettings(*asking, 2);
    };
    // The session starts the edit of a past action on every display it touched; where that action
    // changed a display's frame, the edit goes on in that display's image frame window.
    binding->edit = [self, edit = std::move(binding->edit)](const QUuid& id) {
        if (!edit || !edit(id))
            return false;
        if (!self)
            return true;
        for (CanvasView* display : self->sessions_.desktop->canvases()) {
            CanvasHistory* history = ownHistory(*display);
            if (!history || !editsImageFrame(*history))
                continue;
            self->showImageFrame(display->model());
        }
        return true;
    };
    host.ownerBinding = std::move(binding);
    zavo::showEditingHistory(host, center_);
}

void TaskHistories::showEditingHistory(CanvasView& canvas) {
    ImageDocument* document = documentOf(canvas);
    if (!document && sessions_.desktop->canvases().contains(&canvas)) {
        showDesktopEditingHistory(canvas);
        return;
    }
    // A capture in flight (the region overlay) or just made (the result panel) belongs to no document:
    // its history serves the panel that shows the canvas, and goes when that panel does.
    const QPointer<QWidget> panel = document ? nullptr : capturePanel(canvas);
    // The long screenshot's output canvas lives in no window: its history stays above the controls window.
    const bool longOutput = !document && !panel && sessions_.longCapture->outputCanvas() == &canvas;
    if (!document && !panel && !longOutput)
        return;
    QPointer<TaskHistories> self(this);
    QPointer<ImageDocument> owner(document);
    QPointer<CanvasView> output(&canvas);
    QPointer<QWidget> controls;
    if (longOutput && !sessions_.longCapture->presentationWindows().isEmpty())
        controls = sessions_.longCapture->presentationWindows().last();
    TaskHistoryHost host;
    host.canvas = &canvas;
    host.taskWindow = document ? document->window() : panel ? panel->window() : controls.data();
    host.documentTitle = document ? document->name() : localizer_.string(QStringLiteral("Long screenshot"));
    host.capturePanel = panel != nullptr;
    host.ownerValid = [self, owner, output, panel, forCapture = host.capturePanel, longOutput] {
        if (forCapture)
            return self && output && panel && self->capturePanel(*output) == panel;
        if (longOutput)
            return self && output && self->sessions_.longCapture->outputCanvas() == output;
        return self && owner && owner->isOpen();
    };
    host.hasMarkedFieldText = [output] {
        return output && output->hasMarkedFieldText();
    };
    host.toast = [self](const QString& message) {
        if (self)
            self->presentation_->toast(message);
    };
    host.error = [self](const std::exception&) {
        if (self)
            self->presentation_->error(std::current_exception());
    };
    // The whole-history buttons run the task's own commands, as its command row does: they refuse while
    // the task is not current or text is unfinished, and clear-all asks before it removes what cannot
    // come back (a capture region is kept).
    host.restoreInitial = [self, output] {
        return self && output && restoreTaskInitial(*output, self->taskCommandHooks());
    };
    host.clearCanvas = [self, output] {
        return self && output && clearTaskCanvas(*output, self->taskCommandHooks());
    };
    host.clearAll = [self, output] {
        return self && output && clearTaskToInitial(*output, self->taskCommandHooks());
    };
    // An archived desktop's window drives the shared history of all its displays.
    if (ArchivedDesktopHistoryContext* archived = document ? document->archivedHistoryContext() : nullptr) {
        ActionHistoryPanelBinding binding = archived->binding(host.ownerValid);
        binding.clearCanvas = [self, output] {
            return self && output && clearTaskCanvas(*output, self->taskCommandHooks());
        };
        host.ownerBinding = std::move(binding);
        host.owner = archived;
    }
    host.present = [self, owner, output, controls, panel](QWidget* window) {
        if (owner)
            return self && self->auxiliaries_->presentTaskAuxiliary(window, &owner->canvas(), nullptr, true);
        if (panel)
            return self && output && panel &&
                   self->auxiliaries_->presentTaskAuxiliary(window, output, panel->window(), true);
        return self && output && controls &&
               self->auxiliaries_->presentTaskAuxiliary(window, output, controls, true);
    };
    host.showOutputSettings = [self, output] {
        if (self && output)
            self->host_.showTaskSettings(*output, 2);
    };
    // Editing a past change of the frame goes on in the task's image frame window.
    host.showImageFrame = [self, owner, output] {
        if (owner) {
            if (owner->isOpen())
                owner->showImageFrame();
        } else if (self && output) {
            self->showImageFrame(output->model());
        }
    };
    zavo::showEditingHistory(host, center_);
}

void TaskHistories::showImageFrame(SceneModel& model) {
    for (ImageDocument* document : documents_.imageDocuments())
        if (document && document->isOpen() && &document->model() == &model) {
            document->showImageFrame();
            return;
        }
    const QPointer<TaskHistories> self(this);
    const auto ofModel = [&model](CanvasView* canvas) {
        return canvas && &canvas->model() == &model ? canvas : nullptr;
    };
    CanvasView* captured = nullptr;
    if (CaptureResultEditingView* view = results_->resultView())
        captured = ofModel(&view->canvas());
    if (!captured)
        if (RegionCaptureOverlay* overlay = capture_->flow().liveSelectionPanel())
            captured = ofModel(&overlay->canvas());
    if (const QPointer<QWidget> panel = captured ? capturePanel(*captured) : nullptr) {
        const QPointer<CanvasView> canvas(captured);
        showTaskImageFrame(
            *captured,
            [self, canvas, panel] { return self && canvas && panel && self->capturePanel(*canvas) == panel; },
            [self, canvas, panel](QWidget* window) {
                return self && canvas && panel &&
                       self->auxiliaries_->presentTaskAuxiliary(window, canvas, panel->window(), true);
            });
        return;
    }
    DesktopControl& desktop = *sessions_.desktop;
    for (CanvasView* display : desktop.canvases()) {
        if (!ofModel(display))
            continue;
        const QPointer<CanvasView> canvas(display);
        const std::optional<std::uint32_t> number = desktop.displayOf(*display);
        const QUuid insertions = desktop.asyncInsertionEpoch();
        const QUuid suspension = desktop.suspensionEpoch();
        // The display's frame is the session's as it ran when the window opened: once the session paused,
        // hid, was suspended, dropped its pending insertions or lost the display, the window stops writing.
        showTaskImageFrame(
            *display,
            [self, canvas, number, insertions, suspension] {
                if (!self || !canvas || !number)
                    return false;
                const DesktopControl& session = *self->sessions_.desktop;
                return session.active() && !session.suspended() && !session.paused() && session.visible() &&
                       session.asyncInsertionEpoch() == insertions &&
                       session.suspensionEpoch() == suspension &&
                       session.canvases().contains(canvas.data()) && session.displayOf(*canvas) == number;
            },
            [self, canvas](QWidget* window) {
                return self && canvas &&
                       self->auxiliaries_->presentTaskAuxiliary(window, canvas, nullptr, true);
            });
        return;
    }
    if (CanvasView* output = ofModel(sessions_.longCapture->outputCanvas())) {
        const QPointer<CanvasView> canvas(output);
        // The long screenshot's output lives in no window: its windows stay above the controls window.
        const QList<QWidget*> windows = sessions_.longCapture->presentationWindows();
        const QPointer<QWidget> controls(windows.isEmpty() ? nullptr : windows.last());
        showTaskImageFrame(
            *output,
            [self, canvas] {
                return self && canvas && self->sessions_.longCapture->outputCanvas() == canvas &&
                       self->sessions_.longCapture->active();
            },
            [self, canvas, controls](QWidget* window) {
                return self && canvas && controls &&
                       self->auxiliaries_->presentTaskAuxiliary(window, canvas, controls, true);
            });
    }
}

// One image frame window per model, brought back while it still shows the task as it is or holds text
// being composed, else made anew over the task's current state once the task's own edits are taken.
void TaskHistories::showTaskImageFrame(CanvasView& canvas, std::function<bool()> ownerCurrent,
                                       const std::function<bool(QWidget*)>& present) {
    const QString identifier =
        ImageFrameWindow::identifierPrefix + QString::number(quintptr(&canvas.model()), 16);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* open = qobject_cast<ImageFrameWindow*>(window);
        if (!open || open->closed() || open->objectName() != identifier)
            continue;
        if (open->isComposing() || open->isCurrent()) {
            present(open);
            return;
        }
        open->close();
    }
    // The window opens on the scene as committed: a value still typed in a field, or an annotation text
    // being edited, is taken first; one that cannot be taken keeps the window closed.
    if (!canvas.finishPropertyFieldEditing() || !canvas.finishText()) {
        presentation_->toast(QStringLiteral("Finish composing text first"));
        return;
    }
    auto* frame = new ImageFrameWindow(canvas.model(), &canvas, &host_.operations());
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->ownerCurrent = std::move(ownerCurrent);
    const QPointer<TaskHistories> self(this);
    const QPointer<CanvasView> shown(&canvas);
    frame->capturedFrame = [self, shown]() -> std::optional<CapturedFrame> {
        RegionCaptureOverlay* overlay = self ? self->capture_->flow().selectionPanel() : nullptr;
        if (!overlay || !shown || &overlay->canvas() != shown)
            return std::nullopt;
        return overlay->capturedFrame();
    };
    if (!present(frame))
        frame->close();
}

} // namespace zavo
