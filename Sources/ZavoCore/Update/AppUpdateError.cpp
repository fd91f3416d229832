/*
 * Maps each kind of update error to the fixed English sentence the error shows. The constructor in
 * the header calls it while building the base class, so the lookup is static and needs nothing but
 * the kind. The sentence is also the translation key, so a reworded one no longer finds its
 * existing translations.
 */
#include "Update/AppUpdateError.h"

namespace zavo {

std::string AppUpdateError::messageFor(Kind kind) {
    switch (kind) {
    case Kind::unexpectedHTTP:
        return "The update service is unavailable. Try again.";
    case Kind::invalidRelease:
        return "The website returned invalid update information. Try again later.";
    case Kind::insecureURL:
        return "The update address must use HTTPS.";
    case Kind::unavailable:
        return "No release is published for this update channel.";
    case Kind::invalidSize:
        return "The download size does not match. Download again.";
    case Kind::checksumMismatch:
        return "The download checksum does not match. The file was not saved.";
    case Kind::destinationExists:
        return "Choose a new file name. Existing files are kept.";
    case Kind::destinationChanged:
        return "The download folder changed. Choose the destination again.";
    case Kind::invalidBundle:
        return "This app's installed contents could not be identified.";
    case Kind::packageTooLarge:
        return "The ZIP package would unpack to far more than its download size, so it was not unpacked.";
    }
    // Each enumerator returns above, so this empty text is for a value outside the enumeration.
    return {};
}

} // namespace zavo
