#pragma once

#include "Foundation/ScopedDescriptor.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace zavo {

// A folder pinned by an open descriptor. Every file operation is relative to the descriptor, so it
// acts on the folder that was opened even if its path has since been given to another folder.
// Failures throw PlatformError in the POSIX domain with the failing call's error number.
class FileExportDirectory {
public:
    explicit FileExportDirectory(const QString& path);
    ~FileExportDirectory();
    FileExportDirectory(const FileExportDirectory&) = delete;
    FileExportDirectory& operator=(const FileExportDirectory&) = delete;

    int descriptor() const noexcept { return descriptor_.get(); }
    std::uint64_t device() const noexcept { return device_; }
    std::uint64_t inode() const noexcept { return inode_; }

    // Creates `name` exclusively and writes all of `data`, flushed to stable storage before it is
    // closed, so a rename that follows never exposes a half-written file after a crash. On failure the
    // caller removes the name.
    void stage(const QByteArray& data, const QString& name) const;

    // Renames `staged` to `destination` inside the folder. With `mustNotReplace` an existing
    // destination is never replaced (EEXIST); otherwise it is replaced atomically.
    void replace(const QString& staged, const QString& destination, bool mustNotReplace) const;

    // Removes `name` from the folder, ignoring any failure.
    void remove(const QString& name) const noexcept;

private:
    ScopedDescriptor descriptor_;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
};

} // namespace zavo
