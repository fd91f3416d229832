/*
 * Gives each kind of capture failure its English message and its alias key. The message is handed
 * to the base class once, at construction, while the key is looked up from kind_ at each call.
 */
#include "Capture/CaptureError.h"

namespace zavo {

// The description is a static function of the argument because the base class is initialised
// before kind_ is set.
CaptureError::CaptureError(Kind kind) : ZavoError(englishDescription(kind)), kind_(kind) {}

std::string CaptureError::aliasKey() const {
    switch (kind_) {
    case Kind::permission:
        return "capture_permission";
    case Kind::busy:
        return "capture_busy";
    case Kind::targetChanged:
        return "capture_target_changed";
    case Kind::timeout:
        return "capture_timeout";
    case Kind::invalidImage:
        // This key does not follow the name of its kind, unlike the other keys.
        return "capture_failed";
    case Kind::unsupportedVisibleWindow:
        return {};
    }
    // Reached only by a value outside the enumeration; a new kind needs a case in both switches.
    return {};
}

std::string CaptureError::englishDescription(Kind kind) {
    switch (kind) {
    case Kind::permission:
        return "The screen could not be read for a screenshot. You can still edit local images.";
    case Kind::busy:
        return "A screenshot is already in progress. Please wait.";
    case Kind::targetChanged:
        return "The capture target changed or is no longer available. Select it again.";
    case Kind::timeout:
        return "Screen capture timed out. Please try again.";
    case Kind::invalidImage:
        return "The screenshot could not be captured.";
    case Kind::unsupportedVisibleWindow:
        return "Visible window capture requires one unambiguous display with the entire window on screen. "
               "Move the window to one display and select it again.";
    }
    return {};
}

} // namespace zavo
