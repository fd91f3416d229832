#include "Document/ProjectValidation.h"

#include "Rendering/SceneRenderer.h"
#include "Rendering/StickerImageCache.h"

#include <QSet>
#include <cmath>

namespace zavo::ProjectStore {

namespace {

constexpr double coordinateLimit = 10'000'000;
constexpr double styleLimit = 100'000;

// NaN fails every comparison, so each test below refuses it without a separate check.
bool within(double value, double low, double high) {
    return value >= low && value <= high;
}

bool withinMagnitude(double value, double limit) {
    return std::isfinite(value) && std::abs(value) <= limit;
}

// (0, high]
bool positiveAtMost(double value, double high) {
    return value > 0 && value <= high;
}

bool isUnitColor(const InkColor& color) {
    return color.isWithinUnitRange();
}

// A UTF-16 unit never takes more than three UTF-8 bytes, so most names are measured without converting.
qsizetype utf8Length(const QString& text, qsizetype limit) {
    if (text.size() * 3 <= limit)
        return text.size();
    return text.toUtf8().size();
}

void requireCaptureRegion(const Rect& region) {
    const Rect r = region.standardized();
    if (!withinMagnitude(r.origin.x, coordinateLimit) || !withinMagnitude(r.origin.y, coordinateLimit) ||
        !withinMagnitude(r.size.width, coordinateLimit) || !withinMagnitude(r.size.height, coordinateLimit) ||
        !(r.size.width > 0) || !(r.size.height > 0))
        json::fail("invalid capture region");
}

struct MarkTotals {
    std::int64_t points = 0;
    std::int64_t textBytes = 0;
    QSet<std::int64_t> arrowNumbers;
};

void requireMark(const Mark& mark, bool allowsRepeatedArrowNumbers, MarkTotals& totals) {
    const InkStyle& style = mark.style;

    if (!allowsRepeatedArrowNumbers && countsForArrowNumbering(mark)) {
        const auto before = totals.arrowNumbers.size();
        totals.arrowNumbers.insert(mark.number);
        if (totals.arrowNumbers.size() == before)
            json::fail("duplicate numbered arrow");
    }

    if (mark.textContainerWidth) {
        const double width = *mark.textContainerWidth;
        const double low = style.usesPixelMetrics ? style.decorationScale : 1;
        if (!std::isfinite(width) || !within(width, low, styleLimit))
            json::fail("invalid text layout width");
    }

    const std::int64_t textBytes = mark.textByteCount();
    totals.points += mark.points.size();
    totals.textBytes += textBytes;

    if (!style.hasValidPixelMetrics() || mark.tool == Tool::select || mark.points.isEmpty() ||
        totals.points > Scene::maximumTotalPoints || totals.textBytes > Scene::maximumTotalTextBytes ||
        textBytes > Scene::maximumMarkTextBytes || utf8Length(style.fontName, 1024) > 1024 ||
        mark.number < 1 || mark.number > 1'000'000 || !std::isfinite(mark.textRotation) ||
        !positiveAtMost(style.decorationScale, 1000) || !positiveAtMost(style.width, styleLimit) ||
        !positiveAtMost(style.fontSize, styleLimit))
        json::fail("invalid annotation");

    if (!within(style.opacity, 0, 1) || !within(style.outlineWidth, 0, styleLimit) ||
        !positiveAtMost(style.mosaicBlockSize, styleLimit) || !isUnitColor(style.outlineColor))
        json::fail("invalid extended style");

    if ((style.shapeAspectRatio && !within(*style.shapeAspectRatio, 0.01, 100)) ||
        !within(style.textBackgroundOpacity, 0, 1) || !within(style.textBackgroundPadding, 0, 100) ||
        !isUnitColor(style.textBackgroundColor))
        json::fail("invalid shape or text background");

    if (!isUnitColor(style.color))
        json::fail("invalid coordinates or colors");
    for (const Point& point : mark.points) {
        if (!withinMagnitude(point.x, coordinateLimit) || !withinMagnitude(point.y, coordinateLimit))
            json::fail("invalid coordinates or colors");
    }
}

void requireSticker(const Sticker& sticker, std::int64_t& pngBytes) {
    pngBytes += sticker.png.size();
    // Width and height count by magnitude: a frame stored with a negative size still covers an area.
    const Rect& frame = sticker.frame;
    const double width = std::abs(frame.size.width);
    const double height = std::abs(frame.size.height);
    if (!withinMagnitude(frame.origin.x, coordinateLimit) ||
        !withinMagnitude(frame.origin.y, coordinateLimit) || !withinMagnitude(width, coordinateLimit) ||
        !withinMagnitude(height, coordinateLimit) || !(width > 0) || !(height > 0) ||
        !within(sticker.opacity, 0, 1) || pngBytes > Scene::maximumTotalStickerBytes)
        json::fail("invalid sticker");
}

// Everything but the objects, in the order the full check asks.
void requireSceneSettings(const Scene& scene, Size size) {
    if (scene.outputOptions && !scene.outputOptions->hasValidRanges())
        json::fail("invalid task output");
    SceneRenderer::validateOutput(size, 1);
    if (!scene.hasValidLayerOrder())
        json::fail("invalid scene layer order");
    if (scene.marks().size() > Scene::maximumMarks || scene.stickers().size() > Scene::maximumStickers)
        json::fail("too many objects");
    if (scene.imageFrame && !scene.imageFrame->isValid())
        json::fail("invalid image frame");
    if (!within(scene.nextArrowNumber, 1, Scene::maximumCounter))
        json::fail("invalid arrow sequence");
    if (!within(scene.nextNumber, 1, Scene::maximumCounter))
        json::fail("invalid number sequence");
    if (scene.captureRegion)
        requireCaptureRegion(*scene.captureRegion);
    if (scene.captureAspectRatio && !positiveAtMost(*scene.captureAspectRatio, 10'000))
        json::fail("invalid capture ratio");
}

void requireStickers(const Scene& scene) {
    std::int64_t pngBytes = 0;
    for (const Sticker& sticker : scene.stickers())
        requireSticker(sticker, pngBytes);
}

} // namespace

void validateScene(const Scene& scene, Size size, bool validateAssets) {
    requireSceneSettings(scene, size);

    MarkTotals totals;
    for (const Mark& mark : scene.marks())
        requireMark(mark, scene.allowsRepeatedArrowNumbers, totals);

    requireStickers(scene);

    if (validateAssets)
        validateStickerResources(scene.stickers(), stickerDecodedByteLimit);
}

// ---- SceneValidator

void SceneValidator::validate(const Scene& scene, Size size) {
    // The settings and the stickers are few and checked whole, in the full check's order; only the marks
    // are checked by what changed. Whenever the marks may fail, the full check gives the first reason.
    requireSceneSettings(scene, size);
    if (!base_ || !checkChangedMarks(scene)) {
        validateScene(scene, size, false);
        remember(scene);
        return;
    }
    requireStickers(scene);
}

void SceneValidator::forget() {
    base_.reset();
    arrowNumbers_.clear();
    repeatedArrowNumbers_ = 0;
}

void SceneValidator::remember(const Scene& scene) {
    forget();
    points_ = 0;
    textBytes_ = 0;
    for (const Mark& mark : scene.marks()) {
        points_ += mark.points.size();
        textBytes_ += mark.textByteCount();
        if (countsForArrowNumbering(mark))
            countArrowNumber(mark.number, 1);
    }
    base_ = scene;
}

void SceneValidator::countArrowNumber(std::int64_t number, int change) {
    int& count = arrowNumbers_[number];
    // Each number held more than once counts its extra holders.
    repeatedArrowNumbers_ -= std::max(count - 1, 0);
    count += change;
    repeatedArrowNumbers_ += std::max(count - 1, 0);
    if (count == 0)
        arrowNumbers_.remove(number);
}

bool SceneValidator::checkChangedMarks(const Scene& scene) {
    const MarkList& before = base_->marks();
    const MarkList& after = scene.marks();
    // Marks still stored where the remembered scene stores them were checked with it; the others lie
    // between the marks both lists begin and end with.
    const auto [head, tail] = before.sharedEnds(after);
    const qsizetype removedEnd = before.size() - tail;
    const qsizetype addedEnd = after.size() - tail;
    // A change of most marks is checked whole: that reads no more than reading the difference.
    if ((removedEnd - head) + (addedEnd - head) > after.size() / 2 + 64)
        return false;

    // Each mark alone. Its share of the totals is at most the scene's, so a share past a limit means a
    // scene past it.
    MarkTotals added;
    try {
        for (qsizetype i = head; i < addedEnd; ++i)
            requireMark(after[i], true, added);
    } catch (const std::exception&) {
        return false;
    }
    std::int64_t points = points_ + added.points;
    std::int64_t textBytes = textBytes_ + added.textBytes;
    for (qsizetype i = head; i < removedEnd; ++i) {
        points -= before[i].points.size();
        textBytes -= before[i].textByteCount();
    }
    // The running totals of the full check only grow, so they pass at every mark when they pass at the end.
    if (points > Scene::maximumTotalPoints || textBytes > Scene::maximumTotalTextBytes)
        return false;

    const auto countRange = [&](const MarkList& marks, qsizetype from, qsizetype to, int change) {
        for (qsizetype i = from; i < to; ++i) {
            if (countsForArrowNumbering(marks[i]))
                countArrowNumber(marks[i].number, change);
        }
    };
    countRange(before, head, removedEnd, -1);
    countRange(after, head, addedEnd, 1);
    if (!scene.allowsRepeatedArrowNumbers && repeatedArrowNumbers_ > 0) {
        countRange(after, head, addedEnd, -1);
        countRange(before, head, removedEnd, 1);
        return false;
    }
    points_ = points;
    textBytes_ = textBytes;
    base_ = scene;
    return true;
}

void validateStickerResources(const QList<Sticker>& stickers, std::int64_t byteLimit) {
    // Identical images are reckoned and decoded once, at their first appearance.
    QList<const Sticker*> distinct;
    QSet<QByteArray> seen;
    for (const Sticker& sticker : stickers) {
        if (seen.contains(sticker.png))
            continue;
        seen.insert(sticker.png);
        distinct.append(&sticker);
    }

    // The whole budget is reckoned from the image headers before any bitmap is allocated.
    std::int64_t total = 0;
    for (const Sticker* sticker : std::as_const(distinct)) {
        const std::int64_t estimate = SceneRenderer::estimatedDecodedBytes(sticker->png);
        if (estimate > byteLimit - total)
            throw CoreError::tooLarge();
        total += estimate;
    }
    for (const Sticker* sticker : std::as_const(distinct))
        StickerImageCache::shared().image(*sticker);
}

} // namespace zavo::ProjectStore
