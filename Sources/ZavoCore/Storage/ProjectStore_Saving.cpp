/*
 * Saves a snapshot by staging a complete package beside the target and then moving or exchanging
 * it into place. save takes the lock, builds the package with its digests and calls saveInFolder,
 * which compares the target on disk with the state the caller expected. When they disagree, the
 * new package is kept under a conflict name and an error reports it; otherwise the previous
 * package becomes the backup. Staging happens before CommitGate is passed, so only moves,
 * exchanges and clean-up follow it. HeldStages owns the stages until they are moved.
 */
#include "Foundation/CoreError.h"
#include "Foundation/OperationCancellation.h"
#include "Foundation/PlatformError.h"
#include "Storage/ProjectStore.h"
#include "Storage/ProjectStoreDigests.h"

#include <QDateTime>
#include <cerrno>
#include <cmath>

namespace zavo::ProjectStore {

namespace {

using Stage = ProjectPackageDirectory::Stage;
using Identity = ProjectPackageDirectory::Identity;

Identity identityOf(const ProjectDestinationState::Item& item) {
    return {item.device, item.inode};
}

// The point of no return of a save. Before it, a cancellation stops the save with nothing changed on
// disk; after it, cancelling is refused, and a failure hands the token back so it can be tried again.
class CommitGate {
public:
    explicit CommitGate(OperationCancellation* token) : token_(token) {}
    // Reports a failed commit only if pass() succeeded and committed() did not follow, whichever
    // way the scope is left.
    ~CommitGate() {
        if (open_ && token_)
            token_->endCommit(false);
    }
    CommitGate(const CommitGate&) = delete;
    CommitGate& operator=(const CommitGate&) = delete;

    void check() const {
        if (token_)
            token_->check();
    }
    // The lambda captures the token and not the gate, so the token has to outlive it. Without a
    // token the function is empty, and its receiver must test it before calling.
    std::function<void()> checker() const {
        if (!token_)
            return {};
        return [token = token_] {
            token->check();
        };
    }
    void pass() {
        check();
        // beginCommit can still refuse after the check succeeded. open_ then stays false, so the
        // destructor does not end a commit that never began.
        if (token_ && !token_->beginCommit())
            throw CancellationError();
        open_ = true;
    }
    void committed() {
        if (open_ && token_)
            token_->endCommit(true);
        open_ = false;
    }

private:
    OperationCancellation* token_;
    bool open_ = false;
};

// Stages still held when a save ends early are deleted, so no hidden folder outlives the save.
class HeldStages {
public:
    explicit HeldStages(ProjectPackageDirectory& directory) : directory_(directory) {}
    // Whoever moves a stage into place has to reset its optional, or the stage is handed to
    // discard here.
    ~HeldStages() {
        for (const auto* stage : {&migration, &fresh})
            if (*stage)
                directory_.discard(**stage);
    }
    HeldStages(const HeldStages&) = delete;
    HeldStages& operator=(const HeldStages&) = delete;

    std::optional<Stage> migration;
    std::optional<Stage> fresh;

private:
    ProjectPackageDirectory& directory_;
};

std::string nameOf(const std::filesystem::path& path) {
    return path.filename().string();
}

// Ends in an exception even on success: the conflict error carries the path at which the new
// package was stored. A stage the caller has already built is reused.
[[noreturn]] void writeConflictCopy(ProjectPackageDirectory& directory, HeldStages& held,
                                    const std::filesystem::path& target, const detail::Package& packaged,
                                    CommitGate& gate) {
    const std::string name = conflictCopyName(target, QDateTime::currentDateTime(), QUuid::createUuid());
    if (!held.fresh)
        held.fresh = directory.stage(packaged.resources, packaged.streamed, gate.checker());
    gate.pass();
    directory.moveExclusive(*held.fresh, name);
    held.fresh.reset();
    directory.checkPath();
    // Closed before the throw, so the token learns of a completed commit although the caller
    // receives an error.
    gate.committed();
    throw CoreError::conflict((directory.parentPath() / name).string());
}

// An existing backup is replaced only when it is a package that still verifies and holds nothing else.
Identity checkedBackup(ProjectPackageDirectory& directory, const std::filesystem::path& backup,
                       const Identity& id) {
    directory.requireKnownEntries(nameOf(backup));
    try {
        // The decoded result is dropped; only success matters. A cancellation passes through
        // unchanged, and any other failure marks the backup as protected.
        decodeResources(readResources(backup));
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        throw CoreError::protectedBackup();
    }
    return id;
}

void saveInFolder(const ProjectDestinationState& expected, const std::filesystem::path& target,
                  const detail::Package& packaged, const std::optional<Date>& expectedModificationDate,
                  const std::optional<std::string>& expectedFingerprint, CommitGate& gate) {
    gate.check();
    // The target's state is taken three times: now, after the old package was read, and after the
    // new one was staged. Each later one catches a change made during the slow step before it.
    const ProjectDestinationState current = destinationState(target);
    if (!expected.parent || !current.parent || *expected.parent != *current.parent)
        throw CoreError::destinationChanged();
    ProjectPackageDirectory directory(target.parent_path(), expected.parent->device, expected.parent->inode);
    HeldStages held(directory);
    const std::string targetName = nameOf(target);

    std::optional<Resources> existing;
    detail::Digests existingDigests;
    // If the target is not what was expected, existing stays empty. changed is then true and the
    // save leaves through the conflict copy, so existing is not dereferenced further down.
    if (current.directory && current == expected) {
        existing = readResources(target);
        existingDigests = detail::digests(*existing);
    }
    const ProjectDestinationState second = destinationState(target);
    if (second.parent != expected.parent)
        throw CoreError::destinationChanged();
    const bool changed = current != expected || second != current;

    // A fingerprint takes precedence over a date, and a date over the state alone. Dates may
    // differ by 0.001: 100.0004 matches 100.0, but 100.002 does not. If a fingerprint or date is
    // given and the package is gone, the result is a conflict copy; with neither, a target
    // expected to be absent is simply created.
    bool replace = false;
    if (expectedFingerprint)
        replace = existing && !changed && detail::fingerprint(existingDigests) == *expectedFingerprint;
    else if (expectedModificationDate)
        replace = current.directory && !changed &&
                  std::abs(expectedModificationDate->sinceReferenceDate -
                           modificationDate(target).sinceReferenceDate) <= 0.001;
    else
        replace = !changed;
    if (!replace)
        writeConflictCopy(directory, held, target, packaged, gate);

    // Plan the backups of the package about to be replaced.
    const std::filesystem::path backup = backupURL(target);
    std::optional<Identity> backupIdentity;
    std::optional<std::string> migrationName;
    if (current.directory) {
        // The old package must decode before it may become the backup; a failure ends the save
        // while the disk is still unchanged.
        detail::decodeResources(*existing, existingDigests);
        const bool backupExists = ordinaryDestinationExists(backup);
        const auto itemIdentity = directory.identityOfItem(nameOf(backup));
        // The backup is looked up by path and through the open folder. If only one of them finds
        // it, something changed in between.
        if (backupExists != itemIdentity.has_value())
            throw CoreError::destinationChanged();
        if (itemIdentity)
            backupIdentity = checkedBackup(directory, backup, *itemIdentity);

        const std::int64_t version = Manifest::decodeVersion(existing->at(manifestName));
        // Packages up to version 6 also get a migration backup named after their version; version
        // 7 gets none. One that already exists is not overwritten and must have the same
        // fingerprint as the package being replaced.
        if (version <= 6) {
            const std::filesystem::path migration = migrationBackupURL(target, version);
            if (ordinaryDestinationExists(migration)) {
                if (fingerprint(readResources(migration)) != detail::fingerprint(existingDigests))
                    throw CoreError::protectedBackup();
            } else {
                held.migration = directory.stage(*existing, gate.checker());
                migrationName = nameOf(migration);
            }
        }
    }

    held.fresh = directory.stage(packaged.resources, packaged.streamed, gate.checker());
    gate.check();
    const ProjectDestinationState third = destinationState(target);
    if (third.parent != expected.parent)
        throw CoreError::destinationChanged();
    if (third != current)
        writeConflictCopy(directory, held, target, packaged, gate);

    gate.pass();
    directory.checkPath();
    // The migration backup is put in place first, so the old content has its extra copy before the
    // target is touched.
    if (held.migration) {
        directory.moveExclusive(*held.migration, *migrationName);
        held.migration.reset();
    }

    if (!current.directory) {
        try {
            directory.moveExclusive(*held.fresh, targetName);
        } catch (const PlatformError& error) {
            if (!error.isPosix(EEXIST))
                throw;
            // Someone created a package under the name meanwhile: theirs stays, ours goes beside it.
            const std::string name =
                conflictCopyName(target, QDateTime::currentDateTime(), QUuid::createUuid());
            directory.moveExclusive(*held.fresh, name);
            held.fresh.reset();
            gate.committed();
            throw CoreError::conflict((directory.parentPath() / name).string());
        }
        held.fresh.reset();
    } else {
        // Copied because held.fresh is reset below, while an undo still needs the identity.
        const Stage fresh = *held.fresh;
        const Stage previous = directory.swap(fresh, targetName);
        // From here the staging name holds the previous package; only an undo gives ours back to discard.
        held.fresh.reset();
        const auto undoExchange = [&](const Stage& stage) {
            held.fresh = directory.restore(stage, targetName, fresh.identity);
        };
        // Catches a package put under the target name between the last state check and the
        // exchange. It is given its name back instead of becoming the backup.
        if (previous.identity != identityOf(*current.directory)) {
            undoExchange(previous);
            throw CoreError::destinationChanged();
        }
        if (backupIdentity) {
            Stage oldBackup;
            try {
                oldBackup = directory.swap(previous, nameOf(backup));
            } catch (...) {
                // A failing undo is swallowed so that the error that caused it is the one
                // reported.
                try {
                    undoExchange(previous);
                } catch (...) {
                }
                throw;
            }
            if (oldBackup.identity != *backupIdentity) {
                // The wrong backup came out, so both exchanges are reversed, last one first: the
                // backup gets its name back, then the target.
                const Stage again = directory.restore(oldBackup, nameOf(backup), previous.identity);
                undoExchange(again);
                throw CoreError::destinationChanged();
            }
            directory.discard(oldBackup);
        } else {
            try {
                // No backup was there during planning, so an exclusive move is used: one that has
                // appeared since is not overwritten.
                directory.moveExclusive(previous, nameOf(backup));
            } catch (...) {
                try {
                    undoExchange(previous);
                } catch (...) {
                }
                throw;
            }
        }
    }
    directory.checkPath();
    gate.committed();
}

} // namespace

std::string save(const ProjectSnapshot& snapshot, const std::filesystem::path& url,
                 std::optional<Date> expectedModificationDate, std::optional<std::string> expectedFingerprint,
                 std::optional<ProjectDestinationState> expectedState, OperationCancellation* cancellation) {
    const std::lock_guard guard(lock());
    CommitGate gate(cancellation);
    gate.check();
    const std::filesystem::path target = packagePath(url);
    // Without a state from the caller, the current one is taken before packaging, so a change made
    // while the package is built still counts as a conflict.
    const ProjectDestinationState expected = expectedState ? *expectedState : destinationState(target);
    const detail::Package packaged = detail::packageWithDigests(snapshot);
    gate.check();
    const std::string result = detail::fingerprint(packaged.digests);
    // There is no file coordinator here: the process-wide lock is the only coordination.
    saveInFolder(expected, target, packaged, expectedModificationDate, expectedFingerprint, gate);
    return result;
}

} // namespace zavo::ProjectStore
