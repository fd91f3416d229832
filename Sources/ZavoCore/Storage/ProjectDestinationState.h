#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace zavo {

// What a save destination looked like at one moment: the folder around the package, the package folder
// and each member file. Status-change times are part of every item, so any rename, rewrite or
// replacement since an earlier state makes a later one unequal, even with the same bytes.
struct ProjectDestinationState {
    struct Parent {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        bool operator==(const Parent&) const = default;
    };

    struct Item {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint32_t mode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;
        std::int64_t changedSeconds = 0;
        std::int64_t changedNanoseconds = 0;
        bool operator==(const Item&) const = default;
    };

    std::optional<Parent> parent;
    std::optional<Item> directory;
    std::map<std::string, Item> resources;

    static ProjectDestinationState missing() { return {}; }
    // True when there is no package folder, also for a fresh destination that has a parent.
    bool isMissing() const { return !directory.has_value(); }

    bool operator==(const ProjectDestinationState&) const = default;
};

} // namespace zavo
