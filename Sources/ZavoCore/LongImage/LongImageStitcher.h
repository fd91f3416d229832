#pragma once

#include "Foundation/OperationCancellation.h"
#include "LongImage/LongImageError.h"

#include <QImage>
#include <QUuid>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace zavo {

struct LongImageBudget {
    std::int64_t maximumHeight = 0;
    std::int64_t maximumBytes = 0;
    std::int64_t maximumFrames = 0;

    // What one long screenshot may hold: 20,000 rows, 256 MiB, 100 frames.
    static LongImageBudget longScreenshot() { return {20000, 268435456, 100}; }
};

struct LongImageFrameSummary {
    QUuid id;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t addedHeight = 0;

    bool operator==(const LongImageFrameSummary&) const = default;
};

// Joins frames of one locked screen region into one tall image. A frame is accepted only when its top
// rows repeat, byte for byte, exactly one band at the bottom of the last accepted frame; the rows below
// that band are appended. Frames are kept whole so that one can be taken out again later.
//
// Operations are synchronous and serialised by one lock each holds from start to end; `cancel()` may
// come from any thread and never waits: it marks the token and frees the memory only when no operation
// runs, otherwise the running one notices within one 64 KiB comparison chunk and frees it as it ends.
// A failing operation changes nothing: every check comes before the first change.
class LongImageStitcher {
public:
    explicit LongImageStitcher(LongImageBudget budget);
    LongImageStitcher(const LongImageStitcher&) = delete;
    LongImageStitcher& operator=(const LongImageStitcher&) = delete;

    // True when the output grew; false when the frame equals the last accepted one and was ignored.
    bool append(const QImage& frame);
    // False when no held frame has that identifier.
    bool removeFrame(const QUuid& id);
    std::vector<LongImageFrameSummary> frameSummaries();
    // The output as an image owning its own bytes; the stitcher's state does not change.
    QImage finish();
    void cancel();
    // Bytes of pixels held now (output and retained frames); never throws, waits for a running operation.
    std::int64_t heldBytes();

    // Frames are compared in this form: 4 bytes per pixel, rows packed top to bottom.
    static constexpr QImage::Format pixelFormat = QImage::Format_RGBA8888_Premultiplied;

private:
    // A frame in the compared format with rows packed back to back; shared, never written after.
    using Pixels = QImage;
    struct RetainedFrame {
        QUuid id;
        Pixels pixels;
        std::int64_t addedHeight = 0;
    };
    class Operation;

    bool matches(const Pixels& pixels, std::int64_t offset, std::int64_t length) const;
    void reserve(std::int64_t outputBytes, std::int64_t frameBytes,
                 std::int64_t additionalRetainedBytes) const;
    void checkCancellation() const;
    void releaseMemory();
    Pixels redraw(const QImage& frame, std::int64_t frameBytes) const;

    const LongImageBudget budget_;
    std::vector<std::uint8_t> bytes_;
    Pixels previous_;
    std::int64_t width_ = 0;
    std::int64_t height_ = 0;
    std::int64_t frameHeight_ = 0;
    std::int64_t frames_ = 0;
    std::vector<RetainedFrame> retainedFrames_;
    std::int64_t retainedBytes_ = 0;
    std::mutex stateLock_;
    OperationCancellation cancellation_;
};

} // namespace zavo
