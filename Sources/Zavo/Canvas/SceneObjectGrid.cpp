/*
 * Numbers a scene's objects by their place in its layer order and keeps them in a hash of square
 * cells, so that those near an area are found without passing over the whole scene. order makes
 * the numbering from nothing; followedOrder carries an older one across an edit and returns none
 * when it cannot vouch for a place. The grid stores object numbers only, so add, remove and
 * shiftMarks must follow each edit, and rank then notes places from the finished order.
 */
#include "Canvas/SceneObjectGrid.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace zavo {
namespace sceneObjects {

QList<qsizetype> order(const Scene& scene) {
    QHash<QUuid, qsizetype> lookup;
    lookup.reserve(scene.marks().size() + scene.stickers().size());
    qsizetype i = 0;
    for (const Mark& mark : scene.marks())
        lookup.insert(mark.id, i++);
    // Inserted after the marks, so a sticker replaces a mark with the same id. The offset of one
    // keeps sticker 0 (-1) apart from mark 0 (0).
    for (qsizetype j = 0; j < scene.stickers().size(); ++j)
        lookup.insert(scene.stickers()[j].id, -(j + 1));
    QList<qsizetype> order;
    order.reserve(scene.layerOrder().size());
    for (const QUuid& id : scene.layerOrder())
        order.append(lookup.value(id, missing));
    return order;
}

std::optional<QList<qsizetype>> followedOrder(const Scene& scene, Span marks, qsizetype orderHead,
                                              qsizetype orderTail, const QList<qsizetype>& orderBefore,
                                              qsizetype mostLookedUp) {
    // Each id names one object on both sides, so the objects of the ids both orders begin and end with are
    // the same ones, found where the marks before them moved; the few between are looked up.
    if (!scene.hasValidLayerOrder())
        return std::nullopt;
    const LayerOrder& ids = scene.layerOrder();
    const MarkList& after = scene.marks();
    // With 10 ids, a head of 4 and a tail of 5, one id is looked up. Ends that overlap make this
    // negative and are refused.
    const qsizetype middle = ids.size() - orderHead - orderTail;
    if (middle > mostLookedUp || middle < 0 || orderBefore.size() < orderHead + orderTail)
        return std::nullopt;
    QList<qsizetype> order(ids.size(), missing);
    const auto moved = [&](qsizetype object, const QUuid& id) -> std::optional<qsizetype> {
        // Stickers keep their numbers, since only marks differ. An id that had no object before
        // may name an added mark now, so it forces a new order.
        if (object < 0)
            return object == missing ? std::nullopt : std::optional(object);
        if (object < marks.head)
            return object;
        // With head 3, one mark removed and two added, mark 5 becomes 6.
        if (object >= marks.head + marks.removed)
            return object - marks.removed + marks.added;
        // Stored anew in its old place.
        if (marks.removed == marks.added && after[object].id == id)
            return object;
        return std::nullopt;
    };
    for (qsizetype k = 0; k < orderHead; ++k) {
        const std::optional<qsizetype> object = moved(orderBefore.at(k), ids.at(k));
        if (!object)
            return std::nullopt;
        order[k] = *object;
    }
    for (qsizetype t = 0; t < orderTail; ++t) {
        // Counted back from each list's own end, as the two orders may differ in length.
        const qsizetype k = ids.size() - 1 - t;
        const std::optional<qsizetype> object = moved(orderBefore.at(orderBefore.size() - 1 - t), ids.at(k));
        if (!object)
            return std::nullopt;
        order[k] = *object;
    }
    if (middle > 0) {
        // Only the added marks are known here; a middle id that names a sticker or an untouched
        // mark ends in none.
        QHash<QUuid, qsizetype> fresh;
        for (qsizetype i = marks.head; i < marks.head + marks.added; ++i)
            fresh.insert(after[i].id, i);
        for (qsizetype k = orderHead; k < orderHead + middle; ++k) {
            const auto found = fresh.constFind(ids.at(k));
            if (found == fresh.constEnd())
                return std::nullopt;
            order[k] = found.value();
        }
    }
    return order;
}

} // namespace sceneObjects

std::optional<SceneObjectGrid::Span> SceneObjectGrid::spanOf(const Rect& area) const {
    const double farthest = double(1 << 30) * cellSide;
    const double left = area.minX(), top = area.minY(), right = area.maxX(), bottom = area.maxY();
    // Negated so that a coordinate that is not a number is refused too. Within 2^30 cells either
    // way, column and row each fit the 32 bits that key gives them.
    if (!(std::abs(left) < farthest && std::abs(top) < farthest && std::abs(right) < farthest &&
          std::abs(bottom) < farthest))
        return std::nullopt;
    // Rounds down, not towards zero: with a side of 64, -10 lies in cell -1, not 0.
    return Span{qint64(std::floor(left / cellSide)), qint64(std::floor(top / cellSide)),
                qint64(std::floor(right / cellSide)), qint64(std::floor(bottom / cellSide))};
}

void SceneObjectGrid::add(qsizetype object, const Rect& area) {
    if (area.isNull())
        return;
    const std::optional<Span> span = spanOf(area);
    if (!span || span->count() > mostCellsHeld) {
        aside.push_back(object);
        return;
    }
    for (qint64 row = span->top; row <= span->bottom; ++row)
        for (qint64 column = span->left; column <= span->right; ++column)
            cells[key(column, row)].push_back(object);
}

// Works out its cells as add does, so a different area would leave the object behind in some of
// its old ones.
void SceneObjectGrid::remove(qsizetype object, const Rect& area) {
    // Fills the gap with the last entry, so the order within a cell carries no meaning.
    const auto drop = [object](std::vector<qsizetype>& objects) {
        const auto found = std::find(objects.begin(), objects.end(), object);
        if (found == objects.end())
            return;
        *found = objects.back();
        objects.pop_back();
    };
    if (area.isNull())
        return;
    const std::optional<Span> span = spanOf(area);
    if (!span || span->count() > mostCellsHeld) {
        drop(aside);
        return;
    }
    for (qint64 row = span->top; row <= span->bottom; ++row)
        for (qint64 column = span->left; column <= span->right; ++column) {
            const auto cell = cells.find(key(column, row));
            if (cell == cells.end())
                continue;
            drop(cell->second);
            if (cell->second.empty())
                cells.erase(cell);
        }
}

// The cells stay and only the numbers change. With a negative `by`, the marks whose numbers are
// taken over must be removed first. markRank is not shifted, so rank has to run again.
void SceneObjectGrid::shiftMarks(qsizetype from, qsizetype by) {
    const auto shift = [from, by](std::vector<qsizetype>& objects) {
        for (qsizetype& object : objects)
            if (object >= from)
                object += by;
    };
    for (auto& [_, objects] : cells)
        shift(objects);
    shift(aside);
}

void SceneObjectGrid::rank(const QList<qsizetype>& order, qsizetype marks, qsizetype stickers) {
    markRank.assign(size_t(marks), -1);
    stickerRank.assign(size_t(stickers), -1);
    single = true;
    for (qsizetype k = 0; k < order.size(); ++k) {
        const qsizetype object = order.at(k);
        if (object == sceneObjects::missing)
            continue;
        qsizetype& place = object >= 0 ? markRank[size_t(object)] : stickerRank[size_t(-object - 1)];
        if (place != -1)
            single = false;
        // A later place overwrites an earlier one, so the frontmost stays.
        place = k;
    }
}

} // namespace zavo
