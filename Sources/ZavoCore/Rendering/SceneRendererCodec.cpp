#include "Foundation/CoreError.h"
#include "Foundation/PlatformError.h"
#include "Foundation/ScopedDescriptor.h"
#include "Foundation/StableFile.h"
#include "Rendering/DeclaredImageSize.h"
#include "Rendering/PngStrips.h"
#include "Rendering/SceneRenderer.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTransform>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cmath>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <unistd.h>
#include <zlib.h>

namespace zavo {

namespace {

constexpr std::int64_t roundUpTo64(std::int64_t value) {
    return (value + 63) / 64 * 64;
}

// Qt refuses decoded images above its own default (256 MB) before we get a say; our limits are
// checked first, so Qt's may stand at ours.
void raiseAllocationLimit() {
    static std::once_flag once;
    std::call_once(once, [] {
        QImageReader::setAllocationLimit(
            static_cast<int>(SceneRenderer::maximumDecodedBytes / (1024 * 1024)));
    });
}

int bitsPerComponent(QImage::Format format) {
    switch (format) {
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
        return 16;
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
        return 32;
    default:
        // Also when the decoder cannot tell before decoding.
        return 8;
    }
}

void validateRowBytes(const QImage& image, std::int64_t limit) {
    const std::int64_t rowBytes = image.bytesPerLine();
    if (rowBytes <= 0 || image.height() <= 0 || rowBytes > limit / image.height())
        throw CoreError::tooLarge();
}

// `image` as it looks in the renderer's colour space. An image without a colour space is taken as sRGB.
QImage inRendererSpace(const QImage& image) {
    const QColorSpace& own = image.colorSpace();
    if (!own.isValid() || own == SceneRenderer::space())
        return image;
    return image.convertedToColorSpace(SceneRenderer::space());
}

// What a PNG's own header declares, read from the start of `device` when the decoder could not tell:
// it reads on to the first pixel data before it reports a size, so a header with nothing usable after
// it leaves it with none. Empty unless the data starts with a whole header chunk whose checksum holds.
struct DeclaredPngHeader {
    std::int64_t width = 0;
    std::int64_t height = 0;
    int bitDepth = 0;
};

std::optional<DeclaredPngHeader> declaredPngHeader(QIODevice* device) {
    if (!device || device->isSequential())
        return std::nullopt;
    const qint64 position = device->pos();
    if (!device->seek(0))
        return std::nullopt;
    const QByteArray head = device->read(33);
    device->seek(position);
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (head.size() != 33 || !head.startsWith(signature) ||
        qFromBigEndian<quint32>(head.constData() + 8) != 13 || head.mid(12, 4) != "IHDR")
        return std::nullopt;
    const auto* chunk = reinterpret_cast<const Bytef*>(head.constData() + 12);
    if (crc32(crc32(0L, Z_NULL, 0), chunk, 17) != qFromBigEndian<quint32>(head.constData() + 29))
        return std::nullopt;
    const DeclaredPngHeader header{qFromBigEndian<quint32>(head.constData() + 16),
                                   qFromBigEndian<quint32>(head.constData() + 20),
                                   static_cast<uchar>(head[24])};
    // Sides of 1 to 2^31 - 1 and one of the five depths, or the header is no PNG header.
    const auto side = [](std::int64_t value) {
        return value >= 1 && value <= 0x7fffffff;
    };
    if (!side(header.width) || !side(header.height) ||
        !std::has_single_bit(static_cast<unsigned>(header.bitDepth)) || header.bitDepth > 16)
        return std::nullopt;
    return header;
}

// The limit a decode works under, once the encoded data alone has passed it.
std::int64_t encodedDataLimit(const QByteArray& data, std::int64_t decodedByteLimit) {
    if (decodedByteLimit <= 0)
        throw CoreError::tooLarge();
    const std::int64_t limit = std::min(decodedByteLimit, SceneRenderer::maximumDecodedBytes);
    if (data.size() > limit)
        throw CoreError::tooLarge();
    return limit;
}

} // namespace

const QColorSpace& SceneRenderer::space() {
    static const QColorSpace colourSpace = [] {
        QColorSpace srgb(QColorSpace::SRgb);
        // A device RGB stand-in is the platform's fallback when sRGB cannot be built; here that means
        // an image without a colour space, which Qt treats as sRGB anyway.
        return srgb.isValid() ? srgb : QColorSpace();
    }();
    return colourSpace;
}

void SceneRenderer::validateOutput(Size size, double scale) {
    const double w = size.width;
    const double h = size.height;
    if (!std::isfinite(w) || !std::isfinite(h) || !(w > 0) || !(h > 0) || !std::isfinite(scale) ||
        !(scale > 0))
        throw CoreError::tooLarge();
    const double pixelWidth = std::ceil(w * scale);
    const double pixelHeight = std::ceil(h * scale);
    const auto inRange = [](double v) {
        return std::isfinite(v) && v >= 1 && v <= static_cast<double>(maximumDimension);
    };
    if (!inRange(pixelWidth) || !inRange(pixelHeight))
        throw CoreError::tooLarge();
    const auto width = static_cast<std::int64_t>(pixelWidth);
    const auto height = static_cast<std::int64_t>(pixelHeight);
    if (width * height > maximumPixels)
        throw CoreError::tooLarge();
    if (roundUpTo64(4 * width) * height > maximumDecodedBytes)
        throw CoreError::tooLarge();
}

QSize declaredImageSize(QImageReader& source) {
    const QSize size = source.size();
    if (size.isValid())
        return size;
    const std::optional<DeclaredPngHeader> declared = declaredPngHeader(source.device());
    if (!declared)
        return {};
    return QSize(int(declared->width), int(declared->height));
}

SceneRenderer::Layout SceneRenderer::decodedLayout(QImageReader& source) {
    const int count = source.imageCount();
    if (count >= 2)
        throw CoreError::unsupportedFrames(count);
    if (count <= 0)
        throw CoreError::invalidImage();

    // The size a readable header declares is held to the limits before anything is decoded, even where
    // no pixel data follows it: such data is too large. Only data whose header cannot be read at all, cut
    // inside it or no image, is data that could not be decoded; so is a declared size within the limits
    // that the decoder could not read, once the caller's own limit has passed it and decoding fails.
    const QSize pixelSize = source.size();
    std::optional<DeclaredPngHeader> declared;
    if (!pixelSize.isValid()) {
        declared = declaredPngHeader(source.device());
        if (!declared)
            throw CoreError::invalidImage();
    }
    const std::int64_t width = declared ? declared->width : pixelSize.width();
    const std::int64_t height = declared ? declared->height : pixelSize.height();
    if (width <= 0 || height <= 0)
        throw CoreError::tooLarge();
    if (width > maximumPixels || height > maximumPixels || width > maximumPixels / height)
        throw CoreError::tooLarge();
    validateOutput(Size{static_cast<double>(width), static_cast<double>(height)}, 1);

    const std::int64_t depth = declared ? declared->bitDepth : bitsPerComponent(source.imageFormat());
    if (depth < 1 || depth > 32)
        throw CoreError::tooLarge();
    const std::int64_t pixelBytes = 4 * ((depth + 7) / 8);
    const std::int64_t rowBytes = roundUpTo64(width * pixelBytes);
    const std::int64_t columnBytes = roundUpTo64(height * pixelBytes);
    if (rowBytes > maximumDecodedBytes / height || columnBytes > maximumDecodedBytes / width)
        throw CoreError::tooLarge();
    // Decoding may turn the image upright, swapping width and height; cover both.
    return {width, height, std::max(rowBytes * height, columnBytes * width)};
}

void SceneRenderer::validateImageStorage(const QImage& image, std::int64_t decodedByteLimit) {
    validateOutput(Size{static_cast<double>(image.width()), static_cast<double>(image.height())}, 1);
    validateRowBytes(image, decodedByteLimit);
}

QImage SceneRenderer::decode(QImageReader& source, std::int64_t decodedByteLimit) {
    raiseAllocationLimit();
    if (decodedLayout(source).bytes > decodedByteLimit)
        throw CoreError::tooLarge();
    source.setAutoTransform(true);
    QImage image;
    if (!source.read(&image) || image.isNull())
        throw CoreError::invalidImage();
    validateImageStorage(image, decodedByteLimit);
    return image;
}

QImage SceneRenderer::decodeImage(const QByteArray& data, std::int64_t decodedByteLimit) {
    const std::int64_t limit = encodedDataLimit(data, decodedByteLimit);
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        throw CoreError::invalidImage();
    QImageReader reader(&buffer);
    return decode(reader, limit);
}

void SceneRenderer::checkDecodable(const QByteArray& data, std::int64_t decodedByteLimit) {
    const std::int64_t limit = encodedDataLimit(data, decodedByteLimit);
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        throw CoreError::invalidImage();
    QImageReader reader(&buffer);
    if (reader.format() != "png") {
        decode(reader, limit);
        return;
    }
    raiseAllocationLimit();
    if (decodedLayout(reader).bytes > limit)
        throw CoreError::tooLarge();
    reader.setAutoTransform(true);
    // Asked for a tiny copy, the PNG reader inflates and filters the rows one at a time into a single-row
    // buffer, so every byte of the data is checked without a full-size image in memory. The layout above
    // already bounds the full image's rows: PNG decodes to at most the bytes per pixel its header promises.
    reader.setScaledSize(QSize(1, 1));
    QImage image;
    if (!reader.read(&image) || image.isNull())
        throw CoreError::invalidImage();
}

QImage SceneRenderer::loadImage(const QUrl& url, std::int64_t decodedByteLimit) {
    if (!url.isLocalFile())
        throw CoreError::invalidImage();
    if (decodedByteLimit < 1)
        throw CoreError::tooLarge();
    const std::int64_t limit = std::min(decodedByteLimit, maximumDecodedBytes);

    const QByteArray path = QFile::encodeName(url.toLocalFile());
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw PlatformError::fromErrno();
    const ScopedDescriptor file(fd);

    const QByteArray bytes = readStableFile(fd, limit);
    return decodeImage(bytes, limit);
}

std::int64_t SceneRenderer::estimatedDecodedBytes(const QByteArray& data) {
    if (data.size() > maximumDecodedBytes)
        throw CoreError::tooLarge();
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        throw CoreError::invalidImage();
    QImageReader reader(&buffer);
    return decodedLayout(reader).bytes;
}

namespace {

QByteArray encodeWith(const QImage& image, std::optional<double> jpegQuality, bool quickly) {
    SceneRenderer::validateOutput(
        Size{static_cast<double>(image.width()), static_cast<double>(image.height())}, 1);
    validateRowBytes(image, SceneRenderer::maximumDecodedBytes);
    if (jpegQuality && !std::isfinite(*jpegQuality))
        throw CoreError::encoding();

    QImage source = image;
    if (jpegQuality) {
        const bool opaqueSrgb =
            (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_RGBX8888) &&
            (!image.colorSpace().isValid() || image.colorSpace() == SceneRenderer::space());
        if (!opaqueSrgb) {
            // JPEG has no alpha: transparent pixels would come out in whatever colour they hide, so the
            // image is laid over white first.
            QImage flat(image.width(), image.height(), QImage::Format_RGB32);
            if (flat.isNull())
                throw CoreError::tooLarge();
            flat.setColorSpace(SceneRenderer::space());
            flat.fill(Qt::white);
            QPainter painter(&flat);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(0, 0, inRendererSpace(image));
            painter.end();
            source = flat;
        }
    }

    if (!jpegQuality) {
        // zlib level 1 when quick, as Qt's writer sets it for the quality below.
        if (std::optional<QByteArray> png = encodePngInStrips(source, quickly ? 1 : -1))
            return std::move(*png);
    }
    QByteArray data;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::WriteOnly))
        throw CoreError::encoding();
    QImageWriter writer(&buffer, jpegQuality ? "jpeg" : "png");
    writer.setTransformation(QImageIOHandler::TransformationNone);
    if (jpegQuality)
        writer.setQuality(static_cast<int>(std::lround(std::clamp(*jpegQuality, 0.0, 1.0) * 100)));
    else if (quickly)
        writer.setQuality(89); // zlib level 1
    if (!writer.write(source))
        throw CoreError::encoding();
    buffer.close();
    if (data.isEmpty())
        throw CoreError::encoding();
    return data;
}

} // namespace

QByteArray SceneRenderer::encode(const QImage& image, std::optional<double> jpegQuality) {
    return encodeWith(image, jpegQuality, false);
}

QByteArray SceneRenderer::encodeQuickly(const QImage& image) {
    return encodeWith(image, std::nullopt, true);
}

QImage SceneRenderer::crop(const QImage& image, const Rect& rect) {
    if (!rect.isFinite() || !(rect.size.width > 0) || !(rect.size.height > 0))
        throw CoreError::invalidImage();
    const Rect pixels = rect.integral().intersection(Rect(0, 0, image.width(), image.height()));
    if (pixels.isNull() || pixels.isEmpty())
        throw CoreError::invalidImage();
    const int x = static_cast<int>(pixels.minX());
    const int y = static_cast<int>(pixels.minY());
    const int width = static_cast<int>(pixels.width());
    const int height = static_cast<int>(pixels.height());

    // Formats of whole bytes per pixel can point into the original rows; the rest are copied.
    if (image.depth() < 8 || image.format() == QImage::Format_Indexed8) {
        QImage copy = image.copy(x, y, width, height);
        if (copy.isNull())
            throw CoreError::invalidImage();
        return copy;
    }
    auto* owner = new QImage(image);
    const uchar* start = owner->constBits() + y * owner->bytesPerLine() + x * (owner->depth() / 8);
    QImage shared(
        start, width, height, owner->bytesPerLine(), owner->format(),
        [](void* info) { delete static_cast<QImage*>(info); }, owner);
    if (shared.isNull()) {
        delete owner;
        throw CoreError::invalidImage();
    }
    shared.setColorSpace(image.colorSpace());
    return shared;
}

QImage SceneRenderer::rotateClockwise(const QImage& image) {
    validateOutput(Size{static_cast<double>(image.width()), static_cast<double>(image.height())}, 1);
    validateRowBytes(image, maximumDecodedBytes);
    QImage source = inRendererSpace(image).convertToFormat(bitmapFormat);
    if (source.isNull())
        throw CoreError::tooLarge();
    // A pure quarter turn moves whole pixels, so no resampling is involved.
    QImage turned = source.transformed(QTransform().rotate(90));
    if (turned.isNull())
        throw CoreError::tooLarge();
    turned.setColorSpace(space());
    return turned;
}

} // namespace zavo
