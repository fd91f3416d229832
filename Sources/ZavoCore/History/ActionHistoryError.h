#pragma once

#include "Foundation/ZavoError.h"

#include <string>

namespace zavo {

// The journal's own refusals: an operation the user asked for that would break a rule of the history.
// Damaged or oversized history data is a CoreError instead.
class ActionHistoryError : public ZavoError {
public:
    enum class Kind { invalidOperation, limit, versionLimit, numberConflict };

    // `message` is the sentence shown to the user, exactly as given.
    static ActionHistoryError invalidOperation(std::string message);
    static ActionHistoryError limit();
    static ActionHistoryError versionLimit();
    static ActionHistoryError numberConflict();

    Kind kind() const noexcept { return kind_; }
    const std::string& errorDescription() const noexcept { return message(); }

    bool operator==(const ActionHistoryError& other) const {
        return kind_ == other.kind_ && message() == other.message();
    }

private:
    ActionHistoryError(Kind kind, std::string message) : ZavoError(std::move(message)), kind_(kind) {}

    Kind kind_;
};

} // namespace zavo
