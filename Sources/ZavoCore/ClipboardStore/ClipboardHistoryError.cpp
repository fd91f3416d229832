/*
 * Gives each kind of clipboard history failure its message, which the constructor passes to the
 * base error while keeping the kind itself for callers that need to tell failures apart.
 */
#include "ClipboardStore/ClipboardHistoryError.h"

namespace zavo {

// describe runs before the base class is built, so it must depend on its argument alone.
ClipboardHistoryError::ClipboardHistoryError(Kind kind) : ZavoError(describe(kind)), kind_(kind) {}

const char* ClipboardHistoryError::describe(Kind kind) {
    switch (kind) {
    case Kind::notLoaded:
        return "Clipboard history has not been loaded.";
    case Kind::emptyPayload:
        return "Clipboard content cannot be empty.";
    // The limits in these messages are plain text and do not follow the values that are enforced;
    // change both together.
    case Kind::textTooLarge:
        return "Clipboard text exceeds the 1 MB limit.";
    case Kind::imageTooLarge:
        return "Clipboard image exceeds the 20 MB limit.";
    case Kind::titleTooLong:
        return "Clipboard title exceeds the 1 KB limit.";
    case Kind::invalidTags:
        return "Use up to 16 tags, each up to 32 characters. Tags cannot contain commas or line breaks.";
    case Kind::capacityExceeded:
        return "Clipboard history is full. Remove items or unprotect favorites and pinned items.";
    case Kind::entryNotFound:
        return "Clipboard item no longer exists.";
    case Kind::wrongContentKind:
        return "Clipboard item has a different content type.";
    case Kind::corruptIndex:
        return "Clipboard history is damaged. Existing data has been preserved.";
    case Kind::unsafePath:
        return "Clipboard history contains an unsafe file path.";
    case Kind::changedOnDisk:
        return "Clipboard history changed on disk. Reload it before making changes.";
    }
    // Reached only for a value outside the listed kinds; a new kind needs its own case or its
    // message is empty.
    return "";
}

} // namespace zavo
