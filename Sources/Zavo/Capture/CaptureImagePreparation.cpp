#include "Capture/CaptureImagePreparation.h"

#include "Document/ProjectValidation.h"
#include "Foundation/CoreError.h"
#include "Foundation/OperationCancellation.h"
#include "Rendering/DeclaredImageSize.h"
#include "Rendering/SceneRenderer.h"

#include <QBuffer>
#include <QImageReader>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace zavo {

namespace {

struct EncodedImage {
    QByteArray png;
    double width = 0;
    double height = 0;
};

// The decoded bytes of the images being worked on at once stay within the import's decoded-size limit,
// as they would one image at a time; an image that alone takes more than the rest of the budget waits
// until it runs alone.
class DecodeBudget {
public:
    explicit DecodeBudget(std::int64_t limit) : limit_(limit) {}

    std::int64_t acquire(std::int64_t bytes) {
        bytes = std::clamp<std::int64_t>(bytes, 0, limit_);
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [&] { return used_ == 0 || used_ + bytes <= limit_; });
        used_ += bytes;
        return bytes;
    }
    void release(std::int64_t bytes) {
        {
            const std::lock_guard lock(mutex_);
            used_ -= bytes;
        }
        freed_.notify_all();
    }

private:
    const std::int64_t limit_;
    std::int64_t used_ = 0;
    std::mutex mutex_;
    std::condition_variable freed_;
};

// What decoding the image will take, from its header alone; the whole budget when the header cannot be
// read (the decoder then reports why).
std::int64_t expectedBytes(const CaptureResultImageSource& source, std::int64_t limit) {
    QBuffer buffer;
    QImageReader reader;
    if (source.url) {
        if (!source.url->isLocalFile())
            return 0;
        reader.setFileName(source.url->toLocalFile());
    } else {
        buffer.setData(source.data);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
    }
    const QSize size = declaredImageSize(reader);
    if (!size.isValid())
        return limit;
    // A header may declare sides up to 2^31 - 1, whose bytes would not fit in 64 bits.
    const std::int64_t pixels = std::int64_t(size.width()) * size.height();
    return pixels > limit / 4 ? limit : pixels * 4;
}

EncodedImage encode(const CaptureResultImageSource& source, DecodeBudget& budget) {
    // Checked before decoding, so oversized data costs no decoder work.
    if (!source.url && source.data.size() > CaptureImagePreparation::maximumDataBytes)
        throw CoreError::tooLarge();
    const std::int64_t held =
        budget.acquire(expectedBytes(source, CaptureImagePreparation::decodedByteLimit));
    try {
        const QImage image =
            source.url ? SceneRenderer::loadImage(*source.url, CaptureImagePreparation::decodedByteLimit)
                       : SceneRenderer::decodeImage(source.data, CaptureImagePreparation::decodedByteLimit);
        // The sticker keeps an encoding of our own, never the bytes brought in.
        EncodedImage encoded{SceneRenderer::encode(image), double(image.width()), double(image.height())};
        budget.release(held);
        return encoded;
    } catch (...) {
        budget.release(held);
        throw;
    }
}

} // namespace

PreparedCaptureImages CaptureImagePreparation::prepare(const QList<CaptureResultImageSource>& sources,
                                                       Scene scene, Size size, Rect placement, Point center,
                                                       const OperationCancellation& cancellation,
                                                       Stacking stacking) {
    // Decoding and encoding, the slow part, run for several images at once; the stickers are then placed
    // in the sources' order. The first source that fails (in that order) fails the whole call.
    const qsizetype count = sources.size();
    std::vector<EncodedImage> encoded(static_cast<std::size_t>(count));
    std::vector<std::exception_ptr> errors(static_cast<std::size_t>(count));
    std::atomic<qsizetype> next = 0;
    std::atomic<qsizetype> firstFailure = count;
    DecodeBudget budget(decodedByteLimit);
    const auto work = [&] {
        for (qsizetype index = next++; index < count; index = next++) {
            // Sources after one that failed are not worth the work.
            if (index > firstFailure.load())
                continue;
            try {
                cancellation.check();
                encoded[static_cast<std::size_t>(index)] = encode(sources[index], budget);
            } catch (...) {
                errors[static_cast<std::size_t>(index)] = std::current_exception();
                for (qsizetype seen = firstFailure.load(); index < seen;)
                    if (firstFailure.compare_exchange_weak(seen, index))
                        break;
            }
        }
    };
    const int workers = int(std::min<qsizetype>(count, std::clamp(QThread::idealThreadCount(), 1, 8)));
    {
        std::vector<std::jthread> helpers;
        for (int i = 1; i < workers; ++i)
            helpers.emplace_back(work);
        work();
    }

    const QList<Sticker> original = scene.stickers();
    PreparedCaptureImages result;
    for (qsizetype index = 0; index < count; ++index) {
        if (const std::exception_ptr& error = errors[static_cast<std::size_t>(index)])
            std::rethrow_exception(error);
        const EncodedImage& image = encoded[static_cast<std::size_t>(index)];
        const double scale = std::min({placement.width() * placementShare / image.width,
                                       placement.height() * placementShare / image.height, 1.0});
        const double width = scale * image.width;
        const double height = scale * image.height;
        const double step = cascade * double(index);
        const double x =
            std::max(std::min(center.x - width / 2 + step, placement.maxX() - width), placement.minX());
        const double y =
            std::max(std::min(center.y - height / 2 + step, placement.maxY() - height), placement.minY());
        Sticker sticker(image.png, Rect(x, y, width, height), 1, false, true, true);
        const QUuid id = sticker.id;
        scene.updateStickers([&](QList<Sticker>& stickers) { stickers.append(std::move(sticker)); });
        // Layer order runs back to front. Behind: each new sticker goes behind every object already there,
        // so the task's own annotations stay visible over imported images. On top: what the user just
        // dropped or pasted is the object they see and go on working with.
        scene.moveObjects({id}, stacking == Stacking::onTop);
        ProjectStore::validateScene(scene, size, false);
        result.stickerIDs.insert(id);
    }
    // The sticker images of the whole scene must decode within the document's budget. The new ones were
    // just encoded from decoded images, so their size is known and they decode; the images already there
    // are proven within what the new ones leave.
    if (count > 0) {
        QSet<QByteArray> seen;
        for (const Sticker& sticker : original)
            seen.insert(sticker.png);
        std::int64_t fresh = 0;
        for (qsizetype index = 0; index < count; ++index) {
            const EncodedImage& image = encoded[static_cast<std::size_t>(index)];
            if (!seen.contains(image.png)) {
                seen.insert(image.png);
                fresh += std::int64_t(image.width) * std::int64_t(image.height) * 4;
            }
        }
        if (fresh > ProjectStore::stickerDecodedByteLimit)
            throw CoreError::tooLarge();
        ProjectStore::validateStickerResources(original, ProjectStore::stickerDecodedByteLimit - fresh);
    } else {
        ProjectStore::validateScene(scene, size, true);
    }
    result.scene = std::move(scene);
    return result;
}

} // namespace zavo
