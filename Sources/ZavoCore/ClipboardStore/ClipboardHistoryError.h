#pragma once

#include "Foundation/ZavoError.h"

#include <cstddef>
#include <functional>

namespace zavo {

// What the clipboard store refuses, each case with the sentence the user sees. System failures of the
// file layer are not wrapped: they reach the caller as PlatformError in the POSIX domain.
class ClipboardHistoryError : public ZavoError {
public:
    enum class Kind {
        notLoaded,
        emptyPayload,
        textTooLarge,
        imageTooLarge,
        titleTooLong,
        invalidTags,
        capacityExceeded,
        entryNotFound,
        wrongContentKind,
        corruptIndex,
        unsafePath,
        changedOnDisk,
    };

    explicit ClipboardHistoryError(Kind kind);

    static const char* describe(Kind kind);

    Kind kind() const noexcept { return kind_; }
    const std::string& errorDescription() const noexcept { return message(); }
    bool operator==(const ClipboardHistoryError& other) const noexcept { return kind_ == other.kind_; }

private:
    Kind kind_;
};

} // namespace zavo

template <> struct std::hash<zavo::ClipboardHistoryError> {
    std::size_t operator()(const zavo::ClipboardHistoryError& error) const noexcept {
        return std::hash<int>()(static_cast<int>(error.kind()));
    }
};
