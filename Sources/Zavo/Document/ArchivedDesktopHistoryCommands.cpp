// The archived history's commands: undo and redo, the history window's binding, versions, previews,
// resets and the edit of a past action on the display where it has something to edit.
#include "Canvas/CanvasView.h"
#include "Document/ArchivedDesktopHistoryContext.h"
#include "Document/DocumentHost.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"
#include "History/CanvasHistoryPersistence.h"
#include "Workspace/TaskCommands.h"

#include <QGuiApplication>
#include <algorithm>
#include <vector>

namespace zavo {

namespace {

// An action that changed the image frame is edited together with the frame's window.
bool changesImageFrame(const ActionHistoryJournal& journal, const QUuid& actionID) {
    // The identifier is looked up among the current actions only, so an unknown one gives false. A
    // match needs a globals mutation with a patch whose first path element starts with
    // "imageFrame"; later path elements don't matter, and an empty path is skipped before
    // constFirst() could read it.
    for (const HistoryAction& action : journal.currentActions()) {
        if (action.id != actionID)
            continue;
        for (const HistoryMutation& mutation : action.mutations)
            if (mutation.kind == HistoryMutation::Kind::globals)
                for (const HistoryPropertyPatch& patch : mutation.properties)
                    if (!patch.path.isEmpty() && patch.path.constFirst().starts_with("imageFrame"))
                        return true;
    }
    return false;
}

} // namespace

// commandAllowed() runs first because it also ends open input; if it refuses, or the history has
// no step to take, the canvas is left as it is.
void ArchivedDesktopHistoryContext::undo() {
    if (commandAllowed() && history_.undo())
        project(true, true);
}

void ArchivedDesktopHistoryContext::redo() {
    if (commandAllowed() && history_.redo())
        project(true, true);
}

// What the document's undo and redo buttons show: a preview steps through the groups, otherwise the
// whole-history stack.
bool ArchivedDesktopHistoryContext::canUndo() const {
    // Step 0 has nothing before it. A preview takes precedence over the cursor: with a preview at
    // 2 and the cursor at 0 the answer is true, with a preview at 0 it is false wherever the
    // cursor stands.
    return !editingGroup_ && history_.previewIndex().value_or(history_.cursor()) > 0;
}

bool ArchivedDesktopHistoryContext::canRedo() const {
    if (editingGroup_)
        return false;
    // A preview index runs from 0 to the number of groups, so with 3 groups a preview at 2 can go
    // on and one at 3 can't.
    if (const auto preview = history_.previewIndex())
        return *preview < history_.current().groups.size();
    // The cursor is a position within the stack, so the last entry has no redo: with 4 entries,
    // cursor 2 gives 3 < 4 and cursor 3 gives 4 < 4. An empty stack gives false too.
    return history_.cursor() + 1 < history_.controlUndo().size();
}

bool ArchivedDesktopHistoryContext::setEnabled(const std::set<QUuid>& ids, bool enabled) {
    if (!commandAllowed() || !history_.setActionsEnabled(ids, enabled))
        return false;
    return project(true, true);
}

bool ArchivedDesktopHistoryContext::selectVersion(const QUuid& id) {
    if (!commandAllowed() || !history_.selectVersion(id))
        return false;
    return project(true, true);
}

void ArchivedDesktopHistoryContext::jump(std::int64_t index) {
    if (commandAllowed() && history_.jump(index))
        project(true, true);
}

void ArchivedDesktopHistoryContext::returnToLatest() {
    if (!commandAllowed())
        return;
    // This command gives no result to test, so the projection follows in every case, even if the
    // latest state was already shown.
    history_.returnToLatest();
    project(true, true);
}

bool ArchivedDesktopHistoryContext::rollingBack(const std::function<bool(DesktopSceneHistory&)>& command) {
    if (!commandAllowed())
        return false;
    // Copied after commandAllowed(), since ending open text may itself record a change; a rollback
    // then keeps that change and takes back only the command.
    const DesktopSceneHistory before = history_;
    // A command that returns false is taken to have changed nothing, so neither the copy nor the
    // canvas is touched.
    if (!command(history_))
        return false;
    if (project(true, true))
        return true;
    // The canvas never stays out of step with the history: the old one comes back and is shown.
    history_ = before;
    // The command has failed by now whatever this second projection does; project() reports its
    // own failure.
    project(true, true);
    return false;
}

bool ArchivedDesktopHistoryContext::keepVersion() {
    return rollingBack([](DesktopSceneHistory& history) { return history.keepVersion(); });
}

bool ArchivedDesktopHistoryContext::restoreInitial() {
    return rollingBack([](DesktopSceneHistory& history) { return history.restoreInitial(); });
}

bool ArchivedDesktopHistoryContext::clearAllToInitial() {
    return rollingBack([](DesktopSceneHistory& history) { return history.clearAllToInitial(); });
}

// ---- editing a past action

bool ArchivedDesktopHistoryContext::beginEditing(const QUuid& group) {
    if (!document_ || !commandAllowed())
        return false;
    // The members are the group's actions by display. A group without any ends here quietly; the
    // toast at the end is for groups that have actions but none to edit.
    const auto members = history_.actionMembers(group);
    if (!members || members->empty())
        return false;
    const QList<HistoryRecord> records = history_.records();
    const auto record = std::find_if(records.begin(), records.end(),
                                     [&](const HistoryRecord& shown) { return shown.id() == group; });
    // A group that is switched off or no longer listed can't be edited.
    if (record == records.end() || !record->enabled)
        return false;

    // The shown display first, then the others by number (the map's order).
    std::vector<DisplayID> order;
    // With displays 1, 2 and 3 in the group and 2 shown, the order becomes 2, 1, 3, so the view
    // changes display only if the shown one has nothing to edit.
    if (members->count(currentDisplayID_))
        order.push_back(currentDisplayID_);
    for (const auto& [number, actions] : *members)
        if (number != currentDisplayID_)
            order.push_back(number);

    ImageDocument& document = *document_;
    for (const DisplayID number : order) {
        const auto full = history_.current().journals.find(number);
        if (full == history_.current().journals.end())
            continue;
        // Taken by value, because it is still read after the model's change handler has run
        // further down.
        const ActionHistoryJournal journal = full->second;
        for (const QUuid& action : members->at(number)) {
            // A scratch history tells whether the action has anything to edit before the canvas moves.
            CanvasHistory probe(journal.initialScene());
            try {
                probe.adoptJournal(journal);
            } catch (...) {
                // A journal that can't be adopted rules out this action only; the search goes on
                // with the next one.
                continue;
            }
            if (!probe.beginEditingAction(action))
                continue;

            const DisplayID previous = currentDisplayID_;
            // Undoes a half-made switch. The inner failure is swallowed so that the user reads the
            // one that caused the rollback, and the returned false lets callers leave in one
            // statement.
            const auto rollBack = [&](std::exception_ptr failure) {
                currentDisplayID_ = previous;
                try {
                    restoreProjection(true, true);
                } catch (...) {
                }
                report(failure);
                return false;
            };
            currentDisplayID_ = number;
            try {
                // No change notice yet: the canvas is between two states, and the notice is given
                // below once the edit is open.
                restoreProjection(true, false);
                // The projection may have left the canvas at an earlier step. The full journal
                // goes in over it with no preview, matching what the probe was tested with.
                CanvasHistoryPersistence persistence{journal, {}, std::nullopt, std::nullopt};
                document.history().adoptPersistence(persistence);
            } catch (...) {
                return rollBack(std::current_exception());
            }
            // The probe agreed but the document's own history refused, so the former display is
            // shown again before the next action is tried.
            if (!document.history().beginEditingAction(action)) {
                currentDisplayID_ = previous;
                try {
                    restoreProjection(true, true);
                } catch (...) {
                    return rollBack(std::current_exception());
                }
                continue;
            }
            // While these are set, recordChange() ignores canvas changes, and commandAllowed(),
            // selectDisplay() and archive() refuse. Only applyEditing() and cancelEditing() clear
            // them.
            editingGroup_ = group;
            editingAction_ = action;
            SceneModel& model = document.model();
            model.selectTool(Tool::select);
            QSet<QUuid> selection;
            for (const QUuid& id : document.history().editingActionSelection())
                selection.insert(id);
            model.setSelected(selection);
            document.canvas().update();
            // Called after editingGroup_ is set, so the document's change handler can't commit the
            // opened edit as a new change through recordChange().
            if (model.changed)
                model.changed();
            document.rebuildUI();
            document.fit();
            if (document.canvas().window())
                document.canvas().setFocus();
            if (changesImageFrame(journal, action))
                document.showImageFrame();
            return true;
        }
    }
    toast(noEditableObject);
    return false;
}

bool ArchivedDesktopHistoryContext::applyEditing() {
    // finishInputs() is called directly, because commandAllowed() would refuse for as long as an
    // edit is open.
    if (!document_ || !editingGroup_ || !editingAction_ || !finishInputs())
        return false;
    CanvasHistory& canvasHistory = document_->history();
    // On false the edit stays open: both editing members keep their values and the user can go on
    // or cancel.
    if (!canvasHistory.finishEditingAction())
        return false;
    DesktopSceneHistory::Journals journals = history_.current().journals;
    // Only the shown display's journal is replaced; those of the other displays go back as they
    // were.
    journals.insert_or_assign(currentDisplayID_, canvasHistory.persistence().journal);
    std::exception_ptr failure;
    try {
        history_.commitJournals(journals);
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared even when the commit threw, so the edit ends either way. It comes before the
    // projection because that schedules a draft save, and archive() throws while a group is being
    // edited.
    editingGroup_.reset();
    editingAction_.reset();
    if (!failure) {
        try {
            restoreProjection(true, true);
            return true;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    restoreAndReport(failure);
    return false;
}

void ArchivedDesktopHistoryContext::cancelEditing() {
    if (!editingGroup_)
        return;
    // The editing members are still set here, so any change notice raised by dropping the text or
    // the edit isn't recorded.
    if (document_) {
        CanvasView& canvas = document_->canvas();
        // Unlike finishInputs(), which finishes open text and can refuse, this discards it. The
        // composition is closed before the text session it belongs to.
        if (canvas.textSession()) {
            canvas.acceptComposition();
            canvas.cancelText();
        }
        document_->history().cancelEditingAction();
    }
    editingGroup_.reset();
    editingAction_.reset();
    // The edit never reached history_, as only applyEditing() commits it, so projecting again
    // brings back the state from before.
    project(true, true);
}

// ---- the history window's binding

ActionHistoryPanelBinding ArchivedDesktopHistoryContext::binding(std::function<bool()> valid) {
    // The window may keep these callbacks longer than the context lives. Each locks the weak
    // pointer for the length of its call and answers with an empty list, false or 0, or does
    // nothing, once the context is gone.
    const std::weak_ptr<ArchivedDesktopHistoryContext> weak = weak_from_this();
    ActionHistoryPanelBinding binding;
    binding.records = [weak] {
        const auto self = weak.lock();
        return self && self->document_ ? self->history_.records() : QList<HistoryRecord>();
    };
    binding.versions = [weak] {
        const auto self = weak.lock();
        return self && self->document_ ? self->history_.versions() : QList<HistoryVersion>();
    };
    binding.version = [weak] {
        const auto self = weak.lock();
        // Without a context a fresh identifier is given, which matches no stored version.
        return self && self->document_ ? self->history_.state().current : QUuid::createUuid();
    };
    binding.enabled = [weak](const std::set<QUuid>& ids, bool enabled) {
        const auto self = weak.lock();
        return self && self->setEnabled(ids, enabled);
    };
    binding.chooseVersion = [weak](const QUuid& id) {
        const auto self = weak.lock();
        return self && self->selectVersion(id);
    };
    binding.edit = [weak](const QUuid& id) {
        const auto self = weak.lock();
        return self && self->beginEditing(id);
    };
    binding.applyEdit = [weak] {
        const auto self = weak.lock();
        return self && self->applyEditing();
    };
    binding.cancelEdit = [weak] {
        if (const auto self = weak.lock())
            self->cancelEditing();
    };
    binding.editing = [weak] {
        const auto self = weak.lock();
        return self && self->isEditing();
    };
    binding.undo = [weak] {
        if (const auto self = weak.lock())
            self->undo();
    };
    binding.redo = [weak] {
        if (const auto self = weak.lock())
            self->redo();
    };
    binding.latest = [weak] {
        if (const auto self = weak.lock())
            self->returnToLatest();
    };
    binding.valid = [weak, valid = std::move(valid)] {
        const auto self = weak.lock();
        if (!self || !self->document_ || (valid && !valid()))
            return false;
        // The same held drag and open composition that make finishInputs() refuse, but only looked
        // at: asking whether the binding is valid ends no input.
        const CanvasView& canvas = self->document_->canvas();
        if (canvas.hasMarkedText() || canvas.hasMarkedFieldText())
            return false;
        return !(canvas.mouseTracking() && (QGuiApplication::mouseButtons() & Qt::LeftButton));
    };
    binding.changed = [weak] {
        const auto self = weak.lock();
        if (!self || !self->document_)
            return;
        self->document_->updateStatus();
        self->document_->host_.scheduleDraftSave();
    };
    binding.restoreInitial = [weak] {
        const auto self = weak.lock();
        ImageDocument* document = self ? self->document_.data() : nullptr;
        // Runs the task command with the host's hooks instead of calling this class's
        // restoreInitial() directly; clearAll below does likewise.
        return document && restoreTaskInitial(document->canvas(), document->host_.taskCommandHooks());
    };
    binding.clearAll = [weak] {
        const auto self = weak.lock();
        ImageDocument* document = self ? self->document_.data() : nullptr;
        return document && clearTaskToInitial(document->canvas(), document->host_.taskCommandHooks());
    };
    binding.keepVersion = [weak] {
        const auto self = weak.lock();
        return self && self->keepVersion();
    };
    binding.jump = [weak](std::int64_t index) {
        if (const auto self = weak.lock())
            self->jump(index);
    };
    binding.currentIndex = [weak]() -> std::int64_t {
        const auto self = weak.lock();
        if (!self || !self->document_)
            return 0;
        // No preview means every group is shown, so with 5 groups and no preview the index is 5.
        return self->history_.previewIndex().value_or(self->history_.current().groups.size());
    };
    return binding;
}

} // namespace zavo
