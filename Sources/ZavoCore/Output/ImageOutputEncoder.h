#pragma once

#include "Document/ImageFrameStyle.h"
#include "Foundation/Geometry.h"
#include "Output/ImageOutputOptions.h"

#include <QByteArray>
#include <QImage>
#include <optional>
#include <vector>

namespace zavo {

class Scene;

// Turns a document (an optional base image and its scene) into the bytes of one image file, as its
// output options say. Stateless apart from the list of encodable formats, which is measured once per
// process by trial encodes; every member may run on any thread.
class ImageOutputEncoder {
public:
    // Encoded PDF and BMP files, and bitmaps handed to an encoder, stay within this.
    static constexpr std::int64_t maximumOutputBytes = 536'870'912;

    explicit ImageOutputEncoder(ImageOutputOptions options) : options_(options) {}

    const ImageOutputOptions& options() const noexcept { return options_; }

    // The formats this machine can encode, in declaration order.
    static const std::vector<ImageOutputFormat>& availableFormats();
    static bool isAvailable(ImageOutputFormat format);

    // Pixel size of the image content for a native pixel size.
    Size contentSize(Size native) const;
    // Pixel size of the written image: the content plus an outside frame.
    Size finalSize(Size native, const std::optional<ImageFrameStyle>& frame) const;

    // An image of `finalSize`, ready to encode. `size` is the scene's logical size; the base image is
    // stretched over it.
    QImage render(const std::optional<QImage>& base, const Scene& scene, Size size, bool forCapture) const;
    // Renders and encodes with the options' own format and quality.
    QByteArray encode(const std::optional<QImage>& base, const Scene& scene, Size size,
                      bool forCapture) const;

    // Encodes a ready image. The quality (0.01 to 1) is checked for every format, also those that
    // ignore it.
    static QByteArray encode(const QImage& image, ImageOutputFormat format, double quality);

    // The image laid over opaque white, unless it is already opaque sRGB.
    static QImage opaque(const QImage& image);
    static QImage resize(const QImage& image, Size size);
    // One page whose media box is the image's pixel size, one unit per pixel.
    static QByteArray singlePagePdf(const QImage& image);

private:
    bool keepsTransparency() const { return options_.transparent && supportsTransparency(options_.format); }

    ImageOutputOptions options_;
};

} // namespace zavo
