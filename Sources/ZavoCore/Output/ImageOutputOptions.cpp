/*
 * Maps output formats and scales to the texts, MIME types and abilities used for them, and turns a
 * set of options into JSON and back. The switches are tables of their own beside the stored names
 * in EnumNames, so a new enumerator needs an entry in both places. A successful read yields
 * options that still have to pass hasValidRanges, which is a separate call.
 */
#include "Output/ImageOutputOptions.h"

#include <cmath>

namespace zavo {

namespace {
constexpr std::string_view malformed = "malformed output options";
}

std::string_view title(ImageOutputFormat format) {
    switch (format) {
    case ImageOutputFormat::png:
        return "PNG";
    case ImageOutputFormat::jpeg:
        return "JPEG";
    case ImageOutputFormat::heic:
        return "HEIC";
    case ImageOutputFormat::tiff:
        return "TIFF";
    case ImageOutputFormat::bmp:
        return "BMP";
    case ImageOutputFormat::pdf:
        return "PDF";
    case ImageOutputFormat::webp:
        return "WEBP";
    }
    // Reached only by a value outside the enumeration, such as one made by a cast. With no default
    // label above, a compiler can warn when an enumerator lacks a case.
    return {};
}

std::string_view fileExtension(ImageOutputFormat format) {
    return format == ImageOutputFormat::jpeg ? std::string_view("jpg") : toString(format);
}

std::string_view typeIdentifier(ImageOutputFormat format) {
    switch (format) {
    case ImageOutputFormat::png:
        return "image/png";
    case ImageOutputFormat::jpeg:
        return "image/jpeg";
    case ImageOutputFormat::heic:
        return "image/heic";
    case ImageOutputFormat::tiff:
        return "image/tiff";
    case ImageOutputFormat::bmp:
        return "image/bmp";
    case ImageOutputFormat::pdf:
        return "application/pdf";
    case ImageOutputFormat::webp:
        return "image/webp";
    }
    return {};
}

bool supportsQuality(ImageOutputFormat format) {
    return format == ImageOutputFormat::jpeg || format == ImageOutputFormat::heic ||
           format == ImageOutputFormat::webp;
}

bool supportsTransparency(ImageOutputFormat format) {
    // heic takes a quality but is treated as opaque here, which leaves webp as the only format in
    // both lists.
    return format == ImageOutputFormat::png || format == ImageOutputFormat::tiff ||
           format == ImageOutputFormat::webp;
}

std::string_view title(ImageOutputScale scale) {
    switch (scale) {
    case ImageOutputScale::native:
        return "Native pixels";
    case ImageOutputScale::half:
        return "50%";
    case ImageOutputScale::hundred:
        return "100%";
    case ImageOutputScale::oneAndHalf:
        return "150%";
    case ImageOutputScale::double_:
        return "200%";
    case ImageOutputScale::custom:
        return "Custom pixels";
    }
    return {};
}

bool ImageOutputOptions::hasValidRanges() const {
    // All bounds are inclusive, and the custom sides are checked whatever the scale is: freshly
    // constructed options have customWidth 0 and fail even with scale native.
    return std::isfinite(quality) && quality >= minimumQuality && quality <= maximumQuality &&
           customWidth >= minimumCustomSide && customWidth <= maximumCustomSide &&
           customHeight >= minimumCustomSide && customHeight <= maximumCustomSide;
}

Json ImageOutputOptions::toJson() const {
    Json out = Json::object();
    // fromJson requires these same eight keys, so a key renamed or dropped here must change there
    // too.
    out["format"] = json::enumCase(format);
    out["quality"] = json::number(quality);
    out["transparent"] = transparent;
    out["scale"] = json::enumCase(scale);
    out["customWidth"] = customWidth;
    out["customHeight"] = customHeight;
    out["aspectLocked"] = aspectLocked;
    out["dimension"] = json::enumCase(dimension);
    return out;
}

ImageOutputOptions ImageOutputOptions::fromJson(const Json& value) {
    json::object(value, malformed);
    const auto need = [&](std::string_view key) -> const Json& {
        return json::required(value, key, malformed);
    };
    // Every field is assigned below, so no default from the struct survives a successful read. A
    // field added without its line here would silently keep its default.
    ImageOutputOptions options;
    options.format = json::toEnum<ImageOutputFormat>(need("format"), malformed);
    options.quality = json::toDouble(need("quality"), malformed);
    options.transparent = json::toBool(need("transparent"), malformed);
    options.scale = json::toEnum<ImageOutputScale>(need("scale"), malformed);
    options.customWidth = json::toInt(need("customWidth"), malformed);
    options.customHeight = json::toInt(need("customHeight"), malformed);
    options.aspectLocked = json::toBool(need("aspectLocked"), malformed);
    options.dimension = json::toEnum<ImageOutputDimension>(need("dimension"), malformed);
    return options;
}

} // namespace zavo
