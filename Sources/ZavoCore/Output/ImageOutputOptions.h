#pragma once

#include "Foundation/EnumNames.h"
#include "Foundation/Json.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace zavo {

// Declaration order is also the order of the settings pages and of the encodable formats.
enum class ImageOutputFormat { png, jpeg, heic, tiff, bmp, pdf, webp };

// Size rule applied to each side of the native pixel size. `double_` is stored as "double".
enum class ImageOutputScale { native, half, hundred, oneAndHalf, double_, custom };

// With a custom, aspect-locked size: the side the user entered; the other follows the image.
enum class ImageOutputDimension { width, height };

template <> struct EnumNames<ImageOutputFormat> {
    static constexpr std::array<std::string_view, 7> names{"png", "jpeg", "heic", "tiff",
                                                           "bmp", "pdf",  "webp"};
};

template <> struct EnumNames<ImageOutputScale> {
    static constexpr std::array<std::string_view, 6> names{"native",     "half",   "hundred",
                                                           "oneAndHalf", "double", "custom"};
};

template <> struct EnumNames<ImageOutputDimension> {
    static constexpr std::array<std::string_view, 2> names{"width", "height"};
};

// The stored name in upper case ("WEBP"), as the settings pages show it.
std::string_view title(ImageOutputFormat format);
std::string_view fileExtension(ImageOutputFormat format);
// The MIME type of the format, which stands for the format wherever files are typed.
std::string_view typeIdentifier(ImageOutputFormat format);
bool supportsQuality(ImageOutputFormat format);
bool supportsTransparency(ImageOutputFormat format);

std::string_view title(ImageOutputScale scale);

// How an image leaves the program. There is no built-in default: the output preferences own it.
struct ImageOutputOptions {
    static constexpr double minimumQuality = 0.01;
    static constexpr double maximumQuality = 1;
    static constexpr std::int64_t minimumCustomSide = 1;
    static constexpr std::int64_t maximumCustomSide = 100'000;

    ImageOutputFormat format = ImageOutputFormat::png;
    // Lossy quality as a fraction.
    double quality = 1;
    // Keep transparency where the format supports it.
    bool transparent = false;
    ImageOutputScale scale = ImageOutputScale::native;
    // Pixels, used by `custom`.
    std::int64_t customWidth = 0;
    std::int64_t customHeight = 0;
    // With `custom`: derive one side from the other.
    bool aspectLocked = false;
    ImageOutputDimension dimension = ImageOutputDimension::width;

    bool operator==(const ImageOutputOptions&) const = default;

    // Quality finite and within 0.01 to 1, custom sides within 1 to 100000. Reading does not check this;
    // the scene reader, the project validator and the encoder each apply it with their own failure.
    bool hasValidRanges() const;

    Json toJson() const;
    // All eight keys are required; no range is checked.
    static ImageOutputOptions fromJson(const Json& value);
};

} // namespace zavo
