#pragma once

#include "History/HistoryAction.h"

#include <optional>
#include <string>

namespace zavo {

// How one action of the current version fared in a replay; the history window lists these.
struct HistoryRecord {
    HistoryAction action;
    // The version does not switch the action off.
    bool enabled = true;
    // The action changed the replayed scene.
    bool effective = true;
    // Why the action, or part of it, took no effect.
    std::optional<std::string> inactiveReason;

    const QUuid& id() const { return action.id; }

    bool operator==(const HistoryRecord&) const = default;
};

} // namespace zavo
