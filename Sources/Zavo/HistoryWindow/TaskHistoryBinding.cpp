/*
 * Connects a history window to one canvas: binding() packs the canvas's history into closures, and
 * the edit functions reopen a past action. editAction() looks the action up and sends a crop to a
 * number dialog, which updates the action directly; other actions open an edit session in the
 * history that is applied or cancelled later. Dialogs run their own event loop, so the canvas and
 * its history are looked up again after one returns. Several commands first finish text being
 * typed.
 */
#include "HistoryWindow/TaskHistoryBinding.h"

#include "Canvas/CanvasEditingCommands.h"
#include "Canvas/CanvasView.h"
#include "Capture/CaptureAspectGeometry.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"
#include "HistoryWindow/HistoryEditorInput.h"

#include <QGuiApplication>
#include <algorithm>

namespace zavo::taskHistory {

namespace {

const QString positiveDimensions = QStringLiteral("Enter positive pixel dimensions");
const QString invalidOutput = QStringLiteral("Invalid output dimensions");
const QString deletionRefusal =
    QStringLiteral("Disable a deletion to recover its object, then edit its creation or properties.");

// Null for a missing canvas and for a model whose history is of another kind; callers treat both
// as no history to work on.
CanvasHistory* historyOf(CanvasView* canvas) {
    if (!canvas)
        return nullptr;
    auto* history = dynamic_cast<CanvasSceneHistory*>(&canvas->model().history());
    return history ? &history->canvas() : nullptr;
}

void toast(const TaskHistoryHost& host, const QString& message) {
    if (host.toast)
        host.toast(message);
}

bool composing(const TaskHistoryHost& host) {
    return host.hasMarkedFieldText && host.hasMarkedFieldText();
}

// Crop selection would draw over the previewed state; it ends first (region capture stays).
void leaveCropSelection(CanvasView& canvas, const TaskHistoryHost& host) {
    if (!canvas.regionCaptureMode() && canvas.selectionMode() && !composing(host)) {
        canvas.setSelectionMode(false);
        if (canvas.onCancelSelection)
            canvas.onCancelSelection();
    }
}

// Compares just the first path segment, so a patch deeper inside a property matches too; one
// matching patch in any mutation is enough. front() needs the empty-path test before it.
bool anyPatchStartsWith(const HistoryAction& action, std::initializer_list<const char*> names) {
    for (const HistoryMutation& mutation : action.mutations)
        for (const HistoryPropertyPatch& patch : mutation.properties)
            if (!patch.path.isEmpty() && std::any_of(names.begin(), names.end(), [&](const char* name) {
                    return patch.path.front() == name;
                }))
                return true;
    return false;
}

} // namespace

bool valid(const TaskHistoryHost& host) {
    CanvasView* canvas = host.canvas;
    if (!canvas || !historyOf(canvas))
        return false;
    if (composing(host))
        return false;
    // A held left button on a tracking canvas means a drag may be under way, and a history command
    // would change the scene beneath it.
    if (canvas->mouseTracking() && (QGuiApplication::mouseButtons() & Qt::LeftButton))
        return false;
    return !host.ownerValid || host.ownerValid();
}

ActionHistoryPanelBinding binding(const TaskHistoryHost& host) {
    ActionHistoryPanelBinding b;
    // The closures may outlive the canvas, so they hold a weak pointer and resolve the history on
    // each call instead of storing its address.
    const QPointer<CanvasView> canvas = host.canvas;
    const auto history = [canvas]() -> CanvasHistory* {
        return historyOf(canvas);
    };

    b.records = [history] {
        CanvasHistory* h = history();
        return h ? h->records() : QList<HistoryRecord>();
    };
    b.versions = [history] {
        CanvasHistory* h = history();
        return h ? h->journal().versions() : QList<HistoryVersion>();
    };
    b.version = [history] {
        CanvasHistory* h = history();
        return h ? h->journal().currentVersionID() : QUuid();
    };
    b.enabled = [canvas, history](const std::set<QUuid>& ids, bool on) {
        // finishText() runs first so that typed text is settled before the history changes; if it
        // refuses, no action is switched.
        return canvas && canvas->finishText() && history()->setActionsEnabled(ids, on);
    };
    b.chooseVersion = [history](const QUuid& id) {
        return history() && history()->selectVersion(id);
    };
    b.edit = [host](const QUuid& id) {
        return editAction(host, id);
    };
    b.applyEdit = [canvas, history] {
        return canvas && canvas->finishText() && history()->finishEditingAction();
    };
    b.cancelEdit = [history] {
        if (CanvasHistory* h = history())
            h->cancelEditingAction();
    };
    b.editing = [history] {
        return history() && history()->isEditingHistoryAction();
    };
    // The task's shared undo and redo; the window's command guard decides when they may run.
    b.undo = [canvas] {
        if (canvas)
            runCanvasHistoryStep(*canvas, EditingCommand::undo);
    };
    b.redo = [canvas] {
        if (canvas)
            runCanvasHistoryStep(*canvas, EditingCommand::redo);
    };
    b.latest = [history] {
        if (CanvasHistory* h = history())
            h->returnToLatest();
    };
    b.valid = [host] {
        return valid(host);
    };
    b.changed = [canvas] {
        if (!canvas)
            return;
        SceneModel& model = canvas->model();
        // Only objects of the scene now shown (the draft of an edited action, else the current state).
        const LayerOrder& order = model.scene().layerOrder();
        // With A and B selected and only A in the layer order, the selection becomes A; an
        // unchanged selection is not set again.
        QSet<QUuid> kept;
        for (const QUuid& id : model.selected())
            if (order.contains(id))
                kept.insert(id);
        if (kept != model.selected())
            model.setSelected(kept);
        if (model.changed)
            model.changed();
        canvas->syncCaptureSelection();
        canvas->update();
    };
    b.jump = [host, canvas, history](std::int64_t index) {
        if (!canvas || !canvas->finishText() || composing(host))
            return;
        // The gesture and the crop selection end before the jump, since both belong to the scene
        // that the preview is about to replace.
        canvas->cancelGesture();
        leaveCropSelection(*canvas, host);
        history()->jump(index);
    };
    b.currentIndex = [history]() -> std::int64_t {
        CanvasHistory* h = history();
        if (!h)
            return 0;
        // During a preview this is the previewed position, otherwise the number of current
        // actions: with five actions it is 5, and 2 while the state after the second is shown.
        if (h->previewIndex())
            return *h->previewIndex();
        return h->journal().currentActions().size();
    };
    b.keepVersion = [history] {
        CanvasHistory* h = history();
        if (!h)
            return false;
        // Read before mutate() and captured by value, so the journal gets the position previewed
        // at the time of the command; it is empty when nothing is previewed.
        const std::optional<std::int64_t> at = h->previewIndex();
        return h->mutate(false, std::nullopt,
                         [at](ActionHistoryJournal& journal) { journal.keepVersion(at); });
    };
    // The whole-history commands appear in every history window: the application's when it gives them.
    b.restoreInitial = host.restoreInitial ? host.restoreInitial : [history] {
        return history() && history()->restoreInitial();
    };
    // The default finishes typed text and then clears the model; a callback from the host replaces
    // all of it, the text step included.
    b.clearCanvas = host.clearCanvas ? host.clearCanvas : [canvas] {
        if (!canvas || !canvas->finishText())
            return false;
        canvas->model().clear();
        return true;
    };
    b.clearAll = host.clearAll ? host.clearAll : [history] {
        return history() && history()->clearAllToInitial(false);
    };
    return b;
}

// True means an edit is open or, for a crop, already applied. A crop leaves before
// beginEditingAction(), so it has no session to apply or cancel.
bool editAction(const TaskHistoryHost& host, const QUuid& actionID) {
    CanvasView* canvas = host.canvas;
    CanvasHistory* history = historyOf(canvas);
    if (!history || !canvas->finishText())
        return false;
    const QList<HistoryRecord>& records = history->records();
    const auto found = std::find_if(records.begin(), records.end(),
                                    [&](const HistoryRecord& record) { return record.id() == actionID; });
    if (found == records.end())
        return false;
    // A copy, because records may refer to the history's own list and beginEditingAction() may
    // change it while the action is still needed below.
    const HistoryAction action = found->action;
    if (action.imageEdit && action.imageEdit->isCrop())
        return editCrop(host, actionID, action.imageEdit->rect);
    if (!history->beginEditingAction(actionID)) {
        toast(host, deletionRefusal);
        return false;
    }
    SceneModel& model = canvas->model();
    model.selectTool(Tool::select);
    QSet<QUuid> selection;
    for (const QUuid& id : history->editingActionSelection())
        selection.insert(id);
    model.setSelected(selection);
    if (model.changed)
        model.changed();
    canvas->window()->raise();
    canvas->window()->activateWindow();
    canvas->setFocus();

    // An action without objects has nothing to select on the canvas, so the controls for the
    // property it changed are opened instead. Region and ratio go on to editSelection(), whose
    // refusal also cancels the session begun above.
    if (action.objectIDs().empty()) {
        if (anyPatchStartsWith(action, {"imageFrame"}) && host.showImageFrame)
            host.showImageFrame();
        if (anyPatchStartsWith(action, {"outputOptions"}) && host.showOutputSettings)
            host.showOutputSettings();
        if (anyPatchStartsWith(action, {"captureRegion", "captureAspectRatio"}))
            return editSelection(host);
    }
    return true;
}

bool editCrop(const TaskHistoryHost& host, const QUuid& actionID, const Rect& rectangle) {
    CanvasView* canvas = host.canvas;
    CanvasHistory* history = historyOf(canvas);
    if (!history || !canvas->finishText() || !host.dialogs.crop)
        return false;
    const std::optional<QStringList> answer = host.dialogs.crop(historyEditorInput::cropFields(rectangle));
    if (!answer)
        return false;
    const std::optional<Rect> entered = historyEditorInput::cropRectangle(*answer);
    if (!entered) {
        toast(host, positiveDimensions);
        return false;
    }
    // The dialog ran its own loop: the canvas and its history may be gone now.
    history = historyOf(host.canvas);
    if (!history)
        return false;
    const std::optional<Size> input = history->inputSize(actionID);
    // The crop must lie inside the image the action receives: with an 800 by 600 input, x 500 and
    // width 400 would reach 900 and be refused.
    if (!input || !Rect(0, 0, input->width, input->height).contains(*entered)) {
        toast(host, invalidOutput);
        return false;
    }
    return history->updateImageAction(actionID, HistoryImageEdit::crop(*entered));
}

// Expects the edit session that editAction() has begun: each failure after the first lookup goes
// through cancel(), which ends that session, so a dismissed dialog leaves no half-open edit.
bool editSelection(const TaskHistoryHost& host) {
    CanvasView* canvas = host.canvas;
    CanvasHistory* history = historyOf(canvas);
    if (!history)
        return false;
    const Size scale = canvas->capturePixelScale();
    const Size logical = canvas->logicalSize();
    const Scene shown = history->currentScene();
    const Rect region = shown.captureRegion.value_or(Rect(0, 0, logical.width, logical.height));
    QStringList fields = historyEditorInput::selectionFields(region, scale);
    fields.append(historyEditorInput::ratioField(shown.captureAspectRatio));

    const auto cancel = [&] {
        if (CanvasHistory* h = historyOf(host.canvas))
            h->cancelEditingAction();
        return false;
    };
    const std::optional<QStringList> answer =
        host.dialogs.selection ? host.dialogs.selection(fields) : std::nullopt;
    if (!answer || answer->size() != 5 || !host.canvas)
        return cancel();
    const auto entered = historyEditorInput::selection(answer->mid(0, 4), answer->at(4));
    if (!entered) {
        toast(host, positiveDimensions);
        return cancel();
    }
    Rect result;
    try {
        // Typed values are pixels while the centre is in logical units: x 100 and width 300 at
        // scale 2 give (100 + 150) / 2 = 125.
        const Point center{(double(entered->x) + double(entered->width) / 2) / scale.width,
                           (double(entered->y) + double(entered->height) / 2) / scale.height};
        result = CaptureAspectGeometry::exactSize(entered->width, entered->height, entered->ratio, true,
                                                  Rect(0, 0, logical.width, logical.height), center, scale);
    } catch (const std::exception& error) {
        if (host.error)
            host.error(error);
        return cancel();
    }
    // The scene is read again after the dialog; just the region and the ratio are replaced, so the
    // rest of it is committed unchanged.
    Scene scene = historyOf(host.canvas)->currentScene();
    scene.captureRegion = result;
    scene.captureAspectRatio = entered->ratio;
    if (!host.canvas->model().commit(scene))
        return cancel();
    return true;
}

} // namespace zavo::taskHistory
