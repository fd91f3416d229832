#pragma once

#include "Document/Scene.h"
#include "Output/ImageOutputOptions.h"

#include <QByteArray>
#include <QImage>

namespace zavo {

class OperationCancellation;

// An image made ready to be pinned: the rendered picture as PNG with its pixel size.
struct PreparedPin {
    QByteArray png;
    int width = 0;
    int height = 0;
};

// Renders `base` with `scene` as the output options say and encodes it, off the main thread; every
// pinning task (a document, a region, a result panel) prepares its sticker this way. Throws when
// `cancellation` was cancelled before or after the work.
PreparedPin preparePin(const QImage& base, const Scene& scene, Size size, const ImageOutputOptions& options,
                       const OperationCancellation& cancellation);

} // namespace zavo
