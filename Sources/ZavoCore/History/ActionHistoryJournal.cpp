/*
 * Keeps a document's edit history as one shared list of actions and a list of versions, each of
 * which names its actions by id in its own order and marks some as disabled. Forking or navigating
 * therefore replaces versions and the current id while the actions stay untouched. Data from JSON
 * and from navigation passes through arrangementFits, whereas assembled() takes its parts
 * unchecked. The initial scene is set through setInitialScene, which keeps its cached size
 * estimate in step.
 */
#include "History/ActionHistoryJournal.h"

#include "Document/Mark.h"
#include "History/ActionHistoryError.h"
#include "History/HistoryCoding.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace zavo {

namespace {
constexpr std::string_view malformed = "malformed history journal";
constexpr std::string_view invalidIdentity = "invalid history identity";

// The arrangement rules that reading, validation and navigation share: distinct version ids, the current
// one among them, and in every version distinct known actions with the disabled ones among its own.
template <class IsAction>
bool arrangementFits(const QList<HistoryVersion>& versions, const QUuid& currentVersionID,
                     IsAction&& isAction, bool checkNames) {
    // An empty list of versions fails too, since the current id cannot be found in it at the end.
    QSet<QUuid> versionIDs;
    for (const auto& version : versions) {
        if (versionIDs.contains(version.id))
            return false;
        versionIDs.insert(version.id);
        if (checkNames && version.name.size() > HistoryVersion::maximumNameBytes)
            return false;
        // Starts afresh for each version: an action may appear in several versions, as it does
        // after a fork, but only once in each.
        QSet<QUuid> listed;
        for (const QUuid& id : version.actionIDs) {
            if (listed.contains(id) || !isAction(id))
                return false;
            listed.insert(id);
        }
        // A version listing A and B may disable either, but an entry for C makes the arrangement
        // invalid.
        for (const QUuid& id : version.disabled) {
            if (!listed.contains(id))
                return false;
        }
    }
    return versionIDs.contains(currentVersionID);
}

// Legacy journals were written before scenes stored their number-mark counter. Replay now restores the
// counter from `globals` patches, so every action that created number marks gains one carrying the
// counter as it stood after the action.
void upgradeNumberCounter(HistoryAction& action, std::int64_t& counter) {
    bool createdNumberMark = false;
    for (const auto& mutation : action.mutations) {
        if (mutation.kind != HistoryMutation::Kind::createMark || !mutation.payload)
            continue;
        try {
            const Mark mark = Mark::fromJson(json::parse(*mutation.payload, malformed));
            if (mark.tool == Tool::number) {
                // The counter only rises and stops at the maximum. From 5, a mark numbered 3
                // leaves it at 5 and a mark numbered 7 moves it to 8.
                counter = std::max(counter, std::min(mark.number + 1, Scene::maximumCounter));
                createdNumberMark = true;
            }
        } catch (const CoreError&) {
            // An unreadable creation is the validator's to report; the upgrade passes it by.
        }
    }
    if (!createdNumberMark)
        return;
    // An action that already sets the counter keeps its own patch. The running counter has still
    // advanced past its marks, so later actions are upgraded from the right value.
    const bool alreadyPatched =
        std::any_of(action.mutations.begin(), action.mutations.end(), [](const auto& m) {
            return m.kind == HistoryMutation::Kind::globals &&
                   std::any_of(m.properties.begin(), m.properties.end(),
                               [](const HistoryPropertyPatch& patch) {
                                   return patch.path == QList<std::string>{"nextNumber"};
                               });
        });
    if (alreadyPatched)
        return;
    HistoryMutation patch;
    patch.kind = HistoryMutation::Kind::globals;
    patch.properties.append(HistoryPropertyPatch{{"nextNumber"}, QByteArray::number(counter)});
    action.mutations.append(std::move(patch));
}
} // namespace

// A new journal begins with one current version that has no actions, so currentVersion() works
// from the start.
ActionHistoryJournal::ActionHistoryJournal(Scene scene, std::optional<Size> size,
                                           std::optional<QUuid> imageID)
    : initialSize_(size), initialImageID_(imageID) {
    setInitialScene(std::move(scene));
    HistoryVersion original{QUuid::createUuid(), nameForNewVersion(0), {}, {}};
    currentVersionID_ = original.id;
    versions_.append(std::move(original));
}

// Nothing is checked here. A current id that matches no version surfaces later, when
// currentVersion() throws.
ActionHistoryJournal ActionHistoryJournal::assembled(Scene scene, std::optional<Size> size,
                                                     std::optional<QUuid> imageID,
                                                     QList<HistoryAction> actions,
                                                     QList<HistoryVersion> versions,
                                                     const QUuid& currentVersionID) {
    ActionHistoryJournal journal;
    journal.setInitialScene(std::move(scene));
    journal.initialSize_ = size;
    journal.initialImageID_ = imageID;
    journal.actions_ = std::move(actions);
    journal.versions_ = std::move(versions);
    journal.currentVersionID_ = currentVersionID;
    return journal;
}

// Derived from the count alone: 0 gives "Original" and 1 gives "Version 2". Versions are told
// apart by id, not by name.
std::string ActionHistoryJournal::nameForNewVersion(qsizetype existingVersions) {
    if (existingVersions == 0)
        return "Original";
    return "Version " + std::to_string(existingVersions + 1);
}

void ActionHistoryJournal::setInitialScene(Scene scene) {
    // The estimate must be taken before the scene is moved away. Caching it spares
    // estimatedEditingBytes() from measuring the scene on each call.
    initialEstimatedBytes_ = scene.estimatedEditingBytes();
    initialScene_ = std::move(scene);
}

const HistoryVersion& ActionHistoryJournal::currentVersion() const {
    const auto it = std::find_if(versions_.begin(), versions_.end(),
                                 [&](const HistoryVersion& v) { return v.id == currentVersionID_; });
    if (it == versions_.end())
        throw CoreError::invalidProject("invalid history");
    return *it;
}

HistoryVersion& ActionHistoryJournal::mutableCurrentVersion() {
    const auto it = std::find_if(versions_.begin(), versions_.end(),
                                 [&](const HistoryVersion& v) { return v.id == currentVersionID_; });
    if (it == versions_.end())
        throw CoreError::invalidProject("invalid history");
    return *it;
}

void ActionHistoryJournal::forkCurrentVersion() {
    // Tested before anything changes, so a refused fork leaves the journal as it was.
    if (versions_.size() >= maximumVersions)
        throw ActionHistoryError::versionLimit();
    // The copy brings along the action order and the disabled set; only the id and the name are
    // new. The name uses the count before the append, so a fork made with two versions present
    // becomes "Version 3".
    HistoryVersion fork = currentVersion();
    fork.id = QUuid::createUuid();
    fork.name = nameForNewVersion(versions_.size());
    currentVersionID_ = fork.id;
    versions_.append(std::move(fork));
}

QList<HistoryAction> ActionHistoryJournal::currentActions() const {
    // An index by id avoids searching all actions again for each entry of the version.
    QHash<QUuid, qsizetype> indexByID;
    for (qsizetype i = 0; i < actions_.size(); ++i)
        indexByID.insert(actions_[i].id, i);
    QList<HistoryAction> result;
    // The result follows the version's order, not that of the stored list. It includes disabled
    // actions, and an id without an action is skipped silently.
    for (const QUuid& id : currentVersion().actionIDs) {
        const auto it = indexByID.constFind(id);
        if (it != indexByID.constEnd())
            result.append(actions_[*it]);
    }
    return result;
}

std::int64_t ActionHistoryJournal::estimatedEditingBytes() const {
    std::int64_t total = initialEstimatedBytes_;
    for (const auto& action : actions_) {
        // A flat charge per action, so that even actions without mutations use up budget: three of
        // them add 384 bytes. Actions that the current version does not list are counted as well.
        total += 128;
        for (const auto& mutation : action.mutations)
            total += mutation.estimatedBytes();
    }
    return total;
}

void ActionHistoryJournal::requireEditingBudget() const {
    if (estimatedEditingBytes() > maximumEditingBytes)
        throw CoreError::tooLarge();
}

// Returns a changed copy and leaves this journal alone. The new versions may only refer to actions
// already stored here, and unlike fromJson this also refuses names that are too long.
ActionHistoryJournal ActionHistoryJournal::withNavigation(QList<HistoryVersion> versions,
                                                          const QUuid& currentVersionID) const {
    QSet<QUuid> actionIDs;
    for (const auto& action : actions_)
        actionIDs.insert(action.id);
    if (versions.isEmpty() || versions.size() > maximumVersions ||
        !arrangementFits(
            versions, currentVersionID, [&](const QUuid& id) { return actionIDs.contains(id); }, true))
        throw CoreError::invalidProject("invalid history navigation version");
    ActionHistoryJournal copy = *this;
    copy.versions_ = std::move(versions);
    copy.currentVersionID_ = currentVersionID;
    return copy;
}

Json ActionHistoryJournal::toJson() const {
    Json result = Json::object();
    result["initialScene"] = initialScene_.toJson();
    // Absent values leave out their key rather than storing null. The scene's size estimate is not
    // stored either, as fromJson computes it again.
    if (initialSize_)
        result["initialSize"] = json::size(*initialSize_);
    if (initialImageID_)
        result["initialImageID"] = json::uuid(*initialImageID_);
    Json actions = Json::array();
    for (const auto& action : actions_)
        actions.push_back(action.toJson());
    result["actions"] = std::move(actions);
    Json versions = Json::array();
    for (const auto& version : versions_)
        versions.push_back(version.toJson());
    result["versions"] = std::move(versions);
    result["currentVersionID"] = json::uuid(currentVersionID_);
    return result;
}

ActionHistoryJournal ActionHistoryJournal::fromJson(const Json& object, const DecoderUserInfo& userInfo) {
    json::object(object, malformed);
    ActionHistoryJournal journal;
    const Json& sceneObject = json::required(object, "initialScene", malformed);
    journal.setInitialScene(Scene::fromJson(sceneObject, userInfo));
    if (const Json* size = json::optional(object, "initialSize"))
        journal.initialSize_ = json::toSize(*size, malformed);
    if (const Json* id = json::optional(object, "initialImageID"))
        journal.initialImageID_ = json::toUuid(*id, malformed);
    // Asked of the raw JSON, because the decoded scene has a counter whether or not one was
    // stored. A missing key marks a legacy journal.
    const bool storesNumberCounter = sceneObject.contains("nextNumber");
    journal.currentVersionID_ =
        json::toUuid(json::required(object, "currentVersionID", malformed), malformed);

    const auto& actions =
        json::array(json::required(object, "actions", malformed), static_cast<std::size_t>(maximumActions),
                    "too many history actions", malformed);
    // Carried from action to action in stored order, so each upgraded action records the value
    // reached up to that point.
    std::int64_t counter = journal.initialScene_.nextNumber;
    std::int64_t mutationBytes = 0;
    journal.actions_.reserve(static_cast<qsizetype>(actions.size()));
    for (const Json& element : actions) {
        HistoryAction action = HistoryAction::fromJson(element);
        if (!storesNumberCounter)
            upgradeNumberCounter(action, counter);
        // Counted after the upgrade, so an added patch is included. The limit is tested per
        // action, which stops an oversized journal before the rest of it is decoded.
        for (const auto& mutation : action.mutations)
            mutationBytes += mutation.estimatedBytes();
        if (mutationBytes > maximumStoredMutationBytes)
            throw CoreError::tooLarge();
        journal.actions_.append(std::move(action));
    }

    const auto& versions =
        json::array(json::required(object, "versions", malformed), static_cast<std::size_t>(maximumVersions),
                    "too many history versions", malformed);
    journal.versions_.reserve(static_cast<qsizetype>(versions.size()));
    for (const Json& element : versions)
        journal.versions_.append(HistoryVersion::fromJson(element));

    // Versions refer to actions by id, so a duplicate would make a reference ambiguous.
    QSet<QUuid> actionIDs;
    for (const auto& action : journal.actions_) {
        if (actionIDs.contains(action.id))
            json::fail(invalidIdentity);
        actionIDs.insert(action.id);
    }
    // Runs last because it needs both lists complete. The false leaves over-long version names
    // unrefused at this point.
    if (!arrangementFits(
            journal.versions_, journal.currentVersionID_,
            [&](const QUuid& id) { return actionIDs.contains(id); }, false))
        json::fail(invalidIdentity);
    return journal;
}

// Version ids take part, and the public constructor draws a random one, so two journals newly made
// from the same scene are not equal.
bool ActionHistoryJournal::operator==(const ActionHistoryJournal& other) const {
    return initialScene_ == other.initialScene_ && initialEstimatedBytes_ == other.initialEstimatedBytes_ &&
           initialSize_ == other.initialSize_ && initialImageID_ == other.initialImageID_ &&
           actions_ == other.actions_ && versions_ == other.versions_ &&
           currentVersionID_ == other.currentVersionID_;
}

} // namespace zavo
