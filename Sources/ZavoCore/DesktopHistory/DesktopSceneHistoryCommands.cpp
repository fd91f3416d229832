/*
 * Carries out the commands a user gives to the history. Editing commands work on a copy and
 * install it only when every step has succeeded; on an exception they report through notice() and
 * return false. Navigation changes only the position or the selected undo state and returns the
 * scenes to show, or nothing if the move is impossible. There are two positions: the preview index
 * counts groups within the current version, while the cursor selects a whole state in the undo
 * list.
 */
#include "DesktopHistory/DesktopSceneHistory.h"
#include "History/ActionHistoryError.h"

#include <algorithm>

namespace zavo {

// Switches whole groups of the current version, on each display they touch. Ids that match no
// group are ignored, and the call still returns true.
bool DesktopSceneHistory::setActionsEnabled(const std::set<QUuid>& groupIDs, bool enabled) {
    try {
        State candidate = state_;
        const Version& version = candidate.currentVersion();
        std::map<DisplayID, std::set<QUuid>> actions;
        for (const Group& group : version.groups) {
            if (!groupIDs.contains(group.id))
                continue;
            for (const auto& [display, ids] : group.members)
                actions[display].insert(ids.begin(), ids.end());
        }
        // Copied out because preserveUndoneFuture() may append versions and so invalidate the
        // reference; after that call the current version is looked up afresh.
        Journals journals = version.journals;
        for (const auto& [display, ids] : actions) {
            const auto journal = journals.find(display);
            if (journal != journals.end())
                journal->second.setEnabled(ids, enabled);
        }
        preserveUndoneFuture(candidate, journals);
        candidate.currentVersion().journals = std::move(journals);
        accept(candidate);
        return true;
    } catch (const std::exception& error) {
        notice(error);
        return false;
    }
}

// An unknown id returns false without a notice. Selecting the version already in use adds no undo
// step and merely ends a preview, as accept() finds nothing changed.
bool DesktopSceneHistory::selectVersion(const QUuid& versionID) {
    const bool known = std::any_of(state_.versions.begin(), state_.versions.end(),
                                   [&](const Version& version) { return version.id == versionID; });
    if (!known)
        return false;
    try {
        State candidate = state_;
        candidate.current = versionID;
        accept(candidate);
        return true;
    } catch (const std::exception& error) {
        notice(error);
        return false;
    }
}

// Saves what is shown as a version of its own. During a preview the groups after the preview
// position are left out of it.
bool DesktopSceneHistory::keepVersion() {
    try {
        State candidate = state_;
        Journals journals = current().journals;
        // Read before the journals are altered, so the limits describe what the preview shows now.
        const ActionLimits limits = projection().actionLimits;
        const QUuid before = candidate.current;
        preserveUndoneFuture(candidate, journals);

        Version work = candidate.currentVersion();
        // preserveUndoneFuture() may already have moved the work into a new version. That one is
        // then filled in below, so a single command does not create two.
        const bool fresh = candidate.current == before;
        if (fresh) {
            if (candidate.versions.size() >= maximumVersions)
                throw ActionHistoryError::versionLimit();
            work.id = QUuid::createUuid();
            work.name = "Version " + std::to_string(candidate.versions.size() + 1);
        }
        if (previewIndex_) {
            // With five groups and a preview at 2, the first two remain. The journals are cut to
            // match, since validateBudget() rejects groups that name other actions than the
            // visible ones.
            work.groups.resize(std::clamp<qsizetype>(*previewIndex_, 0, work.groups.size()));
            for (auto& [display, journal] : journals) {
                const auto limit = limits.find(display);
                journal.keepVersion(limit == limits.end() ? 0 : limit->second);
            }
        }
        work.journals = std::move(journals);
        if (fresh) {
            candidate.current = work.id;
            candidate.versions.append(std::move(work));
        } else {
            candidate.currentVersion() = std::move(work);
        }
        accept(candidate);
        return true;
    } catch (const std::exception& error) {
        notice(error);
        return false;
    }
}

// Runs on a copy of the entire history, so a failure at any display leaves this one as it was. The
// restoring is itself an action and can be undone.
bool DesktopSceneHistory::restoreInitial() {
    try {
        DesktopSceneHistory copy = *this;
        // Otherwise commitJournals() would fork a version and insert the new group at the preview
        // position instead of at the end.
        copy.previewIndex_.reset();
        Journals journals = copy.current().journals;
        for (auto& entry : journals)
            entry.second.restoreInitial();
        // False means that no journal gained an action, so there is nothing to keep.
        if (!copy.commitJournals(journals))
            return false;
        *this = std::move(copy);
        return true;
    } catch (const std::exception& error) {
        notice(error);
        return false;
    }
}

// Replaces all versions and undo states with a single version without groups. Unlike
// restoreInitial(), it cannot be undone, because the old states are dropped.
bool DesktopSceneHistory::clearAllToInitial() {
    try {
        DesktopSceneHistory copy = *this;
        Version cleared{QUuid::createUuid(), "Original", current().journals, {}};
        for (auto& entry : cleared.journals)
            entry.second.clearAllToInitial(false);
        copy.state_ = State{{std::move(cleared)}, {}};
        copy.state_.current = copy.state_.versions.front().id;
        copy.controlUndo_.clear();
        copy.cursor_ = 0;
        copy.previewIndex_.reset();
        // The remembered costs belong to the old actions and initial scenes; keeping them would
        // make the check below measure the wrong content.
        copy.costByAction_.clear();
        copy.decodedByAction_.clear();
        copy.initialCosts_.clear();
        copy.initialResources_.clear();
        copy.replaceReservationCache();
        copy.validateBudget(copy.state_);
        // Called only to find out whether the new state can be projected; an exception here
        // discards the copy.
        copy.projection();
        // The cleared state becomes the first undo entry, matching the cursor of 0.
        copy.controlUndo_.append(copy.state_);
        *this = std::move(copy);
        return true;
    } catch (const std::exception& error) {
        notice(error);
        return false;
    }
}

// Searches the current version only; a group found solely in another version gives no result.
std::optional<DesktopSceneHistory::Members> DesktopSceneHistory::actionMembers(const QUuid& groupID) const {
    for (const Group& group : current().groups) {
        if (group.id == groupID)
            return group.members;
    }
    return std::nullopt;
}

DesktopSceneHistory::Scenes DesktopSceneHistory::scenes() const {
    std::map<DisplayID, HistoryReplay> replays;
    const Projection projected = project(std::nullopt, &replays);
    Scenes result;
    // Projecting may already have replayed the journals, and those scenes are then taken over to
    // avoid a second replay.
    if (!replays.empty()) {
        for (auto& [display, replay] : replays)
            result.emplace(display, std::move(replay.scene));
        return result;
    }
    for (const auto& [display, journal] : projected.journals)
        result.emplace(display, journal.replay(projected.actionLimits.at(display), false).scene);
    return result;
}

// The step moves the position and returns false if it cannot, in which case it must have changed
// nothing. It may touch only the three members saved here, as no others are put back.
std::optional<DesktopSceneHistory::Scenes> DesktopSceneHistory::navigate(const std::function<bool()>& step) {
    // The displays keep showing what the history held before: a step whose scenes cannot be built is
    // taken back whole, or the next commit would compare their journals with the wrong state.
    State oldState = state_;
    const qsizetype oldCursor = cursor_;
    const std::optional<std::int64_t> oldPreview = previewIndex_;
    if (!step())
        return std::nullopt;
    try {
        return scenes();
    } catch (const std::exception&) {
        state_ = std::move(oldState);
        cursor_ = oldCursor;
        previewIndex_ = oldPreview;
        return std::nullopt;
    }
}

// The index counts the groups applied: with four groups, 0 shows none of them, 4 shows them all,
// and 5 is refused.
std::optional<DesktopSceneHistory::Scenes> DesktopSceneHistory::jump(std::int64_t index) {
    if (index < 0 || index > static_cast<std::int64_t>(current().groups.size()))
        return std::nullopt;
    return navigate([&] {
        previewIndex_ = index;
        return true;
    });
}

std::optional<DesktopSceneHistory::Scenes> DesktopSceneHistory::undo() {
    return navigate([&] {
        // During a preview, undo steps back by one group and stops at 0; it does not go on into
        // the undo list.
        if (previewIndex_) {
            if (*previewIndex_ <= 0)
                return false;
            --*previewIndex_;
            return true;
        }
        if (cursor_ <= 0 || controlUndo_.isEmpty())
            return false;
        --cursor_;
        state_ = controlUndo_[cursor_];
        return true;
    });
}

std::optional<DesktopSceneHistory::Scenes> DesktopSceneHistory::redo() {
    return navigate([&] {
        // Mirrors undo(): stepping past the last group is refused, and reaching it does not end
        // the preview.
        if (previewIndex_) {
            if (*previewIndex_ >= static_cast<std::int64_t>(current().groups.size()))
                return false;
            ++*previewIndex_;
            return true;
        }
        // With three states and the cursor at 2, there is no later one to return to.
        if (cursor_ + 1 >= controlUndo_.size())
            return false;
        ++cursor_;
        state_ = controlUndo_[cursor_];
        return true;
    });
}

} // namespace zavo
