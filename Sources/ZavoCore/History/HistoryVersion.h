#pragma once

#include "Foundation/Json.h"

#include <QList>
#include <QUuid>
#include <set>
#include <string>

namespace zavo {

// One named arrangement of the journal's actions.
struct HistoryVersion {
    static constexpr std::size_t maximumNameBytes = 1024;
    static constexpr std::size_t maximumActions = 100;

    QUuid id;
    std::string name;
    // The version's actions in replay order.
    QList<QUuid> actionIDs;
    // Those of actionIDs switched off in this version.
    std::set<QUuid> disabled;

    bool operator==(const HistoryVersion&) const = default;

    Json toJson() const;
    static HistoryVersion fromJson(const Json& value);
};

} // namespace zavo
