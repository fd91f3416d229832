#pragma once

#include "Foundation/ZavoError.h"

#include <string>

namespace zavo {

// The update client's one error type. The message is the English key the update window translates;
// every status of `unexpectedHTTP` shows the same text and only carries the status for the log.
class AppUpdateError : public ZavoError {
public:
    enum class Kind {
        unexpectedHTTP,
        invalidRelease,
        insecureURL,
        unavailable,
        invalidSize,
        checksumMismatch,
        destinationExists,
        destinationChanged,
        invalidBundle,
        packageTooLarge,
    };

    static AppUpdateError unexpectedHTTP(int status) { return {Kind::unexpectedHTTP, status}; }
    static AppUpdateError invalidRelease() { return {Kind::invalidRelease}; }
    static AppUpdateError insecureURL() { return {Kind::insecureURL}; }
    static AppUpdateError unavailable() { return {Kind::unavailable}; }
    static AppUpdateError invalidSize() { return {Kind::invalidSize}; }
    static AppUpdateError checksumMismatch() { return {Kind::checksumMismatch}; }
    static AppUpdateError destinationExists() { return {Kind::destinationExists}; }
    static AppUpdateError destinationChanged() { return {Kind::destinationChanged}; }
    static AppUpdateError invalidBundle() { return {Kind::invalidBundle}; }
    static AppUpdateError packageTooLarge() { return {Kind::packageTooLarge}; }

    static std::string messageFor(Kind kind);

    Kind kind() const noexcept { return kind_; }
    // The HTTP status of `unexpectedHTTP`; 0 otherwise.
    int status() const noexcept { return status_; }
    const std::string& errorDescription() const noexcept { return message(); }

    bool operator==(const AppUpdateError& other) const {
        return kind_ == other.kind_ && status_ == other.status_;
    }

private:
    AppUpdateError(Kind kind, int status = 0) : ZavoError(messageFor(kind)), kind_(kind), status_(status) {}

    Kind kind_;
    int status_;
};

// A release description that is not the JSON shape at all (a required key missing, a value of the wrong
// type, text that is no JSON). Kept apart from `invalidRelease`, which is a well-formed description
// breaking a rule; the update window shows the same text for both.
class AppUpdateDecodingError : public ZavoError {
public:
    explicit AppUpdateDecodingError(const std::string& reason)
        : ZavoError("The update information could not be read: " + reason + ".") {}
};

} // namespace zavo
