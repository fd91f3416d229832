/*
 * Finds the numbers that arrows and number marks have held across the versions of a journal, and
 * appends an action that numbers the current arrows from one. The reservation methods read the
 * initial scene and the actions some version lists, gather a set of numbers per object, and unite
 * those sets without the excluded objects. Arrows take a longer path, since their number counts
 * only while their style shows it: candidates are found first, then each version is walked.
 * Renumbering follows the current version instead and records its result as a single mutation.
 */
#include "Document/Mark.h"
#include "History/ActionHistoryError.h"
#include "History/ActionHistoryJournal.h"
#include "History/HistoryArrowNumbering.h"

#include <QHash>
#include <QSet>

namespace zavo {

namespace {

using Kind = HistoryMutation::Kind;
using Numbers = std::set<std::int64_t>;

constexpr std::string_view malformedPayload = "invalid history payload";

// The reservations pass by whatever does not decode: a damaged entry must not hide the others.
std::optional<Mark> decodedMark(const HistoryMutation& mutation) {
    if (!mutation.payload)
        return std::nullopt;
    // Only CoreError is turned into an empty result; another exception passes on to the caller.
    try {
        return Mark::fromJson(json::parse(*mutation.payload, malformedPayload));
    } catch (const CoreError&) {
        return std::nullopt;
    }
}

std::optional<arrowNumbering::Entries> decodedNumbering(const HistoryMutation& mutation) {
    if (!mutation.payload)
        return std::nullopt;
    try {
        return arrowNumbering::decode(*mutation.payload);
    } catch (const CoreError&) {
        return std::nullopt;
    }
}

// The value of a patch of exactly `path`, decoded by `read`.
template <class T, class Read>
std::optional<T> patchedValue(const HistoryPropertyPatch& patch, std::initializer_list<std::string> path,
                              Read&& read) {
    // The whole path must match, so a patch of a parent or a child of the property is not taken. A
    // patch without a value removes the property and so gives nothing to read.
    if (patch.path != QList<std::string>(path) || !patch.value)
        return std::nullopt;
    try {
        return read(json::parse(*patch.value, malformedPayload));
    } catch (const CoreError&) {
        return std::nullopt;
    }
}

std::optional<std::int64_t> numberPatch(const HistoryPropertyPatch& patch) {
    return patchedValue<std::int64_t>(patch, {"number"},
                                      [](const Json& v) { return json::toInt(v, malformedPayload); });
}

// An empty optional never equals an enumerator, so a patch of another path or an undecodable value
// simply answers false.
bool turnsNumbered(const HistoryPropertyPatch& patch) {
    return patchedValue<ArrowKind>(patch, {"style", "arrowKind"}, [](const Json& v) {
               return json::toEnum<ArrowKind>(v, malformedPayload);
           }) == ArrowKind::numbered;
}

// Exclusion goes by object, not by number: if A and B both held 3 and only A is excluded, 3 stays
// in the result because of B.
Numbers unionWithout(const QHash<QUuid, Numbers>& byObject, const std::set<QUuid>& excluding) {
    Numbers result;
    for (auto it = byObject.constBegin(); it != byObject.constEnd(); ++it) {
        if (!excluding.contains(it.key()))
            result.insert(it->begin(), it->end());
    }
    return result;
}

} // namespace

// Gives the actions that at least one version lists, disabled ones included, each once however
// many versions share it. They come in the order of actions_, which need not be the order in which
// a version applies them.
QList<HistoryAction> ActionHistoryJournal::referencedActions() const {
    QSet<QUuid> listed;
    for (const auto& version : versions_) {
        for (const QUuid& id : version.actionIDs)
            listed.insert(id);
    }
    QList<HistoryAction> result;
    for (const auto& action : actions_) {
        if (listed.contains(action.id))
            result.append(action);
    }
    return result;
}

// Errs on the side of too many: an arrow that was numbered at some point stays in the set even if
// a later patch gives it another kind. Callers that need the present state must look at the mark
// itself.
QSet<QUuid> ActionHistoryJournal::potentiallyNumberedArrowIDs(const QList<HistoryAction>& actions) const {
    QSet<QUuid> result;
    for (const Mark& mark : initialScene_.marks()) {
        if (countsForArrowNumbering(mark))
            result.insert(mark.id);
    }
    for (const auto& action : actions) {
        for (const auto& mutation : action.mutations) {
            if (mutation.kind == Kind::patchMark && mutation.objectID) {
                if (std::any_of(mutation.properties.begin(), mutation.properties.end(), turnsNumbered))
                    result.insert(*mutation.objectID);
            } else if (mutation.kind == Kind::createMark) {
                if (const auto mark = decodedMark(mutation); mark && countsForArrowNumbering(*mark))
                    result.insert(mark->id);
            }
        }
    }
    return result;
}

std::set<std::int64_t> ActionHistoryJournal::reservedNumbers(Tool tool,
                                                             const std::set<QUuid>& excluding) const {
    if (tool == Tool::arrow)
        return reservedArrowNumbers(excluding);
    if (tool != Tool::number)
        return {};

    // The creations are read in a pass of their own before the patches, so a patch finds its mark
    // whatever the order of the actions.
    const QList<HistoryAction> referenced = referencedActions();
    QHash<QUuid, Numbers> byObject;
    for (const Mark& mark : initialScene_.marks()) {
        if (mark.tool == Tool::number)
            byObject[mark.id].insert(mark.number);
    }
    for (const auto& action : referenced) {
        for (const auto& mutation : action.mutations) {
            if (mutation.kind != Kind::createMark)
                continue;
            if (const auto mark = decodedMark(mutation); mark && mark->tool == Tool::number)
                byObject[mark->id].insert(mark->number);
        }
    }
    // Only the number marks found above: a number patch of another tool's mark reserves nothing.
    for (const auto& action : referenced) {
        for (const auto& mutation : action.mutations) {
            if (mutation.kind != Kind::patchMark || !mutation.objectID)
                continue;
            const auto entry = byObject.find(*mutation.objectID);
            if (entry == byObject.end())
                continue;
            for (const auto& patch : mutation.properties) {
                if (const auto number = numberPatch(patch))
                    entry->insert(*number);
            }
        }
    }
    return unionWithout(byObject, excluding);
}

// Collects in two stages. Numbers written by a patch, a numbered creation or a renumbering are
// reserved directly; a number that becomes visible only through a change of style is found
// afterwards by walking the versions.
std::set<std::int64_t> ActionHistoryJournal::reservedArrowNumbers(const std::set<QUuid>& excluding) const {
    const QList<HistoryAction> referenced = referencedActions();
    const QSet<QUuid> candidates = potentiallyNumberedArrowIDs(referenced);
    QHash<QUuid, Numbers> byObject;
    for (const Mark& mark : initialScene_.marks()) {
        if (countsForArrowNumbering(mark))
            byObject[mark.id].insert(mark.number);
    }

    // The numbers each action gives arrows, and the arrows it turns numbered, for the per-version walk.
    QHash<QUuid, arrowNumbering::Entries> positions;
    QHash<QUuid, QList<QUuid>> numberedByStyle;
    for (const auto& action : referenced) {
        for (const auto& mutation : action.mutations) {
            switch (mutation.kind) {
            case Kind::patchMark:
                // This break leaves the switch, not the loop, so the next mutation is still read.
                if (!mutation.objectID || !candidates.contains(*mutation.objectID))
                    break;
                for (const auto& patch : mutation.properties) {
                    // A number patch of a candidate is reserved even if the arrow was not numbered
                    // at that moment.
                    if (const auto number = numberPatch(patch)) {
                        byObject[*mutation.objectID].insert(*number);
                        positions[action.id].append({*mutation.objectID, *number});
                    } else if (turnsNumbered(patch)) {
                        numberedByStyle[action.id].append(*mutation.objectID);
                    }
                }
                break;
            case Kind::createMark:
                // The position is kept for arrows of every kind, because one created unnumbered
                // may be turned numbered later and then shows this number. Only an arrow that
                // counts already is reserved here.
                if (const auto mark = decodedMark(mutation); mark && mark->tool == Tool::arrow) {
                    positions[action.id].append({mark->id, mark->number});
                    if (countsForArrowNumbering(*mark))
                        byObject[mark->id].insert(mark->number);
                }
                break;
            case Kind::renumberArrows:
                if (const auto entries = decodedNumbering(mutation)) {
                    for (const auto& [id, number] : *entries) {
                        byObject[id].insert(number);
                        positions[action.id].append({id, number});
                    }
                }
                break;
            default:
                break;
            }
        }
    }

    // An arrow turned numbered by its style shows the number it carries at that moment, which depends on
    // what came before it in each version.
    if (!numberedByStyle.isEmpty()) {
        // Holds arrows of every kind for the same reason: a style patch may turn one numbered
        // without touching its number.
        QHash<QUuid, std::int64_t> initial;
        for (const Mark& mark : initialScene_.marks()) {
            if (mark.tool == Tool::arrow)
                initial.insert(mark.id, mark.number);
        }
        for (const auto& version : versions_) {
            // Starts afresh for each version, so numbers given in one branch do not leak into
            // another. An arrow created plain with 4 and then turned numbered reserves 4 here; in
            // a version that renumbers it to 2 in between, the walk finds 2.
            QHash<QUuid, std::int64_t> state = initial;
            for (const QUuid& actionID : version.actionIDs) {
                // Positions go in before the style changes are looked at, so an action that
                // changes both number and kind reserves the new number, not the earlier one.
                for (const auto& [id, number] : positions.value(actionID))
                    state.insert(id, number);
                for (const QUuid& id : numberedByStyle.value(actionID)) {
                    if (const auto it = state.constFind(id); it != state.constEnd())
                        byObject[id].insert(*it);
                }
            }
        }
    }
    return unionWithout(byObject, excluding);
}

void ActionHistoryJournal::renumberArrowsFromOne() {
    update([](ActionHistoryJournal& journal) { journal.renumberArrowsFromOneUnchecked(); });
}

// Works in three steps: replays the marks, lets locked arrows claim their numbers, then hands the
// free numbers to the others in layer order. Nothing is written to the journal before the last
// step, so the exits and errors before it leave it as it was.
void ActionHistoryJournal::renumberArrowsFromOneUnchecked() {
    // Follows every arrow of the current version to its latest state, disabled actions included, so that a
    // switched-off edit keeps its number free for when it is switched on again.
    QHash<QUuid, Mark> marks;
    for (const Mark& mark : initialScene_.marks())
        marks.insert(mark.id, mark);
    LayerOrder order = initialScene_.layerOrder();
    // Mirrors the ids in order for quick lookup; the two must grow together or an id could be
    // listed twice.
    QSet<QUuid> ordered(order.begin(), order.end());

    const QList<HistoryAction> current = currentActions();
    const auto& disabled = currentVersion().disabled;
    for (const auto& action : current) {
        for (const auto& mutation : action.mutations) {
            if (mutation.kind == Kind::patchMark && mutation.objectID) {
                const auto it = marks.find(*mutation.objectID);
                if (it != marks.end())
                    *it = applying(mutation.properties, *it);
            } else if (mutation.kind == Kind::createMark && mutation.payload) {
                // Not read through decodedMark: here a damaged creation must stop the renumbering
                // with an error, because skipping it would number the arrows from an incomplete
                // scene.
                Mark mark = Mark::fromJson(json::parse(*mutation.payload, malformedPayload));
                if (!ordered.contains(mark.id)) {
                    ordered.insert(mark.id);
                    order.append(mark.id);
                }
                marks.insert(mark.id, std::move(mark));
            } else if (mutation.kind == Kind::renumberArrows && !disabled.contains(action.id)) {
                // An earlier renumbering decides the number an arrow shows now; a locked arrow must keep
                // that one, not the number it was created with.
                if (!mutation.payload)
                    throw CoreError::invalidProject("missing arrow numbering");
                for (const auto& [id, number] : arrowNumbering::decode(*mutation.payload)) {
                    const auto it = marks.find(id);
                    if (it != marks.end() && countsForArrowNumbering(*it))
                        it->number = number;
                }
            }
        }
    }

    // Only the actions of the current version count here, unlike in the reservations, which look
    // at every version.
    const QSet<QUuid> candidates = potentiallyNumberedArrowIDs(current);
    QList<QUuid> arrows;
    for (const QUuid& id : order) {
        if (candidates.contains(id))
            arrows.append(id);
    }
    if (arrows.isEmpty())
        return;
    if (actions_.size() >= maximumActions)
        throw ActionHistoryError::limit();

    // Gives null for an arrow that is unlocked or has no mark. The pointer leads into marks, which
    // must not change while it is in use.
    const auto lockedMark = [&](const QUuid& id) -> const Mark* {
        const auto it = marks.constFind(id);
        return it != marks.constEnd() && it->locked ? &*it : nullptr;
    };
    // All locked numbers are claimed before any is handed out, since a locked arrow may come later
    // in the order than an unlocked one that would otherwise take its number.
    std::set<std::int64_t> used;
    for (const QUuid& id : arrows) {
        if (const Mark* mark = lockedMark(id))
            used.insert(mark->number);
    }
    arrowNumbering::Entries entries;
    entries.reserve(arrows.size());
    // With arrows A, B, C, D and C locked at 2, A gets 1, B finds 2 used and gets 3, C keeps 2 and
    // D gets 4.
    std::int64_t counter = 1;
    for (const QUuid& id : arrows) {
        if (const Mark* mark = lockedMark(id)) {
            // A number the journal cannot store (an arrow once numbered, now of another kind, may carry
            // one) would make the version unreplayable; such an arrow keeps it by being left out.
            if (mark->number >= arrowNumbering::minimumNumber &&
                mark->number <= arrowNumbering::maximumNumber)
                entries.append({id, mark->number});
            continue;
        }
        std::int64_t k = counter;
        while (used.contains(k))
            ++k;
        used.insert(k);
        // Numbers below the counter are used up, so the next search need not start from one again.
        counter = k + 1;
        entries.append({id, k});
    }

    HistoryMutation mutation;
    mutation.kind = Kind::renumberArrows;
    mutation.payload = arrowNumbering::encode(entries);
    HistoryAction action;
    action.id = QUuid::createUuid();
    action.name = "Renumber";
    action.date = Date::now();
    action.mutations = {std::move(mutation)};
    // The id is read before the action is moved from on the next line. Both lists need the entry:
    // the version names the action by id, and actions_ holds its content.
    mutableCurrentVersion().actionIDs.append(action.id);
    actions_.append(std::move(action));
}

} // namespace zavo
