/*
 * Answers which object lies under a point and moves, turns or scales a whole scene. Each changing
 * operation rewrites coordinates in the object lists and keeps every id, so the layer order
 * survives. Rotation and scaling work on copies: rotation stores its results once every sticker
 * image has been turned, and scaling returns a new scene after validation.
 */
#include "Document/ProjectValidation.h"
#include "Document/Scene.h"
#include "Foundation/CoreError.h"
#include "Rendering/SceneRenderer.h"
#include "Rendering/StickerImageCache.h"

#include <QHash>
#include <cmath>
#include <numbers>

namespace zavo {
namespace {

// A quarter turn clockwise of a rectangle in an image `height` high.
Rect turned(const Rect& r, double height) {
    // The old bottom edge becomes the new left edge: in an image 100 high, x 10, y 20, 30 x 40
    // becomes x 40, y 10, 40 x 30.
    return Rect(height - r.maxY(), r.origin.x, r.size.height, r.size.width);
}

Rect scaled(const Rect& r, double f) {
    return Rect(r.origin.x * f, r.origin.y * f, r.size.width * f, r.size.height * f);
}

} // namespace

std::optional<SceneObject> Scene::hitTest(Point point, double tolerance) const {
    // A negative or NaN tolerance fails the comparison and counts as 0, so it can't shrink a
    // sticker's frame.
    const double t = tolerance > 0 ? tolerance : 0;
    const QList<SceneObject> objects = orderedObjects();
    for (auto it = objects.crbegin(); it != objects.crend(); ++it) {
        if (const Sticker* sticker = it->sticker()) {
            if (sticker->visible && sticker->opacity > 0 && sticker->frame.insetBy(-t, -t).contains(point))
                return *it;
        } else if (it->mark()->hitTest(point, t)) {
            return *it;
        }
    }
    return std::nullopt;
}

void Scene::translate(double dx, double dy) {
    updateMarks([&](MarkList& marks) {
        for (qsizetype i = 0; i < marks.size(); ++i)
            marks[i].translate(dx, dy);
    });
    updateStickers([&](QList<Sticker>& stickers) {
        for (Sticker& sticker : stickers)
            sticker.frame = sticker.frame.offsetBy(dx, dy);
    });
    if (captureRegion)
        captureRegion = captureRegion->offsetBy(dx, dy);
}

void Scene::rotateClockwise(Size imageSize) {
    const double height = imageSize.height;
    // A local copy, because decoding or encoding an image may throw halfway through the loop.
    QList<Sticker> stickers = stickers_;
    // Stickers with identical bytes are turned once and keep sharing their bytes.
    QHash<QByteArray, QByteArray> turnedImages;
    for (Sticker& sticker : stickers) {
        auto found = turnedImages.constFind(sticker.png);
        if (found == turnedImages.constEnd()) {
            const QImage image = StickerImageCache::shared().image(sticker);
            found = turnedImages.insert(sticker.png,
                                        SceneRenderer::encode(SceneRenderer::rotateClockwise(image)));
        }
        sticker.png = *found;
        sticker.frame = turned(sticker.frame, height);
    }
    MarkList marks = marks_;
    for (qsizetype i = 0; i < marks.size(); ++i) {
        Mark& mark = marks[i];
        // With two points the corner is implied at the second x and the first y. After the turn
        // that rule would pick the other corner, so the bend is stored as a real point first.
        if (mark.tool == Tool::arrow && mark.style.arrowKind == ArrowKind::elbow && mark.points.size() == 2)
            mark.points.insert(1, Point{mark.points[1].x, mark.points[0].y});
        // Both coordinates are read before p is assigned: at height 100, (10, 20) becomes (80,
        // 10).
        for (Point& p : mark.points)
            p = {height - p.y, p.x};
        // Width and height swap, so a ratio of 2 becomes 0.5.
        if ((mark.tool == Tool::rectangle || mark.tool == Tool::ellipse) && mark.style.shapeAspectRatio)
            mark.style.shapeAspectRatio = 1 / *mark.style.shapeAspectRatio;
        if (mark.tool == Tool::text || mark.tool == Tool::number)
            mark.textRotation += std::numbers::pi / 2;
    }
    updateStickers([&](QList<Sticker>& list) { list = std::move(stickers); });
    updateMarks([&](MarkList& list) { list = std::move(marks); });
    if (captureRegion)
        captureRegion = turned(*captureRegion, height);
    if (captureAspectRatio)
        captureAspectRatio = 1 / *captureAspectRatio;
}

Scene Scene::pixelScaled(double factor) const {
    // NaN and infinity are refused here too, before any coordinate is multiplied.
    if (!std::isfinite(factor) || factor <= 0)
        throw CoreError::tooLarge();
    Scene copy = *this;
    copy.updateMarks([&](MarkList& marks) {
        for (qsizetype i = 0; i < marks.size(); ++i) {
            Mark& mark = marks[i];
            for (Point& p : mark.points)
                p = p * factor;
            mark.style.width *= factor;
            mark.style.fontSize *= factor;
            mark.style.decorationScale *= factor;
            mark.style.mosaicBlockSize *= factor;
            if (mark.textContainerWidth)
                *mark.textContainerWidth *= factor;
        }
    });
    copy.updateStickers([&](QList<Sticker>& stickers) {
        for (Sticker& sticker : stickers)
            sticker.frame = scaled(sticker.frame, factor);
    });
    if (copy.captureRegion)
        copy.captureRegion = scaled(*copy.captureRegion, factor);
    // Other placements keep their width unscaled.
    if (copy.imageFrame && copy.imageFrame->placement == ImageFramePlacement::legacyInset)
        copy.imageFrame->width *= factor;
    // Runs last so that it sees the scaled values; passing true also has the sticker images
    // checked, and any error reaches the caller instead of a scene.
    ProjectStore::validateScene(copy, Size{1, 1}, true);
    return copy;
}

} // namespace zavo
