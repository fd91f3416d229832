#pragma once

#include "Document/Mark.h"
#include "Document/MarkList.h"
#include "Document/Scene.h"
#include "Document/ToolKinds.h"
#include "History/ActionHistoryJournal.h"

#include <QList>
#include <QSet>
#include <QUuid>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>

// Badge numbers of number marks and numbered arrows. Per kind no number may repeat across everything
// the user can reach in one document: the scene shown, every action of the journal in any version, the
// newest undo state while it can be redone, and numbers a host reserves elsewhere. Reservations are
// rebuilt on every query; nothing is cached.
namespace zavo::badgeNumbering {

using Numbers = QSet<std::int64_t>;
// Numbers a host holds outside the canvas history, for a tool and with some objects left out.
using ExternalReservations =
    std::function<std::set<std::int64_t>(Tool tool, const std::set<QUuid>& excluding)>;

// Numbers run from 1 to this; the counters may name the value after it, which means "none left".
inline constexpr std::int64_t largestNumber = Mark::maximumNumber;
inline constexpr std::int64_t exhausted = Scene::maximumCounter;

// The badge kinds: number marks for the number tool, numbered arrows for the arrow tool.
bool carriesBadge(Tool tool);
bool isBadge(const Mark& mark, Tool tool);

// Adds the numbers of `tool`'s badges in `scene`, leaving out the excluded objects.
void addNumbers(Numbers& numbers, const Scene& scene, Tool tool, const QSet<QUuid>& excluding);

// The numbers the journal holds for `tool`: its initial scene and every action that any version lists,
// leaving out the excluded objects. Recorded data that does not read is passed by. Never fails.
Numbers journalNumbers(const ActionHistoryJournal& journal, Tool tool, const QSet<QUuid>& excluding);

// Everything that takes part in the reservations of one canvas.
struct Sources {
    const ActionHistoryJournal& journal;
    // The newest undo state, set only while something can be redone.
    const ActionHistoryJournal* newestUndoState = nullptr;
    const ExternalReservations* external = nullptr;
    // The scene shown (the editing draft while a past action is edited).
    const Scene& scene;
};

// Every number taken for `tool`; empty for tools without badges.
Numbers reserved(const Sources& sources, Tool tool, const QSet<QUuid>& excluding);

// The smallest number at or after `start` (clamped to 1 ... exhausted) that `taken` does not hold;
// `exhausted` when none is left.
std::int64_t firstFree(const Numbers& taken, std::int64_t start);

// The number to hand to a new badge of `tool`: the first free one at or after `start`. Numbered arrows
// of a scene that allows repeats take the clamped start as it is.
std::int64_t nextAvailable(const Sources& sources, Tool tool, std::int64_t start,
                           const QSet<QUuid>& excluding);

// The number marks a renumbering changes: those that are not locked.
QSet<QUuid> renumberableNumberMarks(const Scene& scene);

// `scene` with the unlocked number marks numbered again, in list order, into the lowest numbers that
// `taken` (reserved without those marks) leaves free, and the number counter set after them. None when
// there is nothing to renumber or the numbers would run out.
std::optional<Scene> renumbered(const Scene& scene, Numbers taken);

// Gives fresh numbers to the marks of `marks` that have just become numbered arrows: numbered arrows
// that `current` does not hold as numbered arrows. They are numbered in list order from `target`'s arrow
// counter, skipping what `takenArrowNumbers` returns (not consulted when `target` allows repeated arrow
// numbers), and the counter moves past them. Marks that already were numbered arrows keep their numbers.
void assignToConvertedArrows(MarkList& marks, Scene& target, const Scene& current,
                             const std::function<Numbers()>& takenArrowNumbers);

} // namespace zavo::badgeNumbering
