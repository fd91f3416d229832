/*
 * Maps each failure kind of the stitcher to one fixed English sentence, which the LongImageError
 * constructor hands to ZavoError as its message.
 */
#include "LongImage/LongImageError.h"

namespace zavo {

std::string LongImageError::englishDescription(Kind kind) {
    switch (kind) {
    case Kind::cancelled:
        return "Capture cancelled";
    case Kind::inconsistentSize:
        return "The captured size changed. Finish the collected image or close to select again.";
    case Kind::noOverlap:
        return "No matching overlap. Scroll back slightly and collect again, or finish the collected image.";
    case Kind::ambiguousOverlap:
        return "Repeated content cannot be matched reliably. Finish the collected image or choose another "
               "region.";
    case Kind::budgetExceeded:
        return "Capture limit reached. Finish the collected image or close to start again.";
    case Kind::empty:
        return "No frame collected. Collect a frame before finishing.";
    }
    // The switch names the six kinds and has no default, so only a value outside the enumeration
    // gets here and yields an empty message.
    return {};
}

} // namespace zavo
