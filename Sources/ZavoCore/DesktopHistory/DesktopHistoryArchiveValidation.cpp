/*
 * Checks a whole archive and throws at the first rule it breaks: an invalid-project error for bad
 * structure, a too-large error for excess bytes. Structure comes first, then sizes, and only then
 * the costly building and replaying of journals, which relies on the earlier checks. Content that
 * repeats is handled once: images by their bytes, versions by their value. The optional work
 * counters only report what was done and affect no decision.
 */
#include "DesktopHistory/DesktopHistoryArchive.h"
#include "DesktopHistory/DesktopSceneHistory.h"
#include "Document/ProjectValidation.h"
#include "Foundation/CoreError.h"
#include "Rendering/SceneRenderer.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <string>

namespace zavo {

namespace {

constexpr std::size_t maximumNameBytes = 1024;
// Limits the groups in one version and also the distinct groups over all versions. Two versions of
// 60 groups each pass if they share 30, which makes 90, but fail if they share none, which makes
// 120.
constexpr qsizetype maximumGroups = 100;

void require(bool condition, const char* reason) {
    if (!condition)
        throw CoreError::invalidProject(reason);
}

// Encodes the value just to count its bytes, so each call costs a full dump.
std::int64_t jsonLength(const Json& value) {
    return static_cast<std::int64_t>(json::dump(value).size());
}

// The call to front() sits inside decltype and is not evaluated, so an empty list is allowed and
// counts as distinct. Callers that need at least one record test for that themselves.
template <class Record, class Key> bool distinct(const QList<Record>& records, Key&& key) {
    QSet<decltype(key(records.front()))> seen;
    for (const Record& record : records) {
        if (seen.contains(key(record)))
            return false;
        seen.insert(key(record));
    }
    return true;
}

// The decoded size of each distinct image, counted once however many stickers, payloads and patches
// carry the same bytes.
struct ImageBudget {
    QSet<QByteArray> measured;
    std::int64_t decoded = 0;
    DesktopHistoryArchive::ValidationWork* work = nullptr;

    void add(const QByteArray& image) {
        if (measured.contains(image))
            return;
        measured.insert(image);
        if (work)
            ++work->imagesMeasured;
        // The total is compared after each image, so measuring stops at the first one that takes
        // it over the limit.
        decoded += SceneRenderer::estimatedDecodedBytes(image);
        if (decoded > DesktopHistoryArchive::maximumBytes)
            throw CoreError::tooLarge();
    }
};

// The versions and their groups: names and counts within bounds, each group the same wherever it is listed,
// its members on displays of their own and owning the actions they name. Collects the groups by identifier
// and the actions that belong to one.
void validateGroups(const QList<const DesktopHistoryVersion*>& versions, const QSet<DisplayID>& displayIDs,
                    const QHash<QUuid, DisplayID>& actionDisplays,
                    QHash<QUuid, const DesktopHistoryGroup*>& groupsByID, QSet<QUuid>& memberActions) {
    for (const DesktopHistoryVersion* version : versions) {
        QSet<QUuid> groupIDs;
        for (const auto& group : version->groups)
            groupIDs.insert(group.id);
        // A repeated id shrinks the set: groups a, b, a give a set of 2 against a list of 3, and
        // the version is refused. A disabled id must also name a group of the same version.
        bool valid = version->name.size() <= maximumNameBytes && version->groups.size() <= maximumGroups &&
                     groupIDs.size() == version->groups.size();
        for (const QUuid& id : version->disabled)
            valid = valid && groupIDs.contains(id);
        require(valid, "invalid desktop history version");

        for (const auto& group : version->groups) {
            // Versions may share a group, but one id must then stand for one content. The same id
            // with another name or other members throws.
            if (const DesktopHistoryGroup* seen = groupsByID.value(group.id, nullptr))
                require(*seen == group, "inconsistent desktop action identity");
            groupsByID.insert(group.id, &group);
            // Each display may appear once in a group. partOn() returns the first match, so a
            // second part on the same display would be ignored.
            QSet<DisplayID> memberDisplays;
            for (const auto& member : group.members)
                memberDisplays.insert(member.displayID);
            require(group.name.size() <= maximumNameBytes && !group.members.isEmpty() &&
                        group.members.size() <= qsizetype(DesktopHistoryGroup::maximumMembers) &&
                        memberDisplays.size() == group.members.size(),
                    "invalid desktop action group");
            for (const auto& member : group.members) {
                const QSet<QUuid> ids(member.actionIDs.begin(), member.actionIDs.end());
                bool belongs =
                    displayIDs.contains(member.displayID) && !member.actionIDs.isEmpty() &&
                    member.actionIDs.size() <= qsizetype(DesktopHistoryGroupMember::maximumActionIDs) &&
                    ids.size() == member.actionIDs.size();
                for (const QUuid& id : member.actionIDs) {
                    // The action must exist in the archive and be stored for the very display that
                    // the member names.
                    const auto owner = actionDisplays.constFind(id);
                    belongs = belongs && owner != actionDisplays.cend() && *owner == member.displayID;
                }
                require(belongs, "invalid desktop action membership");
                memberActions.unite(ids);
            }
        }
    }
}

} // namespace

// Later steps build on earlier ones, so their order matters. Lookups by id need the uniqueness
// checks, and the replays at the end need sound groups and a total within budget. The work pointer
// may be null; if validation throws, the counters show only what was reached.
void DesktopHistoryArchive::validate(ValidationWork* work) const {
    constexpr const char* invalidArchive = "invalid desktop history archive";
    const auto displayID = [](const DesktopHistoryDisplay& display) {
        return display.id;
    };
    const auto versionID = [](const DesktopHistoryVersion& version) {
        return version.id;
    };

    // 1. The frame.
    require(schemaVersion == 1, invalidArchive);
    require(!displays.isEmpty() && displays.size() <= qsizetype(maximumDisplays) &&
                distinct(displays, displayID),
            invalidArchive);
    QSet<DisplayID> displayIDs;
    for (const auto& display : displays)
        displayIDs.insert(display.id);
    require(displayIDs.contains(chosenDisplayID), invalidArchive);
    require(!versions.isEmpty() && versions.size() <= qsizetype(maximumVersions) &&
                distinct(versions, versionID),
            invalidArchive);
    // The iterator is used again for the preview check, so it must be known to be valid before
    // that.
    const auto current =
        std::find_if(versions.begin(), versions.end(),
                     [&](const DesktopHistoryVersion& version) { return version.id == currentVersionID; });
    require(current != versions.end(), invalidArchive);
    QHash<QUuid, DisplayID> actionDisplays;
    for (const auto& entry : actions)
        actionDisplays.insert(entry.action.id, entry.displayID);
    // Inserting an id twice overwrites the first entry. A map smaller than the list therefore
    // reveals an action id used more than once, even on different displays.
    require(actions.size() <= qsizetype(maximumActions) && actionDisplays.size() == actions.size(),
            invalidArchive);

    // 2. The navigation, whose current revision must be the archive's own state.
    QList<DesktopHistoryRevision> ownState;
    // Lets the later steps treat both cases alike: without navigation they see one revision, made
    // from the archive's own versions.
    const QList<DesktopHistoryRevision>* revisions = &ownState;
    if (navigation) {
        const auto count = navigation->revisions.size();
        bool valid = count >= 1 && count <= qsizetype(DesktopHistoryNavigation::maximumRevisions) &&
                     navigation->cursor >= 0 && navigation->cursor < count;
        // The cursor may be used as an index only once its range is confirmed.
        if (valid) {
            const auto& revision = navigation->revisions[static_cast<qsizetype>(navigation->cursor)];
            valid = revision.versions == versions && revision.currentVersionID == currentVersionID;
        }
        require(valid, "invalid desktop history navigation");
        if (const auto& preview = navigation->previewIndex)
            require(*preview >= 0 && *preview <= current->groups.size(), "invalid desktop history preview");
        revisions = &navigation->revisions;
    } else {
        ownState.append({versions, currentVersionID});
    }

    // 3. Displays.
    std::int64_t jsonBytes = 0;
    // One budget serves the initial scenes and the actions, so an image found in both is counted
    // once.
    ImageBudget images;
    images.work = work;
    for (const auto& display : displays) {
        require(display.name.size() <= maximumNameBytes, "invalid archived display name");
        require(std::isfinite(display.pixelScale) && display.pixelScale > 0 && display.pixelScale <= 16,
                "invalid archived display pixel scale");
        ProjectStore::validateScene(display.initialScene, display.size, true);
        SceneRenderer::validateOutput(display.pixelSize(), 1);
        jsonBytes += jsonLength(display.initialScene.toJson());
        for (const Sticker& sticker : display.initialScene.stickers())
            images.add(sticker.png);
    }

    // 4. Revisions; a version repeated across revisions is checked and projected once. The encoding is
    // canonical (fixed key order, the disabled set in its own order), so equal values stand for equal
    // encodings and only the first of each is encoded, for its length.
    QList<const DesktopHistoryVersion*> distinctVersions;
    // Maps a version id to positions in the list of distinct versions, so only versions with the
    // same id are compared. One id can have several entries, as when a version was renamed between
    // revisions.
    QHash<QUuid, QList<qsizetype>> distinctByID;
    // Runs in step with the distinct versions: entry i is the encoded length of version i.
    QList<std::int64_t> distinctLengths;
    // For a frame of 60 bytes and three versions of 200 bytes, a revision adds 60 + 600 + 2 commas
    // = 662.
    std::int64_t revisionsLength = 0;
    for (const auto& revision : *revisions) {
        const bool valid =
            !revision.versions.isEmpty() &&
            revision.versions.size() <= qsizetype(DesktopHistoryRevision::maximumVersions) &&
            distinct(revision.versions, versionID) &&
            std::any_of(revision.versions.begin(), revision.versions.end(),
                        [&](const auto& version) { return version.id == revision.currentVersionID; });
        require(valid, "invalid desktop control revision");
        // The revision's text is its frame with an empty list plus its versions and the commas between them.
        revisionsLength += jsonLength(DesktopHistoryRevision{{}, revision.currentVersionID}.toJson()) +
                           revision.versions.size() - 1;
        for (const auto& version : revision.versions) {
            QList<qsizetype>& sameID = distinctByID[version.id];
            const auto seen = std::find_if(sameID.begin(), sameID.end(), [&](qsizetype index) {
                return *distinctVersions[index] == version;
            });
            if (seen != sameID.end()) {
                // A repeated version is not encoded again, but its length still counts, because
                // the navigation's text contains it each time.
                revisionsLength += distinctLengths[*seen];
                continue;
            }
            sameID.append(distinctVersions.size());
            distinctVersions.append(&version);
            distinctLengths.append(jsonLength(version.toJson()));
            revisionsLength += distinctLengths.back();
        }
    }

    // 5. Versions and their groups.
    QHash<QUuid, const DesktopHistoryGroup*> groupsByID;
    // Holds only ids that were found among the archive's actions. Equal sizes therefore prove that
    // the two sets are the same and that no action is left without a group.
    QSet<QUuid> memberActions;
    validateGroups(distinctVersions, displayIDs, actionDisplays, groupsByID, memberActions);

    // 6. Every stored action belongs to a group, within the group budget.
    require(groupsByID.size() <= maximumGroups && memberActions.size() == actionDisplays.size(),
            "desktop history exceeds action budget or contains orphan actions");

    // 7. Actions and the images they carry.
    for (const auto& entry : actions) {
        require(!entry.action.imageEdit, "invalid desktop image action");
        jsonBytes += jsonLength(entry.toJson());
        for (const QByteArray& image : DesktopSceneHistory::actionImages(entry.action))
            images.add(image);
    }

    // 8. The whole budget.
    // The navigation's text is its frame with an empty list plus the revisions and the commas between them.
    if (navigation)
        jsonBytes +=
            jsonLength(DesktopHistoryNavigation{{}, navigation->cursor, navigation->previewIndex}.toJson()) +
            revisionsLength + navigation->revisions.size() - 1;
    if (work)
        work->jsonBytes = jsonBytes;
    // Text and decoded images share one limit, so an archive can fail although each part alone
    // would fit. This comes before the replays, so an oversized archive costs none.
    if (jsonBytes > maximumBytes || jsonBytes + images.decoded > maximumBytes)
        throw CoreError::tooLarge();

    // 9. Every distinct version projects and replays on its own.
    for (const DesktopHistoryVersion* version : std::as_const(distinctVersions)) {
        // Each version is tried alone and as the current one, so a fault in a version that is not
        // on show is found too.
        Journals journals;
        for (const auto& display : displays)
            journals.insert_or_assign(display.id, journal(display.id, {*version}, version->id));
        // The replay's result is dropped; it runs only so that a failure throws here.
        for (const auto& [display, journal] : project(std::move(journals), *version))
            journal.replay(std::nullopt, false);
        if (work)
            ++work->versionsProjected;
    }

    // 10. The scenes the current state shows.
    effectiveScenes();
}

} // namespace zavo
