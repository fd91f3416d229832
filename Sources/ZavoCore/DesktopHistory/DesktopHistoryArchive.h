#pragma once

#include "DesktopHistory/NumberReservationCache.h"
#include "Document/Scene.h"
#include "Foundation/Date.h"
#include "Foundation/Geometry.h"
#include "Foundation/Json.h"
#include "History/ActionHistoryJournal.h"
#include "History/HistoryAction.h"

#include <QList>
#include <QUuid>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

// The stored form of the desktop annotation session's history ("desktop-history.json" of a desktop
// project): every display's initial scene, every journal action of every display in one flat list, the
// named versions as ordered lists of cross-display groups, and the control-undo navigation.
//
// Decoding only bounds the lengths of lists, so that a hostile member costs no more than its parse;
// everything else is the business of `validate()`, which every reader runs right after decoding and every
// writer before storing. All records are plain values.
namespace zavo {

struct DesktopHistoryDisplay {
    DisplayID id = 0;
    std::string name;
    // In points.
    Size size;
    Scene initialScene;
    // Pixels per point.
    double pixelScale = 1;

    bool operator==(const DesktopHistoryDisplay&) const = default;

    // The display's size in pixels, each side rounded up on its own.
    Size pixelSize() const;

    Json toJson() const;
    static DesktopHistoryDisplay fromJson(const Json& value, const DecoderUserInfo& userInfo);
};

struct DesktopHistoryActionEntry {
    DisplayID displayID = 0;
    HistoryAction action;

    bool operator==(const DesktopHistoryActionEntry&) const = default;

    Json toJson() const;
    static DesktopHistoryActionEntry fromJson(const Json& value);
};

// The part of a group on one display.
struct DesktopHistoryGroupMember {
    static constexpr std::size_t maximumActionIDs = 100;

    DisplayID displayID = 0;
    // In effect order.
    QList<QUuid> actionIDs;

    bool operator==(const DesktopHistoryGroupMember&) const = default;

    Json toJson() const;
    static DesktopHistoryGroupMember fromJson(const Json& value);
};

// One user action, possibly on several displays.
struct DesktopHistoryGroup {
    static constexpr std::size_t maximumMembers = 32;

    QUuid id;
    std::string name;
    Date date;
    QList<DesktopHistoryGroupMember> members;

    bool operator==(const DesktopHistoryGroup&) const = default;

    Json toJson() const;
    static DesktopHistoryGroup fromJson(const Json& value);
};

struct DesktopHistoryVersion {
    static constexpr std::size_t maximumGroups = 100;

    QUuid id;
    std::string name;
    // Oldest first.
    QList<DesktopHistoryGroup> groups;
    // Ids of the groups switched off in this version; written in no particular order.
    std::set<QUuid> disabled;

    bool operator==(const DesktopHistoryVersion&) const = default;

    Json toJson() const;
    static DesktopHistoryVersion fromJson(const Json& value);
};

// One control-undo state: the whole version list at one moment.
struct DesktopHistoryRevision {
    static constexpr std::size_t maximumVersions = 20;

    QList<DesktopHistoryVersion> versions;
    QUuid currentVersionID;

    bool operator==(const DesktopHistoryRevision&) const = default;

    Json toJson() const;
    static DesktopHistoryRevision fromJson(const Json& value);
};

struct DesktopHistoryNavigation {
    static constexpr std::size_t maximumRevisions = 101;

    // Oldest first.
    QList<DesktopHistoryRevision> revisions;
    // Index of the current revision.
    std::int64_t cursor = 0;
    // How many leading groups of the current version are shown; absent: all.
    std::optional<std::int64_t> previewIndex;

    bool operator==(const DesktopHistoryNavigation&) const = default;

    Json toJson() const;
    static DesktopHistoryNavigation fromJson(const Json& value);
};

class DesktopHistoryArchive {
public:
    static constexpr std::size_t maximumDisplays = 32;
    static constexpr std::size_t maximumActions = 3'200;
    static constexpr std::size_t maximumVersions = 20;
    // Decoded images and JSON together.
    static constexpr std::int64_t maximumBytes = 536'870'912;

    using Journals = std::map<DisplayID, ActionHistoryJournal>;
    using Scenes = std::map<DisplayID, Scene>;

    std::int64_t schemaVersion = 1;
    DisplayID chosenDisplayID = 0;
    QUuid currentVersionID;
    // In the order the writer lists them; projection and validation visit them in this order.
    QList<DesktopHistoryDisplay> displays;
    // The journal actions of all displays; per display, this order is the order of its journal's actions.
    QList<DesktopHistoryActionEntry> actions;
    QList<DesktopHistoryVersion> versions;
    std::optional<DesktopHistoryNavigation> navigation;

    DesktopHistoryArchive() = default;
    DesktopHistoryArchive(DisplayID chosenDisplayID, QUuid currentVersionID,
                          QList<DesktopHistoryDisplay> displays, QList<DesktopHistoryActionEntry> actions,
                          QList<DesktopHistoryVersion> versions,
                          std::optional<DesktopHistoryNavigation> navigation = std::nullopt)
        : chosenDisplayID(chosenDisplayID), currentVersionID(currentVersionID), displays(std::move(displays)),
          actions(std::move(actions)), versions(std::move(versions)), navigation(std::move(navigation)) {}

    bool operator==(const DesktopHistoryArchive&) const = default;

    // Keys in field order; the package writer sorts them.
    Json toJson() const;
    // Reads "schemaVersion" before anything else; scenes are read with `userInfo`.
    static DesktopHistoryArchive fromJson(const Json& value, const DecoderUserInfo& userInfo = {});

    // What one validation did, so that tests and benchmarks can see repeated work avoided.
    struct ValidationWork {
        // Image byte strings whose decoded size was estimated.
        int imagesMeasured = 0;
        // Versions projected and replayed across the displays.
        int versionsProjected = 0;
        // The JSON bytes counted against the budget.
        std::int64_t jsonBytes = 0;
    };

    // Every range, identity, name, cross-reference and budget, and that every stored version projects and
    // the current state's scenes build. Throws the first fault found; changes nothing.
    void validate(ValidationWork* work = nullptr) const;

    // ---- projection into per-display journals

    ActionHistoryJournal journal(DisplayID display, const QList<DesktopHistoryVersion>& versions,
                                 const QUuid& currentVersionID) const;
    // With the archive's own versions; absent: the archive's current version.
    ActionHistoryJournal journal(DisplayID display,
                                 const std::optional<QUuid>& versionID = std::nullopt) const;
    // One journal per display, arranged as the revision.
    Journals journals(const DesktopHistoryRevision& revision) const;
    // The journals of a version with its multi-display groups that cannot take effect as a whole switched
    // off; absent: the current version as far as the preview shows it.
    Journals effectiveJournals(const std::optional<QUuid>& versionID = std::nullopt) const;
    Scenes effectiveScenes(const std::optional<QUuid>& versionID = std::nullopt) const;
    static Journals project(Journals journals, const DesktopHistoryVersion& version);
};

} // namespace zavo
