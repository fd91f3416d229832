/*
 * Derives changed scenes from a given one, which stays untouched. Edits copy the scene, pick
 * objects by id and write back the marks, stickers or layer order; `extracted` builds a new scene
 * instead. Copy and paste form one path: `selectionScene` cuts out the selection, and `inserting`
 * adds such a scene to another with new ids, renumbering badges through `placeBadge`. `editable`
 * and `deleting` search less when the layer order is valid, because an id then names a single
 * object. Sticker properties change through a `StickerChange`, whose unset fields leave the
 * sticker alone.
 */
#include "Editing/SelectionEditing.h"

#include "Document/IdMatch.h"
#include "Document/ShapeAspectGeometry.h"
#include "Editing/ToolStyles.h"

#include <algorithm>
#include <utility>

namespace zavo::selectionEditing {
namespace {

// Edits the marks (or stickers) that `wanted` picks, detaching the shared list only when one qualifies.
template <class List, class Wanted, class Edit>
List edited(const List& objects, Wanted&& wanted, Edit&& edit) {
    // The test reads the original list and only a hit is written through the copy. Indexes match
    // because nothing is added or removed.
    List result = objects;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        if (wanted(objects[i]))
            edit(result[i]);
    }
    return result;
}

template <class List> bool anyOf(const List& objects, const IdMatch& ids) {
    return std::any_of(objects.begin(), objects.end(), [&](const auto& o) { return ids(o.id); });
}

// The number a pasted badge ends with, and the counter after it.
std::int64_t placeBadge(std::int64_t number, bool keepRepeats, badgeNumbering::Numbers& taken,
                        std::int64_t& counter) {
    // With 1, 2 and 3 taken and the counter at 3, a pasted 2 becomes 4 and the counter moves to 5.
    // When repeats are kept, the number stays whatever is taken.
    if (!keepRepeats && taken.contains(number)) {
        number = counter;
        if (number < badgeNumbering::exhausted) {
            // The bound ends the search even when every number from the counter up is taken.
            while (number < badgeNumbering::exhausted && taken.contains(number))
                ++number;
        }
    }
    // Recording the number makes the next badge of the same paste avoid it.
    taken.insert(number);
    // A number that was kept also pushes the counter: a 9 pasted with the counter at 4 moves it to
    // 10.
    counter = std::max(counter, number + 1);
    return number;
}

} // namespace

QSet<QUuid> editable(const Scene& scene, const QSet<QUuid>& selected) {
    QSet<QUuid> result;
    if (selected.isEmpty())
        return result;
    const IdMatch isSelected(selected);
    if (scene.hasValidLayerOrder()) {
        // Each id names one object, listed in the order: the walk ends when every id is found, from the
        // top of the marks, where new marks are.
        qsizetype left = selected.size();
        // A locked object still counts as found, since its id needs no further search, but it is
        // left out of the result.
        const auto take = [&](const auto& object) {
            if (!isSelected(object.id))
                return;
            --left;
            if (!object.locked)
                result.insert(object.id);
        };
        // Stickers are walked in full first; the ids they account for let the walk over the marks
        // stop sooner.
        for (const Sticker& sticker : scene.stickers())
            take(sticker);
        const MarkList& marks = scene.marks();
        for (qsizetype i = marks.size() - 1; i >= 0 && left > 0; --i)
            take(marks[i]);
        return result;
    }
    // As when walking the objects in layer order: of objects sharing an id, the last sticker, else the
    // last mark, stands for it.
    QHash<QUuid, bool> lockedByID;
    // Marks go in before stickers because a later insert replaces an earlier one with the same id.
    // Swapping the loops would let a mark decide the lock state in place of a sticker.
    for (const Mark& mark : scene.marks()) {
        if (isSelected(mark.id))
            lockedByID.insert(mark.id, mark.locked);
    }
    for (const Sticker& sticker : scene.stickers()) {
        if (isSelected(sticker.id))
            lockedByID.insert(sticker.id, sticker.locked);
    }
    // Going through the layer order leaves out objects it does not list, and the lookup leaves out
    // listed ids that have no object.
    for (const QUuid& id : scene.layerOrder()) {
        if (!isSelected(id))
            continue;
        const auto found = lockedByID.constFind(id);
        if (found != lockedByID.constEnd() && !*found)
            result.insert(id);
    }
    return result;
}

Scene deleting(const Scene& scene, const QSet<QUuid>& ids) {
    Scene result = scene;
    const IdMatch named(ids);
    if (scene.hasValidLayerOrder()) {
        // Each id names one object: the marks to go are found from the top until every id is placed,
        // and only they are read to remove them.
        qsizetype left = ids.size();
        // Stickers are only counted here, to shorten the search through the marks; they are
        // removed further down.
        for (const Sticker& sticker : scene.stickers())
            left -= named(sticker.id) ? 1 : 0;
        // Filled from the highest index to the lowest. The removal one by one relies on this: with
        // 9 and 4 found, taking out 9 first leaves 4 pointing at its mark.
        QList<qsizetype> found;
        const MarkList& marks = scene.marks();
        for (qsizetype i = marks.size() - 1; i >= 0 && left > 0; --i)
            if (named(marks[i].id)) {
                found.append(i);
                --left;
            }
        // A few are taken out one by one from the top down, so that each index still holds its mark;
        // many in one pass, as each removal moves every mark above it.
        if (!found.isEmpty())
            result.updateMarks([&](MarkList& list) {
                if (found.size() > 8) {
                    list.removeIf([&](const Mark& mark) { return named(mark.id); });
                    return;
                }
                for (const qsizetype i : std::as_const(found))
                    list.removeAt(i);
            });
    } else if (anyOf(scene.marks(), named)) {
        // Without a valid order several marks may share an id, so no count can end the search
        // early and the whole list is tested.
        result.updateMarks(
            [&](MarkList& marks) { marks.removeIf([&](const Mark& mark) { return named(mark.id); }); });
    }
    // Asking first avoids an update of the sticker list when no sticker is named.
    if (anyOf(scene.stickers(), named))
        result.updateStickers([&](QList<Sticker>& stickers) {
            stickers.removeIf([&](const Sticker& sticker) { return named(sticker.id); });
        });
    return result;
}

Scene moving(const Scene& scene, const QSet<QUuid>& selected, double dx, double dy) {
    Scene result = scene;
    // Shared by marks and stickers, so a locked object stays put even when it is selected.
    const auto movable = [&](const auto& object) {
        return !object.locked && selected.contains(object.id);
    };
    // One pass finds the marks; the list is copied, and each found mark stored anew, only when there are any.
    QList<qsizetype> marks;
    for (qsizetype i = 0; i < scene.marks().size(); ++i) {
        if (movable(scene.marks()[i]))
            marks.append(i);
    }
    if (!marks.isEmpty())
        result.updateMarks([&](MarkList& list) {
            for (const qsizetype i : std::as_const(marks))
                list[i].translate(dx, dy);
        });
    if (std::any_of(scene.stickers().begin(), scene.stickers().end(), movable))
        result.setStickers(edited(scene.stickers(), movable, [&](Sticker& sticker) {
            sticker.frame.origin.x += dx;
            sticker.frame.origin.y += dy;
        }));
    return result;
}

Scene reordered(const Scene& scene, const QSet<QUuid>& ids, bool front, bool oneStep) {
    Scene result = scene;
    // The full move is left to the scene; a single step is worked out on the order list below.
    if (!oneStep) {
        result.moveObjects(ids, front);
        result.normalizeOrder();
        return result;
    }
    QList<QUuid> order = scene.layerOrder().toList();
    const qsizetype count = order.size();
    if (count >= 2) {
        if (front) {
            // Starts next to the front and walks back, so an object moves at most one place and a
            // run stays together. With B and C chosen in A B C D, C passes D, then B passes D,
            // giving A D B C. Walking the other way would leave B behind, or carry a lone object
            // all the way to the front.
            for (qsizetype i = count - 2; i >= 0; --i) {
                if (ids.contains(order[i]) && !ids.contains(order[i + 1]))
                    std::swap(order[i], order[i + 1]);
            }
        } else {
            // The mirror image: it starts next to the back and walks forward, so B and C chosen in
            // A B C D give B C A D.
            for (qsizetype i = 1; i < count; ++i) {
                if (ids.contains(order[i]) && !ids.contains(order[i - 1]))
                    std::swap(order[i], order[i - 1]);
            }
        }
    }
    result.setOrderedIDs(std::move(order));
    return result;
}

Scene settingLocked(const Scene& scene, const QSet<QUuid>& ids, bool locked) {
    Scene result = scene;
    // The present lock state is not tested, unlike in `moving`; otherwise a locked object could
    // never be unlocked.
    const auto named = [&](const auto& object) {
        return ids.contains(object.id);
    };
    result.setMarks(edited(scene.marks(), named, [&](Mark& mark) { mark.locked = locked; }));
    result.setStickers(edited(scene.stickers(), named, [&](Sticker& sticker) { sticker.locked = locked; }));
    return result;
}

Scene settingVisible(const Scene& scene, const QSet<QUuid>& ids, bool visible) {
    Scene result = scene;
    const auto named = [&](const auto& object) {
        return ids.contains(object.id);
    };
    result.setMarks(edited(scene.marks(), named, [&](Mark& mark) { mark.visible = visible; }));
    result.setStickers(edited(scene.stickers(), named, [&](Sticker& sticker) { sticker.visible = visible; }));
    return result;
}

Scene cleared(const Scene& scene) {
    // Starting from a copy, and not from a new scene as `extracted` does, is what keeps the other
    // fields.
    Scene result = scene;
    result.setMarks({});
    result.setStickers({});
    return result;
}

Scene extracted(const Scene& scene, const QSet<QUuid>& ids) {
    MarkList marks;
    for (const Mark& mark : scene.marks()) {
        if (ids.contains(mark.id))
            marks.append(mark);
    }
    QList<Sticker> stickers;
    for (const Sticker& sticker : scene.stickers()) {
        if (ids.contains(sticker.id))
            stickers.append(sticker);
    }
    Scene result(std::move(marks), std::move(stickers));
    QList<QUuid> order;
    // Filtering the source's order, not walking the ids, keeps the stacking: from A B C D, the ids
    // D and B give B D.
    for (const QUuid& id : scene.layerOrder()) {
        if (ids.contains(id))
            order.append(id);
    }
    result.setOrderedIDs(std::move(order));
    return result;
}

Scene selectionScene(const Scene& scene, const QSet<QUuid>& selected) {
    Scene result = extracted(scene, selected);
    result.allowsRepeatedArrowNumbers = scene.allowsRepeatedArrowNumbers;
    return result;
}

Insertion inserting(const Scene& scene, const Scene& pasted, double offset,
                    const std::function<badgeNumbering::Numbers()>& takenArrowNumbers,
                    const std::function<badgeNumbering::Numbers()>& takenNumbers) {
    Scene result = scene;
    // Maps the pasted ids to their new ones. It later translates the pasted layer order, and its
    // values become the set of inserted objects.
    QHash<QUuid, QUuid> newID;
    const bool repeats = scene.allowsRepeatedArrowNumbers;
    const auto hasBadge = [&](Tool tool) {
        return std::any_of(pasted.marks().begin(), pasted.marks().end(),
                           [&](const Mark& mark) { return badgeNumbering::isBadge(mark, tool); });
    };
    badgeNumbering::Numbers arrowsTaken;
    // When arrows may repeat, their numbers are not compared with anything, so the set can stay
    // empty. Number badges have no such exception and need theirs whenever one is pasted.
    if (!repeats && hasBadge(Tool::arrow))
        arrowsTaken = takenArrowNumbers();
    badgeNumbering::Numbers numbersTaken;
    if (hasBadge(Tool::number))
        numbersTaken = takenNumbers();
    // Counting goes on from the target scene; the counters of the pasted scene are not read.
    std::int64_t arrowCounter = scene.nextArrowNumber;
    std::int64_t numberCounter = scene.nextNumber;

    MarkList marks = scene.marks();
    marks.reserve(marks.size() + pasted.marks().size());
    for (Mark copy : pasted.marks()) {
        const QUuid id = QUuid::createUuid();
        newID.insert(copy.id, id);
        copy.id = id;
        copy.translate(offset, offset);
        // With 1 taken and the counter at 2, pasted arrows 1 and 5 become 2 and 5, and the counter
        // ends at 6. Number marks pass `false`, so the setting for arrows does not let them
        // repeat.
        if (countsForArrowNumbering(copy))
            copy.number = placeBadge(copy.number, repeats, arrowsTaken, arrowCounter);
        else if (copy.tool == Tool::number)
            copy.number = placeBadge(copy.number, false, numbersTaken, numberCounter);
        marks.append(std::move(copy));
    }
    QList<Sticker> stickers = scene.stickers();
    for (Sticker copy : pasted.stickers()) {
        const QUuid id = QUuid::createUuid();
        newID.insert(copy.id, id);
        copy.id = id;
        copy.frame.origin.x += offset;
        copy.frame.origin.y += offset;
        stickers.append(std::move(copy));
    }

    // New ids follow the existing ones in the order they had in the pasted scene, so the paste
    // lies on top with its own stacking intact. Listed ids without a pasted object are skipped.
    LayerOrder order = scene.layerOrder();
    for (const QUuid& id : pasted.layerOrder()) {
        if (const auto found = newID.constFind(id); found != newID.constEnd())
            order.append(*found);
    }
    result.setMarks(std::move(marks));
    result.setStickers(std::move(stickers));
    result.setOrderedIDs(std::move(order));
    result.nextArrowNumber = arrowCounter;
    result.nextNumber = numberCounter;

    QSet<QUuid> inserted;
    // Iterating the hash yields its values, the new ids; the const view avoids detaching it.
    for (const QUuid& id : std::as_const(newID))
        inserted.insert(id);
    return {std::move(result), std::move(inserted)};
}

StickerChange StickerChange::opacityPercent(const QString& text) {
    StickerChange change;
    bool ok = false;
    // "50" becomes 0.5 and spaces around it do not matter. The conversion follows the C locale, so
    // "12,5" fails, as does empty text, and the change then stays without effect.
    const double percent = text.trimmed().toDouble(&ok);
    if (ok)
        change.opacity_ = percent / 100;
    return change;
}

StickerChange StickerChange::captureExclusion(bool excluded) {
    StickerChange change;
    // The sticker stores the opposite of the argument: excluding it sets its included flag to
    // false.
    change.includedInCapture_ = !excluded;
    return change;
}

StickerChange StickerChange::opacity(double fraction) {
    StickerChange change;
    change.opacity_ = fraction;
    return change;
}

void StickerChange::apply(Sticker& sticker) const {
    // An unset field leaves the sticker's value, so changing the opacity does not touch the
    // capture flag and the reverse.
    if (opacity_)
        sticker.opacity = *opacity_;
    if (includedInCapture_)
        sticker.includedInCapture = *includedInCapture_;
}

Scene updatingStickers(const Scene& scene, const QSet<QUuid>& ids, const StickerChange& change) {
    Scene result = scene;
    // With no sticker named, the list is not set again and the copy is returned as it is.
    if (anyOf(scene.stickers(), IdMatch(ids)))
        result.setStickers(edited(
            scene.stickers(), [&](const Sticker& s) { return ids.contains(s.id); },
            [&](Sticker& sticker) { change.apply(sticker); }));
    return result;
}

MarkList restyled(MarkList marks, const QSet<QUuid>& ids, const InkStyle& style,
                  const std::optional<Rect>& shapeBounds, QSet<QString>& toolKeys) {
    // All three are needed: an area to stay in, a ratio to reach and the lock that makes it
    // binding.
    const bool reshapes = shapeBounds && style.shapeAspectRatio && style.shapeAspectLocked;
    for (qsizetype i = 0; i < marks.size(); ++i) {
        // Testing through `at` means a mark that is not named is never accessed for writing.
        if (!ids.contains(marks.at(i).id))
            continue;
        Mark& mark = marks[i];
        mark.style = style;
        toolKeys.insert(toolStyles::key(mark.tool));
        if (!reshapes || (mark.tool != Tool::rectangle && mark.tool != Tool::ellipse))
            continue;
        // Read after the new style is in place, so the reshaping starts from the mark as restyled.
        const Rect bounds = mark.bounds();
        // Acts as if the lower right corner were dragged to where it already is, so only the ratio
        // changes the shape while the origin stays fixed.
        const Rect target =
            ShapeAspectGeometry::dragging(bounds.origin, {bounds.maxX(), bounds.maxY()},
                                          style.shapeAspectRatio, shapeBounds->united(bounds));
        // An empty target would collapse the mark, so it keeps its geometry and takes only the
        // style.
        if (target.size.width > 0 && target.size.height > 0)
            mark.scale(bounds, target);
    }
    return marks;
}

} // namespace zavo::selectionEditing
