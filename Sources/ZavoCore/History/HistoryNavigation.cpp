/*
 * Reads, writes and checks the stored undo navigation. `fromJson` bounds the lists and the cursor,
 * while `validate` compares the archive with its journal and ends by replaying versions. Since
 * replaying is the costly part, `versionsToReplay` first drops each version whose replay is
 * already the beginning of another one's, which `covers` decides.
 */
#include "History/HistoryNavigation.h"

#include "History/ActionHistoryJournal.h"
#include "History/HistoryCoding.h"

#include <QSet>
#include <algorithm>

namespace zavo {

namespace {
constexpr std::string_view malformed = "malformed history navigation";

// `longer` replays `shorter` on its way: same leading actions, same switched-off ones among them.
bool covers(const HistoryVersion& longer, const HistoryVersion& shorter) {
    // This must come before the comparison below, which would otherwise read past the end of
    // `longer`.
    if (longer.actionIDs.size() < shorter.actionIDs.size())
        return false;
    if (!std::equal(shorter.actionIDs.begin(), shorter.actionIDs.end(), longer.actionIDs.begin()))
        return false;
    // Take actions A, B with B disabled as `shorter`, and A, B, C as `longer`. If `longer`
    // disables B and C, the count is 1 and matches. If it disables only C, the count is 0 and the
    // version is not covered, as B would run in one replay and not in the other.
    std::size_t disabledAmongShorter = 0;
    for (const QUuid& id : shorter.actionIDs) {
        if (longer.disabled.contains(id)) {
            if (!shorter.disabled.contains(id))
                return false;
            ++disabledAmongShorter;
        }
    }
    // The ids of `shorter` are distinct in a valid arrangement, so the counts settle set equality.
    return disabledAmongShorter == shorter.disabled.size();
}
} // namespace

Json HistoryNavigationRevision::toJson() const {
    Json result = Json::object();
    Json list = Json::array();
    for (const auto& version : versions)
        list.push_back(version.toJson());
    result["versions"] = std::move(list);
    result["currentVersionID"] = json::uuid(currentVersionID);
    result["revision"] = json::uuid(revision);
    return result;
}

HistoryNavigationRevision HistoryNavigationRevision::fromJson(const Json& object) {
    json::object(object, malformed);
    HistoryNavigationRevision result;
    result.versions = history::historyList<HistoryVersion>(
        json::required(object, "versions", malformed), maximumVersions, malformed,
        [](const Json& v) { return HistoryVersion::fromJson(v); });
    result.currentVersionID = json::toUuid(json::required(object, "currentVersionID", malformed), malformed);
    result.revision = json::toUuid(json::required(object, "revision", malformed), malformed);
    return result;
}

Json HistoryNavigationArchive::toJson() const {
    Json result = Json::object();
    Json list = Json::array();
    for (const auto& revision : revisions)
        list.push_back(revision.toJson());
    result["revisions"] = std::move(list);
    result["cursor"] = cursor;
    if (previewIndex)
        result["previewIndex"] = *previewIndex;
    return result;
}

HistoryNavigationArchive HistoryNavigationArchive::fromJson(const Json& object) {
    json::object(object, malformed);
    HistoryNavigationArchive result;
    result.revisions = history::historyList<HistoryNavigationRevision>(
        json::required(object, "revisions", malformed), maximumRevisions, malformed,
        [](const Json& r) { return HistoryNavigationRevision::fromJson(r); });
    result.cursor = json::toInt(json::required(object, "cursor", malformed), malformed);
    if (const Json* preview = json::optional(object, "previewIndex"))
        result.previewIndex = json::toInt(*preview, malformed);
    // An empty list of revisions fails here too, since no cursor is below 0 and at least 0 at
    // once. The preview index needs the journal's actions to be judged and waits for `validate`.
    if (result.cursor < 0 || result.cursor >= result.revisions.size())
        json::fail("invalid history navigation cursor");
    return result;
}

QList<HistoryVersion> HistoryNavigationArchive::versionsToReplay(const QList<HistoryVersion>& collected) {
    QList<HistoryVersion> sorted = collected;
    // Only a version at least as long can cover another, so with the longest first one pass is
    // enough. Of two versions with the same actions and the same disabled ones, the earlier in
    // `collected` stays.
    std::stable_sort(sorted.begin(), sorted.end(), [](const HistoryVersion& a, const HistoryVersion& b) {
        return a.actionIDs.size() > b.actionIDs.size();
    });
    QList<HistoryVersion> verified;
    for (const auto& version : sorted) {
        const bool covered = std::any_of(verified.begin(), verified.end(),
                                         [&](const HistoryVersion& w) { return covers(w, version); });
        if (!covered)
            verified.append(version);
    }
    return verified;
}

void HistoryNavigationArchive::validate(const ActionHistoryJournal& journal) const {
    // The set drops repeated ids, so a size below the number of revisions reveals a duplicate.
    QSet<QUuid> revisionIDs;
    for (const auto& revision : revisions)
        revisionIDs.insert(revision.revision);
    const auto count = revisions.size();
    bool valid = count >= 1 && static_cast<std::size_t>(count) <= maximumRevisions && cursor >= 0 &&
                 cursor < count && revisionIDs.size() == count;
    // The cursor may be used as an index only once the range check above has passed.
    if (valid) {
        const auto& current = revisions[static_cast<qsizetype>(cursor)];
        valid =
            current.versions == journal.versions() && current.currentVersionID == journal.currentVersionID();
    }
    if (valid && previewIndex)
        valid = *previewIndex >= 0 && *previewIndex <= journal.currentActions().size();
    if (!valid)
        throw CoreError::invalidProject("invalid history navigation");

    // The limit applies to the JSON text, so the archive is written out once just to measure it,
    // before any replay starts.
    if (json::dump(toJson()).size() > maximumJsonBytes)
        throw CoreError::tooLarge();

    QList<HistoryVersion> collected;
    // Each revision's arrangement passes through the journal here, including those whose versions
    // are then left out of the replay as covered.
    for (const auto& revision : revisions)
        collected.append(journal.withNavigation(revision.versions, revision.currentVersionID).versions());
    for (const auto& version : versionsToReplay(collected))
        journal.withNavigation({version}, version.id).replay(std::nullopt, true);
}

} // namespace zavo
