#pragma once

#include "Capture/CaptureRecords.h"
#include "Document/Scene.h"
#include "History/CanvasHistoryPersistence.h"

#include <QImage>
#include <optional>

namespace zavo {

// One finished capture rectangle: the cut pixels, the annotations in the cut's pixel coordinates,
// and the two composited together.
struct CaptureResult {
    // The largest difference allowed between a frame's horizontal and vertical pixel scale.
    static constexpr double scaleTolerance = 0.0001;

    QImage base;
    Scene scene;
    Size size;
    QImage image; // base with scene, for capture, without the image frame
    std::optional<CanvasHistoryPersistence> history;

    // Cuts `rect` (logical points of the frame) out of the frame at the frame's pixel scale, carries
    // the scene and the history (already in pixels) along, and appends a "Crop" to the history. Pure;
    // any failure throws and nothing is returned in part. Runs on a worker thread.
    static CaptureResult prepare(const CapturedFrame& frame, const Scene& scene, const Rect& rect,
                                 const std::optional<CanvasHistoryPersistence>& history);
};

} // namespace zavo
