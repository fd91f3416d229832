#pragma once

#include "Foundation/Geometry.h"

#include <QByteArray>
#include <QColorSpace>
#include <QImage>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <optional>

class QImageReader;
class QPainter;

namespace zavo {

struct ImageFrameStyle;
struct InkColor;
struct Mark;
class Scene;

// Stateless drawing and image handling. Every member is static and reentrant, so any thread may call
// any of them at the same time.
class SceneRenderer {
public:
    SceneRenderer() = delete;

    // ---- Safety limits and image codec (SceneRendererCodec.cpp)
    //
    // Every image that enters or leaves the program passes these checks, always before the costly step:
    // the encoded size before a decoder looks at the data, the layout before pixels are decoded, and the
    // output size before a bitmap is allocated.

    static constexpr std::int64_t maximumDimension = 32'768;
    static constexpr std::int64_t maximumPixels = 100'000'000;
    // The largest decoded bitmap, and also the largest encoded data or file read for decoding.
    static constexpr std::int64_t maximumDecodedBytes = 536'870'912;

    // Bitmaps made here: 8 bits per component, 4 components, premultiplied alpha.
    static constexpr QImage::Format bitmapFormat = QImage::Format_ARGB32_Premultiplied;

    // The one colour space of the renderer and codec (sRGB), made once on first use.
    static const QColorSpace& space();

    // A cleared bitmap in the renderer's format and colour space (opaque ones skip the alpha channel);
    // CoreError::tooLarge when it cannot be allocated.
    static QImage newBitmap(int width, int height, bool opaque);
    // A bitmap of `size` in a format of 32 bits per pixel whose pixels are left for the caller to set;
    // null when it cannot be allocated.
    static QImage uninitialisedBitmap(QSize size, QImage::Format format);

    // Throws CoreError::tooLarge unless a bitmap of `size` points at `scale` stays within the limits.
    static void validateOutput(Size size, double scale);

    // What the single image of some encoded data needs once decoded. `bytes` covers the image in either
    // orientation, since decoding turns it upright.
    struct Layout {
        std::int64_t width = 0;
        std::int64_t height = 0;
        std::int64_t bytes = 0;
    };

    // Decodes data that must hold exactly one image, upright, at full size.
    static QImage decodeImage(const QByteArray& data, std::int64_t decodedByteLimit);
    // Accepts and refuses exactly what `decodeImage` does, with the same errors, but keeps no image: a PNG
    // is decoded row by row, so checking a large one costs little more memory than its data.
    static void checkDecodable(const QByteArray& data, std::int64_t decodedByteLimit);
    // Reads a regular file that must not change while it is read, then decodes it. A file that cannot be
    // opened throws the POSIX PlatformError of the failing call.
    static QImage loadImage(const QUrl& url, std::int64_t decodedByteLimit);
    // Reads only the image's header; nothing is decoded.
    static std::int64_t estimatedDecodedBytes(const QByteArray& data);
    // PNG without a quality, JPEG with one (clamped to 0...1).
    static QByteArray encode(const QImage& image, std::optional<double> jpegQuality = std::nullopt);
    // PNG with the fastest deflate, for the program's own private copies (drafts): several times faster
    // than `encode` on a large image, for a somewhat larger file.
    static QByteArray encodeQuickly(const QImage& image);
    // `rect` is in pixels; it is widened to whole pixels and clipped to the image. The result shares the
    // image's pixels.
    static QImage crop(const QImage& image, const Rect& rect);
    static QImage rotateClockwise(const QImage& image);

    static Layout decodedLayout(QImageReader& source);
    static QImage decode(QImageReader& source, std::int64_t decodedByteLimit);
    static void validateImageStorage(const QImage& image, std::int64_t decodedByteLimit);

    // ---- Drawing (SceneRendererCompositing.cpp, SceneRendererMarks.cpp)
    //
    // Drawing is in scene coordinates: origin at the top left of the base image, y downward. The live
    // canvas draws into a painter of its own; every output composites into a new bitmap.

    // Draws the base image and the scene into a new bitmap of ceil(size x scale) pixels, then adds the
    // scene's image frame when `applyFrame` is set. The bitmap has no alpha when the background is
    // opaque. Sizes beyond the limits throw CoreError::tooLarge before any bitmap is made; a sticker that
    // cannot be decoded throws the decoder's error.
    static QImage composite(const std::optional<QImage>& base, const Scene& scene, Size size, double scale,
                            const std::optional<InkColor>& background, bool forCapture, bool applyFrame);
    // As `composite` without the frame, into a bitmap of `pixelSize` when one is given (the scale then
    // differs per axis).
    static QImage compositeContent(const std::optional<QImage>& base, const Scene& scene, Size size,
                                   double scale, const std::optional<InkColor>& background, bool forCapture,
                                   std::optional<QSize> pixelSize = std::nullopt);
    // Draws the visible objects in layer order. With `forCapture`, stickers left out of captures are
    // skipped. A sticker that cannot be decoded throws unless `allowMissingStickers` is set.
    static void drawScene(const Scene& scene, QPainter& context, bool forCapture, bool allowMissingStickers);
    // The live canvas' form: missing stickers are left out, nothing fails.
    static void draw(const Scene& scene, QPainter& context, bool forCapture) noexcept;
    // Calls `rows(top, bottom)` for horizontal bands that cover rows 0 to height - 1 once, at the same
    // time on the shared thread pool and the calling thread; returns when all have returned, rethrowing
    // the first exception. For work on large bitmaps where each row stands alone.
    static void forEachBand(int height, const std::function<void(int top, int bottom)>& rows);
    // Marks without points, of the select tool or with coordinates that are not finite draw nothing.
    static void drawMark(const Mark& mark, QPainter& context);
    // Adds an outside frame around the image, or draws an inset frame inside it.
    static QImage addFrame(const QImage& image, const ImageFrameStyle& style, double contentScale);
    static QImage addLegacyInsetFrame(const QImage& image, const ImageFrameStyle& style, double contentScale);
};

} // namespace zavo
