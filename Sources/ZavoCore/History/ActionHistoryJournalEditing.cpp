/*
 * Changes history that is already recorded: switches actions on or off, replaces past ones and
 * takes in actions and versions from other journals. A replacement is built by finding the
 * action's position in the current version, replaying what comes before it, and putting the new
 * action at the same position in a fork, so the old version still lists the old action. The
 * functions ending in Unchecked change their object step by step and may throw midway, so they run
 * on the copy that update makes. Functions that return a journal build a copy of their own.
 */
#include "Document/Mark.h"
#include "Document/ProjectValidation.h"
#include "History/ActionHistoryError.h"
#include "History/ActionHistoryJournal.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace zavo {

namespace {

constexpr const char* unknownAction = "unknown history action";
constexpr const char* onlyCrops = "Only crop actions have editable image parameters.";

// When the replay knows no image size, 1 by 1 stands in so that the scene is still checked.
void validateReplayed(const HistoryReplay& replayed) {
    ProjectStore::validateScene(replayed.scene, replayed.size.value_or(Size{1, 1}), false);
}

bool sameOrigin(const ActionHistoryJournal& a, const ActionHistoryJournal& b) {
    return a.initialScene() == b.initialScene() && a.initialSize() == b.initialSize() &&
           a.initialImageID() == b.initialImageID();
}

} // namespace

// Counts disabled actions too, so a position doubles as the replay limit that stops just before
// the action: limit 2 replays the actions at 0 and 1 and leaves out the one at 2.
std::optional<qsizetype> ActionHistoryJournal::positionOf(const QUuid& actionID) const {
    const qsizetype index = currentVersion().actionIDs.indexOf(actionID);
    return index < 0 ? std::nullopt : std::optional<qsizetype>(index);
}

// `position` is the index of `edited` in the current version; the fork starts as a copy of that
// version, so the index holds there too. The edited action stays in actions_ because the older
// version still lists it.
void ActionHistoryJournal::replaceInFork(const HistoryAction& edited, HistoryAction replacement,
                                         qsizetype position) {
    forkCurrentVersion();
    // Fetched after the fork: before it, this would be the old version, and the reference could
    // dangle once versions_ grows.
    HistoryVersion& fork = mutableCurrentVersion();
    fork.actionIDs[position] = replacement.id;
    // The disabled mark moves to the new id, so editing a switched-off action does not switch it
    // on.
    if (fork.disabled.erase(edited.id) > 0)
        fork.disabled.insert(replacement.id);
    actions_.append(std::move(replacement));
}

void ActionHistoryJournal::selectVersion(const QUuid& versionID) {
    // Checked first because currentVersion relies on some version having this id.
    if (std::none_of(versions_.begin(), versions_.end(),
                     [&](const HistoryVersion& v) { return v.id == versionID; }))
        throw CoreError::invalidProject("unknown history version");
    currentVersionID_ = versionID;
}

void ActionHistoryJournal::setEnabled(const std::set<QUuid>& actionIDs, bool enabled) {
    update([&](ActionHistoryJournal& journal) { journal.setEnabledUnchecked(actionIDs, enabled); });
}

void ActionHistoryJournal::setEnabledUnchecked(const std::set<QUuid>& actionIDs, bool enabled) {
    HistoryVersion& version = mutableCurrentVersion();
    for (const QUuid& id : actionIDs) {
        if (!version.actionIDs.contains(id))
            continue;
        if (enabled)
            version.disabled.erase(id);
        else
            version.disabled.insert(id);
    }
    // Repeats are looked for in the replayed scene because they arise from actions together:
    // switching one back on can return an arrow numbered 2 while another arrow shows 2 by now.
    const HistoryReplay replayed = replay();
    if (!replayed.scene.allowsRepeatedArrowNumbers) {
        QSet<std::int64_t> shown;
        for (const Mark& mark : replayed.scene.marks()) {
            if (!countsForArrowNumbering(mark))
                continue;
            if (shown.contains(mark.number))
                throw ActionHistoryError::numberConflict();
            shown.insert(mark.number);
        }
    }
    validateReplayed(replayed);
}

ActionHistoryJournal ActionHistoryJournal::enablingActionForPreview(const QUuid& actionID) const {
    if (!positionOf(actionID))
        throw CoreError::invalidProject(unknownAction);
    // The other actions keep their own on or off state.
    ActionHistoryJournal preview = *this;
    preview.mutableCurrentVersion().disabled.erase(actionID);
    return preview;
}

Scene ActionHistoryJournal::sceneForEditingAction(const QUuid& actionID) const {
    const auto position = positionOf(actionID);
    if (!position)
        throw CoreError::invalidProject(unknownAction);
    // One more than the position, so that the action itself is the last one replayed.
    const HistoryReplay replayed = enablingActionForPreview(actionID).replay(*position + 1, false);
    validateReplayed(replayed);
    return replayed.scene;
}

void ActionHistoryJournal::editAction(const QUuid& actionID, const Scene& scene) {
    update([&](ActionHistoryJournal& journal) { journal.editActionUnchecked(actionID, scene); });
}

void ActionHistoryJournal::editActionUnchecked(const QUuid& actionID, const Scene& scene) {
    const auto position = positionOf(actionID);
    if (!position)
        throw CoreError::invalidProject(unknownAction);
    const HistoryAction edited = currentActions().at(*position);
    // A refusal of the request, not damage: the user is sent to the controls that can make this change.
    if (edited.imageEdit)
        throw ActionHistoryError::invalidOperation("Edit image transforms with the image controls.");
    // Compared with the scene that was handed out for editing. Returning before the limits lets an
    // unchanged edit pass in a full journal.
    if (scene == sceneForEditingAction(actionID))
        return;
    if (actions_.size() >= maximumActions)
        throw ActionHistoryError::limit();
    if (versions_.size() >= maximumVersions)
        throw ActionHistoryError::versionLimit();

    // Starts from the scene before the action, not from its result, so the new mutations stand in
    // for the old ones instead of adding to them.
    QList<HistoryMutation> mutations = difference(replay(*position, false).scene, scene);
    if (mutations.isEmpty())
        return;
    HistoryAction replacement;
    replacement.id = QUuid::createUuid();
    replacement.name = edited.name;
    replacement.date = Date::now();
    replacement.mutations = std::move(mutations);
    replacement.imageDependencies = edited.imageDependencies;
    replaceInFork(edited, std::move(replacement), *position);
    // Later actions now run over the replacement and may no longer fit it; a throw here makes
    // update drop the copy.
    validateReplayed(replay());
}

void ActionHistoryJournal::editImageAction(const QUuid& actionID, const HistoryImageEdit& edit) {
    const auto position = positionOf(actionID);
    const QList<HistoryAction> current = currentActions();
    // currentActions skips ids without an action, so its indexes can differ from the version's
    // list; the bounds and id tests confirm that this entry is the wanted one.
    if (!position || *position >= current.size() || current[*position].id != actionID ||
        !current[*position].imageEdit || !current[*position].imageEdit->isCrop() || !edit.isCrop())
        throw ActionHistoryError::invalidOperation(onlyCrops);
    const HistoryAction& edited = current[*position];
    if (*edited.imageEdit == edit)
        return;
    if (actions_.size() >= maximumActions)
        throw ActionHistoryError::limit();
    if (versions_.size() >= maximumVersions)
        throw ActionHistoryError::versionLimit();

    // The size just before this crop, after earlier image edits; the size recorded with the action
    // serves when the replay has none.
    std::optional<Size> source = replay(*position, false).size;
    if (!source)
        source = edited.inputSize;
    // Touching the edge is allowed: in a source 800 wide, a crop at x 700 may be 100 wide but not
    // 101.
    const Rect& r = edit.rect;
    // Written so that coordinates that are not numbers fail too.
    const bool fits = source && r.size.width >= 1 && r.size.height >= 1 && r.origin.x >= 0 &&
                      r.origin.y >= 0 && r.origin.x + r.size.width <= source->width &&
                      r.origin.y + r.size.height <= source->height;
    if (!fits)
        throw ActionHistoryError::invalidOperation("Crop must fit inside its source image.");

    HistoryAction replacement = edited;
    replacement.id = QUuid::createUuid();
    replacement.date = Date::now();
    replacement.imageEdit = edit;
    replacement.replacesActionID = edited.id;
    // `edited` refers into the local list `current`, so it stays valid while update replaces the
    // journal. The replay's result is dropped; it runs so that a later action failing over the new
    // crop throws before the copy is adopted.
    update([&](ActionHistoryJournal& journal) {
        journal.replaceInFork(edited, std::move(replacement), *position);
        journal.replay();
    });
}

void ActionHistoryJournal::preserveFuture(const ActionHistoryJournal& other) {
    update([&](ActionHistoryJournal& journal) { journal.preserveFutureUnchecked(other); });
}

void ActionHistoryJournal::preserveFutureUnchecked(const ActionHistoryJournal& other) {
    QSet<QUuid> known;
    for (const auto& action : actions_)
        known.insert(action.id);
    QList<HistoryAction> missing;
    for (const auto& action : other.actions_) {
        if (!known.contains(action.id))
            missing.append(action);
    }
    QList<HistoryVersion> added;
    for (const auto& version : other.versions_) {
        const auto own = std::find_if(versions_.begin(), versions_.end(),
                                      [&](const HistoryVersion& v) { return v.id == version.id; });
        if (own == versions_.end()) {
            added.append(version);
        } else if (!(*own == version)) {
            // Another arrangement under a known id: it comes in as a version of its own.
            HistoryVersion copy = version;
            copy.id = QUuid::createUuid();
            // Counts the versions gathered so far as well, so names keep rising: 3 own and 1 added
            // give "Version 5".
            copy.name = nameForNewVersion(versions_.size() + added.size());
            added.append(std::move(copy));
        }
    }
    if (actions_.size() + missing.size() > maximumActions)
        throw ActionHistoryError::limit();
    if (versions_.size() + added.size() > maximumVersions)
        throw ActionHistoryError::versionLimit();
    actions_.append(std::move(missing));
    versions_.append(std::move(added));
}

ActionHistoryJournal
ActionHistoryJournal::includingActions(const QList<ActionHistoryJournal>& journals) const {
    ActionHistoryJournal copy = *this;
    QHash<QUuid, qsizetype> index;
    for (qsizetype i = 0; i < copy.actions_.size(); ++i)
        index.insert(copy.actions_[i].id, i);
    for (const auto& journal : journals) {
        if (!sameOrigin(journal, *this))
            throw CoreError::invalidProject("incompatible history navigation source");
        for (const auto& action : journal.actions_) {
            // The index also covers actions added during this call, so one found in two of the
            // journals is added once and compared the second time.
            if (const auto it = index.constFind(action.id); it != index.constEnd()) {
                if (!(copy.actions_[*it] == action))
                    throw CoreError::invalidProject("history action changed identity");
                continue;
            }
            if (copy.actions_.size() >= maximumActions)
                throw ActionHistoryError::limit();
            index.insert(action.id, copy.actions_.size());
            copy.actions_.append(action);
        }
    }
    // This copy does not pass through update, so the budget is checked here.
    copy.requireEditingBudget();
    return copy;
}

} // namespace zavo
