#include "Document/Scene.h"
#include "Foundation/CoreError.h"
#include "Rendering/SceneRenderer.h"
#include "Rendering/StickerImageCache.h"
#include "Rendering/UnblendedInk.h"

#include <QPainter>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <sys/mman.h>

namespace zavo {
namespace {

QRectF toQt(const Rect& r) {
    const Rect s = r.standardized();
    return {s.origin.x, s.origin.y, s.size.width, s.size.height};
}

// Frames of damaged documents that no bitmap could show are skipped rather than fed to the rasteriser.
bool isDrawableFrame(const Rect& frame) {
    constexpr double limit = 1e9;
    for (double v : {frame.origin.x, frame.origin.y, frame.size.width, frame.size.height})
        if (!std::isfinite(v) || std::abs(v) > limit)
            return false;
    return true;
}

bool drawsSticker(const Sticker& sticker, bool forCapture) {
    return sticker.visible && (!forCapture || sticker.includedInCapture);
}

// Calls `body(0)` to `body(count - 1)`, each once, on the shared thread pool and on the calling thread,
// which takes part so that the work ends even while the pool is busy with something else. Returns when
// every call has returned; the first exception thrown is rethrown then.
void runEach(int count, const std::function<void(int)>& body) {
    if (count <= 1) {
        if (count == 1)
            body(0);
        return;
    }
    // Helpers that start late find nothing left to take; they only touch this, which they keep alive.
    struct Work {
        std::function<void(int)> body;
        int count = 0;
        std::atomic<int> next{0};
        std::mutex lock;
        std::condition_variable ended;
        int finished = 0;
        std::exception_ptr error;

        void run() {
            for (int index = next++; index < count; index = next++) {
                std::exception_ptr failure;
                try {
                    body(index);
                } catch (...) {
                    failure = std::current_exception();
                }
                std::lock_guard guard(lock);
                if (failure && !error)
                    error = failure;
                if (++finished == count)
                    ended.notify_all();
            }
        }
    };
    auto work = std::make_shared<Work>();
    work->body = body;
    work->count = count;
    QThreadPool* pool = QThreadPool::globalInstance();
    const int helpers = std::min(count - 1, pool->maxThreadCount());
    for (int i = 0; i < helpers; ++i)
        pool->start([work] { work->run(); });
    work->run();
    std::unique_lock guard(work->lock);
    work->ended.wait(guard, [&] { return work->finished == work->count; });
    if (work->error)
        std::rethrow_exception(work->error);
}

// One band per core, of some rows at least.
int bandCount(int height) {
    constexpr int fewestRows = 64;
    return std::clamp(std::min(QThread::idealThreadCount(), 16), 1, std::max(height / fewestRows, 1));
}

int bandTop(int band, int count, int height) {
    return static_cast<int>(static_cast<std::int64_t>(band) * height / count);
}

QImage render(const std::optional<QImage>& base, const Scene& scene, Size size, double scale,
              const std::optional<InkColor>& background, bool forCapture, std::optional<QSize> pixelSize) {
    SceneRenderer::validateOutput(size, scale);
    double width = std::ceil(size.width * scale);
    double height = std::ceil(size.height * scale);
    if (pixelSize) {
        width = pixelSize->width();
        height = pixelSize->height();
    }
    SceneRenderer::validateOutput(Size{width, height}, 1);
    QImage bitmap = SceneRenderer::newBitmap(int(width), int(height), background && background->a == 1);
    QPainter painter(&bitmap);
    painter.scale(width / size.width, height / size.height);
    const QRectF whole(0, 0, size.width, size.height);
    if (background)
        painter.fillRect(whole, background->toQColor());
    if (base && !base->isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(whole, *base);
    }
    SceneRenderer::drawScene(scene, painter, forCapture, false);
    painter.end();
    return bitmap;
}

} // namespace

QImage SceneRenderer::uninitialisedBitmap(QSize size, QImage::Format format) {
    // Each fresh page costs a fault on its first touch, and on a virtual machine a costly one: a 4K
    // bitmap has eight thousand of them, which took longer than drawing two hundred marks over it. Large
    // bitmaps are mapped in huge pages where the kernel offers them and populated in one call, which
    // leaves a few dozen faults; the mapping goes back to the system with the last image that uses it.
    constexpr std::size_t hugePage = std::size_t(2) << 20;
    constexpr std::size_t fewestHugePages = 2;
    if (size.isEmpty() || QImage::toPixelFormat(format).bitsPerPixel() != 32)
        return QImage(size, format);
    const std::size_t rowBytes = std::size_t(size.width()) * 4;
    const std::size_t bytes = rowBytes * std::size_t(size.height());
    if (bytes / rowBytes != std::size_t(size.height()) || bytes < fewestHugePages * hugePage)
        return QImage(size, format);
    const std::size_t length = (bytes + hugePage - 1) / hugePage * hugePage;
    void* const mapped =
        ::mmap(nullptr, length + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return QImage(size, format);
    // Huge pages need an aligned start: the mapping is made a page larger and trimmed on both sides.
    auto* const raw = static_cast<char*>(mapped);
    char* const start =
        reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(raw) + hugePage - 1) & ~(hugePage - 1));
    if (start > raw)
        ::munmap(raw, std::size_t(start - raw));
    if (const std::size_t tail = std::size_t(raw + length + hugePage - (start + length)); tail > 0)
        ::munmap(start + length, tail);
    // Both are hints: without them the pages fault in one by one as before.
    ::madvise(start, length, MADV_HUGEPAGE);
    ::madvise(start, length, MADV_POPULATE_WRITE);
    struct Mapping {
        void* start;
        std::size_t length;
    };
    auto* const mapping = new Mapping{start, length};
    QImage bitmap(
        reinterpret_cast<uchar*>(start), size.width(), size.height(), qsizetype(rowBytes), format,
        [](void* info) {
            const auto* owned = static_cast<Mapping*>(info);
            ::munmap(owned->start, owned->length);
            delete owned;
        },
        mapping);
    if (bitmap.isNull()) {
        ::munmap(start, length);
        delete mapping;
    }
    return bitmap;
}

QImage SceneRenderer::newBitmap(int width, int height, bool opaque) {
    QImage bitmap = uninitialisedBitmap(QSize(width, height), opaque ? QImage::Format_RGB32 : bitmapFormat);
    if (bitmap.isNull())
        throw CoreError::tooLarge();
    bitmap.setColorSpace(space());
    bitmap.fill(Qt::transparent);
    return bitmap;
}

QImage SceneRenderer::composite(const std::optional<QImage>& base, const Scene& scene, Size size,
                                double scale, const std::optional<InkColor>& background, bool forCapture,
                                bool applyFrame) {
    QImage image = render(base, scene, size, scale, background, forCapture, std::nullopt);
    if (applyFrame && scene.imageFrame)
        return addFrame(image, *scene.imageFrame, scale);
    return image;
}

QImage SceneRenderer::compositeContent(const std::optional<QImage>& base, const Scene& scene, Size size,
                                       double scale, const std::optional<InkColor>& background,
                                       bool forCapture, std::optional<QSize> pixelSize) {
    return render(base, scene, size, scale, background, forCapture, pixelSize);
}

namespace {

// Draws one object into the painter it is given, as styled or at full strength.
using ObjectPaint = std::function<void(QPainter& context, bool fullStrength)>;

// Hands every object drawn to `each` in layer order, with whether it draws anything weaker than full
// strength and whether it is made from the pixels below it (a mosaic). A sticker that cannot be decoded
// throws unless `allowMissingStickers` is set.
void eachDrawnObject(
    const Scene& scene, bool forCapture, bool allowMissingStickers,
    const std::function<void(const ObjectPaint& paint, bool translucent, bool readsBelow)>& each) {
    QList<Sticker> drawn;
    for (const Sticker& sticker : scene.stickers())
        if (drawsSticker(sticker, forCapture))
            drawn.append(sticker);
    StickerImageCache::DecodingSession session(StickerImageCache::shared(), drawn);
    for (const SceneObject& object : scene.orderedObjects()) {
        if (const Sticker* sticker = object.sticker()) {
            if (!drawsSticker(*sticker, forCapture))
                continue;
            QImage image;
            try {
                image = session.image(*sticker);
            } catch (...) {
                if (allowMissingStickers)
                    continue;
                throw;
            }
            if (!isDrawableFrame(sticker->frame))
                continue;
            const double opacity = sticker->opacity > 0 ? std::min(sticker->opacity, 1.0) : 0.0;
            const Rect frame = sticker->frame;
            each(
                [&image, opacity, frame](QPainter& context, bool fullStrength) {
                    context.save();
                    context.setOpacity(fullStrength ? 1.0 : opacity);
                    context.setRenderHint(QPainter::SmoothPixmapTransform);
                    context.drawImage(toQt(frame), image);
                    context.restore();
                },
                opacity < 1, false);
        } else if (const Mark* mark = object.mark(); mark && mark->visible) {
            each(
                [mark](QPainter& context, bool fullStrength) {
                    if (fullStrength)
                        unblendedInk::drawAtFullStrength(*mark, context);
                    else
                        SceneRenderer::drawMark(*mark, context);
                },
                unblendedInk::isTranslucent(*mark), mark->tool == Tool::mosaic);
        }
    }
}

} // namespace

void SceneRenderer::drawScene(const Scene& scene, QPainter& context, bool forCapture,
                              bool allowMissingStickers) {
    context.save();
    context.setRenderHint(QPainter::Antialiasing, true);
    try {
        eachDrawnObject(scene, forCapture, allowMissingStickers,
                        [&context](const ObjectPaint& paint, bool, bool) { paint(context, false); });
    } catch (...) {
        context.restore();
        throw;
    }
    context.restore();
}

void unblendedInk::drawScene(const Scene& scene, QPainter& context, QPoint origin, int cell) noexcept {
    QPaintDevice* device = context.device();
    if (!device || device->devType() != QInternal::Image) {
        SceneRenderer::draw(scene, context, false);
        return;
    }
    try {
        const auto& target = *static_cast<const QImage*>(device);
        const auto blank = [&target] {
            QImage layer(target.size(), QImage::Format_ARGB32_Premultiplied);
            layer.setDevicePixelRatio(target.devicePixelRatio());
            layer.fill(Qt::transparent);
            return layer;
        };
        const QTransform transform = context.worldTransform();
        const auto paintInto = [&transform](QImage& layer, const ObjectPaint& paint, bool fullStrength) {
            QPainter painter(&layer);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setWorldTransform(transform);
            paint(painter, fullStrength);
        };
        // Objects at full strength are decided together; where one edge lies over another's, the pixel
        // is opaque and kept as drawn.
        QImage run;
        const auto lay = [&](QImage& layer, const QImage& full) {
            apply(layer, full, origin, cell);
            context.save();
            context.resetTransform();
            context.setOpacity(1);
            context.setCompositionMode(QPainter::CompositionMode_SourceOver);
            context.drawImage(QPointF(0, 0), layer);
            context.restore();
        };
        const auto flush = [&] {
            if (!run.isNull())
                lay(run, QImage());
            run = QImage();
        };
        eachDrawnObject(scene, false, true, [&](const ObjectPaint& paint, bool translucent, bool readsBelow) {
            if (readsBelow) {
                // A mosaic is made of what lies below it in the window, as decided so far; its blocks
                // are mixtures of those pixels by nature.
                flush();
                QImage below = target.copy();
                paintInto(below, paint, false);
                apply(below, QImage(), origin, cell);
                context.save();
                context.resetTransform();
                context.setOpacity(1);
                context.setCompositionMode(QPainter::CompositionMode_Source);
                context.drawImage(QPointF(0, 0), below);
                context.restore();
                return;
            }
            if (!translucent) {
                if (run.isNull())
                    run = blank();
                paintInto(run, paint, false);
                return;
            }
            flush();
            QImage drawn = blank();
            QImage full = blank();
            paintInto(drawn, paint, false);
            paintInto(full, paint, true);
            lay(drawn, full);
        });
        flush();
    } catch (...) {
    }
}

void SceneRenderer::draw(const Scene& scene, QPainter& context, bool forCapture) noexcept {
    try {
        drawScene(scene, context, forCapture, true);
    } catch (...) {
    }
}

void SceneRenderer::forEachBand(int height, const std::function<void(int top, int bottom)>& rows) {
    const int bands = bandCount(height);
    runEach(bands, [&](int band) { rows(bandTop(band, bands, height), bandTop(band + 1, bands, height)); });
}

} // namespace zavo
