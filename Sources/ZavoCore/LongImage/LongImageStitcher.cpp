#include "LongImage/LongImageStitcher.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zavo {

namespace {

constexpr std::int64_t maximumSide = 32768;
constexpr std::int64_t comparisonChunk = 65536;

LongImageError fail(LongImageError::Kind kind) {
    return LongImageError(kind);
}

// Fewer rows than this could match by chance in ordinary content, so they are never taken as the
// scroll distance; very short frames have no candidate at all.
std::int64_t minimumOverlap(std::int64_t frameHeight) {
    if (frameHeight >= 128)
        return 32;
    if (frameHeight >= 8)
        return frameHeight / 4;
    if (frameHeight >= 3)
        return 2;
    return frameHeight; // no candidate below frameHeight
}

} // namespace

// Holds the state lock for one whole operation. On every way out, a cancellation seen by then frees
// the memory before the lock is released, so that a cancel that could not take the lock still frees it.
class LongImageStitcher::Operation {
public:
    explicit Operation(LongImageStitcher& owner) : owner_(owner) {
        owner_.stateLock_.lock();
        try {
            owner_.checkCancellation();
        } catch (...) {
            end();
            throw;
        }
    }
    ~Operation() { end(); }

private:
    void end() {
        if (ended_)
            return;
        ended_ = true;
        if (owner_.cancellation_.isCancelled())
            owner_.releaseMemory();
        owner_.stateLock_.unlock();
    }

    LongImageStitcher& owner_;
    bool ended_ = false;
};

LongImageStitcher::LongImageStitcher(LongImageBudget budget) : budget_(budget) {}

void LongImageStitcher::checkCancellation() const {
    if (cancellation_.isCancelled())
        throw fail(LongImageError::Kind::cancelled);
}

void LongImageStitcher::releaseMemory() {
    std::vector<std::uint8_t>().swap(bytes_);
    previous_ = QImage();
    std::vector<RetainedFrame>().swap(retainedFrames_);
    retainedBytes_ = 0;
}

void LongImageStitcher::reserve(std::int64_t outputBytes, std::int64_t frameBytes,
                                std::int64_t additionalRetainedBytes) const {
    const std::int64_t maximum = budget_.maximumBytes;
    if (outputBytes < 0 || frameBytes < 0 || additionalRetainedBytes < 0 || maximum < 0)
        throw fail(LongImageError::Kind::budgetExceeded);
    // 4 × output + 4 × frame + retained + additional ≤ maximum, evaluated so that nothing overflows.
    if (maximum / 4 < outputBytes)
        throw fail(LongImageError::Kind::budgetExceeded);
    std::int64_t left = maximum - 4 * outputBytes;
    if (left / 4 < frameBytes)
        throw fail(LongImageError::Kind::budgetExceeded);
    left -= 4 * frameBytes;
    if (left < retainedBytes_)
        throw fail(LongImageError::Kind::budgetExceeded);
    left -= retainedBytes_;
    if (left < additionalRetainedBytes)
        throw fail(LongImageError::Kind::budgetExceeded);
}

bool LongImageStitcher::matches(const Pixels& pixels, std::int64_t offset, std::int64_t length) const {
    if (previous_.isNull() || pixels.isNull())
        return length == 0;
    const std::uint8_t* left = previous_.constBits() + offset;
    const std::uint8_t* right = pixels.constBits();
    std::int64_t done = 0;
    bool equal = true;
    while (done < length) {
        checkCancellation();
        const std::int64_t chunk = std::min(length - done, comparisonChunk);
        if (std::memcmp(left + done, right + done, static_cast<std::size_t>(chunk)) != 0) {
            equal = false;
            break;
        }
        done += chunk;
    }
    checkCancellation();
    return equal;
}

LongImageStitcher::Pixels LongImageStitcher::redraw(const QImage& frame, std::int64_t frameBytes) const {
    try {
        // A format conversion, not a painter: the same image always gives the same bytes.
        QImage bitmap = frame.format() == pixelFormat ? frame : frame.convertToFormat(pixelFormat);
        if (bitmap.isNull())
            throw fail(LongImageError::Kind::budgetExceeded);
        checkCancellation();
        if (bitmap.bytesPerLine() * static_cast<std::int64_t>(bitmap.height()) != frameBytes) {
            // Rows with padding (an image over foreign memory) are packed into a new bitmap.
            QImage packed(bitmap.width(), bitmap.height(), pixelFormat);
            if (packed.isNull() || packed.bytesPerLine() != 4 * bitmap.width())
                throw fail(LongImageError::Kind::budgetExceeded);
            for (int row = 0; row < bitmap.height(); ++row)
                std::memcpy(packed.scanLine(row), bitmap.constScanLine(row), 4 * bitmap.width());
            bitmap = packed;
        } else if (bitmap.constBits() == frame.constBits()) {
            // The caller's own image: take a copy of our own, so that no later write of theirs reaches it.
            bitmap = bitmap.copy();
            if (bitmap.isNull())
                throw fail(LongImageError::Kind::budgetExceeded);
        }
        checkCancellation();
        return bitmap;
    } catch (const std::bad_alloc&) {
        throw fail(LongImageError::Kind::budgetExceeded);
    }
}

bool LongImageStitcher::append(const QImage& frame) {
    Operation operation(*this);
    const std::int64_t frameWidth = frame.width();
    const std::int64_t height = frame.height();
    // Size bounds come before the comparison with the held size.
    if (frames_ >= budget_.maximumFrames || frameWidth < 1 || height < 1 || frameWidth > maximumSide ||
        height > budget_.maximumHeight || budget_.maximumBytes / height < 4 * frameWidth)
        throw fail(LongImageError::Kind::budgetExceeded);
    if (frames_ > 0 && (frameWidth != width_ || height != frameHeight_))
        throw fail(LongImageError::Kind::inconsistentSize);

    const std::int64_t bytesPerRow = 4 * frameWidth;
    const std::int64_t frameBytes = bytesPerRow * height;
    if (frames_ == 0)
        reserve(frameBytes, frameBytes, 0);
    else
        reserve(static_cast<std::int64_t>(bytes_.size()), frameBytes, 0);

    Pixels pixels = redraw(frame, frameBytes);

    if (frames_ == 0) {
        reserve(frameBytes, frameBytes, frameBytes);
        std::vector<std::uint8_t> output;
        std::vector<RetainedFrame> retained;
        try {
            output.assign(pixels.constBits(), pixels.constBits() + frameBytes);
            retained.push_back({QUuid::createUuid(), pixels, height});
        } catch (const std::bad_alloc&) {
            throw fail(LongImageError::Kind::budgetExceeded);
        }
        width_ = frameWidth;
        height_ = height;
        frameHeight_ = height;
        bytes_.swap(output);
        previous_ = pixels;
        frames_ = 1;
        retainedFrames_.swap(retained);
        retainedBytes_ = frameBytes;
        return true;
    }

    if (matches(pixels, 0, frameBytes)) {
        checkCancellation();
        return false;
    }

    const std::int64_t minimum = minimumOverlap(frameHeight_);
    std::int64_t found = 0;
    for (std::int64_t overlap = minimum; overlap < frameHeight_; ++overlap) {
        checkCancellation();
        const std::int64_t offset = (frameHeight_ - overlap) * bytesPerRow;
        // The first row rejects nearly every wrong distance before a band is compared.
        if (!matches(pixels, offset, bytesPerRow))
            continue;
        if (!matches(pixels, offset, overlap * bytesPerRow))
            continue;
        if (found != 0)
            throw fail(LongImageError::Kind::ambiguousOverlap);
        found = overlap;
    }
    if (found == 0)
        throw fail(LongImageError::Kind::noOverlap);

    const std::int64_t added = frameHeight_ - found;
    const std::int64_t newHeight = height_ + added;
    if (newHeight > budget_.maximumHeight || newHeight > maximumSide ||
        budget_.maximumBytes / bytesPerRow < newHeight)
        throw fail(LongImageError::Kind::budgetExceeded);
    reserve(newHeight * bytesPerRow, frameBytes, frameBytes);
    checkCancellation();

    // Both containers grow before anything changes, so the commit below cannot fail half-way.
    try {
        // Grown by half again at least, so that a run of frames does not copy the output each time.
        const auto needed = static_cast<std::size_t>(newHeight * bytesPerRow);
        if (bytes_.capacity() < needed)
            bytes_.reserve(std::max(needed, bytes_.capacity() + bytes_.capacity() / 2));
        retainedFrames_.reserve(retainedFrames_.size() + 1);
    } catch (const std::bad_alloc&) {
        throw fail(LongImageError::Kind::budgetExceeded);
    }
    const std::uint8_t* end = pixels.constBits() + frameBytes;
    bytes_.insert(bytes_.end(), end - added * bytesPerRow, end);
    height_ = newHeight;
    previous_ = pixels;
    ++frames_;
    retainedFrames_.push_back({QUuid::createUuid(), pixels, added});
    retainedBytes_ += frameBytes;
    return true;
}

bool LongImageStitcher::removeFrame(const QUuid& id) {
    Operation operation(*this);
    const auto found = std::find_if(retainedFrames_.begin(), retainedFrames_.end(),
                                    [&](const RetainedFrame& frame) { return frame.id == id; });
    if (found == retainedFrames_.end())
        return false;
    std::int64_t start = 0;
    for (auto it = retainedFrames_.begin(); it != found; ++it)
        start += it->addedHeight;
    const std::int64_t bytesPerRow = 4 * width_;
    const std::int64_t cutStart = start * bytesPerRow;
    const std::int64_t cut = found->addedHeight * bytesPerRow;
    const std::int64_t outputBytes = static_cast<std::int64_t>(bytes_.size());
    reserve(outputBytes, frameHeight_ * bytesPerRow, 0);

    checkCancellation();

    // The rows are cut in place: erasing bytes allocates nothing and cannot fail, and the capacity
    // stays for the frames still to come.
    bytes_.erase(bytes_.begin() + cutStart, bytes_.begin() + cutStart + cut);
    const std::int64_t removedBytes = static_cast<std::int64_t>(found->pixels.sizeInBytes());
    const std::int64_t removedHeight = found->addedHeight;
    retainedFrames_.erase(found);
    retainedBytes_ -= removedBytes;
    height_ -= removedHeight;
    frames_ = static_cast<std::int64_t>(retainedFrames_.size());
    previous_ = retainedFrames_.empty() ? QImage() : retainedFrames_.back().pixels;
    if (retainedFrames_.empty()) {
        width_ = 0;
        height_ = 0;
        frameHeight_ = 0;
    }
    return true;
}

std::vector<LongImageFrameSummary> LongImageStitcher::frameSummaries() {
    Operation operation(*this);
    std::vector<LongImageFrameSummary> summaries;
    summaries.reserve(retainedFrames_.size());
    for (const RetainedFrame& frame : retainedFrames_)
        summaries.push_back({frame.id, width_, frameHeight_, frame.addedHeight});
    return summaries;
}

QImage LongImageStitcher::finish() {
    Operation operation(*this);
    if (frames_ == 0)
        throw fail(LongImageError::Kind::empty);
    // A copy, never a wrapper of the output buffer, which the next append reallocates.
    QImage image(static_cast<int>(width_), static_cast<int>(height_), pixelFormat);
    if (image.isNull())
        throw fail(LongImageError::Kind::empty);
    const std::size_t rowBytes = static_cast<std::size_t>(4 * width_);
    for (std::int64_t row = 0; row < height_; ++row)
        std::memcpy(image.scanLine(static_cast<int>(row)), bytes_.data() + row * rowBytes, rowBytes);
    checkCancellation();
    return image;
}

void LongImageStitcher::cancel() {
    cancellation_.cancel();
    if (stateLock_.try_lock()) {
        releaseMemory();
        stateLock_.unlock();
    }
}

std::int64_t LongImageStitcher::heldBytes() {
    std::lock_guard guard(stateLock_);
    std::int64_t held = static_cast<std::int64_t>(bytes_.capacity());
    for (const RetainedFrame& frame : retainedFrames_)
        held += static_cast<std::int64_t>(frame.pixels.sizeInBytes());
    if (!previous_.isNull() &&
        (retainedFrames_.empty() || previous_.cacheKey() != retainedFrames_.back().pixels.cacheKey()))
        held += static_cast<std::int64_t>(previous_.sizeInBytes());
    return held;
}

} // namespace zavo
