/*
 * Turns selection commands into new scenes: each edit passes the current scene and a set of ids to
 * a selectionEditing function and commits the result. Deleting, duplicating, reordering and
 * sticker updates work on the editable part of the selection only. Duplicating shares insert()
 * with other sources of pasted scenes.
 */
#include "Editing/SceneModel.h"

namespace zavo {

QSet<QUuid> SceneModel::editableSelection() const {
    return selectionEditing::editable(scene(), selected_);
}

void SceneModel::setSelectedSticker(const std::optional<QUuid>& id) {
    if (id) {
        setSelected({*id});
        return;
    }
    // Without an id, only stickers leave the selection. With sticker S and mark M selected, M
    // stays selected.
    QSet<QUuid> remaining = selected_;
    for (const Sticker& sticker : scene().stickers())
        remaining.remove(sticker.id);
    setSelected(std::move(remaining));
}

void SceneModel::deleteSelection() {
    const QSet<QUuid> editable = editableSelection();
    if (editable.isEmpty())
        return;
    const Scene next = selectionEditing::deleting(scene(), editable);
    // The selection handed to commit is the old one minus the deleted ids, so selected objects
    // that were not editable, and therefore survive, remain selected.
    commit(next, QSet<QUuid>(selected_).subtract(editable));
}

void SceneModel::moveSelection(double dx, double dy) {
    commit(selectionEditing::moving(scene(), selected_, dx, dy));
}

void SceneModel::duplicate() {
    const QSet<QUuid> editable = editableSelection();
    if (editable.isEmpty())
        return;
    insert(selectionEditing::extracted(scene(), editable), selectionEditing::pasteOffset);
}

void SceneModel::reorder(bool front, bool oneStep) {
    const QSet<QUuid> editable = editableSelection();
    if (editable.isEmpty())
        return;
    commit(selectionEditing::reordered(scene(), editable, front, oneStep));
}

void SceneModel::setObjectsLocked(const QSet<QUuid>& ids, bool locked) {
    commit(selectionEditing::settingLocked(scene(), ids, locked));
}

bool SceneModel::setObjectsVisible(const QSet<QUuid>& ids, bool visible) {
    return commit(selectionEditing::settingVisible(scene(), ids, visible));
}

void SceneModel::clear() {
    // The selection is emptied before the commit, so it never names objects that the cleared scene
    // has dropped.
    setSelected({});
    commit(selectionEditing::cleared(scene()));
}

Scene SceneModel::selectionScene() const {
    return selectionEditing::selectionScene(scene(), selected_);
}

void SceneModel::insert(const Scene& pasted, double offset) {
    // Both callbacks read the reserved numbers from this model's history, one for arrows and one
    // for number marks, so pasted badges can be numbered against what is already taken.
    auto insertion = selectionEditing::inserting(
        scene(), pasted, offset, [this] { return reservedNumbers(Tool::arrow); },
        [this] { return reservedNumbers(Tool::number); });
    commit(insertion.scene, std::move(insertion.inserted));
}

void SceneModel::updateStickers(const selectionEditing::StickerChange& change) {
    commit(selectionEditing::updatingStickers(scene(), editableSelection(), change));
}

} // namespace zavo
