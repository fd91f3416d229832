#pragma once

#include "Foundation/ZavoError.h"

#include <string>

namespace zavo {

// The six ways stitching a frame can fail. The message is the sentence the long screenshot shows for
// the case in its status line (translated where it is shown).
class LongImageError : public ZavoError {
public:
    enum class Kind { cancelled, inconsistentSize, noOverlap, ambiguousOverlap, budgetExceeded, empty };

    explicit LongImageError(Kind kind) : ZavoError(englishDescription(kind)), kind_(kind) {}

    Kind kind() const noexcept { return kind_; }
    static std::string englishDescription(Kind kind);

    bool operator==(const LongImageError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};

} // namespace zavo
