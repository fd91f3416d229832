/*
 * Walks a folder tree through open descriptors instead of full paths. Each folder is listed
 * completely and sorted before its first item is visited; regular files are opened before the
 * visit, and folders are opened after the visitor has agreed to enter them. A folder's descriptor
 * stays open while its contents are walked, because the items refer to it. The opening and listing
 * helpers also serve callers that do their own recursion.
 */
#include "Install/BundleTree.h"

#include "Foundation/PlatformError.h"
#include "Foundation/ScopedDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace zavo::installer {

namespace {} // namespace

namespace {

struct FolderEntry {
    std::string name;
    // The type from the listing is a hint. File systems that do not report one leave DT_UNKNOWN,
    // and the item is then described by name.
    unsigned char type = DT_UNKNOWN;
    // Strings compare by unsigned byte value, so "B" comes before "a" whatever the locale.
    bool operator<(const FolderEntry& other) const { return name < other.name; }
};

std::vector<FolderEntry> folderEntries(int descriptor) {
    // fdopendir takes ownership of the descriptor it is given, so it gets a copy.
    const int copy = ::dup(descriptor);
    if (copy < 0)
        throw PlatformError::fromErrno();
    // The copy shares its read position with the caller's descriptor, hence the rewind below:
    // without it, a folder listed once before would look empty.
    DIR* folder = ::fdopendir(copy);
    if (folder == nullptr) {
        // Saved first, since close may overwrite errno.
        const int error = errno;
        ::close(copy);
        throw PlatformError::posix(error);
    }
    ::rewinddir(folder);
    std::vector<FolderEntry> names;
    // readdir returns null both at the end and on failure, and errno alone tells them apart. It is
    // cleared before each call because the work in the loop may set it.
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back({std::move(name), entry->d_type});
        errno = 0;
    }
    const int error = errno;
    ::closedir(folder);
    if (error != 0)
        throw PlatformError::posix(error);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

std::vector<std::string> folderNames(int descriptor) {
    std::vector<std::string> names;
    for (FolderEntry& entry : folderEntries(descriptor))
        names.push_back(std::move(entry.name));
    return names;
}

namespace {

// Opens what the listing calls a regular file and describes the open file; nothing when it is something
// else by now, which is then described by name.
ScopedDescriptor openListedFile(int folder, const FolderEntry& entry, struct stat& status) {
    // Other types are not opened at all, as opening a device or pipe can have effects of its own.
    if (entry.type != DT_REG)
        return ScopedDescriptor();
    ScopedDescriptor file(
        ::openat(folder, entry.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.valid() && ::fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode))
        return file;
    return ScopedDescriptor();
}

void walk(int descriptor, const std::string& prefix,
          const std::function<bool(const BundleTreeItem&)>& visit) {
    // The loop runs over a finished list, so names added to this folder during the visits are not
    // met.
    for (const FolderEntry& entry : folderEntries(descriptor)) {
        const std::string& name = entry.name;
        BundleTreeItem item;
        item.path = prefix.empty() ? name : prefix + '/' + name;
        item.parentDescriptor = descriptor;
        item.name = name;
        const ScopedDescriptor file = openListedFile(descriptor, entry, item.status);
        item.descriptor = file.get();
        // Also the way back when the open failed: the item is then described by name and visited
        // without a descriptor.
        if (!file.valid() && ::fstatat(descriptor, name.c_str(), &item.status, AT_SYMLINK_NOFOLLOW) != 0)
            throw PlatformError::fromErrno();
        // visit is called first, so a folder is reported before its contents; for anything but a
        // folder its answer changes nothing.
        if (!visit(item) || !S_ISDIR(item.status.st_mode))
            continue;
        ScopedDescriptor child(openFolderAt(descriptor, name));
        walk(child.get(), item.path, visit);
    }
}

} // namespace

int openFolder(const std::string& path) {
    return openFolderAt(AT_FDCWD, path);
}

// The caller owns the returned descriptor and must close it. A link or a file as the last
// component makes the open fail.
int openFolderAt(int parentDescriptor, const std::string& name) {
    const int descriptor =
        ::openat(parentDescriptor, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        throw PlatformError::fromErrno();
    return descriptor;
}

void walkBundleTree(int rootDescriptor, const std::function<bool(const BundleTreeItem&)>& visit) {
    walk(rootDescriptor, {}, visit);
}

} // namespace zavo::installer
