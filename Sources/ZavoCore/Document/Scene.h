#pragma once

#include "Document/ImageFrameStyle.h"
#include "Document/LayerOrder.h"
#include "Document/Mark.h"
#include "Document/MarkList.h"
#include "Document/SceneObject.h"
#include "Document/Sticker.h"
#include "Foundation/Geometry.h"
#include "Foundation/Json.h"
#include "Output/ImageOutputOptions.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QVariantMap>
#include <cstdint>
#include <optional>

namespace zavo {

// A numbered arrow: it carries a badge and counts for the arrow numbering of its scene.
bool countsForArrowNumbering(const Mark& mark);

// Settings a reader hands to every scene it decodes, nested ones included (a history archive passes
// its own on to the scenes inside it).
using DecoderUserInfo = QVariantMap;

// The annotation document of one image.
//
// Scenes are copied on every edit, drag and history step, so the object lists are implicitly shared:
// copying a scene costs O(1), and comparing two copies short-cuts on the shared lists. The marks are
// shared one by one as well (MarkList): a copy that changes one mark stores one new mark.
//
// The layer order lists every object id once, from back to front. Every change of the object lists
// brings it up to date (new objects land on top, ids of removed objects go); only replacing an object
// by one with the same id leaves it alone, so the object keeps its place.
class Scene {
public:
    // Document limits, shared by the reader and the validator.
    static constexpr qsizetype maximumMarks = 100'000;
    static constexpr qsizetype maximumStickers = 1'000;
    static constexpr std::int64_t maximumTotalPoints = 1'000'000;
    static constexpr std::int64_t maximumTotalTextBytes = 8'388'608;
    static constexpr std::int64_t maximumMarkTextBytes = 1'000'000;
    static constexpr std::int64_t maximumTotalStickerBytes = 67'108'864;
    // The counters name the next number to hand out, so they may pass the largest badge number by one.
    static constexpr std::int64_t maximumCounter = 1'000'001;

    // When a reader's user info maps this key to the Boolean true, a scene without a layer order is
    // refused instead of given the default order. Project packages of the newer formats set it.
    static inline const QString requiresLayerOrder = QStringLiteral("ZavoSceneRequiresLayerOrder");

    std::optional<ImageFrameStyle> imageFrame;
    std::optional<ImageOutputOptions> outputOptions;
    std::int64_t nextArrowNumber = 1;
    std::int64_t nextNumber = 1;
    bool allowsRepeatedArrowNumbers = false;
    std::optional<Rect> captureRegion;
    std::optional<double> captureAspectRatio;

    // An empty scene: no objects, counters at 1.
    Scene() = default;
    // The counters follow the numbered arrows and number marks given; stickers start below the marks.
    Scene(MarkList marks, QList<Sticker> stickers);

    const MarkList& marks() const { return marks_; }
    const QList<Sticker>& stickers() const { return stickers_; }
    void setMarks(MarkList marks);
    void setStickers(QList<Sticker> stickers);
    // Changes the list in place (`change` receives a MarkList&), then brings the layer order up to date.
    template <class Change> void updateMarks(Change&& change) {
        // Held so that every mark the change writes is stored anew and the change can be found by storage.
        const MarkList before = marks_;
        change(marks_);
        normalizeOrderAfter(before);
    }
    template <class Change> void updateStickers(Change&& change) {
        change(stickers_);
        normalizeOrder();
    }

    // ---- layer order

    const LayerOrder& layerOrder() const { return layerOrder_; }
    const LayerOrder& orderedIDs() const { return layerOrder_; }
    // Stores the list and normalizes it.
    void setOrderedIDs(LayerOrder ids);

    // Keeps the ids of existing objects (first occurrence, in their order) and appends the objects not
    // yet listed: stickers in list order, then marks in list order.
    void normalizeOrder();
    // Every object id exactly once and nothing else; false when two objects share an id. Kept up to date
    // by every change, so asking costs nothing.
    bool hasValidLayerOrder() const { return validLayerOrder_; }
    // The objects back to front; ids of no object are skipped, objects missing from the order left out.
    QList<SceneObject> orderedObjects() const;
    // Moves the given objects above (or below) all others, keeping relative orders. Never normalizes.
    void moveObjects(const QSet<QUuid>& ids, bool toFront);
    // Replaces the object at `index`. The same id keeps its place in the order; a new id (that no other
    // object may have) goes to the top. False, changing nothing, for a bad index or a taken id.
    bool replaceMark(qsizetype index, Mark mark);
    bool replaceSticker(qsizetype index, Sticker sticker);

    // ---- editing budget

    // The memory the scene is reckoned to take while it is edited.
    std::int64_t estimatedEditingBytes() const;
    // The counting limits of the validator, tested without raising an error.
    bool isWithinEditingBudget() const;

    // ---- JSON form

    // Reads a scene under the document limits; every failure is CoreError::invalidProject.
    static Scene fromJson(const Json& value, const DecoderUserInfo& userInfo = {});
    static Scene fromJsonBytes(const QByteArray& data, const DecoderUserInfo& userInfo = {});
    Json toJson() const;
    // The older pasteboard form of copied annotations: a bare array of mark objects.
    static Scene decodeLegacyMarks(const QByteArray& data);

    bool operator==(const Scene& other) const;

    // ---- geometry (SceneGeometry.cpp)

    // The topmost visible object under the point, stickers by their frame grown by the tolerance.
    std::optional<SceneObject> hitTest(Point point, double tolerance) const;
    // Moves every object, hidden and locked ones too, and the capture region.
    void translate(double dx, double dy);
    // A quarter turn clockwise in an image of `imageSize` before the turn (only its height matters).
    // Sticker images are turned and re-encoded; when one fails, its error is thrown and nothing changes.
    void rotateClockwise(Size imageSize);
    // The scene in pixels of a base image drawn at `factor`: coordinates and pixel sizes scaled,
    // decorations in `decorationScale` units. The copy is validated; the receiver never changes.
    Scene pixelScaled(double factor) const;

private:
    enum class Counter { arrow, number };
    // One more than the largest number of the numbered arrows (or number marks), within 1 ... 1,000,001.
    static std::int64_t derivedCounter(const MarkList& marks, Counter counter);
    // The answer of hasValidLayerOrder, found by reading every object.
    bool computedValidLayerOrder() const;
    // normalizeOrder after a change of the marks from `before`, looking only at the marks the change
    // stored anew while the order was valid: an edit of one mark among 100,000 reads one mark, not all.
    void normalizeOrderAfter(const MarkList& before);

    MarkList marks_;
    QList<Sticker> stickers_;
    LayerOrder layerOrder_;
    bool validLayerOrder_ = true;
};

} // namespace zavo
