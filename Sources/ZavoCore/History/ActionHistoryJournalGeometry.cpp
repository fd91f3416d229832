/*
 * Moves recorded history and scenes between coordinate systems. pixelScaled multiplies the lengths
 * of a whole journal: it works on a copy, going from the initial scene through each action's sizes
 * and image edit down to its mutations, whose stored JSON is decoded, scaled and written back. The
 * other path serves image edits: matrix turns an edit into a transform, and the transform
 * overloads apply it to a scene by way of its marks and stickers. An identity transform returns
 * its input unchanged.
 */
#include "Document/Mark.h"
#include "Document/Sticker.h"
#include "History/ActionHistoryJournal.h"
#include "Rendering/SceneRenderer.h"
#include "Rendering/StickerImageCache.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zavo {

namespace {

constexpr std::string_view invalidValue = "invalid history property value";

Size scaled(Size size, double f) {
    return {size.width * f, size.height * f};
}

Rect scaled(const Rect& rect, double f) {
    return {rect.origin * f, scaled(rect.size, f)};
}

QByteArray text(const Json& value) {
    return json::dumpBytes(value);
}

// A missing or undecodable placement counts as not inset rather than failing the scaling.
bool isLegacyInset(const std::optional<QByteArray>& value) {
    if (!value)
        return false;
    try {
        return json::toEnum<ImageFramePlacement>(json::parse(*value, invalidValue), invalidValue) ==
               ImageFramePlacement::legacyInset;
    } catch (const CoreError&) {
        return false;
    }
}

// The patch values that hold lengths in the journal's unit, rewritten for the factor. The frame's width
// is a length only for an inset frame: an outside frame is measured in points whatever the unit.
void scalePatches(QList<HistoryPropertyPatch>& patches, double f) {
    using Path = QList<std::string>;
    static const Path numberPaths[] = {{"style", "width"},
                                       {"style", "fontSize"},
                                       {"style", "decorationScale"},
                                       {"style", "mosaicBlockSize"},
                                       {"textContainerWidth"}};
    static const Path frameWidth{"imageFrame", "width"};
    static const Path framePlacement{"imageFrame", "placement"};
    // The width patch alone does not tell its unit, so the placement is looked up among the same
    // mutation's patches, where globalsPatches records the two together. Without a placement patch
    // the width stays as it is.
    const auto placement =
        std::find_if(patches.cbegin(), patches.cend(),
                     [](const HistoryPropertyPatch& patch) { return patch.path == framePlacement; });
    const bool insetFrame = placement != patches.cend() && isLegacyInset(placement->value);

    for (HistoryPropertyPatch& patch : patches) {
        // A patch without a value records a removal and holds no length.
        if (!patch.value)
            continue;
        const bool number =
            std::find(std::begin(numberPaths), std::end(numberPaths), patch.path) != std::end(numberPaths) ||
            (insetFrame && patch.path == frameWidth);
        if (number) {
            // The patch stores JSON text, so the number is parsed, multiplied and written back: a
            // width of 4 with factor 2 becomes 8.
            const double value = json::toDouble(json::parse(*patch.value, invalidValue), invalidValue);
            patch.value = text(json::number(value * f));
        } else if (patch.path == Path{"captureRegion"}) {
            const Rect region = json::toRect(json::parse(*patch.value, invalidValue), invalidValue);
            patch.value = text(json::rect(scaled(region, f)));
        } else if (patch.path == Path{"imageFrame"}) {
            // A frame recorded as one patch carries its own placement, which decides here instead
            // of insetFrame. For an outside frame the stored bytes stay untouched.
            ImageFrameStyle frame = ImageFrameStyle::fromJson(json::parse(*patch.value, invalidValue));
            if (frame.placement == ImageFramePlacement::legacyInset) {
                frame.width *= f;
                patch.value = text(frame.toJson());
            }
        }
    }
}

void scaleMutation(HistoryMutation& mutation, double f) {
    constexpr std::string_view invalidPayload = "invalid history payload";
    if (mutation.payload && mutation.kind == HistoryMutation::Kind::createMark) {
        const Mark mark = Mark::fromJson(json::parse(*mutation.payload, invalidPayload));
        // Scaled as a mark of a scene is, and validated on the way.
        const Scene alone = Scene({mark}, {}).pixelScaled(f);
        mutation.payload = text(alone.marks().front().toJson());
    } else if (mutation.payload && mutation.kind == HistoryMutation::Kind::createSticker) {
        // Only the frame is in the journal's unit; the image data is kept as it is.
        Sticker sticker = Sticker::fromJson(json::parse(*mutation.payload, invalidPayload));
        sticker.frame = scaled(sticker.frame, f);
        mutation.payload = text(sticker.toJson());
    }
    // Old and new sides are scaled alike, so the mutation still describes a change between two
    // scenes of the new unit.
    for (auto* points : {&mutation.oldPoints, &mutation.newPoints}) {
        if (*points) {
            for (Point& point : **points)
                point = point * f;
        }
    }
    for (auto* frame : {&mutation.oldFrame, &mutation.newFrame}) {
        if (*frame)
            **frame = scaled(**frame, f);
    }
    scalePatches(mutation.properties, f);
}

} // namespace

ActionHistoryJournal ActionHistoryJournal::pixelScaled(double factor) const {
    // Zero, negative, infinite and not-a-number factors all stop here, before anything is copied.
    if (!std::isfinite(factor) || !(factor > 0))
        throw CoreError::tooLarge();
    ActionHistoryJournal result = *this;
    // Uses the setter because a byte estimate is kept together with the initial scene.
    result.setInitialScene(initialScene_.pixelScaled(factor));
    if (initialSize_)
        result.initialSize_ = scaled(*initialSize_, factor);
    // Covers every recorded action, also those that are disabled or that no version lists, since
    // they can come back later.
    for (HistoryAction& action : result.actions_) {
        if (action.inputSize)
            action.inputSize = scaled(*action.inputSize, factor);
        // Crops and replacements hold lengths of their own. A rotation has none and relies on
        // inputSize, scaled just above.
        if (action.imageEdit && action.imageEdit->isCrop())
            action.imageEdit->rect = scaled(action.imageEdit->rect, factor);
        else if (action.imageEdit && action.imageEdit->isReplace())
            action.imageEdit->size = scaled(action.imageEdit->size, factor);
        for (HistoryMutation& mutation : action.mutations)
            scaleMutation(mutation, factor);
    }
    result.requireEditingBudget();
    return result;
}

Transform ActionHistoryJournal::matrix(const HistoryImageEdit& edit, std::optional<Size> inputSize) {
    switch (edit.kind) {
    case HistoryImageEdit::Kind::crop: {
        const Rect& r = edit.rect;
        // The absolute values let a negative width or height pass, while a zero one is refused.
        const double width = std::abs(r.size.width);
        const double height = std::abs(r.size.height);
        if (!r.origin.isFinite() || !std::isfinite(width) || !std::isfinite(height) || !(width > 0) ||
            !(height > 0))
            throw CoreError::invalidProject("invalid history crop");
        // The crop's corner becomes the new origin: with a crop at (30, 20), the point (50, 50)
        // moves to (20, 30).
        return Transform::translation(-r.minX(), -r.minY());
    }
    case HistoryImageEdit::Kind::replace:
        return Transform::identity();
    case HistoryImageEdit::Kind::rotateClockwise:
        if (!inputSize)
            throw CoreError::invalidProject("missing history image size");
        // Maps (x, y) to (height - y, x): in an image 600 high, (10, 20) goes to (580, 10). That
        // is why the input height must be known.
        return {0, 1, -1, 0, inputSize->height, 0};
    }
    return Transform::identity();
}

Mark ActionHistoryJournal::transform(const Mark& mark, const Transform& m) {
    if (m.isIdentity())
        return mark;
    Mark result = mark;
    QList<Point> points = mark.points;
    // The corner of a two-point elbow is implied by the axes; after a turn those axes are swapped, so
    // the corner has to become a point of its own first.
    if (mark.tool == Tool::arrow && mark.style.arrowKind == ArrowKind::elbow && points.size() == 2)
        points.insert(1, Point{points[1].x, points[0].y});
    // With an elbow from (0, 0) to (10, 5), the added corner is (10, 0). A clockwise turn at
    // height 100 gives (100, 0), (100, 10), (95, 10); two points alone would imply the corner (95,
    // 0).
    for (Point& point : points)
        point = m.apply(point);
    result.points = std::move(points);
    // Width and height trade places in a quarter turn, so a ratio of 1.6 becomes 0.625.
    if ((mark.tool == Tool::rectangle || mark.tool == Tool::ellipse) && mark.style.shapeAspectRatio &&
        m.isQuarterTurn())
        result.style.shapeAspectRatio = 1 / *mark.style.shapeAspectRatio;
    // For these tools the points do not carry the direction, so the angle is added: π/2 for a
    // clockwise turn, 0 for a crop's shift. The sum is not wrapped to one full turn.
    if (mark.tool == Tool::text || mark.tool == Tool::number)
        result.textRotation += std::atan2(m.b, m.a);
    return result;
}

Sticker ActionHistoryJournal::transform(const Sticker& sticker, const Transform& m) {
    if (m.isIdentity())
        return sticker;
    Sticker result = sticker;
    result.frame = m.apply(sticker.frame);
    // Whole quarter turns, rounded half away from zero, as 0 to 3 clockwise turns.
    const double turns = std::round(std::atan2(m.b, m.a) / (std::numbers::pi / 2));
    // The double modulo brings negative turns into range: -1 gives 3. An angle that is not finite
    // counts as no turn.
    const int quarterTurns = std::isfinite(turns) ? ((static_cast<int>(turns) % 4) + 4) % 4 : 0;
    // A mapped frame alone would leave the picture upright in a turned box, so the pixels are
    // turned and encoded anew. For a shift the stored image is neither decoded nor rewritten.
    if (quarterTurns != 0) {
        QImage image = StickerImageCache::shared().image(sticker);
        for (int i = 0; i < quarterTurns; ++i)
            image = SceneRenderer::rotateClockwise(image);
        result.png = SceneRenderer::encode(image);
    }
    return result;
}

Scene ActionHistoryJournal::transform(const Scene& scene, const Transform& m) {
    // Starting from a copy keeps the scene settings that have no coordinates.
    Scene result = scene;
    if (m.isIdentity())
        return result;
    MarkList marks;
    marks.reserve(scene.marks().size());
    for (const Mark& mark : scene.marks())
        marks.append(transform(mark, m));
    QList<Sticker> stickers;
    stickers.reserve(scene.stickers().size());
    for (const Sticker& sticker : scene.stickers())
        stickers.append(transform(sticker, m));
    result.setMarks(std::move(marks));
    result.setStickers(std::move(stickers));
    if (scene.captureRegion)
        result.captureRegion = m.apply(*scene.captureRegion);
    // As with a mark's shape ratio, a quarter turn inverts it; a crop's shift leaves it alone.
    if (scene.captureAspectRatio && m.isQuarterTurn())
        result.captureAspectRatio = 1 / *scene.captureAspectRatio;
    return result;
}

} // namespace zavo
