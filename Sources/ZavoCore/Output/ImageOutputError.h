#pragma once

#include "Foundation/ZavoError.h"
#include "Output/ImageOutputOptions.h"

namespace zavo {

// Refusals of image output, with the texts the user sees.
class ImageOutputError : public ZavoError {
public:
    enum class Kind { unsupportedFormat, invalidQuality, invalidDimensions };

    static ImageOutputError unsupportedFormat(ImageOutputFormat format);
    static ImageOutputError invalidQuality();
    static ImageOutputError invalidDimensions();

    Kind kind() const noexcept { return kind_; }
    // The format that could not be encoded; png for the other cases.
    ImageOutputFormat format() const noexcept { return format_; }
    const std::string& errorDescription() const noexcept { return message(); }

    bool operator==(const ImageOutputError& other) const {
        return kind_ == other.kind_ && format_ == other.format_;
    }

private:
    ImageOutputError(Kind kind, ImageOutputFormat format, std::string message)
        : ZavoError(std::move(message)), kind_(kind), format_(format) {}

    Kind kind_;
    ImageOutputFormat format_;
};

} // namespace zavo
