/*
 * Answers pinning's questions about the desktop session and passes its commands on, with the
 * session held by a weak pointer that each call tests first. Once the session is gone, queries
 * give a null, empty or false answer and commands do nothing. Calls that name a display look up
 * its DesktopScreen through the controller: the model there gives the scene, history and
 * selection, the canvas gives the revision and the state of input. Changes go to the model first,
 * and the canvas is then asked to repaint.
 */
#include "Desktop/DesktopPinningAdapter.h"

#include "Canvas/CanvasView.h"
#include "Canvas/PropertyCanvasAccess.h"
#include "Desktop/DesktopController.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"

namespace zavo {

DesktopPinningAdapter::DesktopPinningAdapter(DesktopController& controller) : controller_(&controller) {}

QUuid DesktopPinningAdapter::asyncInsertionEpoch() const {
    return controller_ ? controller_->asyncInsertionEpoch() : QUuid();
}
QUuid DesktopPinningAdapter::suspensionEpoch() const {
    return controller_ ? controller_->suspensionEpoch() : QUuid();
}
bool DesktopPinningAdapter::active() const {
    return controller_ && controller_->active();
}
bool DesktopPinningAdapter::suspended() const {
    return controller_ && controller_->suspended();
}
bool DesktopPinningAdapter::paused() const {
    return controller_ && controller_->paused();
}
bool DesktopPinningAdapter::visible() const {
    return controller_ && controller_->visible();
}
bool DesktopPinningAdapter::annotating() const {
    return controller_ && controller_->annotating();
}
// False also stands for a session that is gone, so a caller that goes on only after true stops in
// both cases.
bool DesktopPinningAdapter::finishInputs(bool commitComposition) {
    return controller_ && controller_->finishInputs(commitComposition);
}

// The result is a copy, so it stays usable after the session drops the screen. The name is left
// empty; number and frame are what isDisplayCurrent later compares.
std::optional<DesktopDisplay> DesktopPinningAdapter::current() const {
    DesktopScreen* shown = controller_ ? controller_->current() : nullptr;
    if (!shown)
        return std::nullopt;
    return DesktopDisplay{shown->screen.number, QString(), shown->screen.frame};
}

void DesktopPinningAdapter::syncScreens(bool refreshToolbar) {
    if (controller_)
        controller_->syncScreens(refreshToolbar);
}

// Asks the platform for the displays connected now, not the session for its screens, which can
// outlast a disconnected display. The number must match and the frame must be equal: a display
// remembered at x 0 and since moved to x 1920 is no longer current.
bool DesktopPinningAdapter::isDisplayCurrent(const DesktopDisplay& display) const {
    if (!controller_)
        return false;
    for (const DesktopDisplayState& state : controller_->platform().displays())
        if (state.number == display.number)
            return state.frame == display.frame;
    return false;
}

// The pointer is borrowed and untyped: it can be compared with an earlier one but gives no access
// to the model. Null means the session has no screen for this display.
const void* DesktopPinningAdapter::model(std::uint32_t display) const {
    DesktopScreen* shown = controller_ ? controller_->screen(display) : nullptr;
    return shown ? shown->model.get() : nullptr;
}

QUuid DesktopPinningAdapter::revision(std::uint32_t display) const {
    DesktopScreen* shown = controller_ ? controller_->screen(display) : nullptr;
    return shown ? shown->canvas->currentRevision() : QUuid();
}

// Covers each screen the session holds, whether or not its display is still connected.
std::map<std::uint32_t, QUuid> DesktopPinningAdapter::revisions() const {
    std::map<std::uint32_t, QUuid> result;
    if (controller_)
        for (const auto& [number, shown] : controller_->screens())
            result.emplace(number, shown->canvas->currentRevision());
    return result;
}

// Any one of the five kinds of unfinished input makes the canvas busy. An unknown display counts
// as not busy, so false alone doesn't prove that the display exists.
bool DesktopPinningAdapter::canvasBusy(std::uint32_t display) const {
    DesktopScreen* shown = controller_ ? controller_->screen(display) : nullptr;
    if (!shown)
        return false;
    const CanvasView& canvas = *shown->canvas;
    return canvas.selectionMode() || propertyCanvas::hasTextEditor(&canvas) || canvas.gestureIsCurrent() ||
           canvas.hasMarkedFieldText() || canvas.hasPendingPropertyField();
}

bool DesktopPinningAdapter::isEditingHistoryAction(std::uint32_t) const {
    // Past desktop actions are edited across displays; while one is, no display takes a pin.
    return controller_ && controller_->editingHistory();
}

Scene DesktopPinningAdapter::scene(std::uint32_t display) const {
    DesktopScreen* shown = controller_ ? controller_->screen(display) : nullptr;
    return shown ? shown->model->scene() : Scene();
}

// Gathers the journals of all screens in one pass, but the persistence of the asked display alone.
// With screens 1 and 2, asking for 2 gives both journals and the persistence of 2; asking for 3
// gives none, though two journals were collected.
std::optional<DesktopPinningSession::Histories>
DesktopPinningAdapter::histories(std::uint32_t display) const {
    if (!controller_)
        return std::nullopt;
    std::optional<CanvasHistoryPersistence> own;
    DesktopSceneHistory::Journals journals;
    for (const auto& [number, shown] : controller_->screens()) {
        // A model whose history is of another type has no canvas journal to give and is passed
        // over. When that is the asked display, `own` stays empty and the whole answer is none.
        const auto* history = dynamic_cast<const CanvasSceneHistory*>(&shown->model->history());
        if (!history)
            continue;
        journals.emplace(number, history->canvas().journal());
        if (number == display)
            own = history->canvas().persistence();
    }
    if (!own)
        return std::nullopt;
    return Histories{std::move(*own), controller_->sceneHistory(), std::move(journals)};
}

bool DesktopPinningAdapter::show(const std::optional<QUuid>& allowingCaptureID) {
    return controller_ && controller_->show(allowingCaptureID);
}

// Returns the model's own verdict; false also means the display has no screen.
bool DesktopPinningAdapter::commit(std::uint32_t display, const Scene& scene) {
    DesktopScreen* shown = controller_ ? controller_->screen(display) : nullptr;
    if (!shown)
        return false;
    const bool committed = shown->model->commit(scene);
    // Runs whether or not the commit was accepted. update() only schedules a paint, so nothing is
    // drawn inside this call.
    shown->canvas->update();
    return committed;
}

// The current tool is compared first, so choosing select again does not run the session's tool
// change a second time.
void DesktopPinningAdapter::chooseSelect() {
    if (controller_ && controller_->selectedTool() != Tool::select)
        controller_->choose(Tool::select);
}

// Replaces the selection with this one object. The id is not checked here against the scene.
void DesktopPinningAdapter::select(std::uint32_t display, const QUuid& id) {
    DesktopScreen* shown = controller_ ? controller_->screen(display) : nullptr;
    if (!shown)
        return;
    shown->model->setSelected({id});
    shown->canvas->update();
}

} // namespace zavo
