/*
 * Pairs each refusal kind with a format and a finished English sentence for the user.
 */
#include "Output/ImageOutputError.h"

namespace zavo {

ImageOutputError ImageOutputError::unsupportedFormat(ImageOutputFormat format) {
    return {Kind::unsupportedFormat, format,
            "This computer cannot encode " + std::string(title(format)) + ". Choose another image format."};
}

ImageOutputError ImageOutputError::invalidQuality() {
    // The percentages restate minimumQuality 0.01 and maximumQuality 1, so this text must change
    // along with them.
    return {Kind::invalidQuality, ImageOutputFormat::png, "Image quality must be between 1 and 100 percent."};
}

ImageOutputError ImageOutputError::invalidDimensions() {
    return {Kind::invalidDimensions, ImageOutputFormat::png,
            "Enter valid output pixel dimensions within the image safety limits."};
}

} // namespace zavo
