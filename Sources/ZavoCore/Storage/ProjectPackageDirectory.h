#pragma once

#include "Foundation/ScopedDescriptor.h"

#include <QByteArray>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace zavo {

// Every change a save makes inside the folder that holds a project package. The folder is pinned by an
// open descriptor and its device and inode; items are named relative to that descriptor, never followed
// through a symbolic link, and checked by identity around each rename, so a folder moved, replaced or
// re-pointed between two steps is noticed instead of written into.
class ProjectPackageDirectory {
public:
    struct Identity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        bool operator==(const Identity&) const = default;
    };

    // A hidden staging folder in the pinned folder. After an exchange it describes whatever now sits
    // under the staging name (the previous package).
    struct Stage {
        std::string name;
        Identity identity;
        bool operator==(const Stage&) const = default;
    };

    // Member name to its exact bytes.
    using Members = std::map<std::string, QByteArray>;
    // A member too large to hold whole: given a sink, it hands over its bytes in order, piece by piece,
    // and gives the same bytes each time it is called.
    using Sink = std::function<void(const char* data, std::size_t size)>;
    using Producer = std::function<void(const Sink& sink)>;
    using StreamedMembers = std::map<std::string, Producer>;

    // The steps a test can make fail. The hook returns 0 to let the step run, or an error number that
    // the step then reports as if the system call had failed with it.
    enum class Step { makeStage, writeMember, renameExclusive, renameSwap };
    using FaultHook = std::function<int(Step step, const std::string& name)>;
    static void setFaultHook(FaultHook hook);

    static constexpr std::size_t writeChunkBytes = 1'048'576;
    static constexpr const char* stagePrefix = ".zavo-stage-";

    static const std::set<std::string>& resourceNames();

    // Opens `parent` (following links in the path) and pins it; throws destinationChanged when it is
    // no longer the folder with `device` and `inode`.
    ProjectPackageDirectory(std::filesystem::path parent, std::uint64_t device, std::uint64_t inode);
    ~ProjectPackageDirectory();
    ProjectPackageDirectory(const ProjectPackageDirectory&) = delete;
    ProjectPackageDirectory& operator=(const ProjectPackageDirectory&) = delete;

    const std::filesystem::path& parentPath() const noexcept { return parent_; }
    int descriptor() const noexcept { return descriptor_.get(); }
    const Identity& identity() const noexcept { return identity_; }

    // The folder's path must still lead to the pinned folder.
    void checkPath() const;
    static void checkName(const std::string& name);
    // Absent when nothing has that name; a folder gives its identity; anything else is refused.
    std::optional<Identity> identityOfItem(const std::string& name) const;
    // True when the open folder holds nothing but package member names.
    static bool onlyKnownEntries(int folderDescriptor);
    void requireKnownEntries(const std::string& name) const;

    // Writes `members` into a new staging folder. `checkCancelled` throws to stop; it is consulted
    // before every member and every chunk, and a stopped stage leaves nothing behind.
    Stage stage(const Members& members, const std::function<void()>& checkCancelled = {});
    // The same with some members written piece by piece as `streamed` produces them; a name is in one
    // map or the other.
    Stage stage(const Members& members, const StreamedMembers& streamed,
                const std::function<void()>& checkCancelled = {});
    // Deletes the staging folder when it is still that folder and holds only members. Never throws.
    bool discard(const Stage& stage) noexcept;
    // Renames the stage to `target`, failing instead of replacing an existing item.
    void moveExclusive(const Stage& stage, const std::string& target);
    // Exchanges the stage with the existing `target`; returns the stage now holding the previous item.
    Stage swap(const Stage& stage, const std::string& target);
    // Undoes an exchange: the stage goes back under its name, `expectedTarget` back under `target`.
    Stage restore(const Stage& stage, const std::string& target, const Identity& expectedTarget);

    // The error of a failed rename: a volume that cannot rename exclusively or atomically exchange is
    // unsupported; anything else is the system's error.
    [[noreturn]] static void throwRenameError(int errorNumber);

private:
    void renameExchange(const std::string& from, const std::string& to);

    std::filesystem::path parent_;
    ScopedDescriptor descriptor_;
    Identity identity_;
};

} // namespace zavo
