#pragma once

#include "Foundation/Json.h"
#include "History/HistoryVersion.h"

#include <QList>
#include <QUuid>
#include <cstdint>
#include <optional>

namespace zavo {

class ActionHistoryJournal;

// One state of the canvas's undo stack over versions: the journal's version arrangement at that point.
struct HistoryNavigationRevision {
    static constexpr std::size_t maximumVersions = 20;

    QList<HistoryVersion> versions;
    QUuid currentVersionID;
    // Identifies the undo state.
    QUuid revision;

    bool operator==(const HistoryNavigationRevision&) const = default;

    Json toJson() const;
    static HistoryNavigationRevision fromJson(const Json& value);
};

// The canvas's undo navigation as a whole, stored beside the journal.
struct HistoryNavigationArchive {
    static constexpr std::size_t maximumRevisions = 101;
    static constexpr std::size_t maximumJsonBytes = 33'554'432;

    // The undo stack, oldest first.
    QList<HistoryNavigationRevision> revisions;
    // Index of the current state in `revisions`.
    std::int64_t cursor = 0;
    // While an earlier point is previewed: 0 shows the initial scene, k the scene after the first k actions
    // of the current version. Absent shows the latest scene.
    std::optional<std::int64_t> previewIndex;

    bool operator==(const HistoryNavigationArchive&) const = default;

    Json toJson() const;
    // Fails with "invalid history navigation cursor" when the cursor names no revision.
    static HistoryNavigationArchive fromJson(const Json& value);

    // Checks the navigation against the journal it belongs to and replays every distinct version state
    // once, validating each intermediate scene. Throws the first fault found.
    void validate(const ActionHistoryJournal& journal) const;

    // The versions, taken from `collected`, whose replay a navigation check cannot skip: longest first, a
    // version is left out when an already chosen one starts with the same actions and disables the same
    // ones among them, because its replay is the beginning of that version's replay.
    static QList<HistoryVersion> versionsToReplay(const QList<HistoryVersion>& collected);
};

} // namespace zavo
