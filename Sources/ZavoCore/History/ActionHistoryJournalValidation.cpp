/*
 * Checks a whole journal and throws at the first rule it finds broken. Counts, ids and the
 * presence of the current version come first, because the replays that follow rely on them. Each
 * version is then replayed and its final scene checked, and after that the stored actions are
 * examined one by one. Stickers from the replayed scenes and from creations are pooled on the way,
 * so their resources can be checked together at the end.
 */
#include "Document/Mark.h"
#include "Document/ProjectValidation.h"
#include "Document/Sticker.h"
#include "History/ActionHistoryJournal.h"

#include <QSet>

namespace zavo {

namespace {

const Size unknownSize{1, 1};

[[noreturn]] void fail(const char* reason) {
    throw CoreError::invalidProject(reason);
}

template <class T> void requireDistinct(const QList<T>& items, auto&& idOf, const char* reason) {
    QSet<QUuid> seen;
    for (const auto& item : items) {
        const QUuid& id = idOf(item);
        if (seen.contains(id))
            fail(reason);
        seen.insert(id);
    }
}

// A restoration may do nothing but put the initial image back. Its edit must be a replacement with
// exactly the journal's initial image and size, or be absent when either of these is unknown.
void validateRestoration(const HistoryAction& action, const ActionHistoryJournal& journal) {
    std::optional<HistoryImageEdit> expected;
    if (journal.initialImageID() && journal.initialSize())
        expected = HistoryImageEdit::replace(*journal.initialImageID(), *journal.initialSize());
    if (!action.mutations.isEmpty() || !action.imageDependencies.isEmpty() || action.replacesActionID ||
        action.imageEdit != expected)
        fail("invalid initial-state restoration");
}

template <class Object> Object decodeCreation(const HistoryMutation& mutation) {
    if (!mutation.payload || !mutation.objectID)
        fail("missing history creation");
    Object object = Object::fromJson(json::parse(*mutation.payload, "invalid history payload"));
    if (object.id != *mutation.objectID)
        fail("history creation identity mismatch");
    return object;
}

void validateMutation(const HistoryMutation& mutation, QList<Sticker>& stickers) {
    using Kind = HistoryMutation::Kind;
    if (mutation.kind == Kind::createMark) {
        const Mark mark = decodeCreation<Mark>(mutation);
        // The object is checked in a scene of its own, so a bad creation is found even if its
        // action is disabled or in no version.
        ProjectStore::validateScene(Scene({mark}, {}), unknownSize, false);
    } else if (mutation.kind == Kind::createSticker) {
        const Sticker sticker = decodeCreation<Sticker>(mutation);
        ProjectStore::validateScene(Scene({}, {sticker}), unknownSize, false);
        stickers.append(sticker);
    }
    if (static_cast<std::size_t>(mutation.properties.size()) > HistoryMutation::maximumProperties)
        fail("too many history properties");
    // Objects are looked up by id, and a mark's tool decides how its other values are treated, so
    // a patch may touch neither. The first path component is enough to tell.
    const bool patchesObject = mutation.kind == Kind::patchMark || mutation.kind == Kind::patchSticker;
    for (const auto& patch : mutation.properties) {
        if (patchesObject && !patch.path.isEmpty() &&
            (patch.path.front() == "id" || patch.path.front() == "tool"))
            fail("history cannot change object identity");
        // A patch without a value is valid; the size limit applies to values that are there.
        bool valid =
            !patch.path.isEmpty() &&
            static_cast<std::size_t>(patch.path.size()) <= HistoryPropertyPatch::maximumPathComponents &&
            (!patch.value ||
             static_cast<std::size_t>(patch.value->size()) <= HistoryPropertyPatch::maximumValueBytes);
        for (const auto& key : patch.path)
            valid = valid && key.size() <= HistoryPropertyPatch::maximumComponentBytes;
        if (!valid)
            fail("invalid history property");
    }
}

void validateAction(const HistoryAction& action, const ActionHistoryJournal& journal,
                    const QSet<QUuid>& actionIDs, QList<Sticker>& stickers) {
    if (action.restoresInitial)
        validateRestoration(action, journal);
    // An action cannot replace itself or one the journal does not hold. Longer loops are not
    // looked for here; the replay stops when it meets an id twice.
    if (action.replacesActionID &&
        (*action.replacesActionID == action.id || !actionIDs.contains(*action.replacesActionID)))
        fail("invalid replaced history action");

    bool valid =
        action.name.size() <= HistoryAction::maximumNameBytes &&
        static_cast<std::size_t>(action.mutations.size()) <= HistoryAction::maximumMutations &&
        static_cast<std::size_t>(action.imageDependencies.size()) <= HistoryAction::maximumImageDependencies;
    QSet<QUuid> dependencies;
    for (const QUuid& id : action.imageDependencies) {
        // Each dependency has to be listed once and exist in the journal. Whether it edits an
        // image is tested by the replay, when the coordinates are computed.
        valid = valid && !dependencies.contains(id) && actionIDs.contains(id);
        dependencies.insert(id);
    }
    if (!valid)
        fail("invalid history action");

    for (const auto& mutation : action.mutations)
        validateMutation(mutation, stickers);
}

} // namespace

void ActionHistoryJournal::validate() const {
    if (actions_.size() > maximumActions || versions_.isEmpty() || versions_.size() > maximumVersions)
        fail("invalid history");
    requireDistinct(
        actions_, [](const HistoryAction& a) -> const QUuid& { return a.id; }, "invalid history");
    requireDistinct(
        versions_, [](const HistoryVersion& v) -> const QUuid& { return v.id; }, "invalid history");
    // Has to hold before the replays below, which start from the current version.
    if (std::none_of(versions_.begin(), versions_.end(),
                     [&](const auto& v) { return v.id == currentVersionID_; }))
        fail("invalid history");

    ProjectStore::validateScene(initialScene_, initialSize_.value_or(unknownSize), false);

    QSet<QUuid> actionIDs;
    for (const auto& action : actions_)
        actionIDs.insert(action.id);

    QList<Sticker> stickers;
    for (const auto& version : versions_) {
        QSet<QUuid> listed;
        bool valid = version.name.size() <= HistoryVersion::maximumNameBytes;
        for (const QUuid& id : version.actionIDs) {
            // A version lists an action at most once and may disable just actions that it lists.
            valid = valid && !listed.contains(id) && actionIDs.contains(id);
            listed.insert(id);
        }
        for (const QUuid& id : version.disabled)
            valid = valid && listed.contains(id);
        if (!valid)
            fail("invalid history version");

        // A replay follows the current version, so each version is made current in a copy. The
        // journal itself stays unchanged, and a replay that throws makes the validation fail.
        ActionHistoryJournal arranged = *this;
        arranged.currentVersionID_ = version.id;
        const HistoryReplay replayed = arranged.replay();
        ProjectStore::validateScene(replayed.scene, replayed.size.value_or(unknownSize), false);
        stickers.append(replayed.scene.stickers());
    }

    // Goes through the journal's own list, so actions that no version uses are checked too.
    for (const auto& action : actions_)
        validateAction(action, *this, actionIDs, stickers);

    // Runs last because the list is complete only now; a sticker found in several versions appears
    // in it several times.
    ProjectStore::validateStickerResources(stickers, maximumBytes);
    requireEditingBudget();
}

} // namespace zavo
