#pragma once

#include <QString>
#include <optional>

namespace zavo {

// Where the running copy's bundle folder lies. A program not run as "Contents/bin/zavo" of a folder named
// "….app" that holds "Contents/Info.json" has no bundle: its contents cannot be fingerprinted and its
// version is unknown to the update check.
class RunningBundle {
public:
    virtual ~RunningBundle() = default;
    virtual std::optional<QString> root() const = 0;

    // The program's own answer.
    static const RunningBundle& current();
};

} // namespace zavo
