#pragma once

#include "History/HistoryRecord.h"
#include "History/HistoryVersion.h"

#include <QList>
#include <QUuid>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>

namespace zavo {

// What the history window may read and do of one history owner. The window knows nothing else of the
// owner, so the same window serves a document's canvas, a desktop session or an archived history. All
// closures run on the main thread. The first fourteen are required; an absent optional one hides or
// changes a control.
struct ActionHistoryPanelBinding {
    std::function<QList<HistoryRecord>()> records;
    std::function<QList<HistoryVersion>()> versions;
    std::function<QUuid()> version;
    std::function<bool(const std::set<QUuid>&, bool)> enabled;
    std::function<bool(const QUuid&)> chooseVersion;
    // Starts editing a past action, or opens the dedicated editor for it.
    std::function<bool(const QUuid&)> edit;
    std::function<bool()> applyEdit;
    std::function<void()> cancelEdit;
    std::function<bool()> editing;
    std::function<void()> undo;
    std::function<void()> redo;
    std::function<void()> latest;
    // The owner still exists and accepts a history command now.
    std::function<bool()> valid;
    // The window has just changed the owner's history; the owner refreshes its own views.
    std::function<void()> changed;

    std::function<bool()> restoreInitial;
    std::function<bool()> clearAll;
    std::function<bool()> keepVersion;
    std::function<bool()> clearCanvas;
    // Previews the state after the first n records (0 = the original state).
    std::function<void(std::int64_t)> jump;
    std::function<std::int64_t()> currentIndex;
    // Identity of the edit session open in the owner; tells this window's edit from one started elsewhere.
    std::function<std::optional<QUuid>()> editingGeneration;
};

} // namespace zavo
