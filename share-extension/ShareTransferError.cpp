/*
 * Maps each kind of refusal to a fixed English string with static lifetime, so callers may keep
 * the pointer.
 */
#include "ShareTransferError.h"

namespace zavo::share {

const char* ShareTransferError::text(Kind kind) {
    switch (kind) {
    case Kind::noImages:
        return "Select an image to open in Zavo.";
    case Kind::tooLarge:
        return "The shared images are too large. Share fewer or smaller images.";
    case Kind::applicationMissing:
        return "The Zavo application could not be found. Install Zavo again with its installer.";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

} // namespace zavo::share
