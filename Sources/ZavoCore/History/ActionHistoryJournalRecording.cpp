#include "Document/Mark.h"
#include "Document/Sticker.h"
#include "History/ActionHistoryError.h"
#include "History/ActionHistoryJournal.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <functional>

namespace zavo {

namespace {

using Kind = HistoryMutation::Kind;

template <class Object> HistoryMutation creation(Kind kind, const Object& object) {
    HistoryMutation mutation;
    mutation.kind = kind;
    mutation.objectID = object.id;
    mutation.payload = json::dumpBytes(object.toJson());
    return mutation;
}

// Whether two lists, or two of their objects, are the very same stored data and so need no comparing.
// Stickers are few and share their images anyway, so only marks are shared one by one.
bool sameStorage(const MarkList& older, const MarkList& newer) {
    return older.sharesStorageWith(newer);
}
bool sameStorage(const QList<Sticker>& older, const QList<Sticker>& newer) {
    return older.size() == newer.size() && older.constData() == newer.constData();
}
bool sameObject(const MarkList& older, qsizetype i, const MarkList& newer, qsizetype j) {
    return older.sharesMark(i, newer, j);
}
bool sameObject(const QList<Sticker>&, qsizetype, const QList<Sticker>&, qsizetype) {
    return false;
}
// How many objects both lists begin and then end with that are still shared.
std::pair<qsizetype, qsizetype> sharedEnds(const MarkList& older, const MarkList& newer) {
    return older.sharedEnds(newer);
}
std::pair<qsizetype, qsizetype> sharedEnds(const QList<Sticker>&, const QList<Sticker>&) {
    return {0, 0};
}

// Appends a creation or a patch for every object of `newer` that `older` lacks or holds differently.
// Canvas edits keep unchanged objects where they were, so objects are first matched by position; the index
// by id is built only when an object has moved. Objects past the end of `older` when every one of
// `older` was found in its place are new (ids are unique in a scene), so adding an object builds no
// index. The very same shared list is not looked at, nor is an object still shared between the two
// lists; the others are compared by value, so an edit that made an equal copy records nothing.
template <class List>
void appendObjectChanges(const List& older, const List& newer, Kind createKind,
                         QList<HistoryMutation>& result) {
    if (sameStorage(older, newer))
        return;
    // Objects still shared at the start or, shifted by what was added or removed, at the end of both lists
    // are unchanged; only the objects between are matched. Ids are unique, so an id of the objects between
    // is not among the shared ones.
    const auto [head, tail] = sharedEnds(older, newer);
    const qsizetype olderEnd = older.size() - tail;
    std::optional<QHash<QUuid, qsizetype>> index;
    bool allInPlace = true;
    for (qsizetype i = head; i < newer.size() - tail; ++i) {
        // Checked before the ids are read: most marks of an edited scene are still shared, and reading
        // each one's id took most of the time of recording a new mark on a large scene.
        if (i < olderEnd && sameObject(older, i, newer, i))
            continue;
        const auto& object = newer[i];
        qsizetype previous = -1;
        if (i < olderEnd && older[i].id == object.id) {
            previous = i;
        } else if (i >= olderEnd && allInPlace) {
            previous = -1;
        } else {
            allInPlace = false;
            if (!index) {
                index.emplace();
                index->reserve(olderEnd - head);
                for (qsizetype j = head; j < olderEnd; ++j)
                    index->insert(older[j].id, j);
            }
            if (const auto it = index->constFind(object.id); it != index->constEnd())
                previous = *it;
        }
        if (previous < 0)
            result.append(creation(createKind, object));
        else if (!sameObject(older, previous, newer, i) && !(older[previous] == object))
            result.append(ActionHistoryJournal::patchMutation(older[previous], object));
    }
}

// The number of ids both orders begin with. Chunks of ids both orders still share are not read: a new
// mark leaves the whole order before it as it was, and comparing it id by id was a good part of
// recording it.
qsizetype commonBeginning(const LayerOrder& older, const LayerOrder& newer) {
    if (older.sharesStorageWith(newer))
        return older.size();
    return older.sharedEnds(newer, std::equal_to<QUuid>()).first;
}

QList<QUuid> removedIDs(const LayerOrder& older, const LayerOrder& newer, qsizetype common) {
    // Ids are listed once, so an id of the old order between the common beginning and the common ending
    // that is still there can only be between them in the new order.
    QList<QUuid> removed;
    if (common == older.size())
        return removed;
    qsizetype ending = 0;
    const qsizetype rest = std::min(older.size(), newer.size()) - common;
    while (ending < rest && older[older.size() - 1 - ending] == newer[newer.size() - 1 - ending])
        ++ending;
    QSet<QUuid> kept;
    kept.reserve(newer.size() - common - ending);
    for (qsizetype i = common; i < newer.size() - ending; ++i)
        kept.insert(newer[i]);
    for (qsizetype i = common; i < older.size() - ending; ++i) {
        if (!kept.contains(older[i]))
            removed.append(older[i]);
    }
    return removed;
}

} // namespace

QList<HistoryMutation> ActionHistoryJournal::difference(const Scene& older, const Scene& newer) {
    QList<HistoryMutation> result;
    const qsizetype common = commonBeginning(older.layerOrder(), newer.layerOrder());
    const bool reordered = common != older.layerOrder().size() || common != newer.layerOrder().size();
    if (reordered) {
        for (const QUuid& id : removedIDs(older.layerOrder(), newer.layerOrder(), common)) {
            HistoryMutation removal;
            removal.kind = Kind::removeObject;
            removal.objectID = id;
            result.append(std::move(removal));
        }
    }
    appendObjectChanges(older.marks(), newer.marks(), Kind::createMark, result);
    appendObjectChanges(older.stickers(), newer.stickers(), Kind::createSticker, result);

    const Globals olderGlobals = Globals::of(older);
    const Globals newerGlobals = Globals::of(newer);
    if (olderGlobals != newerGlobals) {
        HistoryMutation globals;
        globals.kind = Kind::globals;
        globals.properties = globalsPatches(olderGlobals, newerGlobals);
        if (!globals.properties.isEmpty())
            result.append(std::move(globals));
    }

    if (reordered) {
        // The ids are shared with the scene; their text is written when the journal is.
        HistoryMutation reorder;
        reorder.kind = Kind::order;
        reorder.payload = HistoryPayload::layerOrder(newer.layerOrder());
        result.append(std::move(reorder));
    }
    return result;
}

std::optional<QUuid> ActionHistoryJournal::append(const Scene& scene, std::string name, Date date,
                                                  std::optional<HistoryImageEdit> imageEdit,
                                                  std::optional<Size> inputSize,
                                                  std::optional<std::int64_t> at,
                                                  const std::optional<Scene>& from) {
    Scene base = from ? *from : replay(at, false).scene;
    if (imageEdit)
        base = transform(base, matrix(*imageEdit, inputSize));
    QList<HistoryMutation> mutations = difference(base, scene);
    if (mutations.isEmpty() && !imageEdit)
        return std::nullopt;
    if (actions_.size() >= maximumActions)
        throw ActionHistoryError::limit();

    return update([&](ActionHistoryJournal& journal) {
        const QList<HistoryAction> current = journal.currentActions();
        const qsizetype count = current.size();
        const qsizetype index = at ? static_cast<qsizetype>(std::clamp<std::int64_t>(*at, 0, count)) : count;

        // The image edits in effect where the action goes: enabled ones since the last enabled
        // restoration, which itself counts when it brings back an image.
        const auto& disabled = journal.currentVersion().disabled;
        QList<QUuid> dependencies;
        for (qsizetype i = 0; i < index; ++i) {
            const HistoryAction& earlier = current[i];
            if (disabled.contains(earlier.id))
                continue;
            if (earlier.restoresInitial)
                dependencies.clear();
            if (earlier.imageEdit)
                dependencies.append(earlier.id);
        }

        HistoryAction action;
        action.id = QUuid::createUuid();
        action.name = std::move(name);
        action.date = date;
        action.mutations = std::move(mutations);
        action.imageEdit = imageEdit;
        action.inputSize = inputSize;
        action.imageDependencies = std::move(dependencies);

        if (index < count)
            journal.forkCurrentVersion();
        journal.mutableCurrentVersion().actionIDs.insert(index, action.id);
        journal.actions_.append(action);
        return action.id;
    });
}

} // namespace zavo
