#pragma once

#include "Document/Scene.h"
#include "Foundation/Geometry.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QUuid>
#include <cstdint>

namespace zavo {

class OperationCancellation;

// An image to import into a capture's scene, as bytes (the only form the clipboard import uses).
struct CaptureResultImageSource {
    QByteArray data;
};

struct PreparedCaptureImages {
    Scene scene;
    QSet<QUuid> stickerIDs;
};

// Places images as stickers on a capture's scene: each re-encoded as PNG, scaled to at most 65% of the
// placement rectangle on each axis (never enlarged), centred on `center` and cascaded 16 points per image,
// then held inside the rectangle, and put behind every other object (first in the layer order). The scene is
// validated after each image. Runs off the main thread; throws CoreError (too large, not an image),
// validation errors and CancellationError.
class CaptureImagePreparation {
public:
    static constexpr std::int64_t maximumDataBytes = 67'108'864;
    static constexpr std::int64_t decodedByteLimit = 536'870'912;
    static constexpr double placementShare = 0.65;
    static constexpr double cascade = 16;

    static PreparedCaptureImages prepare(const QList<CaptureResultImageSource>& sources, Scene scene,
                                         Size size, Rect placement, Point center,
                                         const OperationCancellation& cancellation);
};

} // namespace zavo
