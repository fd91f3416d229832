#include "Document/Scene.h"

#include "Document/IdMatch.h"

#include <QHash>
#include <algorithm>
#include <utility>

namespace zavo {

bool countsForArrowNumbering(const Mark& mark) {
    return mark.tool == Tool::arrow && mark.style.arrowKind == ArrowKind::numbered;
}

std::int64_t Scene::derivedCounter(const MarkList& marks, Counter counter) {
    bool found = false;
    std::int64_t largest = 0;
    for (const Mark& mark : marks) {
        const bool counts =
            counter == Counter::arrow ? countsForArrowNumbering(mark) : mark.tool == Tool::number;
        if (!counts)
            continue;
        largest = found ? std::max(largest, mark.number) : mark.number;
        found = true;
    }
    if (!found || largest < 1)
        return 1;
    if (largest >= Scene::maximumCounter - 1)
        return Scene::maximumCounter;
    return largest + 1;
}

Scene::Scene(MarkList marks, QList<Sticker> stickers)
    : marks_(std::move(marks)), stickers_(std::move(stickers)) {
    nextArrowNumber = derivedCounter(marks_, Counter::arrow);
    nextNumber = derivedCounter(marks_, Counter::number);
    normalizeOrder();
}

void Scene::setMarks(MarkList marks) {
    const MarkList before = std::exchange(marks_, std::move(marks));
    normalizeOrderAfter(before);
}

void Scene::setStickers(QList<Sticker> stickers) {
    stickers_ = std::move(stickers);
    normalizeOrder();
}

void Scene::setOrderedIDs(LayerOrder ids) {
    layerOrder_ = std::move(ids);
    normalizeOrder();
}

void Scene::normalizeOrder() {
    // false: an object not listed yet; true: listed.
    QHash<QUuid, bool> listed;
    listed.reserve(stickers_.size() + marks_.size());
    for (const Sticker& sticker : stickers_)
        listed.insert(sticker.id, false);
    for (const Mark& mark : marks_)
        listed.insert(mark.id, false);

    LayerOrder order;
    const auto take = [&](const QUuid& id) {
        const auto it = listed.find(id);
        if (it == listed.end() || it.value())
            return;
        it.value() = true;
        order.append(id);
    };
    for (const QUuid& id : std::as_const(layerOrder_))
        take(id);
    for (const Sticker& sticker : stickers_)
        take(sticker.id);
    for (const Mark& mark : marks_)
        take(mark.id);
    // Leave a list that is already in order shared with its other copies.
    if (order != layerOrder_)
        layerOrder_ = std::move(order);
    // The order now lists each distinct id once: it is valid exactly when no two objects share an id.
    validLayerOrder_ = layerOrder_.size() == stickers_.size() + marks_.size();
}

void Scene::normalizeOrderAfter(const MarkList& before) {
    if (before.sharesStorageWith(marks_))
        return;
    if (!validLayerOrder_)
        return normalizeOrder();
    // The marks the change stored anew lie between the marks both lists begin and end with.
    const auto [head, tail] = before.sharedEnds(marks_);

    // With a valid order every id named one object. Ids of removed marks that no added mark takes again
    // leave the order; ids the added marks bring are appended in list order, as normalizeOrder does.
    QSet<QUuid> removed;
    for (qsizetype i = head; i < before.size() - tail; ++i)
        removed.insert(before[i].id);
    QSet<QUuid> added;
    QList<QUuid> fresh;
    for (qsizetype i = head; i < marks_.size() - tail; ++i) {
        const QUuid& id = marks_[i].id;
        if (added.contains(id))
            return normalizeOrder(); // two added marks share an id
        added.insert(id);
        if (!removed.contains(id))
            fresh.append(id);
    }
    QSet<QUuid> gone;
    for (const QUuid& id : std::as_const(removed)) {
        if (!added.contains(id))
            gone.insert(id);
    }
    if (fresh.isEmpty() && gone.isEmpty())
        return;
    const IdMatch isFresh(QSet<QUuid>(fresh.begin(), fresh.end()));
    // An added id some other object already has: the general road finds the order and its fault.
    if (!fresh.isEmpty() && std::any_of(layerOrder_.cbegin(), layerOrder_.cend(), isFresh))
        return normalizeOrder();
    if (gone.isEmpty()) {
        layerOrder_.append(fresh);
        return;
    }
    // Copied whole, then closed up: one id at a time was most of the time of deleting a mark.
    layerOrder_.removeIf(IdMatch(gone));
    layerOrder_.append(fresh);
}

bool Scene::computedValidLayerOrder() const {
    const qsizetype count = stickers_.size() + marks_.size();
    if (layerOrder_.size() != count)
        return false;
    QSet<QUuid> ids;
    ids.reserve(count);
    for (const Sticker& sticker : stickers_)
        ids.insert(sticker.id);
    for (const Mark& mark : marks_)
        ids.insert(mark.id);
    if (ids.size() != count)
        return false;
    // Same length and every entry removes a distinct member: the order holds exactly the ids.
    for (const QUuid& id : layerOrder_) {
        if (!ids.remove(id))
            return false;
    }
    return true;
}

QList<SceneObject> Scene::orderedObjects() const {
    // A mark at index i is stored as i, a sticker at index j as -(j + 1); a sticker replaces a mark
    // with the same id.
    QHash<QUuid, qsizetype> lookup;
    lookup.reserve(marks_.size() + stickers_.size());
    for (qsizetype i = 0; i < marks_.size(); ++i)
        lookup.insert(marks_[i].id, i);
    for (qsizetype j = 0; j < stickers_.size(); ++j)
        lookup.insert(stickers_[j].id, -(j + 1));

    QList<SceneObject> objects;
    objects.reserve(layerOrder_.size());
    for (const QUuid& id : layerOrder_) {
        const auto it = lookup.constFind(id);
        if (it == lookup.constEnd())
            continue;
        const qsizetype index = it.value();
        if (index >= 0)
            objects.append(SceneObject(marks_[index]));
        else
            objects.append(SceneObject(stickers_[-index - 1]));
    }
    return objects;
}

void Scene::moveObjects(const QSet<QUuid>& ids, bool toFront) {
    LayerOrder moved;
    LayerOrder rest;
    for (const QUuid& id : std::as_const(layerOrder_))
        (ids.contains(id) ? moved : rest).append(id);
    if (moved.isEmpty())
        return;
    if (toFront) {
        rest.append(moved);
        layerOrder_ = std::move(rest);
    } else {
        moved.append(rest);
        layerOrder_ = std::move(moved);
    }
}

namespace {

template <class List> bool hasIdOutside(const List& list, const QUuid& id, qsizetype skippedIndex) {
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i != skippedIndex && list[i].id == id)
            return true;
    }
    return false;
}

} // namespace

bool Scene::replaceMark(qsizetype index, Mark mark) {
    if (index < 0 || index >= marks_.size())
        return false;
    const bool same = mark.id == marks_.at(index).id;
    if (!same && (hasIdOutside(marks_, mark.id, index) || hasIdOutside(stickers_, mark.id, -1)))
        return false;
    marks_.replace(index, std::move(mark));
    if (!same)
        normalizeOrder();
    return true;
}

bool Scene::replaceSticker(qsizetype index, Sticker sticker) {
    if (index < 0 || index >= stickers_.size())
        return false;
    const bool same = sticker.id == stickers_[index].id;
    if (!same && (hasIdOutside(stickers_, sticker.id, index) || hasIdOutside(marks_, sticker.id, -1)))
        return false;
    stickers_[index] = std::move(sticker);
    if (!same)
        normalizeOrder();
    return true;
}

namespace {

std::int64_t editingBytes(const Mark& mark) {
    return 16 * static_cast<std::int64_t>(mark.points.size()) + mark.textByteCount() + 256;
}

// The marks whose bytes were reckoned last on this thread. Every commit and history step reckons a scene
// that mostly shares its marks with the one before, so only the marks stored anew since are read: the
// memo holds the list, so storage found again is still the marks it reckoned.
struct MarkBytesMemo {
    MarkList marks;
    std::int64_t bytes = 0;

    std::int64_t of(const MarkList& now) {
        const auto [head, tail] = marks.sharedEnds(now);
        std::int64_t total = 0;
        if ((marks.size() - head - tail) + (now.size() - head - tail) < now.size() / 2) {
            total = bytes;
            for (qsizetype i = head; i < marks.size() - tail; ++i)
                total -= editingBytes(marks[i]);
            for (qsizetype i = head; i < now.size() - tail; ++i)
                total += editingBytes(now[i]);
        } else {
            for (const Mark& mark : now)
                total += editingBytes(mark);
        }
        marks = now;
        bytes = total;
        return total;
    }
};

} // namespace

std::int64_t Scene::estimatedEditingBytes() const {
    static thread_local MarkBytesMemo memo;
    std::int64_t total = memo.of(marks_);
    for (const Sticker& sticker : stickers_)
        total += static_cast<std::int64_t>(sticker.png.size()) + 128;
    return total;
}

bool Scene::isWithinEditingBudget() const {
    if (marks_.size() > maximumMarks || stickers_.size() > maximumStickers)
        return false;
    std::int64_t points = 0;
    std::int64_t text = 0;
    for (const Mark& mark : marks_) {
        const std::int64_t bytes = mark.textByteCount();
        if (bytes > maximumMarkTextBytes)
            return false;
        points += mark.points.size();
        text += bytes;
    }
    if (points > maximumTotalPoints || text > maximumTotalTextBytes)
        return false;
    std::int64_t png = 0;
    for (const Sticker& sticker : stickers_)
        png += sticker.png.size();
    return png <= maximumTotalStickerBytes;
}

bool Scene::operator==(const Scene& other) const {
    return imageFrame == other.imageFrame && outputOptions == other.outputOptions &&
           nextArrowNumber == other.nextArrowNumber && nextNumber == other.nextNumber &&
           allowsRepeatedArrowNumbers == other.allowsRepeatedArrowNumbers &&
           captureRegion == other.captureRegion && captureAspectRatio == other.captureAspectRatio &&
           marks_ == other.marks_ && stickers_ == other.stickers_ && layerOrder_ == other.layerOrder_;
}

} // namespace zavo
