// The session's one history over every display: recording each committed change, writing the history
// back into the displays, undo and redo, the history window's binding and commands, editing a past group
// in place, the archive a desktop project or draft stores, unsaved work, and moving stickers between
// displays as one step.
#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Desktop/DesktopController.h"
#include "Desktop/DesktopHost.h"
#include "Desktop/DesktopStickerTransfer.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"

#include <QPointer>
#include <algorithm>

namespace zavo {

namespace {

const QString noEditableObjectMessage =
    QStringLiteral("This history action has no editable object in a connected display.");

// Yields null when the model keeps a history of another kind; every caller then leaves that
// display out of recording, write-back and editing.
CanvasHistory* canvasHistoryOf(DesktopScreen& screen) {
    auto* history = dynamic_cast<CanvasSceneHistory*>(&screen.model->history());
    return history ? &history->canvas() : nullptr;
}

} // namespace

void DesktopController::installHistoryCallbacks(std::uint32_t, DesktopScreen& screen) {
    // Undo and redo on any display step through the session's history, never the display's own.
    const QPointer<DesktopController> self(this);
    // The callbacks hold a guarded pointer, so a call that comes after the controller is gone
    // finds null and does nothing.
    screen.model->onUndo = [self] {
        if (self)
            self->undo();
    };
    screen.model->onRedo = [self] {
        if (self)
            self->redo();
    };
}

// ---- recording

void DesktopController::recordHistoryChange() {
    // The history's own write-back, a multi-display operation that records once at its end, and an open
    // edit of a past group (applied or cancelled as a whole) record nothing here.
    if (restoringHistory_ || sceneTransaction_ || editingHistoryGroup_)
        return;
    // The journals of all displays go into one commit, not just that of the display that changed.
    // That is how a change spanning two displays, such as moved stickers, becomes a single group.
    DesktopSceneHistory::Journals journals;
    for (const auto& [number, screen] : screens_)
        if (const CanvasHistory* history = canvasHistoryOf(*screen))
            journals.emplace(number, history->journal());
    bool recorded = false;
    try {
        recorded = sceneHistory_.commitJournals(journals);
    } catch (const std::exception&) {
        const std::exception_ptr failure = std::current_exception();
        // The displays drop the refused change before the user reads why.
        restoreHistoryProjection(true);
        host_.error(failure);
        return;
    }
    // A commit that recorded nothing needs no write-back. After a real one the displays adopt the
    // journals as the history now holds them, and the selection is only trimmed, so the user keeps
    // working on the same objects.
    if (recorded)
        restoreHistoryProjection(false);
}

// Works in two stages: the whole projection is computed first, so a throw there leaves every
// display untouched, then the displays adopt their journals one by one. A failure in the second
// stage stops at that display, with those before it already rewritten; runRollingBack answers this
// by restoring the old history and projecting again.
bool DesktopController::restoreHistoryProjection(bool clearSelection) {
    DesktopSceneHistory::Projection projection;
    try {
        projection = sceneHistory_.projection();
    } catch (const std::exception&) {
        host_.error(std::current_exception());
        return false;
    }
    // While this is up, recordHistoryChange returns at once, so adopting a journal is not recorded
    // as a new user action. Each way out below has to lower it again, or nothing would be recorded
    // afterwards.
    restoringHistory_ = true;
    for (const auto& [number, screen] : screens_) {
        const auto journal = projection.journals.find(number);
        CanvasHistory* history = canvasHistoryOf(*screen);
        // A display the history holds no journal for keeps what it shows, including its selection.
        if (journal == projection.journals.end() || !history)
            continue;
        try {
            if (beforeJournalAdoption)
                beforeJournalAdoption(number);
            history->adoptJournal(journal->second);
            // The limit says how many of the adopted actions the display shows. With five current
            // actions, a limit of 3 jumps to 3; a limit of 5, or no entry for the display, leaves
            // the full journal showing. The jump works on the journal just adopted, so it has to
            // come second.
            const auto limit = projection.actionLimits.find(number);
            if (limit != projection.actionLimits.end() &&
                limit->second < journal->second.currentActions().size())
                history->jump(limit->second);
        } catch (const std::exception&) {
            restoringHistory_ = false;
            host_.error(std::current_exception());
            return false;
        }
        SceneModel& model = *screen->model;
        if (clearSelection)
            model.setSelected({});
        else
            model.limitSelectionToScene();
        screen->canvas->update();
        host_.notifications().post(SceneModel::annotationStyleChanged, &model);
    }
    // With no toolbar to refresh, the session announces its change itself, so listeners are served
    // either way.
    if (toolbar_)
        toolbar_->refreshStatus();
    else
        post();
    host_.scheduleDraftSave();
    restoringHistory_ = false;
    return true;
}

// ---- undo and redo

void DesktopController::undo() {
    // The check also finishes open text, which may commit it. It therefore runs before the step,
    // so that the step starts from a history that already holds that text.
    if (!historyCommandAllowed())
        return;
    if (sceneHistory_.undo())
        restoreHistoryProjection(true);
}

void DesktopController::redo() {
    if (!historyCommandAllowed())
        return;
    if (sceneHistory_.redo())
        restoreHistoryProjection(true);
}

bool DesktopController::hasHistoryRecords() const {
    return !sceneHistory_.records().isEmpty();
}

bool DesktopController::canUndoEditing() const {
    if (editingHistoryGroup_)
        return false;
    // A previewed position takes precedence over the undo cursor. A preview at 0 gives false even
    // when the cursor stands at 2; without a preview, that cursor gives true.
    return sceneHistory_.previewIndex().value_or(sceneHistory_.cursor()) > 0;
}

bool DesktopController::canRedoEditing() const {
    if (editingHistoryGroup_)
        return false;
    // During a preview, redo walks towards the newest group: with three groups, a preview at 2 can
    // go forward and one at 3 cannot.
    if (const auto preview = sceneHistory_.previewIndex())
        return *preview < sceneHistory_.current().groups.size();
    // Without a preview the cursor is an index into the control list, and redo needs an entry
    // after it. With three entries, cursor 1 gives 2 < 3 and can redo; cursor 2 gives 3 < 3 and
    // cannot. An empty list gives false.
    return sceneHistory_.cursor() + 1 < sceneHistory_.controlUndo().size();
}

bool DesktopController::historyCommandAllowed() {
    // The order matters: while a past group is being edited the command is refused before
    // finishInputs runs, so the refusal leaves the open text of that edit alone.
    return !editingHistoryGroup_ && finishInputs(false);
}

// ---- navigation and the changing commands

void DesktopController::jumpHistory(std::int64_t index) {
    if (!historyCommandAllowed())
        return;
    if (sceneHistory_.jump(index))
        restoreHistoryProjection(true);
}

void DesktopController::returnToLatestHistory() {
    if (!historyCommandAllowed())
        return;
    sceneHistory_.returnToLatest();
    try {
        sceneHistory_.scenes();
    } catch (const std::exception&) {
        // The rebuild below reports what cannot be shown.
    }
    restoreHistoryProjection(true);
}

bool DesktopController::setHistoryActionsEnabled(const std::set<QUuid>& groups, bool enabled) {
    if (!historyCommandAllowed() || !sceneHistory_.setActionsEnabled(groups, enabled))
        return false;
    restoreHistoryProjection(true);
    return true;
}

bool DesktopController::selectHistoryVersion(const QUuid& version) {
    if (!historyCommandAllowed() || !sceneHistory_.selectVersion(version))
        return false;
    restoreHistoryProjection(true);
    return true;
}

// Runs a command that must either reach every display or not happen. A command returning false
// ends here without a write-back; one that succeeds but cannot be shown is undone by putting the
// saved copy back.
bool DesktopController::runRollingBack(const std::function<bool(DesktopSceneHistory&)>& command) {
    if (!historyCommandAllowed())
        return false;
    // Copied after the check above, because finishing open text may add to the history; a rollback
    // must keep that text and drop only the command.
    const DesktopSceneHistory before = sceneHistory_;
    if (!command(sceneHistory_))
        return false;
    if (restoreHistoryProjection(true))
        return true;
    // The displays never stay out of step with the history: the old one comes back and is shown.
    sceneHistory_ = before;
    restoreHistoryProjection(true);
    return false;
}

bool DesktopController::keepVersion() {
    return runRollingBack([](DesktopSceneHistory& history) { return history.keepVersion(); });
}

bool DesktopController::restoreInitial() {
    return runRollingBack([](DesktopSceneHistory& history) { return history.restoreInitial(); });
}

bool DesktopController::clearAllToInitial() {
    return runRollingBack([](DesktopSceneHistory& history) { return history.clearAllToInitial(); });
}

// ---- editing a past group in place

bool DesktopController::beginHistoryEditingAction(const QUuid& group) {
    if (!historyCommandAllowed())
        return false;
    // Looked up before the mode or any display is touched, so an unknown group changes neither.
    const auto members = sceneHistory_.actionMembers(group);
    if (!members)
        return false;
    if (!annotating_)
        setMode(true);
    // Asks the platform for the displays present now. The entries of `screens_` outlive a
    // disconnected display, so finding a screen there does not prove it can be edited.
    std::set<std::uint32_t> connected;
    for (const DesktopDisplayState& display : platform_->displays())
        connected.insert(display.number);
    // Collects only the displays where an edit really opened. A group spanning three displays, one
    // of them unplugged, can still be edited on the other two.
    std::set<std::uint32_t> edited;
    for (const auto& [number, actions] : *members) {
        DesktopScreen* shown = screen(number);
        CanvasHistory* history = shown ? canvasHistoryOf(*shown) : nullptr;
        if (!history || !connected.count(number) || actions.isEmpty())
            continue;
        // Of the group's actions on this display, the first is the one opened for editing.
        if (!history->beginEditingAction(actions.first()))
            continue;
        // The tool is chosen before the selection is set, since choosing a tool may change what is
        // selected.
        shown->model->selectTool(Tool::select);
        QSet<QUuid> selection;
        for (const QUuid& id : history->editingActionSelection())
            selection.insert(id);
        shown->model->setSelected(selection);
        edited.insert(number);
        shown->canvas->update();
    }
    if (edited.empty()) {
        host_.toast(noEditableObjectMessage);
        return false;
    }
    // From here on recordHistoryChange records nothing, and undo, redo and the other history
    // commands refuse until the edit is applied or cancelled.
    editingHistoryGroup_ = group;
    editingHistoryDisplays_ = edited;
    // A fresh identifier for each edit, so opening the same group a second time is still
    // distinguishable through the binding's `editingGeneration`.
    historyEditingGeneration_ = QUuid::createUuid();
    // The set is ordered, so its first element is the lowest number: an edit open on displays 3
    // and 1 selects display 1.
    const std::uint32_t lowest = *edited.begin();
    synchronizeTool(Tool::select, screen(lowest));
    selectDisplay(lowest, false);
    refreshToolbar();
    restoreInputFocus(std::nullopt);
    return true;
}

bool DesktopController::applyHistoryEditingAction() {
    // Calls finishInputs directly because historyCommandAllowed refuses as long as a group is
    // being edited, which is exactly the state needed here.
    if (!editingHistoryGroup_ || !finishInputs(false))
        return false;
    std::set<std::uint32_t> connected;
    for (const DesktopDisplayState& display : platform_->displays())
        connected.insert(display.number);
    // All or nothing: when one display cannot finish, the cancel covers the displays already
    // finished too, and the history's own state is written back over them. Nothing has been
    // committed to the session history at that point.
    for (const std::uint32_t number : editingHistoryDisplays_) {
        DesktopScreen* shown = screen(number);
        CanvasHistory* history = shown ? canvasHistoryOf(*shown) : nullptr;
        // A display that went away meanwhile cannot show what the edit becomes: the edit is dropped.
        if (!history || !connected.count(number) || !history->finishEditingAction()) {
            cancelHistoryEditingAction();
            return false;
        }
    }
    // Commits the journals itself, since recordHistoryChange would return early while the group is
    // still marked as edited.
    DesktopSceneHistory::Journals journals;
    for (const auto& [number, shown] : screens_)
        if (const CanvasHistory* history = canvasHistoryOf(*shown))
            journals.emplace(number, history->journal());
    std::exception_ptr failure;
    try {
        sceneHistory_.commitJournals(journals);
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    // The edit is closed whether or not the commit was accepted. The write-back then shows the new
    // state, or after a refusal the state the history still holds, before the error is reported.
    editingHistoryGroup_.reset();
    editingHistoryDisplays_.clear();
    historyEditingGeneration_.reset();
    restoreHistoryProjection(true);
    if (failure) {
        host_.error(failure);
        return false;
    }
    return true;
}

CanvasView* DesktopController::historyEditingCanvas() const {
    // Gives the lowest numbered edited display that has a screen; the set is empty outside an
    // edit, which yields null.
    for (const std::uint32_t number : editingHistoryDisplays_)
        if (DesktopScreen* shown = screen(number))
            return shown->canvas;
    return nullptr;
}

// Serves both the user's cancel and the fallback of applyHistoryEditingAction. On each edited
// display, gestures, style previews and open text are dropped before the history's edit is
// cancelled, so no half-finished input remains when the projection is written back.
void DesktopController::cancelHistoryEditingAction() {
    for (const std::uint32_t number : editingHistoryDisplays_) {
        DesktopScreen* shown = screen(number);
        if (!shown)
            continue;
        CanvasView& canvas = *shown->canvas;
        canvas.cancelGesture();
        canvas.cancelPropertyStylePreview();
        canvas.update();
        if (canvas.textSession()) {
            canvas.acceptComposition();
            canvas.cancelText();
        }
        if (CanvasHistory* history = canvasHistoryOf(*shown))
            history->cancelEditingAction();
    }
    editingHistoryGroup_.reset();
    editingHistoryDisplays_.clear();
    historyEditingGeneration_.reset();
    restoreHistoryProjection(true);
}

// ---- the window's binding

std::optional<ActionHistoryPanelBinding> DesktopController::actionHistoryBinding(CanvasView& canvas) {
    // Stays empty when the canvas belongs to none of the session's displays; a binding is still
    // returned, but its `valid` then answers false.
    std::optional<std::uint32_t> display;
    for (const auto& [number, shown] : screens_)
        if (shown->canvas == &canvas)
            display = number;
    const QPointer<DesktopController> self(this);
    const QPointer<CanvasView> captured(&canvas);
    // Both epochs are captured when the binding is made and compared in `valid`. A session paused
    // and resumed since then has a new suspension epoch, so a binding from before the pause stays
    // invalid.
    const QUuid insertionEpoch = asyncInsertionEpoch_;
    const QUuid suspension = suspensionEpoch_;

    ActionHistoryPanelBinding binding;
    binding.records = [self] {
        return self ? self->sceneHistory_.records() : QList<HistoryRecord>();
    };
    binding.versions = [self] {
        return self ? self->sceneHistory_.versions() : QList<HistoryVersion>();
    };
    binding.version = [self] {
        // Without a controller a new random identifier is returned, which matches no version the
        // window may list.
        return self ? self->sceneHistory_.state().current : QUuid::createUuid();
    };
    binding.enabled = [self](const std::set<QUuid>& ids, bool enabled) {
        return self && self->setHistoryActionsEnabled(ids, enabled);
    };
    binding.chooseVersion = [self](const QUuid& id) {
        return self && self->selectHistoryVersion(id);
    };
    binding.edit = [self](const QUuid& id) {
        return self && self->beginHistoryEditingAction(id);
    };
    binding.applyEdit = [self] {
        return self && self->applyHistoryEditingAction();
    };
    binding.cancelEdit = [self] {
        if (self)
            self->cancelHistoryEditingAction();
    };
    binding.editing = [self] {
        return self && self->editingHistoryGroup_.has_value();
    };
    binding.undo = [self] {
        if (self)
            self->undo();
    };
    binding.redo = [self] {
        if (self)
            self->redo();
    };
    binding.latest = [self] {
        if (self)
            self->returnToLatestHistory();
    };
    // Evaluated afresh on each call against the live session: it must be running and visible, with
    // the same epochs, the same canvas and a connected display. Text still being composed on the
    // canvas or in a field also makes it false.
    binding.valid = [self, captured, display, insertionEpoch, suspension] {
        if (!self || !captured || !display)
            return false;
        const DesktopController& session = *self;
        if (!session.active_ || session.suspended_ || session.paused_ || !session.visible_)
            return false;
        if (session.asyncInsertionEpoch_ != insertionEpoch || session.suspensionEpoch_ != suspension)
            return false;
        const DesktopScreen* shown = session.screen(*display);
        if (!shown || shown->canvas != captured.data())
            return false;
        bool connected = false;
        for (const DesktopDisplayState& state : session.platform_->displays())
            connected = connected || state.number == *display;
        if (!connected)
            return false;
        if (captured->hasMarkedText() || captured->hasMarkedFieldText())
            return false;
        // Both conditions are needed: a button held while no canvas is tracking does not block the
        // history window.
        return !(session.canvasTracking() && session.pointerHeld());
    };
    binding.changed = [self] {
        if (!self)
            return;
        self->refreshToolbar();
        self->host_.scheduleDraftSave();
    };
    binding.restoreInitial = [self, captured] {
        return self && captured && self->host_.restoreInitial(*captured);
    };
    binding.clearAll = [self, captured] {
        return self && captured && self->host_.clearAllToInitial(*captured);
    };
    binding.keepVersion = [self] {
        return self && self->keepVersion();
    };
    binding.jump = [self](std::int64_t index) {
        if (self)
            self->jumpHistory(index);
    };
    binding.currentIndex = [self]() -> std::int64_t {
        if (!self)
            return 0;
        // Without a preview the index is the number of groups, meaning the newest state: four
        // groups give 4, while a preview at 2 gives 2.
        return self->sceneHistory_.previewIndex().value_or(self->sceneHistory_.current().groups.size());
    };
    binding.editingGeneration = [self]() -> std::optional<QUuid> {
        return self ? self->historyEditingGeneration_ : std::nullopt;
    };
    return binding;
}

// ---- archive and unsaved work

DesktopHistoryArchive DesktopController::makeHistoryArchive(std::uint32_t chosenDisplay) const {
    const DesktopSceneHistory copy = sceneHistory_;
    std::map<DisplayID, std::string> names;
    std::map<DisplayID, Size> sizes;
    std::map<DisplayID, double> scales;
    for (const auto& [number, shown] : screens_) {
        // An unnamed display gets no entry in the names, but its size and scale are still stored.
        if (!shown->screen.name.isEmpty())
            names.emplace(number, shown->screen.name.toStdString());
        sizes.emplace(number, shown->screen.frame.size);
        scales.emplace(number, shown->screen.scale);
    }
    return copy.archive(chosenDisplay, names, sizes, scales);
}

bool DesktopController::hasUnsavedProject() const {
    // Before the first save, an emptied scene still counts as unsaved work as long as the history
    // has records.
    if (!savedProjectArchive_) {
        for (const auto& [number, shown] : screens_)
            if (!shown->model->scene().layerOrder().isEmpty())
                return true;
        return !sceneHistory_.records().isEmpty();
    }
    try {
        // Rebuilt with the display chosen at the save, so selecting another display since then
        // does not by itself count as a change.
        return !(makeHistoryArchive(savedProjectArchive_->chosenDisplayID) == *savedProjectArchive_);
    } catch (const std::exception&) {
        // An archive that cannot be built cannot be shown equal to the saved one, so the work is
        // reported as unsaved.
        return true;
    }
}

// ---- moving stickers between displays

void DesktopController::moveSelectedStickers(std::uint32_t target) {
    const auto sourceID = currentDisplayID();
    if (!sourceID || *sourceID == target)
        return;
    DesktopScreen* source = screen(*sourceID);
    DesktopScreen* destination = screen(target);
    if (!source || !destination)
        return;
    bool connected = false;
    for (const DesktopDisplayState& display : platform_->displays())
        connected = connected || display.number == target;
    if (!connected)
        return;
    // Locked stickers stay behind even when selected, as do selected objects that are not
    // stickers.
    const auto movable = [&] {
        QSet<QUuid> ids;
        for (const Sticker& sticker : source->model->scene().stickers())
            if (!sticker.locked && source->model->selected().contains(sticker.id))
                ids.insert(sticker.id);
        return ids;
    };
    // The stickers chosen now move, even when finishing the text below changes the selection.
    const QSet<QUuid> moved = movable();
    if (moved.isEmpty() || !finishInputs(false))
        return;
    // Finishing the text may have committed it: the scenes are read afresh.
    QSet<QUuid> remaining = source->model->selected();
    // What stays selected on the source: with A and a locked B selected, A moves and B remains.
    remaining.subtract(moved);

    std::pair<Scene, Scene> scenes;
    try {
        // Both new scenes are computed before either is committed, so a throw here leaves both
        // displays as they were.
        scenes = DesktopSceneOperations::transferStickers(
            moved, source->model->scene(), destination->model->scene(), source->screen.frame.size,
            destination->screen.frame.size);
    } catch (const std::exception&) {
        host_.error(std::current_exception());
        return;
    }
    // Keeps the two commits from being recorded separately. It has to be lowered before
    // recordHistoryChange below, which would otherwise return early; that one call turns both
    // changes into one undo step.
    sceneTransaction_ = true;
    // The target is not touched when the source refuses its scene.
    const bool committed = source->model->commit(scenes.first, std::nullopt) &&
                           destination->model->commit(scenes.second, std::nullopt);
    sceneTransaction_ = false;
    if (!committed) {
        // Also takes back a source commit whose target refused.
        restoreHistoryProjection(true);
        return;
    }
    recordHistoryChange();

    // Recording may have been refused, in which case the displays were put back and the stickers
    // are on the source again. Looking for them in the target's scene tells the two outcomes
    // apart, as recordHistoryChange returns nothing.
    bool arrived = false;
    for (const QUuid& id : destination->model->scene().layerOrder())
        arrived = arrived || moved.contains(id);
    if (!arrived)
        return;
    destination->model->setSelected(moved);
    selectDisplay(target, false);
    choose(Tool::select);
    source->model->setSelected(remaining);
    // Choosing the tool may have changed the target's selection.
    destination->model->setSelected(moved);
    source->canvas->update();
    destination->canvas->update();
    refreshToolbar();
}

} // namespace zavo
