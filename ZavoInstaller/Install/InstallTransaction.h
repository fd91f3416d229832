#pragma once

#include "Update/AppBundleInfo.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace zavo::installer {

// Replaces the installed copy of the program (the target) by a verified copy of the one shipped beside
// the installer (the source), so that at every moment the previous copy is either at the target or
// beside it under a backup name, and the half-made staging copy never outlives the call. Paths are
// absolute; the staging copy ".zavo-install-<UUID>" and the backup ".zavo-previous-<UUID>" are made in
// the target's parent folder.
//
// Blocking: it copies a whole bundle and checks signatures several times. Call it on a worker thread
// from a window. It keeps no state between calls and takes no lock; two transactions for the same target
// must not run at once.
class InstallTransaction {
public:
    using Verify = std::function<void(const QString& bundle)>;
    using IsRunning = std::function<bool()>;
    using Move = std::function<void(const QString& from, const QString& to)>;
    using Version = std::array<std::int64_t, 4>;

    InstallTransaction(QString bundleID, Verify verify, IsRunning isRunning, Move move = exclusiveMove);

    const QString& bundleID() const { return bundleID_; }

    // Everything that can be checked without changing anything. Throws InstallerFailure or the error of
    // a file operation.
    void preflight(const QString& source, const QString& target) const;
    // Replaces `target` by a verified copy of `source`. Returns the backup's path when the previous copy
    // was replaced but its backup could not be deleted afterwards; nothing in every other success.
    std::optional<QString> install(const QString& source, const QString& target) const;
    // The information of the bundle at `bundle`, read through the capped reader, once its identifier is
    // `bundleID` and both version texts are present.
    AppBundleInfo metadata(const QString& bundle) const;

    // A version text as four numbers: one to four dot-separated pieces of digits, padded with zeros.
    static Version version(const std::optional<std::string>& text);

    // The default move: a rename that never replaces an existing item.
    static void exclusiveMove(const QString& from, const QString& to);

    // The only member a caller may change after construction.
    Move move;

private:
    QString bundleID_;
    Verify verify_;
    IsRunning isRunning_;
};

} // namespace zavo::installer
