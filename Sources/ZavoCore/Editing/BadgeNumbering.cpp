/*
 * Finds the badge numbers already taken in a document and hands out free ones. The collectors walk
 * scenes and journals and pass each number they find to a callback, which fills either a hash set,
 * for callers that want the numbers, or a bit table, when just the next free one is wanted. The
 * same number may be reported several times, so a callback must tolerate repeats. The renumbering
 * functions start from such a set and add each number they assign, which keeps their own
 * assignments apart.
 */
#include "Editing/BadgeNumbering.h"

#include "History/HistoryArrowNumbering.h"

#include <QHash>
#include <algorithm>
#include <bit>
#include <vector>

namespace zavo::badgeNumbering {
namespace {

constexpr std::string_view unreadable = "unreadable badge";

// What decides whether a recorded mark carries a badge of a kind.
struct BadgeFacts {
    // A field stays empty when no readable record supplies it. Without a tool or a number the mark
    // counts as no badge.
    std::optional<Tool> tool;
    std::optional<ArrowKind> arrowKind;
    std::optional<std::int64_t> number;

    bool isBadge(Tool kind) const {
        if (!tool || !number)
            return false;
        // Any kind other than number is treated as arrow here, so callers first turn away tools
        // without badges through carriesBadge. An empty arrowKind compares unequal to numbered.
        if (kind == Tool::number)
            return *tool == Tool::number;
        return *tool == Tool::arrow && arrowKind == ArrowKind::numbered;
    }
};

// Reads only the fields that matter from a recorded mark, without decoding its points.
std::optional<BadgeFacts> factsOfCreation(const QByteArray& payload) {
    // A CoreError anywhere in the record drops all of it: its number is not reserved and later
    // patches find no facts from it. A missing style or arrowKind is no error, since number marks
    // do not need one.
    try {
        const Json value = json::parse(payload, unreadable);
        const Json& mark = json::object(value, unreadable);
        BadgeFacts facts;
        facts.tool = json::toEnum<Tool>(json::required(mark, "tool", unreadable), unreadable);
        facts.number = json::toInt(json::required(mark, "number", unreadable), unreadable);
        if (const Json* style = json::optional(mark, "style"); style && style->is_object()) {
            if (const Json* kind = json::optional(*style, "arrowKind"))
                facts.arrowKind = json::toEnum<ArrowKind>(*kind, unreadable);
        }
        return facts;
    } catch (const CoreError&) {
        return std::nullopt;
    }
}

// The last readable patch for the path wins. Patches without a value are skipped, and one that
// does not parse leaves an earlier result in place.
template <class Value, class Read>
std::optional<Value> patchedValue(const HistoryMutation& mutation, const QList<std::string>& path,
                                  Read read) {
    std::optional<Value> result;
    for (const HistoryPropertyPatch& patch : mutation.properties) {
        if (patch.path != path || !patch.value)
            continue;
        try {
            result = read(json::parse(*patch.value, unreadable));
        } catch (const CoreError&) {
        }
    }
    return result;
}

} // namespace

bool carriesBadge(Tool tool) {
    return tool == Tool::number || tool == Tool::arrow;
}

// Every number mark counts, whereas an arrow has to pass countsForArrowNumbering. Tools without
// badges give false.
bool isBadge(const Mark& mark, Tool tool) {
    if (tool == Tool::number)
        return mark.tool == Tool::number;
    return tool == Tool::arrow && countsForArrowNumbering(mark);
}

namespace {

// The gathering below hands every number to `add`, so that one query can collect into a set and
// another straight into a table of bits.
template <class Add>
void collectScene(const Scene& scene, Tool tool, const QSet<QUuid>& excluding, Add&& add) {
    if (!carriesBadge(tool))
        return;
    for (const Mark& mark : scene.marks()) {
        if (isBadge(mark, tool) && !excluding.contains(mark.id))
            add(mark.number);
    }
}

// Reports the initial scene first, then goes over the actions in two passes. The first gathers
// every recorded creation into made; the second handles renumberings and patches, which need those
// facts to tell what kind of mark they change. An excluded mark is still entered in made, but its
// numbers are not reported.
template <class Add>
void collectJournal(const ActionHistoryJournal& journal, Tool tool, const QSet<QUuid>& excluding, Add&& add) {
    if (!carriesBadge(tool))
        return;
    collectScene(journal.initialScene(), tool, excluding, add);

    // The union over all versions, so an action counts even if only one version other than the
    // current one lists it. Actions that no version lists are passed over in each pass below.
    QSet<QUuid> listed;
    for (const HistoryVersion& version : journal.versions()) {
        for (const QUuid& id : version.actionIDs)
            listed.insert(id);
    }

    // A patch names only what it changes; the kind of the mark it changes comes from where the mark
    // was made (the initial scene or a recorded creation). Only the marks some patch names are looked up
    // in the initial scene, which may hold many thousands that no action touches.
    QSet<QUuid> patched;
    for (const HistoryAction& action : journal.actions()) {
        if (!listed.contains(action.id))
            continue;
        for (const HistoryMutation& mutation : action.mutations)
            if (mutation.kind == HistoryMutation::Kind::patchMark && mutation.objectID)
                patched.insert(*mutation.objectID);
    }
    // Filled from the initial scene first; a recorded creation with the same id then replaces the
    // entry.
    QHash<QUuid, BadgeFacts> made;
    if (!patched.isEmpty()) {
        for (const Mark& mark : journal.initialScene().marks())
            if (patched.contains(mark.id))
                made.insert(mark.id, {mark.tool, mark.style.arrowKind, mark.number});
    }
    for (const HistoryAction& action : journal.actions()) {
        if (!listed.contains(action.id))
            continue;
        for (const HistoryMutation& mutation : action.mutations) {
            if (mutation.kind != HistoryMutation::Kind::createMark || !mutation.payload || !mutation.objectID)
                continue;
            // Facts are kept even for a mark that is not a badge yet, because a patch may turn it
            // into one. An arrow created as outline with number 4 reports nothing here, but a
            // patch setting its arrowKind to numbered reports 4 below.
            if (const auto facts = factsOfCreation(*mutation.payload)) {
                made.insert(*mutation.objectID, *facts);
                if (facts->isBadge(tool) && !excluding.contains(*mutation.objectID))
                    add(*facts->number);
            }
        }
    }

    const auto readTool = [](const Json& v) {
        return json::toEnum<Tool>(v, unreadable);
    };
    const auto readKind = [](const Json& v) {
        return json::toEnum<ArrowKind>(v, unreadable);
    };
    const auto readNumber = [](const Json& v) {
        return json::toInt(v, unreadable);
    };
    for (const HistoryAction& action : journal.actions()) {
        if (!listed.contains(action.id))
            continue;
        for (const HistoryMutation& mutation : action.mutations) {
            // The payload carries the numbers by mark id, so no facts are needed. It is decoded as
            // a whole before the loop starts, so an unreadable one adds nothing.
            if (mutation.kind == HistoryMutation::Kind::renumberArrows) {
                if (tool != Tool::arrow || !mutation.payload)
                    continue;
                try {
                    for (const auto& [id, number] : arrowNumbering::decode(*mutation.payload)) {
                        if (!excluding.contains(id))
                            add(number);
                    }
                } catch (const CoreError&) {
                }
                continue;
            }
            if (mutation.kind != HistoryMutation::Kind::patchMark || mutation.properties.isEmpty() ||
                !mutation.objectID || excluding.contains(*mutation.objectID))
                continue;
            // An unknown mark starts with empty facts and can still count when the patch itself
            // supplies both a tool and a number, plus the arrow kind for an arrow.
            BadgeFacts facts = made.value(*mutation.objectID);
            const auto number = patchedValue<std::int64_t>(mutation, {"number"}, readNumber);
            const auto patchedTool = patchedValue<Tool>(mutation, {"tool"}, readTool);
            const auto kind = patchedValue<ArrowKind>(mutation, {"style", "arrowKind"}, readKind);
            // A patch that touches none of the three cannot introduce a number, so it is passed
            // over.
            if (!number && !patchedTool && !kind)
                continue;
            if (number)
                facts.number = number;
            if (patchedTool)
                facts.tool = patchedTool;
            if (kind)
                facts.arrowKind = kind;
            // This adds to the numbers reported earlier and replaces none: a numbered arrow
            // created with 3 and patched to 8 reserves both, since each can be reached through the
            // history.
            if (facts.isBadge(tool))
                add(*facts.number);
        }
    }
}

template <class Add>
void collectReserved(const Sources& sources, Tool tool, const QSet<QUuid>& excluding, Add&& add) {
    if (!carriesBadge(tool))
        return;
    collectJournal(sources.journal, tool, excluding, add);
    if (sources.newestUndoState)
        collectJournal(*sources.newestUndoState, tool, excluding, add);
    // Both the pointer and the function are tested, because calling an empty std::function throws.
    // The numbers returned are added unfiltered, so the host has to honour the excluded ids
    // itself.
    if (sources.external && *sources.external) {
        const std::set<QUuid> left(excluding.begin(), excluding.end());
        for (const std::int64_t number : (*sources.external)(tool, left))
            add(number);
    }
    collectScene(sources.scene, tool, excluding, add);
}

// The numbers 1 ... exhausted - 1 as bits: a query for the first free one over many thousands of
// reserved numbers needs no hashing.
class NumberBits {
public:
    // One bit per number, with the number as its index. The extra word gives the last, partly
    // filled group of 64 its place; bit 0 is never set.
    NumberBits() : words_(static_cast<std::size_t>(exhausted / 64 + 1), 0) {}
    // Recorded numbers may lie outside the range. Dropping them here keeps the index within the
    // table.
    void insert(std::int64_t number) {
        if (number >= 1 && number < exhausted)
            words_[static_cast<std::size_t>(number / 64)] |= std::uint64_t(1) << (number % 64);
    }
    // As firstFree: the first number at or after `candidate` (within 1 ... exhausted) not held.
    std::int64_t firstFree(std::int64_t candidate) const {
        while (candidate < exhausted) {
            // Inverting makes free numbers 1 bits, and the shift drops those before candidate.
            // With 70 and 71 held, candidate 70 looks at word 1 shifted by 6; two zero bits come
            // first, so the answer is 72. The cap is needed because bits from exhausted upwards
            // are never set and would look free.
            const std::uint64_t free = ~words_[static_cast<std::size_t>(candidate / 64)] >> (candidate % 64);
            if (free != 0)
                return std::min<std::int64_t>(candidate + std::countr_zero(free), exhausted);
            // The rest of this word is taken, so the search moves to the start of the next one,
            // for example from 70 to 128.
            candidate = (candidate / 64 + 1) * 64;
        }
        return exhausted;
    }

private:
    std::vector<std::uint64_t> words_;
};

} // namespace

void addNumbers(Numbers& numbers, const Scene& scene, Tool tool, const QSet<QUuid>& excluding) {
    collectScene(scene, tool, excluding, [&](std::int64_t number) { numbers.insert(number); });
}

Numbers journalNumbers(const ActionHistoryJournal& journal, Tool tool, const QSet<QUuid>& excluding) {
    Numbers numbers;
    if (!carriesBadge(tool))
        return numbers;
    // Room for one number per initial mark, to avoid growing the set step by step; it is an
    // estimate and not a limit.
    numbers.reserve(journal.initialScene().marks().size());
    collectJournal(journal, tool, excluding, [&](std::int64_t number) { numbers.insert(number); });
    return numbers;
}

Numbers reserved(const Sources& sources, Tool tool, const QSet<QUuid>& excluding) {
    Numbers numbers;
    if (!carriesBadge(tool))
        return numbers;
    numbers.reserve(sources.journal.initialScene().marks().size() + sources.scene.marks().size());
    collectReserved(sources, tool, excluding, [&](std::int64_t number) { numbers.insert(number); });
    return numbers;
}

std::int64_t firstFree(const Numbers& taken, std::int64_t start) {
    std::int64_t candidate = std::clamp<std::int64_t>(start, 1, exhausted);
    while (candidate < exhausted && taken.contains(candidate))
        ++candidate;
    return candidate;
}

std::int64_t nextAvailable(const Sources& sources, Tool tool, std::int64_t start,
                           const QSet<QUuid>& excluding) {
    const std::int64_t candidate = std::clamp<std::int64_t>(start, 1, exhausted);
    // Repeats need no search, so this returns before the journals are walked or the host is asked.
    if (tool == Tool::arrow && sources.scene.allowsRepeatedArrowNumbers)
        return candidate;
    // For a tool without badges nothing is collected, and the clamped start comes back unchanged.
    NumberBits taken;
    collectReserved(sources, tool, excluding, [&](std::int64_t number) { taken.insert(number); });
    if (start >= exhausted)
        return exhausted;
    return taken.firstFree(candidate);
}

QSet<QUuid> renumberableNumberMarks(const Scene& scene) {
    QSet<QUuid> ids;
    for (const Mark& mark : scene.marks()) {
        if (mark.tool == Tool::number && !mark.locked)
            ids.insert(mark.id);
    }
    return ids;
}

// The set is taken by value because each assigned number is added to it. With 1 and 3 taken, three
// unlocked marks get 2, 4 and 5, and nextNumber becomes 6 if that is free. Numbers of locked marks
// have to be in the set, or they could be given out again.
std::optional<Scene> renumbered(const Scene& scene, Numbers taken) {
    const QSet<QUuid> renumbering = renumberableNumberMarks(scene);
    if (renumbering.isEmpty())
        return std::nullopt;
    MarkList marks = scene.marks();
    std::int64_t candidate = 1;
    for (qsizetype i = 0; i < marks.size(); ++i) {
        if (!renumbering.contains(marks.at(i).id))
            continue;
        Mark& mark = marks[i];
        while (candidate < exhausted && taken.contains(candidate))
            ++candidate;
        // Running out abandons the whole renumbering. The work is done on a copy of the list, so
        // the caller's scene is not left half numbered.
        if (candidate >= exhausted)
            return std::nullopt;
        mark.number = candidate;
        taken.insert(candidate);
        ++candidate;
    }
    Scene result = scene;
    result.setMarks(std::move(marks));
    result.nextNumber = candidate < exhausted ? firstFree(taken, candidate) : exhausted;
    return result;
}

// First finds the positions of the converted arrows, then numbers them in a second loop. When
// there are none, both target and marks stay untouched and the callback is not called.
void assignToConvertedArrows(MarkList& marks, Scene& target, const Scene& current,
                             const std::function<Numbers()>& takenArrowNumbers) {
    // Maps ids to positions so that each mark is matched by one lookup instead of a search through
    // the current scene.
    QHash<QUuid, qsizetype> currentIndex;
    currentIndex.reserve(current.marks().size());
    for (qsizetype i = 0; i < current.marks().size(); ++i)
        currentIndex.insert(current.marks()[i].id, i);
    QList<qsizetype> converted;
    for (qsizetype i = 0; i < marks.size(); ++i) {
        if (!countsForArrowNumbering(marks.at(i)))
            continue;
        const auto found = currentIndex.constFind(marks.at(i).id);
        if (found == currentIndex.constEnd() ||
            current.marks()[*found].style.arrowKind != ArrowKind::numbered)
            converted.append(i);
    }
    if (converted.isEmpty())
        return;
    // Gathering the taken numbers can mean walking the whole history, so it waits until something
    // needs a number. With repeats allowed the set starts empty and the numbers simply count up
    // from the counter.
    Numbers taken = target.allowsRepeatedArrowNumbers ? Numbers() : takenArrowNumbers();
    std::int64_t counter = target.nextArrowNumber;
    // With the counter at 4 and 5 taken, two converted arrows get 4 and 6, and the counter ends at
    // 7.
    for (const qsizetype index : converted) {
        const std::int64_t limit = std::max(counter, exhausted);
        while (counter < limit && taken.contains(counter))
            ++counter;
        marks[index].number = counter;
        taken.insert(counter);
        ++counter;
    }
    target.nextArrowNumber = counter;
}

} // namespace zavo::badgeNumbering
