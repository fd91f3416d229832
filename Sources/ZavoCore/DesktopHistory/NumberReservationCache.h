#pragma once

#include "Document/ToolKinds.h"

#include <QUuid>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <unordered_map>

namespace zavo {

using DisplayID = std::uint32_t;

// The numbers that numbered marks and numbered arrows of one display may not take again, remembered per
// display, tool and excluded objects. Computing them walks every journal of every undo state, so the
// canvases, which ask on every numbering, would otherwise pay that over and over.
//
// One cache is shared by all copies of a desktop history; a history takes a fresh one whenever its set of
// states changes, so entries never need to be invalidated one by one. The cache may be asked from any
// thread: its lock guards the entries, never the computation.
class NumberReservationCache {
public:
    using Numbers = std::set<std::int64_t>;

    static constexpr std::size_t maximumEntries = 64;
    static constexpr std::int64_t maximumNumbers = 64'000;
    // Larger excluded sets are rare and make poor keys; they are computed every time.
    static constexpr std::size_t maximumExcluded = 512;

    struct Key {
        DisplayID display = 0;
        Tool tool = Tool::select;
        std::set<QUuid> excluded;

        bool operator==(const Key&) const = default;
    };

    // The stored set for the key, or `compute()` run outside the lock and stored when it fits the limits.
    // When a limit would be passed, every entry goes at once before the new one is stored.
    Numbers result(DisplayID display, Tool tool, const std::set<QUuid>& excluded,
                   const std::function<Numbers()>& compute);

    std::size_t entryCount() const;
    std::int64_t cachedNumbers() const;

private:
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };

    mutable std::mutex lock_;
    std::unordered_map<Key, Numbers, KeyHash> values_;
    std::int64_t cachedNumbers_ = 0;
};

} // namespace zavo
