#pragma once

#include "Document/Scene.h"
#include "Foundation/Geometry.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QUrl>
#include <QUuid>
#include <cstdint>
#include <optional>

namespace zavo {

class OperationCancellation;

// An image to import into a capture's scene: its bytes, or (with `url` set) the file it is read from. The
// clipboard import only hands in bytes.
struct CaptureResultImageSource {
    QByteArray data;
    std::optional<QUrl> url = std::nullopt;

    static CaptureResultImageSource file(const QUrl& url) { return {QByteArray(), url}; }
};

struct PreparedCaptureImages {
    Scene scene;
    QSet<QUuid> stickerIDs;
};

// Places images as stickers on a capture's scene: each re-encoded as PNG, scaled to at most 65% of the
// placement rectangle on each axis (never enlarged), centred on `center` and cascaded 16 points per image,
// then held inside the rectangle, and put behind every other object (first in the layer order) or, for
// images the user drops or pastes onto a capture task, on top of them. The scene is validated after each
// image, and its sticker images against the document's decoded-size budget at the end. Runs off the main
// thread; throws CoreError (too large, not an image, a URL that is no local file), the file's read errors,
// validation errors and CancellationError; the first failing source ends the call.
class CaptureImagePreparation {
public:
    enum class Stacking { behind, onTop };

    static constexpr std::int64_t maximumDataBytes = 67'108'864;
    static constexpr std::int64_t decodedByteLimit = 536'870'912;
    static constexpr double placementShare = 0.65;
    static constexpr double cascade = 16;

    static PreparedCaptureImages prepare(const QList<CaptureResultImageSource>& sources, Scene scene,
                                         Size size, Rect placement, Point center,
                                         const OperationCancellation& cancellation,
                                         Stacking stacking = Stacking::behind);
};

} // namespace zavo
