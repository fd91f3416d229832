/*
 * Converts the desktop history archive to JSON and back. Both directions follow the nesting: the
 * archive holds displays, actions and versions, a version holds groups, a group holds members, and
 * the optional navigation holds revisions with version lists of their own. Writing goes through
 * recordList and idList, reading through bounded, which stops an overlong list before its elements
 * are converted. A required key that is absent, or a value of the wrong kind, fails the whole
 * read, so no partial archive is returned. Decoding does not compare records with one another, so
 * the result must go through validate() before use.
 */
#include "DesktopHistory/DesktopHistoryArchive.h"

#include <cmath>
#include <limits>

namespace zavo {

namespace {

constexpr std::string_view malformed = "malformed desktop history archive";
constexpr std::string_view overBudget = "desktop history array exceeds budget";

// Takes a QList, whose order is kept, as well as a std::set, which comes out in the set's own
// sorted order.
Json idList(const auto& ids) {
    Json result = Json::array();
    for (const QUuid& id : ids)
        result.push_back(json::uuid(id));
    return result;
}

// Nested lists are written through this too: a version's toJson calls it for its groups, and each
// group's for its members.
template <class Record> Json recordList(const QList<Record>& records) {
    Json result = Json::array();
    for (const Record& record : records)
        result.push_back(record.toJson());
    return result;
}

// A list of at most `limit` elements: its length is compared with the limit before any element is read,
// so a hostile list costs nothing beyond its parse.
template <class T, class Read>
QList<T> bounded(const Json& object, std::string_view key, std::size_t limit, std::string_view tooMany,
                 Read&& read) {
    const auto& elements = json::array(json::required(object, key, malformed), limit, tooMany, malformed);
    QList<T> result;
    // The length has passed the limit by now, so the input cannot force a larger reservation than
    // `limit` elements.
    result.reserve(static_cast<qsizetype>(elements.size()));
    for (const Json& element : elements)
        result.append(read(element));
    return result;
}

DisplayID displayNumber(const Json& value) {
    // Only whole numbers: a display number read from a fraction would name another screen.
    if (!value.is_number_integer())
        json::fail(malformed);
    // The JSON value keeps unsigned and signed integers apart. Each is compared with the range in
    // its own wide type before narrowing, because the cast alone would silently wrap to another
    // display's number. A value of -1 is stored as signed and fails the test for negatives.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > std::numeric_limits<DisplayID>::max())
            json::fail(malformed);
        return static_cast<DisplayID>(number);
    }
    const auto number = value.get<std::int64_t>();
    if (number < 0 || number > static_cast<std::int64_t>(std::numeric_limits<DisplayID>::max()))
        json::fail(malformed);
    return static_cast<DisplayID>(number);
}

QUuid uuidAt(const Json& object, std::string_view key) {
    return json::toUuid(json::required(object, key, malformed), malformed);
}

QUuid uuidOf(const Json& value) {
    return json::toUuid(value, malformed);
}

} // namespace

// A side of 1001 points at a scale of 1.5 gives 1501.5, hence 1502 pixels, so a partly covered
// pixel still has room.
Size DesktopHistoryDisplay::pixelSize() const {
    return {std::ceil(size.width * pixelScale), std::ceil(size.height * pixelScale)};
}

Json DesktopHistoryDisplay::toJson() const {
    Json result = Json::object();
    result["id"] = id;
    result["name"] = name;
    result["size"] = json::size(size);
    result["initialScene"] = initialScene.toJson();
    result["pixelScale"] = json::number(pixelScale);
    return result;
}

DesktopHistoryDisplay DesktopHistoryDisplay::fromJson(const Json& object, const DecoderUserInfo& userInfo) {
    json::object(object, malformed);
    DesktopHistoryDisplay display;
    display.id = displayNumber(json::required(object, "id", malformed));
    display.name = json::toString(json::required(object, "name", malformed), malformed);
    display.size = json::toSize(json::required(object, "size", malformed), malformed);
    // Only the scenes need `userInfo`, which is why this reader takes it and those of actions and
    // versions do not.
    display.initialScene = Scene::fromJson(json::required(object, "initialScene", malformed), userInfo);
    // Without the key the scale stays at its default of 1, and pixelSize() then differs from the
    // size in points only by rounding up.
    if (const Json* scale = json::optional(object, "pixelScale"))
        display.pixelScale = json::toDouble(*scale, malformed);
    return display;
}

Json DesktopHistoryActionEntry::toJson() const {
    Json result = Json::object();
    // Actions of all displays share one list, so this number is what assigns an action to its
    // journal.
    result["displayID"] = displayID;
    result["action"] = action.toJson();
    return result;
}

DesktopHistoryActionEntry DesktopHistoryActionEntry::fromJson(const Json& object) {
    json::object(object, malformed);
    DesktopHistoryActionEntry entry;
    entry.displayID = displayNumber(json::required(object, "displayID", malformed));
    entry.action = HistoryAction::fromJson(json::required(object, "action", malformed));
    return entry;
}

Json DesktopHistoryGroupMember::toJson() const {
    Json result = Json::object();
    result["displayID"] = displayID;
    result["actionIDs"] = idList(actionIDs);
    return result;
}

DesktopHistoryGroupMember DesktopHistoryGroupMember::fromJson(const Json& object) {
    json::object(object, malformed);
    DesktopHistoryGroupMember member;
    member.displayID = displayNumber(json::required(object, "displayID", malformed));
    // Repeated ids are kept here, and the order of the array is kept as well, since it is the
    // order in which the actions take effect.
    member.actionIDs = bounded<QUuid>(object, "actionIDs", maximumActionIDs, overBudget, uuidOf);
    return member;
}

Json DesktopHistoryGroup::toJson() const {
    Json result = Json::object();
    result["id"] = json::uuid(id);
    result["name"] = name;
    result["date"] = json::date(date);
    result["members"] = recordList(members);
    return result;
}

DesktopHistoryGroup DesktopHistoryGroup::fromJson(const Json& object) {
    json::object(object, malformed);
    DesktopHistoryGroup group;
    group.id = uuidAt(object, "id");
    group.name = json::toString(json::required(object, "name", malformed), malformed);
    group.date = json::toDate(json::required(object, "date", malformed), malformed);
    // Each member limits its own ids in turn, so one group reads at most 32 × 100 = 3,200 action
    // ids.
    group.members = bounded<DesktopHistoryGroupMember>(
        object, "members", maximumMembers, "too many grouped displays", &DesktopHistoryGroupMember::fromJson);
    return group;
}

Json DesktopHistoryVersion::toJson() const {
    Json result = Json::object();
    result["id"] = json::uuid(id);
    result["name"] = name;
    result["groups"] = recordList(groups);
    // Comes from a sorted set, so equal sets are written as equal lists.
    result["disabled"] = idList(disabled);
    return result;
}

DesktopHistoryVersion DesktopHistoryVersion::fromJson(const Json& object) {
    json::object(object, malformed);
    DesktopHistoryVersion version;
    version.id = uuidAt(object, "id");
    version.name = json::toString(json::required(object, "name", malformed), malformed);
    version.groups = bounded<DesktopHistoryGroup>(object, "groups", maximumGroups, "too many desktop actions",
                                                  &DesktopHistoryGroup::fromJson);
    // Read without bounded, because the target is a set and each insertion has to report whether
    // the id was new. The limit is that of the groups, as a version cannot switch off more groups
    // than it may hold.
    const auto& disabled = json::array(json::required(object, "disabled", malformed), maximumGroups,
                                       "too many disabled desktop actions", malformed);
    for (const Json& element : disabled) {
        // A set would swallow the repeat: [A, A] would load as one id and be written back shorter
        // than it was read. Whether an id belongs to one of the version's groups is not looked at
        // here.
        if (!version.disabled.insert(uuidOf(element)).second)
            json::fail("duplicate disabled desktop action");
    }
    return version;
}

Json DesktopHistoryRevision::toJson() const {
    Json result = Json::object();
    result["versions"] = recordList(versions);
    result["currentVersionID"] = json::uuid(currentVersionID);
    return result;
}

DesktopHistoryRevision DesktopHistoryRevision::fromJson(const Json& object) {
    json::object(object, malformed);
    DesktopHistoryRevision revision;
    // Taken as it stands, without looking for it among the versions read next.
    revision.currentVersionID = uuidAt(object, "currentVersionID");
    revision.versions =
        bounded<DesktopHistoryVersion>(object, "versions", maximumVersions,
                                       "too many desktop history versions", &DesktopHistoryVersion::fromJson);
    return revision;
}

Json DesktopHistoryNavigation::toJson() const {
    Json result = Json::object();
    result["revisions"] = recordList(revisions);
    result["cursor"] = cursor;
    if (previewIndex)
        result["previewIndex"] = *previewIndex;
    return result;
}

DesktopHistoryNavigation DesktopHistoryNavigation::fromJson(const Json& object) {
    json::object(object, malformed);
    DesktopHistoryNavigation navigation;
    // Neither this nor previewIndex is compared with the list it counts into, so a negative or too
    // large value decodes. Do not use either as an index before validate() has run.
    navigation.cursor = json::toInt(json::required(object, "cursor", malformed), malformed);
    if (const Json* preview = json::optional(object, "previewIndex"))
        navigation.previewIndex = json::toInt(*preview, malformed);
    // The limits multiply down the nesting: 101 revisions of up to 20 versions each may hold 2,020
    // versions, far more than the archive's own list of 20.
    navigation.revisions = bounded<DesktopHistoryRevision>(object, "revisions", maximumRevisions,
                                                           "too many desktop control revisions",
                                                           &DesktopHistoryRevision::fromJson);
    return navigation;
}

Json DesktopHistoryArchive::toJson() const {
    Json result = Json::object();
    // Writes the field as it is, while fromJson accepts only 1; an archive with any other value
    // here could be written but not read back.
    result["schemaVersion"] = schemaVersion;
    result["chosenDisplayID"] = chosenDisplayID;
    result["currentVersionID"] = json::uuid(currentVersionID);
    result["displays"] = recordList(displays);
    result["actions"] = recordList(actions);
    result["versions"] = recordList(versions);
    // Leaving the key out keeps an archive without navigation distinct from one whose navigation
    // is empty.
    if (navigation)
        result["navigation"] = navigation->toJson();
    return result;
}

DesktopHistoryArchive DesktopHistoryArchive::fromJson(const Json& object, const DecoderUserInfo& userInfo) {
    json::object(object, malformed);
    // A later schema may mean anything by the other keys, so it is refused before they are read.
    if (json::toInt(json::required(object, "schemaVersion", malformed), malformed) != 1)
        json::fail("unsupported desktop history version");
    // schemaVersion is not assigned, since its default of 1 is the only value that gets past the
    // check above.
    DesktopHistoryArchive archive;
    archive.chosenDisplayID = displayNumber(json::required(object, "chosenDisplayID", malformed));
    archive.currentVersionID = uuidAt(object, "currentVersionID");
    archive.displays = bounded<DesktopHistoryDisplay>(
        object, "displays", maximumDisplays, overBudget,
        [&](const Json& element) { return DesktopHistoryDisplay::fromJson(element, userInfo); });
    archive.actions = bounded<DesktopHistoryActionEntry>(object, "actions", maximumActions, overBudget,
                                                         &DesktopHistoryActionEntry::fromJson);
    archive.versions = bounded<DesktopHistoryVersion>(object, "versions", maximumVersions, overBudget,
                                                      &DesktopHistoryVersion::fromJson);
    // The navigation repeats whole version lists. They are read independently of archive.versions,
    // and nothing here makes the two agree.
    if (const Json* navigation = json::optional(object, "navigation"))
        archive.navigation = DesktopHistoryNavigation::fromJson(*navigation);
    return archive;
}

} // namespace zavo
