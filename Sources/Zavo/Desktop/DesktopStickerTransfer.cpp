/*
 * Moves stickers from one display's scene to another's by building two new scenes and returning
 * them as a pair. The inputs are constant and the work is done on copies, so a throw at any step
 * leaves the caller's scenes as they were. The order is to collect the stickers, check sizes and
 * identities, refit each frame, then check both results against the editing budget and the project
 * rules.
 */
#include "Desktop/DesktopStickerTransfer.h"

#include "Document/ProjectValidation.h"

#include <algorithm>
#include <cmath>

namespace zavo::DesktopSceneOperations {

namespace {

// Each Kind returns inside the switch; the empty text is reached only by a value outside the
// enumeration.
const char* messageOf(TransferError::Kind kind) {
    switch (kind) {
    case TransferError::Kind::invalidGeometry:
        return "The display or sticker geometry changed. Select the target display again.";
    case TransferError::Kind::sceneLimit:
        return "This scene has reached its object or resource limit. Save a project and start another "
               "document.";
    case TransferError::Kind::identityConflict:
        return "The destination already contains one of these objects. The stickers were not moved.";
    }
    return "";
}

// Rejects NaN, infinity, zero and negative numbers, so later divisions by a width or height have a
// positive divisor.
bool usable(double value) {
    return std::isfinite(value) && value > 0;
}

} // namespace

TransferError::TransferError(Kind kind) : ZavoError(messageOf(kind)), kind_(kind) {}

std::pair<Scene, Scene> transferStickers(const QSet<QUuid>& ids, const Scene& source, const Scene& target,
                                         Size sourceSize, Size targetSize) {
    QList<Sticker> moving;
    for (const SceneObject& object : source.orderedObjects())
        if (const Sticker* sticker = object.sticker();
            sticker && !sticker->locked && ids.contains(sticker->id))
            moving.append(*sticker);
    // Comes before the size checks: with nothing to move, even unusable display sizes do not
    // throw.
    if (moving.isEmpty())
        return {source, target};
    if (!usable(sourceSize.width) || !usable(sourceSize.height) || !usable(targetSize.width) ||
        !usable(targetSize.height))
        throw TransferError(TransferError::Kind::invalidGeometry);

    // Built from the collected stickers, not from `ids`, which may also name locked stickers or
    // marks. Those must stay in the source.
    QSet<QUuid> movingIDs;
    for (const Sticker& sticker : moving)
        movingIDs.insert(sticker.id);
    Scene newSource = source;
    newSource.updateStickers([&](QList<Sticker>& stickers) {
        stickers.removeIf([&](const Sticker& sticker) { return movingIDs.contains(sticker.id); });
    });
    // An object id must stay unique within a scene, so one clash stops the whole transfer, not
    // just that sticker.
    for (const QUuid& id : target.layerOrder())
        if (movingIDs.contains(id))
            throw TransferError(TransferError::Kind::identityConflict);

    Scene newTarget = target;
    QList<Sticker> placed;
    for (Sticker sticker : moving) {
        const Rect frame = sticker.frame;
        if (!std::isfinite(frame.minX()) || !std::isfinite(frame.minY()) || !usable(frame.width()) ||
            !usable(frame.height()))
            throw TransferError(TransferError::Kind::invalidGeometry);
        // The smallest ratio wins, so both sides fit and the proportions hold. A 2000 by 1000
        // sticker on a 1000 by 800 display gives 0.5 and becomes 1000 by 500; the 1.0 keeps
        // smaller ones at their size.
        const double scale =
            std::min({1.0, targetSize.width / frame.width(), targetSize.height / frame.height()});
        const double width = frame.width() * scale;
        const double height = frame.height() * scale;
        // The left edge keeps its share of the display's width, then is pulled in so the sticker
        // fits. At 1500 of 2000, the target of 1000 gives 750; a sticker 400 wide is moved back to
        // 600. The inner maximum keeps the upper bound from falling below zero, which std::clamp
        // requires.
        const double x = std::clamp(targetSize.width * (frame.minX() / std::max(sourceSize.width, 1.0)), 0.0,
                                    std::max(targetSize.width - width, 0.0));
        const double y = std::clamp(targetSize.height * (frame.minY() / std::max(sourceSize.height, 1.0)),
                                    0.0, std::max(targetSize.height - height, 0.0));
        sticker.frame = Rect(x, y, width, height);
        placed.append(sticker);
    }
    // New stickers land on top of the target's layer order, in their source order.
    newTarget.updateStickers([&](QList<Sticker>& stickers) { stickers.append(placed); });

    if (!newSource.isWithinEditingBudget() || !newTarget.isWithinEditingBudget())
        throw TransferError(TransferError::Kind::sceneLimit);
    ProjectStore::validateScene(newSource, sourceSize, false);
    ProjectStore::validateScene(newTarget, targetSize, false);
    return {newSource, newTarget};
}

} // namespace zavo::DesktopSceneOperations
