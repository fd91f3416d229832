/*
 * Rebuilds a scene by running the current version's actions in order from the initial scene and
 * noting for each what became of it. Image edits transform the whole scene and extend a running
 * matrix; other actions are carried by that matrix from the image they were recorded on to the one
 * now in place. Their mutations pass through one SceneEditor, which holds back runs of creations
 * and removals, so it has to be finished before the scene is read or replaced. A replay can also
 * resume from a given scene, so that just the last action changes it.
 */
#include "Document/Mark.h"
#include "Document/ProjectValidation.h"
#include "Document/Sticker.h"
#include "History/ActionHistoryJournal.h"
#include "History/HistoryArrowNumbering.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace zavo {

namespace {

using Kind = HistoryMutation::Kind;

// The first three reasons go with a record that is not effective. The last can also stand beside
// an effective one, when part of the action found its target and part did not.
const char* const disabledReason = "Disabled";
const char* const dependencyReason = "An earlier image transform is disabled";
const char* const outsideReason = "The crop is outside the active source image";
const char* const withoutEffectReason = "The target object's creation or image dependency is disabled";

void check(const Scene& scene, const std::optional<Size>& size) {
    ProjectStore::validateScene(scene, size.value_or(Size{1, 1}), false);
}

// Renumbering arrows counts as an object change because it rewrites marks. The distinction matters
// in applyMutations, where an action with object changes is not effective through a new order
// alone.
bool isObjectMutation(Kind kind) {
    return kind != Kind::globals && kind != Kind::order;
}

QList<Point> converted(const QList<Point>& points, const Transform& conversion) {
    // The list is handed back shared, not rebuilt, so a replay in unchanged coordinates computes
    // no points here.
    if (conversion.isIdentity())
        return points;
    QList<Point> result;
    result.reserve(points.size());
    for (const Point& point : points)
        result.append(conversion.apply(point));
    return result;
}

// How a replay moves a mark's points: by the recorded displacement when the lists match, else to the new
// list. The live edit takes its points from here too, so that a saved project replays to them exactly.
void replayPoints(QList<Point>& points, const HistoryMutation& mutation, const Transform& conversion) {
    if (!mutation.oldPoints || !mutation.newPoints)
        return;
    const QList<Point> older = converted(*mutation.oldPoints, conversion);
    const QList<Point> newer = converted(*mutation.newPoints, conversion);
    // A point recorded as moving from (10, 10) to (15, 10) and now at (12, 20) goes to (17, 20).
    // All three sizes must agree because one index runs through the three lists. Otherwise points
    // cannot be paired, and the converted new list replaces whatever the mark holds.
    if (older.size() == newer.size() && newer.size() == points.size()) {
        // A move keeps whatever later edits did to the shape: only the displacement is replayed.
        for (qsizetype i = 0; i < newer.size(); ++i)
            points[i] = points[i] + (newer[i] - older[i]);
    } else {
        points = newer;
    }
}

// The same for a sticker's frame, which changes by the differences of the corners' rectangles.
void replayFrame(Rect& frame, const HistoryMutation& mutation, const Transform& conversion) {
    if (!mutation.oldFrame || !mutation.newFrame)
        return;
    const Rect older = conversion.apply(*mutation.oldFrame);
    const Rect newer = conversion.apply(*mutation.newFrame);
    // Differences are added, not scaled: a recorded growth in width from 100 to 120 turns a
    // present width of 50 into 70. When the recorded frames are equal, the frame stays where it
    // is.
    frame.origin.x += newer.minX() - older.minX();
    frame.origin.y += newer.minY() - older.minY();
    frame.size.width += newer.width() - older.width();
    frame.size.height += newer.height() - older.height();
}

// The whole path has to match. A patch of the parent {"style"} does not count as a patch of
// {"style", "shapeAspectRatio"}.
bool patchesPath(const HistoryMutation& mutation, std::initializer_list<std::string> path) {
    const QList<std::string> wanted(path);
    return std::any_of(mutation.properties.begin(), mutation.properties.end(),
                       [&](const HistoryPropertyPatch& patch) { return patch.path == wanted; });
}

// The duplicate test uses the id of the mutation, but the object is stored under the id in its
// payload, so the two must agree. A mismatch throws and ends the replay, unlike a missing target,
// which is merely reported as without effect.
template <class Object> Object decodeCreation(const QByteArray& payload, const QUuid& id) {
    Object object = Object::fromJson(json::parse(payload, "invalid history payload"));
    if (object.id != id)
        throw CoreError::invalidProject("history object identity mismatch");
    return object;
}

// Applies mutations to a scene. Creations and removals that follow each other are gathered and stored in
// one step, so an action that adds or deletes thousands of objects brings the layer order up to date once
// instead of once per object; every other kind first stores the gathered run. One editor serves a whole
// replay, so its indices of the objects are built once, not once per action.
class SceneEditor {
public:
    explicit SceneEditor(Scene& scene) : scene_(scene) {}

    // Returns false when the mutation found nothing to act on, or when an order named an object
    // that is gone. For a creation or removal, true means that it was gathered, not that the scene
    // already shows it.
    bool apply(const HistoryMutation& mutation, const Transform& conversion);
    // Stores the gathered run; the scene is complete only after this.
    void finish() { flush(); }
    // Called after the scene was changed by other means than this editor.
    void sceneReplaced() {
        // A run still gathered here would be stored into the scene that has just been put in
        // place, so callers finish the editor before they replace the scene.
        flush();
        forgetIndices();
    }

private:
    // One kind of run is open at a time. This keeps the recorded sequence: removing a mark created
    // just before first stores the mark, then gathers its removal.
    enum class Run { none, marks, stickers, removals };

    bool createMark(const HistoryMutation& mutation, const Transform& conversion);
    bool createSticker(const HistoryMutation& mutation, const Transform& conversion);
    bool remove(const HistoryMutation& mutation);
    bool patchMark(const HistoryMutation& mutation, const Transform& conversion);
    bool patchSticker(const HistoryMutation& mutation, const Transform& conversion);
    void globals(const HistoryMutation& mutation, const Transform& conversion);
    bool order(const HistoryMutation& mutation);
    void renumberArrows(const HistoryMutation& mutation);

    void begin(Run run) {
        if (run_ != run)
            flush();
        run_ = run;
    }
    void flush();
    // The ids of the layer order with the gathered run applied.
    QSet<QUuid>& ordered();
    template <class List> static QHash<QUuid, qsizetype> firstIndices(const List& objects) {
        // From the back, so that the first index of an id is the one written last: one look-up per
        // object instead of a search and an insertion.
        QHash<QUuid, qsizetype> indices;
        indices.reserve(objects.size());
        for (qsizetype i = objects.size() - 1; i >= 0; --i)
            indices.insert(objects[i].id, i);
        return indices;
    }
    // All three are rebuilt from the scene when next needed, so dropping them costs time but loses
    // nothing.
    void forgetIndices() {
        ordered_.reset();
        markIndex_.reset();
        stickerIndex_.reset();
    }

    // Refers to the scene inside the replay's result. Assigning a whole new scene there changes
    // what the editor works on, while the indices below still describe the old contents until
    // sceneReplaced is called.
    Scene& scene_;
    Run run_ = Run::none;
    MarkList newMarks_;
    QList<Sticker> newStickers_;
    QSet<QUuid> removed_;
    // Runs ahead of the stored scene: gathered creations are already in it and gathered removals
    // already out. A second creation of the same id is therefore refused even before the first is
    // stored.
    std::optional<QSet<QUuid>> ordered_;
    // The first index of each id in the stored lists.
    std::optional<QHash<QUuid, qsizetype>> markIndex_;
    std::optional<QHash<QUuid, qsizetype>> stickerIndex_;
};

QSet<QUuid>& SceneEditor::ordered() {
    // Creating and removing both ask for this set before they gather anything, so when it is first
    // built from the layer order no pending change is left out of it.
    if (!ordered_) {
        ordered_.emplace();
        ordered_->reserve(scene_.layerOrder().size());
        for (const QUuid& id : scene_.layerOrder())
            ordered_->insert(id);
    }
    return *ordered_;
}

void SceneEditor::flush() {
    switch (run_) {
    case Run::none:
        break;
    case Run::marks: {
        // Taken before the append so that a built index needs just the new positions: with 5 marks
        // stored and 3 gathered, positions 5 to 7 are added. An id that is already indexed keeps
        // its earlier position.
        const qsizetype start = scene_.marks().size();
        scene_.updateMarks([&](MarkList& marks) { marks.append(newMarks_); });
        if (markIndex_) {
            for (qsizetype i = start; i < scene_.marks().size(); ++i)
                if (!markIndex_->contains(scene_.marks()[i].id))
                    markIndex_->insert(scene_.marks()[i].id, i);
        }
        newMarks_.clear();
        break;
    }
    case Run::stickers: {
        const qsizetype start = scene_.stickers().size();
        scene_.updateStickers([&](QList<Sticker>& stickers) { stickers.append(std::move(newStickers_)); });
        if (stickerIndex_) {
            for (qsizetype i = start; i < scene_.stickers().size(); ++i)
                if (!stickerIndex_->contains(scene_.stickers()[i].id))
                    stickerIndex_->insert(scene_.stickers()[i].id, i);
        }
        // The list was moved from above; clearing it gives it a known empty state for the next
        // run.
        newStickers_.clear();
        break;
    }
    case Run::removals: {
        // The gathered ids do not tell marks from stickers, so both lists are swept, once for the
        // whole run however many objects go.
        const auto isRemoved = [&](const auto& object) {
            return removed_.contains(object.id);
        };
        scene_.updateMarks([&](MarkList& marks) { marks.removeIf(isRemoved); });
        scene_.updateStickers([&](QList<Sticker>& stickers) { stickers.removeIf(isRemoved); });
        removed_.clear();
        // Objects behind a removed one move forward, so stored positions no longer hold. The id
        // set stays, since remove has already taken the ids out of it.
        markIndex_.reset();
        stickerIndex_.reset();
        break;
    }
    }
    run_ = Run::none;
}

bool SceneEditor::apply(const HistoryMutation& mutation, const Transform& conversion) {
    switch (mutation.kind) {
    case Kind::createMark:
        return createMark(mutation, conversion);
    case Kind::createSticker:
        return createSticker(mutation, conversion);
    case Kind::removeObject:
        return remove(mutation);
    default:
        break;
    }
    // The kinds below look objects up in the stored lists or read the layer order, so a gathered
    // run must be in the scene first. Without this, a patch could miss a mark created by the
    // mutation before it.
    flush();
    switch (mutation.kind) {
    case Kind::patchMark:
        return patchMark(mutation, conversion);
    case Kind::patchSticker:
        return patchSticker(mutation, conversion);
    case Kind::globals:
        globals(mutation, conversion);
        return true;
    case Kind::order:
        return order(mutation);
    case Kind::renumberArrows:
        renumberArrows(mutation);
        return true;
    default:
        return false;
    }
}

bool SceneEditor::createMark(const HistoryMutation& mutation, const Transform& conversion) {
    // Marks and stickers share one set of ids, so an id used by either refuses the creation. The
    // scene then stays as it is and the mutation counts as without effect.
    if (!mutation.payload || !mutation.objectID || ordered().contains(*mutation.objectID))
        return false;
    const Mark mark = decodeCreation<Mark>(*mutation.payload, *mutation.objectID);
    begin(Run::marks);
    // The payload holds the mark in the coordinates it was recorded in; it enters the scene
    // already converted to the current image.
    newMarks_.append(ActionHistoryJournal::transform(mark, conversion));
    ordered().insert(mark.id);
    return true;
}

bool SceneEditor::createSticker(const HistoryMutation& mutation, const Transform& conversion) {
    if (!mutation.payload || !mutation.objectID || ordered().contains(*mutation.objectID))
        return false;
    const Sticker sticker = decodeCreation<Sticker>(*mutation.payload, *mutation.objectID);
    Sticker placed = ActionHistoryJournal::transform(sticker, conversion);
    begin(Run::stickers);
    newStickers_.append(std::move(placed));
    // The id is read from the decoded sticker because the placed one has been moved into the list.
    ordered().insert(sticker.id);
    return true;
}

bool SceneEditor::remove(const HistoryMutation& mutation) {
    if (!mutation.objectID || !ordered().contains(*mutation.objectID))
        return false;
    begin(Run::removals);
    removed_.insert(*mutation.objectID);
    // Taking the id out at once makes a second removal report false and lets a later creation use
    // the id again. That creation opens another run, which stores the removals first, so the new
    // object is not swept away with the old.
    ordered().remove(*mutation.objectID);
    return true;
}

bool SceneEditor::patchMark(const HistoryMutation& mutation, const Transform& conversion) {
    if (!mutation.objectID)
        return false;
    // Built at the first patch and kept for later ones; flush extends it after creations and drops
    // it after removals.
    if (!markIndex_)
        markIndex_ = firstIndices(scene_.marks());
    const auto found = markIndex_->constFind(*mutation.objectID);
    if (found == markIndex_->constEnd())
        return false;
    const qsizetype index = *found;
    // Without patches the mark need not travel through its JSON form; moves of many marks stay cheap.
    Mark mark = mutation.properties.isEmpty()
                    ? scene_.marks()[index]
                    : ActionHistoryJournal::applying(mutation.properties, scene_.marks()[index]);
    // Runs after the property patches, so the displacement is added to the points they left.
    replayPoints(mark.points, mutation, conversion);
    // A patched angle is the recorded one and lacks the turn of the image since then, so the angle
    // of the conversion's x axis is added. With a = 0 and b = 1 that is a quarter turn, pi / 2; an
    // identity adds 0. An angle that was not patched is left alone.
    if (patchesPath(mutation, {"textRotation"}))
        mark.textRotation += std::atan2(conversion.b, conversion.a);
    // A quarter turn swaps width and height, so a recorded ratio of 2 has to become 0.5. Without a
    // patch of the ratio the mark keeps its present value, and a patch that cleared it leaves
    // nothing to invert.
    if ((mark.tool == Tool::rectangle || mark.tool == Tool::ellipse) && conversion.isQuarterTurn() &&
        mark.style.shapeAspectRatio && patchesPath(mutation, {"style", "shapeAspectRatio"}))
        mark.style.shapeAspectRatio = 1 / *mark.style.shapeAspectRatio;
    // Compared before the mark is moved away. If the patches changed the id, the indices keyed by
    // ids no longer describe the scene and are dropped.
    const bool sameID = mark.id == *mutation.objectID;
    const bool replaced = scene_.replaceMark(index, std::move(mark));
    if (!sameID)
        forgetIndices();
    return replaced;
}

bool SceneEditor::patchSticker(const HistoryMutation& mutation, const Transform& conversion) {
    if (!mutation.objectID)
        return false;
    if (!stickerIndex_)
        stickerIndex_ = firstIndices(scene_.stickers());
    const auto found = stickerIndex_->constFind(*mutation.objectID);
    if (found == stickerIndex_->constEnd())
        return false;
    const qsizetype index = *found;
    Sticker sticker = mutation.properties.isEmpty()
                          ? scene_.stickers()[index]
                          : ActionHistoryJournal::applying(mutation.properties, scene_.stickers()[index]);
    // The frame is moved in the same way as a mark's points: patches first, then the recorded
    // differences in current coordinates.
    replayFrame(sticker.frame, mutation, conversion);
    const bool sameID = sticker.id == *mutation.objectID;
    const bool replaced = scene_.replaceSticker(index, std::move(sticker));
    if (!sameID)
        forgetIndices();
    return replaced;
}

// The patches are applied to the scene's present settings and the whole set is written back, so a
// setting without a patch returns with the value it had.
void SceneEditor::globals(const HistoryMutation& mutation, const Transform& conversion) {
    const HistoryGlobals patched =
        ActionHistoryJournal::applying(mutation.properties, HistoryGlobals::of(scene_));
    const auto patches = [&](const char* key) {
        return std::any_of(
            mutation.properties.begin(), mutation.properties.end(),
            [&](const HistoryPropertyPatch& patch) { return patch.path == QList<std::string>{key}; });
    };
    scene_.imageFrame = patched.imageFrame;
    scene_.outputOptions = patched.outputOptions;
    scene_.nextArrowNumber = patched.nextArrowNumber;
    scene_.captureRegion = patched.captureRegion;
    scene_.captureAspectRatio = patched.captureAspectRatio;
    // A missing number leaves the scene's counter as it is, whereas a missing permission for
    // repeated arrow numbers below is read as false.
    if (patched.nextNumber)
        scene_.nextNumber = *patched.nextNumber;
    scene_.allowsRepeatedArrowNumbers = patched.allowsRepeatedArrowNumbers.value_or(false);
    // A patched region is in recorded coordinates and has to be converted. One that was not
    // patched came from the scene itself, and converting it would move it a second time.
    if (scene_.captureRegion && patches("captureRegion"))
        scene_.captureRegion = conversion.apply(*scene_.captureRegion);
    if (scene_.captureAspectRatio && conversion.isQuarterTurn() && patches("captureAspectRatio"))
        scene_.captureAspectRatio = 1 / *scene_.captureAspectRatio;
}

// Puts the recorded ids that still exist first, in recorded order, and the scene's other objects
// behind them in their present order. Recorded A, B, C over a scene ordered B, D, A gives A, B, D
// and returns false because C is gone; the new order is stored all the same.
bool SceneEditor::order(const HistoryMutation& mutation) {
    if (!mutation.payload)
        throw CoreError::invalidProject("missing history order");
    constexpr std::string_view malformed = "malformed history order";
    constexpr std::size_t maximumEntries = Scene::maximumMarks + Scene::maximumStickers;
    constexpr std::string_view tooMany = "too many history order entries";
    // An order recorded in this session holds its ids: they are read as its text would be.
    QList<QUuid> ids;
    if (const LayerOrder* recorded = mutation.payload.layerOrderIDs()) {
        // The ids held in memory get the same limit as the parsed text, so both forms refuse the
        // same oversized orders.
        if (static_cast<std::size_t>(recorded->size()) > maximumEntries)
            json::fail(tooMany);
        ids = recorded->toList();
    } else {
        const Json value = json::parse(*mutation.payload, malformed);
        const auto& elements = json::array(value, maximumEntries, tooMany, malformed);
        ids.reserve(static_cast<qsizetype>(elements.size()));
        for (const Json& element : elements)
            ids.append(json::toUuid(element, malformed));
    }
    const QSet<QUuid>& present = ordered();
    QList<QUuid> layers;
    layers.reserve(scene_.layerOrder().size());
    QSet<QUuid> named;
    named.reserve(ids.size());
    bool allPresent = true;
    for (const QUuid& id : std::as_const(ids)) {
        named.insert(id);
        if (present.contains(id))
            layers.append(id);
        else
            allPresent = false;
    }
    // Objects that the recorded order does not name are kept here; left out, they would be missing
    // from the list that becomes the layer order.
    for (const QUuid& id : scene_.layerOrder()) {
        if (!named.contains(id))
            layers.append(id);
    }
    scene_.setOrderedIDs(std::move(layers));
    return allPresent;
}

void SceneEditor::renumberArrows(const HistoryMutation& mutation) {
    if (!mutation.payload)
        throw CoreError::invalidProject("missing arrow numbering");
    const auto entries = arrowNumbering::decode(*mutation.payload);
    QHash<QUuid, std::int64_t> numbers;
    numbers.reserve(entries.size());
    // Taken over all entries, even those whose mark is gone. Numbers 3, 7 and 5 make the next
    // arrow 8, and an empty list makes it 1.
    std::int64_t largest = 0;
    for (const auto& [id, number] : entries) {
        numbers.insert(id, number);
        largest = std::max(largest, number);
    }
    scene_.updateMarks([&](MarkList& marks) {
        for (qsizetype i = 0; i < marks.size(); ++i) {
            if (!countsForArrowNumbering(marks.at(i)))
                continue;
            // A mark that the payload does not list keeps its number.
            if (const auto it = numbers.constFind(marks.at(i).id); it != numbers.constEnd())
                marks[i].number = *it;
        }
    });
    scene_.nextArrowNumber = largest + 1;
}

// What applying an action's mutations did: whether the action took effect, and whether part of it had none.
struct MutationOutcome {
    bool effective;
    bool withoutEffect;
};

// Applies the mutations of an action that edits no image through `conversion`. An action that changes
// objects takes effect when one of its object or settings changes does; any other when anything changed.
MutationOutcome applyMutations(SceneEditor& editor, const Scene& scene, const HistoryAction& action,
                               const Transform& conversion) {
    int objectMutations = 0;
    int objectEffects = 0;
    int globalsEffects = 0;
    int effects = 0;
    int withoutEffect = 0;
    for (const HistoryMutation& mutation : action.mutations) {
        if (mutation.kind == Kind::globals && !scene.imageFrame) {
            // Settings of a frame that is not there (its creation was switched off) have nothing to
            // change; the rest of the mutation still applies.
            HistoryMutation kept = mutation;
            // A patch of the whole frame has a path of one component and is kept, as it can bring
            // the frame into being. Patches of two or more components reach inside a frame and are
            // dropped while there is none.
            const qsizetype dropped = kept.properties.removeIf([](const HistoryPropertyPatch& patch) {
                return patch.path.size() >= 2 && patch.path.front() == "imageFrame";
            });
            if (dropped > 0) {
                // Counts even when the rest of the mutation is applied, so such an action can be
                // effective and still carry the reason. If nothing is left after the dropping, the
                // editor is not called.
                ++withoutEffect;
                if (kept.properties.isEmpty())
                    continue;
                editor.apply(kept, conversion);
                ++globalsEffects;
                ++effects;
                continue;
            }
        }
        const bool object = isObjectMutation(mutation.kind);
        objectMutations += object;
        const bool took = editor.apply(mutation, conversion);
        if (took) {
            ++effects;
            objectEffects += object;
            globalsEffects += mutation.kind == Kind::globals;
        } else {
            ++withoutEffect;
        }
    }
    // The last run may still be gathered; the caller reads the scene right after this.
    editor.finish();
    // Take a patch of a deleted mark together with a new order that applies: there is one object
    // change and no object effect, so the action is not effective although the order changed. An
    // action holding just the order would be.
    return {objectMutations == 0 ? effects > 0 : objectEffects > 0 || globalsEffects > 0, withoutEffect > 0};
}

// A plain action in the coordinates it was recorded in, applied to `before` when `recorded` is the scene
// it was recorded from: creations, removals, settings and orders come out of the replay as `recorded`
// holds them, as their stored forms are exact, so only the values that the replay computes are computed
// here, from `before` and by the replay's own arithmetic. Objects are looked for only where the two
// scenes no longer share them, so that an edit of one object of a large scene stays cheap.
Scene appliedToRecorded(const Scene& before, const Scene& recorded, const HistoryAction& action) {
    const Transform identity;
    QHash<QUuid, const HistoryMutation*> marks;
    QHash<QUuid, const HistoryMutation*> stickers;
    bool region = false;
    for (const HistoryMutation& mutation : action.mutations) {
        // Just the mutations whose results the replay computes are collected: moved points,
        // changed frames and a patched capture region. The pointers refer to the action's own
        // list, which outlives them.
        if (mutation.kind == Kind::patchMark && mutation.objectID && mutation.oldPoints && mutation.newPoints)
            marks.insert(*mutation.objectID, &mutation);
        else if (mutation.kind == Kind::patchSticker && mutation.objectID && mutation.oldFrame &&
                 mutation.newFrame)
            stickers.insert(*mutation.objectID, &mutation);
        else if (mutation.kind == Kind::globals && patchesPath(mutation, {"captureRegion"}))
            region = true;
    }
    Scene result = recorded;
    if (!marks.isEmpty()) {
        // Skips the marks both scenes share at the front and the back. With 1000 marks, a head of
        // 500 and a tail of 499, both loops visit index 500 alone.
        const auto [head, tail] = before.marks().sharedEnds(recorded.marks());
        QHash<QUuid, qsizetype> earlier;
        for (qsizetype i = head; i < before.marks().size() - tail; ++i)
            if (marks.contains(before.marks()[i].id) && !earlier.contains(before.marks()[i].id))
                earlier.insert(before.marks()[i].id, i);
        for (qsizetype i = head; i < recorded.marks().size() - tail; ++i) {
            const Mark& shown = recorded.marks()[i];
            const auto mutation = marks.constFind(shown.id);
            const auto from = earlier.constFind(shown.id);
            // A mark without a point change, or without an earlier self outside the shared ends,
            // stays as recorded.
            if (mutation == marks.constEnd() || from == earlier.constEnd())
                continue;
            QList<Point> points = before.marks()[*from].points;
            replayPoints(points, **mutation, identity);
            // In floating point, old + (new - old) can differ from new in the last bits. The
            // replay's value wins then; where both agree the mark is not replaced.
            if (points != shown.points) {
                Mark mark = shown;
                mark.points = std::move(points);
                result.replaceMark(i, std::move(mark));
            }
        }
    }
    if (!stickers.isEmpty()) {
        for (qsizetype i = 0; i < recorded.stickers().size(); ++i) {
            const Sticker& shown = recorded.stickers()[i];
            const auto mutation = stickers.constFind(shown.id);
            if (mutation == stickers.constEnd())
                continue;
            const auto from = std::find_if(before.stickers().begin(), before.stickers().end(),
                                           [&](const Sticker& sticker) { return sticker.id == shown.id; });
            if (from == before.stickers().end())
                continue;
            Rect frame = from->frame;
            replayFrame(frame, **mutation, identity);
            if (frame != shown.frame) {
                Sticker sticker = shown;
                sticker.frame = frame;
                result.replaceSticker(i, std::move(sticker));
            }
        }
    }
    // An identity changes no position, but it takes the region through the same arithmetic as
    // globals does, so both ways give the same numbers.
    if (region && result.captureRegion)
        result.captureRegion = identity.apply(*result.captureRegion);
    return result;
}

} // namespace

HistoryReplay ActionHistoryJournal::replay(std::optional<std::int64_t> limit,
                                           bool validateIntermediate) const {
    return replaying(limit, validateIntermediate, nullptr, nullptr);
}

// The given scene must be the one just before the version's last action. The result holds a record
// for that action alone; if the version has no actions, it holds the initial scene, not the given
// one.
HistoryReplay ActionHistoryJournal::replayingLast(const Scene& before) const {
    return replaying(std::nullopt, false, &before, nullptr);
}

// The recorded scene is used when the last action edits no image, is enabled and needs no
// conversion. In other cases its mutations or image edit run as in any replay.
HistoryReplay ActionHistoryJournal::replayingLast(const Scene& before, const Scene& recorded) const {
    return replaying(std::nullopt, false, &before, &recorded);
}

HistoryReplay ActionHistoryJournal::replaying(std::optional<std::int64_t> limit, bool validateIntermediate,
                                              const Scene* resumeScene, const Scene* recorded) const {
    const HistoryVersion& version = currentVersion();
    QHash<QUuid, const HistoryAction*> byID;
    byID.reserve(actions_.size());
    for (const HistoryAction& action : actions_)
        byID.insert(action.id, &action);
    QList<const HistoryAction*> replayed;
    // The version's list decides which actions run and in what order, not their order in the
    // journal. Ids without an action are passed over.
    for (const QUuid& id : version.actionIDs) {
        if (const auto it = byID.constFind(id); it != byID.constEnd())
            replayed.append(*it);
    }
    // Out of range limits are clamped: with 4 actions, -1 replays none and 10 replays all 4.
    if (limit)
        replayed.resize(static_cast<qsizetype>(std::clamp<std::int64_t>(*limit, 0, replayed.size())));

    HistoryReplay result{initialScene_, initialSize_, {}, {}};
    Scene& scene = result.scene;
    std::optional<Size>& size = result.size;
    // Maps coordinates of the image at the last restoration (or of the initial image) to the current one.
    Transform cumulative;
    // The image edits that took effect, plus those they replace. Later image edits run just when
    // all their dependencies are in here.
    QSet<QUuid> applied;
    SceneEditor editor(scene);

    // Maps coordinates of the image before an action's first dependency to the image it was recorded on.
    const auto dependencyTransform = [&](const HistoryAction& action, const char* unknownReason) {
        Transform transform;
        // Multiplies the recorded edits in the listed order, each with its recorded input size. A
        // restoration among them starts again from the identity, since what came before it no
        // longer shapes the image.
        for (const QUuid& id : action.imageDependencies) {
            const auto it = byID.constFind(id);
            if (it == byID.constEnd() || !(*it)->imageEdit)
                throw CoreError::invalidProject(unknownReason);
            const HistoryAction& dependency = **it;
            if (dependency.restoresInitial)
                transform = Transform::identity();
            else
                transform = transform.concatenating(matrix(*dependency.imageEdit, dependency.inputSize));
        }
        return transform;
    };
    const auto record = [&](const HistoryAction& action, bool enabled, bool effective,
                            std::optional<std::string> reason) {
        result.records.append(HistoryRecord{action, enabled, effective, std::move(reason)});
    };

    // Resuming, the actions before the last only bring the size and the coordinate spaces up to date: their
    // scene is the one given.
    const qsizetype resumeAt = resumeScene ? replayed.size() - 1 : 0;
    for (qsizetype index = 0; index < replayed.size(); ++index) {
        const HistoryAction& action = *replayed[index];
        const bool skipping = index < resumeAt;
        // Done before the test for disabled actions, so the given scene is the result even when
        // the last action is switched off.
        if (resumeScene && index == resumeAt) {
            scene = *resumeScene;
            editor.sceneReplaced();
        }
        // A disabled image edit does not enter the applied set, so image edits that depend on it
        // are dropped in turn.
        if (version.disabled.contains(action.id)) {
            if (!skipping)
                record(action, false, false, disabledReason);
            continue;
        }

        // Everything that follows from earlier edits goes back together: scene, size, image
        // actions and matrix. Resetting just some would leave later actions converted for an image
        // that is no longer there.
        if (action.restoresInitial) {
            scene = initialScene_;
            editor.sceneReplaced();
            result.imageActions.clear();
            cumulative = Transform::identity();
            size = initialSize_;
            if (action.imageEdit) {
                result.imageActions.append(action);
                applied.insert(action.id);
                if (action.imageEdit->isReplace())
                    size = action.imageEdit->size;
            }
            if (validateIntermediate)
                check(scene, size);
            if (!skipping)
                record(action, true, true, std::nullopt);
            continue;
        }

        if (action.imageEdit) {
            // An edit without dependencies passes, as the condition holds for an empty list.
            if (!std::all_of(action.imageDependencies.begin(), action.imageDependencies.end(),
                             [&](const QUuid& id) { return applied.contains(id); })) {
                if (!skipping)
                    record(action, true, false, dependencyReason);
                continue;
            }
            HistoryImageEdit edit = *action.imageEdit;
            // The size reached by the replay comes before the recorded one, which may belong to an
            // image that other edits have since changed.
            std::optional<Size> inputSize = size ? size : action.inputSize;
            if (size && edit.isCrop()) {
                // A damaged rectangle is reported as such, not as a crop that misses the image.
                matrix(edit, inputSize);
                // Goes back from the recorded image to the common origin, then forward to the
                // current image. With no dependencies and a cumulative shift of (-10, -10), a crop
                // at (30, 30) of 50 by 50 maps to (20, 20); on an image of 60 by 60 it is cut to
                // 40 by 40.
                const Transform toCurrent = dependencyTransform(action, "invalid crop coordinate space")
                                                .inverted()
                                                .concatenating(cumulative);
                const Rect mapped = toCurrent.apply(edit.rect).intersection(Rect(Point{0, 0}, *size));
                // Skipped before anything changes: size and matrix stay, and edits depending on
                // this crop are dropped as well.
                if (mapped.isEmpty()) {
                    if (!skipping)
                        record(action, true, false, outsideReason);
                    continue;
                }
                edit = HistoryImageEdit::crop(mapped);
            }
            const Transform editMatrix = matrix(edit, inputSize);
            if (!skipping) {
                scene = transform(scene, editMatrix);
                editor.sceneReplaced();
            }

            // The image actions get the edit as it was really carried out, with the mapped crop
            // and the actual input size. The record further down keeps the action as the journal
            // holds it.
            HistoryAction applied_ = action;
            applied_.imageEdit = edit;
            applied_.inputSize = inputSize;
            result.imageActions.append(std::move(applied_));

            switch (edit.kind) {
            case HistoryImageEdit::Kind::crop:
                size = edit.rect.standardized().size;
                break;
            case HistoryImageEdit::Kind::replace:
                size = edit.size;
                break;
            // A turn exchanges the sides, 640 by 480 becoming 480 by 640. An unknown size stays
            // unknown.
            case HistoryImageEdit::Kind::rotateClockwise:
                if (size)
                    size = Size{size->height, size->width};
                break;
            }
            cumulative = cumulative.concatenating(editMatrix);

            applied.insert(action.id);
            // An edit stands in for the one it replaces, so actions depending on the replaced one
            // still run. If C replaces B and B replaces A, applying C marks all three. The chain
            // set ends the walk should the ids form a loop.
            QSet<QUuid> chain{action.id};
            for (std::optional<QUuid> replaced = action.replacesActionID;
                 replaced && !chain.contains(*replaced);) {
                chain.insert(*replaced);
                applied.insert(*replaced);
                const auto it = byID.constFind(*replaced);
                replaced = it == byID.constEnd() ? std::nullopt : (*it)->replacesActionID;
            }

            if (skipping)
                continue;
            // These mutations already use the coordinates of the edited image, so they run
            // unconverted and after the scene was transformed. Their results are not counted: the
            // action is effective through its image edit.
            for (const HistoryMutation& mutation : action.mutations)
                editor.apply(mutation, Transform::identity());
            editor.finish();
            if (validateIntermediate)
                check(scene, size);
            record(action, true, true, std::nullopt);
            continue;
        }
        // Other actions alter neither size nor matrix, so when resuming there is nothing to catch
        // up on.
        if (skipping)
            continue;

        // Where the same image edits are in force as at recording, the two parts cancel to the
        // identity. With an extra shift of (-10, -10) in the cumulative matrix, a recorded point
        // (30, 40) lands at (20, 30).
        const Transform conversion = dependencyTransform(action, "invalid history coordinate space")
                                         .inverted()
                                         .concatenating(cumulative);
        // A recorded scene is passed in together with a scene to resume from, so the latter can be
        // dereferenced here. Under any other conversion the recorded coordinates would not fit the
        // image.
        if (recorded && conversion.isIdentity()) {
            scene = appliedToRecorded(*resumeScene, *recorded, action);
            record(action, true, true, std::nullopt);
            continue;
        }
        const MutationOutcome outcome = applyMutations(editor, scene, action, conversion);
        if (validateIntermediate)
            check(scene, size);
        record(action, true, outcome.effective,
               outcome.withoutEffect ? std::optional<std::string>(withoutEffectReason) : std::nullopt);
    }
    return result;
}

} // namespace zavo
