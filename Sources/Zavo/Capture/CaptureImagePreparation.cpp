#include "Capture/CaptureImagePreparation.h"

#include "Document/ProjectValidation.h"
#include "Foundation/CoreError.h"
#include "Foundation/OperationCancellation.h"
#include "Rendering/SceneRenderer.h"

#include <algorithm>

namespace zavo {

PreparedCaptureImages CaptureImagePreparation::prepare(const QList<CaptureResultImageSource>& sources,
                                                       Scene scene, Size size, Rect placement, Point center,
                                                       const OperationCancellation& cancellation,
                                                       Stacking stacking) {
    PreparedCaptureImages result;
    for (qsizetype index = 0; index < sources.size(); ++index) {
        cancellation.check();
        const CaptureResultImageSource& source = sources[index];
        // Checked before decoding, so oversized data costs no decoder work.
        if (!source.url && source.data.size() > maximumDataBytes)
            throw CoreError::tooLarge();
        QByteArray png;
        double imageWidth = 0;
        double imageHeight = 0;
        {
            // One decoded image at a time; the sticker keeps our own encoding, never the bytes brought in.
            const QImage image = source.url ? SceneRenderer::loadImage(*source.url, decodedByteLimit)
                                            : SceneRenderer::decodeImage(source.data, decodedByteLimit);
            png = SceneRenderer::encode(image);
            imageWidth = image.width();
            imageHeight = image.height();
        }
        const double scale = std::min({placement.width() * placementShare / imageWidth,
                                       placement.height() * placementShare / imageHeight, 1.0});
        const double width = scale * imageWidth;
        const double height = scale * imageHeight;
        const double step = cascade * double(index);
        const double x =
            std::max(std::min(center.x - width / 2 + step, placement.maxX() - width), placement.minX());
        const double y =
            std::max(std::min(center.y - height / 2 + step, placement.maxY() - height), placement.minY());
        Sticker sticker(png, Rect(x, y, width, height), 1, false, true, true);
        const QUuid id = sticker.id;
        scene.updateStickers([&](QList<Sticker>& stickers) { stickers.append(std::move(sticker)); });
        // Layer order runs back to front. Behind: each new sticker goes behind every object already there,
        // so the task's own annotations stay visible over imported images. On top: what the user just
        // dropped or pasted is the object they see and go on working with.
        scene.moveObjects({id}, stacking == Stacking::onTop);
        ProjectStore::validateScene(scene, size, false);
        result.stickerIDs.insert(id);
    }
    result.scene = std::move(scene);
    return result;
}

} // namespace zavo
