/*
 * Supplies badge numbers for the scene model by handing the history's numbering sources to the
 * badgeNumbering functions, and commits a scene only when renumbering yields one.
 */
#include "Editing/SceneModel.h"

namespace zavo {
badgeNumbering::Numbers SceneModel::reservedNumbers(Tool tool, const QSet<QUuid>& excluding) const {
    return badgeNumbering::reserved(history_->numberingSources(), tool, excluding);
}

std::int64_t SceneModel::nextAvailableNumber(Tool tool, std::int64_t startingAt,
                                             const QSet<QUuid>& excluding) const {
    return badgeNumbering::nextAvailable(history_->numberingSources(), tool, startingAt, excluding);
}

void SceneModel::renumber() {
    const Scene current = scene();
    // These marks are left out of the reserved numbers below; otherwise the numbers they carry now
    // would count as taken and block their own reassignment.
    const QSet<QUuid> renumbering = badgeNumbering::renumberableNumberMarks(current);
    if (renumbering.isEmpty())
        return;
    if (const auto next = badgeNumbering::renumbered(current, reservedNumbers(Tool::number, renumbering)))
        commit(*next);
}

void SceneModel::assignNumbersToConvertedArrows(MarkList& marks, Scene& target) const {
    // The reserved arrow numbers go in as a callback, so they are worked out when the callee asks
    // for them.
    badgeNumbering::assignToConvertedArrows(marks, target, scene(),
                                            [this] { return reservedNumbers(Tool::arrow); });
}

} // namespace zavo
