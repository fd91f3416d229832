#pragma once

#include "Document/InkStyle.h"
#include "Document/Scene.h"
#include "Editing/BadgeNumbering.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

// The edits a canvas makes on the objects of its scene. Each takes the current scene and returns the
// changed copy that the editing model then commits as one action; none of them changes anything else.
// Every other scene field (frame, output options, capture region and ratio) is carried over unchanged.
namespace zavo::selectionEditing {

// Added to both coordinates of every pasted or duplicated object.
inline constexpr double pasteOffset = 16;

// The selected ids of objects that exist, are listed in the layer order and are not locked.
QSet<QUuid> editable(const Scene& scene, const QSet<QUuid>& selected);

// The scene without the marks and stickers in `ids`.
Scene deleting(const Scene& scene, const QSet<QUuid>& ids);

// Moves the selected objects that are not locked: every point of a mark, the origin of a sticker.
Scene moving(const Scene& scene, const QSet<QUuid>& selected, double dx, double dy);

// The layer order with `ids` brought to the front (or sent to the back), all the way or one step.
// One step moves a contiguous run of them as a block and leaves an object already at the end in place.
Scene reordered(const Scene& scene, const QSet<QUuid>& ids, bool front, bool oneStep);

// Sets the lock (or visibility) flag of the given objects, whatever their lock state.
Scene settingLocked(const Scene& scene, const QSet<QUuid>& ids, bool locked);
Scene settingVisible(const Scene& scene, const QSet<QUuid>& ids, bool visible);

// No objects; numbering counters, frame, output options and capture region stay.
Scene cleared(const Scene& scene);

// A scene of only the objects in `ids` (locked ones included), in the relative layer order they have
// in `scene`, counters derived from the numbers they carry. Nothing else is copied.
Scene extracted(const Scene& scene, const QSet<QUuid>& ids);
// What the copy command puts on the pasteboard: the extracted selection, keeping whether numbered
// arrows may repeat.
Scene selectionScene(const Scene& scene, const QSet<QUuid>& selected);

// Where pasting a scene puts its objects.
struct Insertion {
    Scene scene;
    // The identities of the pasted objects.
    QSet<QUuid> inserted;
};

// Pastes the objects of `pasted` in front of everything, with fresh ids, moved by `offset` on both axes.
// A pasted badge keeps its number unless that number is taken (by the history, a host, the scene or an
// earlier pasted badge); then it takes the first free number from the scene's counter up, and the
// counters move past every pasted number. The reservation callbacks are called only when needed.
Insertion inserting(const Scene& scene, const Scene& pasted, double offset,
                    const std::function<badgeNumbering::Numbers()>& takenArrowNumbers,
                    const std::function<badgeNumbering::Numbers()>& takenNumbers);

// A change applied to each selected sticker.
class StickerChange {
public:
    // The opacity field of the property panel, in per cent; text that is no number changes nothing.
    static StickerChange opacityPercent(const QString& text);
    // "Exclude stickers from capture" passes true, "Include stickers in capture" false.
    static StickerChange captureExclusion(bool excluded);
    // The opacity items of the context menu: 0.25, 0.5, 0.75 or 1.
    static StickerChange opacity(double fraction);

    // Nothing is clamped: scene validation refuses an opacity outside 0 to 1.
    void apply(Sticker& sticker) const;

private:
    std::optional<double> opacity_;
    std::optional<bool> includedInCapture_;
};

// Applies `change` in place to the stickers in `ids`.
Scene updatingStickers(const Scene& scene, const QSet<QUuid>& ids, const StickerChange& change);

// The marks of `marks` in `ids` take `style` whole. With `shapeBounds`, a locked aspect ratio in
// `style`, and a rectangle or ellipse mark, the mark is reshaped to the ratio from its origin, within the
// union of its bounds and `shapeBounds`. The style keys of the restyled marks' tools are added to
// `toolKeys`.
MarkList restyled(MarkList marks, const QSet<QUuid>& ids, const InkStyle& style,
                  const std::optional<Rect>& shapeBounds, QSet<QString>& toolKeys);

} // namespace zavo::selectionEditing
