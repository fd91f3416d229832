#include "ActionHistoryJournal.h"

#include <algorithm>

namespace zavo {

// Provisional: only replays that apply no action are produced here (a new journal, a limit of 0). The
// replay engine that applies actions replaces this file; until then anything else is refused rather than
// answered with a scene that leaves actions out.
HistoryReplay ActionHistoryJournal::replay(std::optional<std::int64_t> limit,
                                           bool /*validateIntermediate*/) const {
    const auto count = static_cast<std::int64_t>(currentActions().size());
    const std::int64_t replayed = limit ? std::clamp<std::int64_t>(*limit, 0, count) : count;
    if (replayed > 0)
        throw CoreError::invalidProject("history replay unavailable");
    return {initialScene_, initialSize_, {}, {}};
}

} // namespace zavo
