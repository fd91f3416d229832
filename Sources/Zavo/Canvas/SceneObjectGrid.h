#pragma once

#include "Document/Scene.h"
#include "Foundation/Geometry.h"

#include <QList>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

namespace zavo {

// The canvas's indexes name an object of a scene by a mark's index, or -(index + 1) for a sticker's.
namespace sceneObjects {

// An id of the layer order that no object has.
inline constexpr qsizetype missing = std::numeric_limits<qsizetype>::min();

// The objects of `scene` back to front, one per id of its layer order, as the renderer reads it: a sticker
// takes the place of a mark with the same id.
QList<qsizetype> order(const Scene& scene);

// Marks stored anew: `removed` from `head` of the marks before, `added` there in their place.
struct Span {
    qsizetype head = 0;
    qsizetype removed = 0;
    qsizetype added = 0;
};

// The order of objects for `scene`, brought from `orderBefore`, that of the scene before, when the two
// differ only by `marks` and at most `mostLookedUp` ids between their layer orders' shared ends
// (`orderHead` and `orderTail` ids long); none when it must be made anew.
std::optional<QList<qsizetype>> followedOrder(const Scene& scene, Span marks, qsizetype orderHead,
                                              qsizetype orderTail, const QList<qsizetype>& orderBefore,
                                              qsizetype mostLookedUp);

} // namespace sceneObjects

// The objects of a scene, each in the square cells of the scene its area reaches, with their places in the
// layer order, so that what meets an area is found from the cells under it and put back to front as a pass
// over the order would put it. Changed in place as an edit changes the scene.
struct SceneObjectGrid {
    SceneObjectGrid(double cellSide, qint64 mostCellsHeld)
        : cellSide(cellSide), mostCellsHeld(mostCellsHeld) {}

    struct Span {
        qint64 left = 0, top = 0, right = -1, bottom = -1;
        qint64 count() const { return (right - left + 1) * (bottom - top + 1); }
    };
    // The cells `area` reaches, none when it lies too far out for their numbers.
    std::optional<Span> spanOf(const Rect& area) const;
    static qint64 key(qint64 column, qint64 row) { return (column << 32) ^ (row & 0xffffffff); }

    // Holds `object` where `area` lies; an object with a null area is not held.
    void add(qsizetype object, const Rect& area);
    // Takes out `object` held for `area`, the one it was added with.
    void remove(qsizetype object, const Rect& area);
    // Marks from `from` on moved `by` places in the list.
    void shiftMarks(qsizetype from, qsizetype by);
    // Notes each object's place in `order`, the objects of a scene of `marks` marks and `stickers` stickers.
    void rank(const QList<qsizetype>& order, qsizetype marks, qsizetype stickers);
    qsizetype rankOf(qsizetype object) const {
        return object >= 0 ? markRank[size_t(object)] : stickerRank[size_t(-object - 1)];
    }

    // The side of a cell in scene points, and the most cells an object is held in: one over more is held
    // once, aside, and tried for every area.
    const double cellSide;
    const qint64 mostCellsHeld;
    std::unordered_map<qint64, std::vector<qsizetype>> cells;
    std::vector<qsizetype> aside;
    // Each object's place in the layer order (its last, when it has several), -1 for none.
    std::vector<qsizetype> markRank, stickerRank;
    // Whether no object has two places; when one has, a painter draws it at each, as a pass over the
    // order finds it.
    bool single = true;
};

} // namespace zavo
