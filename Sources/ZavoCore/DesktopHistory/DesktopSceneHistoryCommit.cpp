/*
 * Takes edited journals into the history and keeps the groups in step with them. commitJournals()
 * compares the visible actions with those of the current version, places the new ones in groups
 * and builds a candidate state. If undone states exist, preserveUndoneFuture() first saves their
 * versions in the candidate, because accept() cuts those states off. The live state is replaced
 * only in accept(), after the budget check, so an exception at any earlier point leaves it
 * unchanged.
 */
#include "DesktopHistory/DesktopSceneHistory.h"
#include "Foundation/CoreError.h"

#include <QSet>
#include <algorithm>

namespace zavo {

namespace {

std::string versionName(qsizetype number) {
    return "Version " + std::to_string(number);
}

// The pointer leads into the journal's own list and holds only while that journal is left alone;
// null if the id is absent.
const HistoryAction* findAction(const ActionHistoryJournal& journal, const QUuid& id) {
    for (const HistoryAction& action : journal.actions()) {
        if (action.id == id)
            return &action;
    }
    return nullptr;
}

} // namespace

// Returns false, storing nothing, when no display gained an action, even if some were removed or
// switched. Exceeding a limit throws.
bool DesktopSceneHistory::commitJournals(const Journals& journals) {
    const Version& version = current();
    Journals complete = journals;
    // Displays the caller left out keep their present journal, so the new version does not lose
    // them.
    for (const auto& [display, journal] : version.journals)
        complete.try_emplace(display, journal);

    std::map<DisplayID, QList<QUuid>> added;
    std::map<DisplayID, QList<QUuid>> removed;
    std::map<DisplayID, QSet<QUuid>> visible;
    for (const auto& [display, journal] : complete) {
        const QList<QUuid>& now = journal.currentVersion().actionIDs;
        const QSet<QUuid>& nowSet =
            visible.emplace(display, QSet<QUuid>(now.begin(), now.end())).first->second;
        const auto before = version.journals.find(display);
        // A display without an earlier journal has nothing to compare with, so all its visible
        // actions are new.
        if (before == version.journals.end()) {
            if (!now.isEmpty())
                added.emplace(display, now);
            continue;
        }
        const QList<QUuid>& was = before->second.currentVersion().actionIDs;
        if (now == was)
            continue;
        const QSet<QUuid> wasSet(was.begin(), was.end());
        // From a, b, c to a, d, c, the gained list is d and the lost list is b. Order is kept,
        // since group members must follow the order of the visible actions.
        QList<QUuid> gained;
        for (const QUuid& id : now) {
            if (!wasSet.contains(id))
                gained.append(id);
        }
        QList<QUuid> lost;
        for (const QUuid& id : was) {
            if (!nowSet.contains(id))
                lost.append(id);
        }
        if (!gained.isEmpty())
            added.emplace(display, std::move(gained));
        if (!lost.isEmpty())
            removed.emplace(display, std::move(lost));
    }
    if (added.empty())
        return false;

    // A display's canvas knows nothing of groups: an action it switched on or off alone is brought back
    // in line with the rest of its group, as the group stood before.
    for (const Group& group : version.groups) {
        // Read from the old journals, because the new ones may already carry the one-sided switch
        // that is to be undone.
        const bool enabledBefore = enabled(group, version.journals);
        for (const auto& [display, ids] : group.members) {
            const auto journal = complete.find(display);
            if (journal == complete.end())
                continue;
            const QSet<QUuid>& held = visible.at(display);
            const std::set<QUuid>& disabled = journal->second.currentVersion().disabled;
            std::set<QUuid> kept;
            std::size_t keptDisabled = 0;
            for (const QUuid& id : ids) {
                // Members the edit removed are skipped; just those still visible can be switched.
                if (!held.contains(id))
                    continue;
                kept.insert(id);
                if (disabled.contains(id))
                    ++keptDisabled;
            }
            // If the group was on and one of its two remaining actions here is off, both are
            // switched on; the other branch does the reverse.
            if (enabledBefore && keptDisabled > 0)
                journal->second.setEnabled(kept, true);
            else if (!enabledBefore && keptDisabled < kept.size())
                journal->second.setEnabled(kept, false);
        }
    }

    State candidate = state_;
    preserveUndoneFuture(candidate, complete);

    // Looked up only now, since the call above may have appended a version and made it current.
    qsizetype index = candidate.currentIndex();
    // Editing during a preview or replacing past actions forks a version, so the old one keeps its
    // content. Plain additions extend the current version in place.
    if (previewIndex_ || !removed.empty()) {
        if (candidate.versions.size() >= maximumVersions)
            throw CoreError::invalidProject(versionLimitReason);
        Version fork = candidate.versions[index];
        fork.id = QUuid::createUuid();
        fork.name = versionName(candidate.versions.size() + 1);
        candidate.current = fork.id;
        candidate.versions.append(std::move(fork));
        index = candidate.versions.size() - 1;
    }
    // The reference is taken after the append, which could have moved the list's elements.
    Version& working = candidate.versions[index];
    working.journals = std::move(complete);

    // An edited past action comes back as new actions in the place of the old ones: the group that held
    // them takes the replacements, under a new identity, instead of a new group being made.
    if (!removed.empty()) {
        for (Group& group : working.groups) {
            bool changed = false;
            for (const auto& [display, lost] : removed) {
                const auto member = group.members.find(display);
                if (member == group.members.end())
                    continue;
                QList<QUuid> kept;
                qsizetype lostMembers = 0;
                for (const QUuid& id : member->second) {
                    if (lost.contains(id))
                        ++lostMembers;
                    else
                        kept.append(id);
                }
                const auto gained = added.find(display);
                // Replacements fit only if the display gained as many actions as this group lost
                // there. Two lost and two gained are swapped; with three gained, all stay in added
                // and go into a new group.
                if (lostMembers == 0 || gained == added.end() || gained->second.size() != lostMembers)
                    continue;
                kept.append(gained->second);
                member->second = std::move(kept);
                // Taken out so that no later group claims them and no new group is made for them.
                added.erase(gained);
                changed = true;
            }
            if (changed) {
                // The version forked from still holds the group under its old id with the old
                // members, so one id would otherwise stand for two contents.
                group.id = QUuid::createUuid();
                group.date = clock_();
            }
        }
    }

    if (!added.empty()) {
        // The first new action found, in display order, lends the group its name and date.
        const HistoryAction* leading = nullptr;
        for (const auto& [display, ids] : added) {
            const ActionHistoryJournal& journal = working.journals.at(display);
            for (const QUuid& id : ids) {
                leading = findAction(journal, id);
                if (leading)
                    break;
            }
            if (leading)
                break;
        }
        Group group;
        group.id = QUuid::createUuid();
        if (leading && leading->restoresInitial)
            group.name = "Restore initial";
        else if (added.size() < 2)
            group.name = leading ? leading->name : "Edit";
        else
            group.name = "Move stickers to display";
        group.date = leading ? leading->date : clock_();
        group.members = std::move(added);
        const auto count = static_cast<std::int64_t>(working.groups.size());
        // A preview at 2 of 5 groups puts the new group at index 2, right after the two that were
        // shown; without a preview it goes to the end.
        const auto at =
            static_cast<qsizetype>(std::clamp<std::int64_t>(previewIndex_.value_or(count), 0, count));
        working.groups.insert(at, std::move(group));
    }

    accept(candidate);
    return true;
}

// Does nothing unless states have been undone. Otherwise it changes both arguments and selects a
// new version in the candidate, so callers must look up the current version again afterwards.
void DesktopSceneHistory::preserveUndoneFuture(State& candidate, Journals& journals) const {
    if (cursor_ + 1 >= controlUndo_.size())
        return;
    const State& tip = controlUndo_.last();
    // A copy made before the loop, which may overwrite this very version with its later form.
    Version base = candidate.currentVersion();
    const Version& tipVersion = tip.currentVersion();

    // With version 1 in the candidate and versions 1 and 2 at the tip, the candidate ends up with
    // the tip's two, and the present work joins them as "Version 3".
    for (const Version& version : tip.versions) {
        const auto own = std::find_if(candidate.versions.begin(), candidate.versions.end(),
                                      [&](const Version& mine) { return mine.id == version.id; });
        if (own != candidate.versions.end())
            *own = version;
        else
            candidate.versions.append(version);
    }
    // Tested after merging, with room needed for one more version.
    if (candidate.versions.size() >= maximumVersions)
        throw CoreError::invalidProject(versionLimitReason);
    base.id = QUuid::createUuid();
    base.name = versionName(candidate.versions.size() + 1);
    candidate.current = base.id;
    candidate.versions.append(std::move(base));

    // Journals that differ from the tip's are handed its content too; displays known only to the
    // tip are passed over.
    for (const auto& [display, tipJournal] : tipVersion.journals) {
        const auto journal = journals.find(display);
        if (journal != journals.end() && !(journal->second == tipJournal))
            journal->second.preserveFuture(tipJournal);
    }
}

// The single way for a candidate to become the live state and an undo step. An unchanged candidate
// adds no step but still ends a preview.
void DesktopSceneHistory::accept(const State& candidate) {
    if (candidate == state_) {
        previewIndex_.reset();
        return;
    }
    // Must precede the move below, so that a refused candidate leaves everything in place.
    validateBudget(candidate);

    State oldState = std::move(state_);
    const std::optional<std::int64_t> oldPreview = previewIndex_;
    // Installed before projection() is called, since that works on the members; if it throws,
    // state and preview are put back and the undo list has not yet been touched.
    state_ = candidate;
    previewIndex_.reset();
    try {
        projection();
    } catch (...) {
        state_ = std::move(oldState);
        previewIndex_ = oldPreview;
        throw;
    }

    // With four states and the cursor at 1, the states at 2 and 3 are dropped and the new one
    // takes index 2.
    if (cursor_ + 1 < controlUndo_.size())
        controlUndo_.erase(controlUndo_.begin() + cursor_ + 1, controlUndo_.end());
    // Measured after the cut, so the oldest state is given up only when the list is truly full.
    const bool full = controlUndo_.size() >= maximumUndoStates;
    controlUndo_.append(state_);
    if (full)
        controlUndo_.removeFirst();
    cursor_ = controlUndo_.size() - 1;
    replaceReservationCache();
}

} // namespace zavo
