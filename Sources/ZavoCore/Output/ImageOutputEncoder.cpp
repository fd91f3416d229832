/*
 * Works out output sizes and turns finished bitmaps into file bytes. PNG and JPEG go to the scene
 * renderer, TIFF, WebP and BMP to Qt's image writers, HEIC to a HEIF library loaded at run time,
 * and PDF to Qt's PDF writer over a memory buffer with a size limit. Trial encodes decide once
 * which formats exist, and that list guards every public encode. The Qt and HEIC helpers report
 * failure as empty bytes, which the public encode turns into an exception, while the PDF path
 * throws by itself.
 */
#include "Output/ImageOutputEncoder.h"

#include "Foundation/CoreError.h"
#include "Foundation/LibraryFunctions.h"
#include "Output/ImageOutputError.h"
#include "Rendering/SceneRenderer.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <libheif/heif.h>
#include <mutex>

namespace zavo {

namespace {

Size pixelSize(const QImage& image) {
    return {static_cast<double>(image.width()), static_cast<double>(image.height())};
}

// Halves round away from zero: half of 5 is 2.5 and becomes 3. The lower bound keeps a side from
// vanishing.
double roundedSide(double factor, double side) {
    return std::max(std::round(factor * side), 1.0);
}

// Judged by the pixel format alone: an image with an alpha channel counts as not opaque even if
// every pixel is solid.
bool isOpaqueLayout(const QImage& image) {
    return !image.hasAlphaChannel();
}

// Collects PDF output in memory up to the output budget; past it the writer is refused, not grown.
class PdfOutputBuffer : public QIODevice {
public:
    QByteArray bytes;
    // Stays set after the first refused write. It must be read before `bytes`, which then hold a
    // cut-off file.
    bool exceededBudget = false;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 count) override {
        // A chunk that would pass the limit is refused whole; one that lands exactly on it is
        // kept.
        if (count < 0 || bytes.size() + count > ImageOutputEncoder::maximumOutputBytes) {
            exceededBudget = true;
            return -1;
        }
        bytes.append(data, count);
        return count;
    }
};

// Returns empty bytes on failure. Without a quality the format's writer uses its own default.
QByteArray writeWithQt(const QImage& image, const char* format, std::optional<double> quality) {
    QByteArray data;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    QImageWriter writer(&buffer, format);
    writer.setTransformation(QImageIOHandler::TransformationNone);
    // Rounded, not truncated: 0.29 * 100 is slightly below 29 in floating point and would
    // otherwise become 28.
    if (quality)
        writer.setQuality(static_cast<int>(std::lround(*quality * 100)));
    if (!writer.write(image))
        return {};
    return data;
}

// Write callback for the HEIF library. `userdata` is the byte array given to the write call;
// appending keeps the result right however many chunks arrive.
heif_error appendHeifBytes(heif_context*, const void* data, size_t size, void* userdata) {
    static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    return {heif_error_Ok, heif_suberror_Unspecified, ""};
}

// The HEIF library brings four video codecs with it; loading it at start-up cost every launch their
// loading and relocation although few users ever write HEIC. It is loaded when first asked for.
struct HeifLibrary {
    // Each pointer takes its type from the library's header through decltype, which does not
    // evaluate its operand, so the declarations stay in step with the header without linking to
    // the functions.
    decltype(&heif_init) init = nullptr;
    decltype(&heif_have_encoder_for_format) haveEncoderForFormat = nullptr;
    decltype(&heif_context_alloc) contextAlloc = nullptr;
    decltype(&heif_context_free) contextFree = nullptr;
    decltype(&heif_context_get_encoder_for_format) getEncoderForFormat = nullptr;
    decltype(&heif_encoder_set_lossy_quality) setLossyQuality = nullptr;
    decltype(&heif_encoder_release) encoderRelease = nullptr;
    decltype(&heif_image_create) imageCreate = nullptr;
    decltype(&heif_image_add_plane) imageAddPlane = nullptr;
    decltype(&heif_image_get_plane) imageGetPlane = nullptr;
    decltype(&heif_image_release) imageRelease = nullptr;
    decltype(&heif_context_encode_image) encodeImage = nullptr;
    decltype(&heif_image_handle_release) handleRelease = nullptr;
    decltype(&heif_context_write) write = nullptr;

    // Null when the library or one of its functions is missing: HEIC is then not offered.
    static const HeifLibrary* shared() {
        // One load attempt per process: a failure is remembered too, and later calls do not try
        // again.
        static const std::optional<HeifLibrary> loaded = load();
        return loaded ? &*loaded : nullptr;
    }

private:
    static std::optional<HeifLibrary> load() {
        // The top byte of the numeric version is the major version of the headers compiled
        // against: 0x01110000 gives 1.
        std::optional<HeifLibrary> api = loadLibraryFunctions<HeifLibrary>(
            QStringLiteral("heif"), LIBHEIF_NUMERIC_VERSION >> 24, [](HeifLibrary& functions, auto& symbol) {
                symbol(functions.init, "heif_init");
                symbol(functions.haveEncoderForFormat, "heif_have_encoder_for_format");
                symbol(functions.contextAlloc, "heif_context_alloc");
                symbol(functions.contextFree, "heif_context_free");
                symbol(functions.getEncoderForFormat, "heif_context_get_encoder_for_format");
                symbol(functions.setLossyQuality, "heif_encoder_set_lossy_quality");
                symbol(functions.encoderRelease, "heif_encoder_release");
                symbol(functions.imageCreate, "heif_image_create");
                symbol(functions.imageAddPlane, "heif_image_add_plane");
                symbol(functions.imageGetPlane, "heif_image_get_plane");
                symbol(functions.imageRelease, "heif_image_release");
                symbol(functions.encodeImage, "heif_context_encode_image");
                symbol(functions.handleRelease, "heif_image_handle_release");
                symbol(functions.write, "heif_context_write");
            });
        if (!api)
            return std::nullopt;
        // Runs once, before any caller can get at the other functions; null asks for the default
        // parameters.
        api->init(nullptr);
        return api;
    }
};

// An empty result means the encode failed.
QByteArray writeHeic(const QImage& image, double quality) {
    const HeifLibrary* heif = HeifLibrary::shared();
    if (!heif)
        return {};

    // Three bytes per pixel, the layout of the interleaved RGB plane below. Any alpha is dropped
    // here rather than blended, so `encode` passes an image already laid over white.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull())
        return {};
    QByteArray data;
    // All four handles start as null and each step runs only if the ones before it succeeded, so
    // the clean-up at the end can release exactly what was made.
    heif_context* context = heif->contextAlloc();
    heif_encoder* encoder = nullptr;
    heif_image* picture = nullptr;
    heif_image_handle* handle = nullptr;
    bool ok =
        context && heif->getEncoderForFormat(context, heif_compression_HEVC, &encoder).code == heif_error_Ok;
    ok = ok &&
         heif->setLossyQuality(encoder, static_cast<int>(std::lround(quality * 100))).code == heif_error_Ok;
    ok = ok && heif->imageCreate(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                                 &picture)
                       .code == heif_error_Ok;
    ok = ok && heif->imageAddPlane(picture, heif_channel_interleaved, rgb.width(), rgb.height(), 8).code ==
                   heif_error_Ok;
    if (ok) {
        int stride = 0;
        uint8_t* plane = heif->imageGetPlane(picture, heif_channel_interleaved, &stride);
        ok = plane != nullptr;
        // Copied row by row because the two strides may differ: Qt pads rows to four bytes, so a
        // width of 3 has 9 pixel bytes in a 12-byte row.
        for (int y = 0; ok && y < rgb.height(); ++y)
            std::memcpy(plane + static_cast<std::ptrdiff_t>(y) * stride, rgb.constScanLine(y),
                        static_cast<size_t>(rgb.width()) * 3);
    }
    ok = ok && heif->encodeImage(context, picture, encoder, nullptr, &handle).code == heif_error_Ok;
    if (ok) {
        heif_writer writer{1, appendHeifBytes};
        ok = heif->write(context, &writer, &data).code == heif_error_Ok;
    }
    // Reached on success and on failure alike, so an early return added above would leak. The
    // context is freed last, after the objects made with its help.
    if (handle)
        heif->handleRelease(handle);
    if (picture)
        heif->imageRelease(picture);
    if (encoder)
        heif->encoderRelease(encoder);
    if (context)
        heif->contextFree(context);
    // A failed write may already have appended some bytes; they are discarded so that empty keeps
    // meaning failure.
    return ok ? data : QByteArray();
}

// Pages and media boxes as written by the PDF writer; enough to confirm that our own output holds
// one page of the expected size.
bool isSinglePagePdf(const QByteArray& pdf, int width, int height) {
    if (!pdf.startsWith("%PDF-"))
        return false;
    // The word boundary leaves out the page tree node: "/Type /Page" matches, "/Type /Pages" does
    // not.
    static const QRegularExpression count(QStringLiteral("/Type\\s*/Page\\b"));
    static const QRegularExpression box(
        QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)\\s*\\]"));
    // Latin-1 maps every byte to one character, so binary streams inside the PDF cannot upset the
    // conversion.
    const QString text = QString::fromLatin1(pdf);
    if (text.count(count) != 1)
        return false;
    const auto match = box.match(text);
    return match.hasMatch() && match.captured(1).toDouble() == width &&
           match.captured(2).toDouble() == height;
}

// Tries each format on a tiny image and keeps those that yield output. It calls the helpers
// directly, never the public `encode`: that asks for the list of formats, whose initialisation is
// still running here, and would re-enter it.
std::vector<ImageOutputFormat> probeFormats() {
    QImage test(2, 2, QImage::Format_RGB32);
    if (test.isNull())
        return {};
    test.fill(Qt::gray);
    const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
    std::vector<ImageOutputFormat> formats;
    for (const ImageOutputFormat format : allCases<ImageOutputFormat>()) {
        bool passes = false;
        switch (format) {
        case ImageOutputFormat::pdf:
            try {
                passes = isSinglePagePdf(ImageOutputEncoder::singlePagePdf(test), 2, 2);
            } catch (const std::exception&) {
                passes = false;
            }
            break;
        case ImageOutputFormat::heic:
            // The cheap questions come first; the trial encode then confirms that the encoder
            // really delivers.
            passes = HeifLibrary::shared() &&
                     HeifLibrary::shared()->haveEncoderForFormat(heif_compression_HEVC) &&
                     !writeHeic(test, 0.9).isEmpty();
            break;
        default: {
            // Copied into a byte array because Qt's writer takes a null-terminated format name.
            const QByteArray name(toString(format).data(), static_cast<qsizetype>(toString(format).size()));
            passes = writable.contains(name) && !writeWithQt(test, name.constData(), std::nullopt).isEmpty();
            break;
        }
        }
        if (passes)
            formats.push_back(format);
    }
    return formats;
}

} // namespace

// The first call pays for the trial encodes, and threads arriving meanwhile wait for it; later
// calls only read the list.
const std::vector<ImageOutputFormat>& ImageOutputEncoder::availableFormats() {
    static const std::vector<ImageOutputFormat> formats = probeFormats();
    return formats;
}

bool ImageOutputEncoder::isAvailable(ImageOutputFormat format) {
    const auto& formats = availableFormats();
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

Size ImageOutputEncoder::contentSize(Size native) const {
    // Checked ahead of the custom case, which divides by the native sides. The result is checked
    // again at the end, since scaling changes it.
    SceneRenderer::validateOutput(native, 1);
    Size size = native;
    switch (options_.scale) {
    case ImageOutputScale::native:
    case ImageOutputScale::hundred:
        break;
    case ImageOutputScale::half:
        size = {roundedSide(0.5, native.width), roundedSide(0.5, native.height)};
        break;
    case ImageOutputScale::oneAndHalf:
        size = {roundedSide(1.5, native.width), roundedSide(1.5, native.height)};
        break;
    case ImageOutputScale::double_:
        size = {2 * native.width, 2 * native.height};
        break;
    case ImageOutputScale::custom: {
        // Both sides must be at least 1, even with the aspect locked, when only one of them is
        // used.
        if (options_.customWidth < 1 || options_.customHeight < 1)
            throw ImageOutputError::invalidDimensions();
        const auto width = static_cast<double>(options_.customWidth);
        const auto height = static_cast<double>(options_.customHeight);
        // With the aspect locked, the side named by `dimension` is kept and the other follows:
        // 4000 x 3000 at width 1000 gives 3000 * 1000 / 4000 = 750. A very flat image could round
        // to 0, hence the minimum of 1.
        if (!options_.aspectLocked)
            size = {width, height};
        else if (options_.dimension == ImageOutputDimension::width)
            size = {width, std::max(std::round(native.height * width / native.width), 1.0)};
        else
            size = {std::max(std::round(native.width * height / native.height), 1.0), height};
        break;
    }
    }
    SceneRenderer::validateOutput(size, 1);
    return size;
}

Size ImageOutputEncoder::finalSize(Size native, const std::optional<ImageFrameStyle>& frame) const {
    if (frame && !frame->isValid())
        throw CoreError::invalidProject("invalid image frame");
    Size size = contentSize(native);
    if (frame) {
        // The frame adds its expansion on both opposite sides: 20 pixels around 1000 x 750 give
        // 1040 x 790.
        size.width += 2.0 * frame->pixelExpansion();
        size.height += 2.0 * frame->pixelExpansion();
    }
    SceneRenderer::validateOutput(size, 1);
    return size;
}

QByteArray ImageOutputEncoder::encode(const QImage& image, ImageOutputFormat format, double quality) {
    if (!isAvailable(format))
        throw ImageOutputError::unsupportedFormat(format);
    // The finite test is needed for NaN, which would pass both range comparisons because each of
    // them is false.
    if (!std::isfinite(quality) || quality < ImageOutputOptions::minimumQuality ||
        quality > ImageOutputOptions::maximumQuality)
        throw ImageOutputError::invalidQuality();
    if (format == ImageOutputFormat::png)
        return SceneRenderer::encode(image);
    if (format == ImageOutputFormat::jpeg)
        return SceneRenderer::encode(image, quality);

    SceneRenderer::validateOutput(pixelSize(image), 1);
    // Dividing the limit compares the bitmap's size without multiplying. With 80,000 bytes per
    // row, 6710 rows pass and 6711 do not. A null image has 0 bytes per line and stops at the
    // first test, before the division by its height.
    if (image.bytesPerLine() <= 0 || image.bytesPerLine() > maximumOutputBytes / image.height())
        throw CoreError::tooLarge();

    QByteArray data;
    switch (format) {
    // Returned directly, since this path throws its own errors and never yields empty bytes.
    case ImageOutputFormat::pdf:
        return singlePagePdf(opaque(image));
    case ImageOutputFormat::heic:
        data = writeHeic(opaque(image), quality);
        break;
    case ImageOutputFormat::tiff:
        // TIFF and WebP receive the image with its alpha; PDF, HEIC and BMP get it flattened onto
        // white.
        data = writeWithQt(image, "tiff", std::nullopt);
        break;
    case ImageOutputFormat::webp:
        data = writeWithQt(image, "webp", quality);
        break;
    case ImageOutputFormat::bmp:
        data = writeWithQt(opaque(image), "bmp", std::nullopt);
        break;
    // Both have returned above; the cases keep the switch complete.
    case ImageOutputFormat::png:
    case ImageOutputFormat::jpeg:
        break;
    }
    if (data.isEmpty())
        throw CoreError::encoding();
    // The earlier check measured the incoming bitmap, but flattening can widen it, for example
    // from 8-bit grey to 32-bit colour, so the BMP file is measured again.
    if (format == ImageOutputFormat::bmp && data.size() > maximumOutputBytes)
        throw CoreError::tooLarge();
    return data;
}

QImage ImageOutputEncoder::opaque(const QImage& image) {
    const bool opaqueFormat =
        image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_RGBX8888;
    // An image without a colour space is accepted as it is; one tagged with a different space is
    // redrawn even though it is opaque.
    if (opaqueFormat && (!image.colorSpace().isValid() || image.colorSpace() == SceneRenderer::space()))
        return image;
    SceneRenderer::validateOutput(pixelSize(image), 1);
    QImage flat(image.size(), QImage::Format_RGB32);
    if (flat.isNull())
        throw CoreError::tooLarge();
    flat.setColorSpace(SceneRenderer::space());
    // White shows through wherever the image is not solid: half-transparent black ends up as mid
    // grey.
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), flat.size()), image);
    painter.end();
    return flat;
}

QImage ImageOutputEncoder::resize(const QImage& image, Size size) {
    SceneRenderer::validateOutput(size, 1);
    // Fractions round up, so 749.2 becomes 750 and the target covers the whole requested size.
    const QSize target(static_cast<int>(std::ceil(size.width)), static_cast<int>(std::ceil(size.height)));
    QImage resized(target,
                   isOpaqueLayout(image) ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (resized.isNull())
        throw CoreError::tooLarge();
    resized.setColorSpace(SceneRenderer::space());
    // A new QImage holds undefined pixels until it is filled.
    resized.fill(Qt::transparent);
    QPainter painter(&resized);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Source mode replaces the target's pixels, alpha included, instead of blending with them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRect(QPoint(0, 0), target), image);
    painter.end();
    return resized;
}

QByteArray ImageOutputEncoder::singlePagePdf(const QImage& image) {
    PdfOutputBuffer buffer;
    if (!buffer.open(QIODevice::WriteOnly))
        throw CoreError::encoding();
    {
        // The inner scope destroys the painter and the writer before the buffer's contents are
        // judged.
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one device unit is one point, so the pixel rectangle drawn below
        // covers the page exactly.
        writer.setResolution(72);
        // Exact: a size within a few points of a paper size would otherwise become that paper size,
        // and the picture would be stretched onto it.
        const QPageSize page(QSizeF(image.width(), image.height()), QPageSize::Point, QString(),
                             QPageSize::ExactMatch);
        // Portrait keeps width and height as given, also for a wide picture; landscape would swap
        // them. Empty margins let the picture reach the edges.
        writer.setPageLayout(QPageLayout(page, QPageLayout::Portrait, QMarginsF()));
        QPainter painter;
        if (!painter.begin(&writer))
            throw CoreError::encoding();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Without it the PDF writer may store the picture as lossy JPEG.
        painter.setRenderHint(QPainter::LosslessImageRendering);
        painter.drawImage(QRect(0, 0, image.width(), image.height()), image);
        // Ending the painter completes the document, so the checks below must come after it.
        painter.end();
    }
    // Tested before emptiness: if the very first chunk was refused, the buffer is empty, and the
    // error should still be the size.
    if (buffer.exceededBudget)
        throw CoreError::tooLarge();
    if (buffer.bytes.isEmpty())
        throw CoreError::encoding();
    return buffer.bytes;
}

} // namespace zavo
