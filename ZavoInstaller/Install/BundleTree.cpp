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

std::vector<std::string> folderNames(int descriptor) {
    // fdopendir takes ownership of the descriptor it is given, so it gets a copy.
    const int copy = ::dup(descriptor);
    if (copy < 0)
        throw PlatformError::fromErrno();
    DIR* folder = ::fdopendir(copy);
    if (folder == nullptr) {
        const int error = errno;
        ::close(copy);
        throw PlatformError::posix(error);
    }
    ::rewinddir(folder);
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
        errno = 0;
    }
    const int error = errno;
    ::closedir(folder);
    if (error != 0)
        throw PlatformError::posix(error);
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

void walk(int descriptor, const std::string& prefix,
          const std::function<bool(const BundleTreeItem&)>& visit) {
    for (const std::string& name : folderNames(descriptor)) {
        BundleTreeItem item;
        item.path = prefix.empty() ? name : prefix + '/' + name;
        item.parentDescriptor = descriptor;
        item.name = name;
        if (::fstatat(descriptor, name.c_str(), &item.status, AT_SYMLINK_NOFOLLOW) != 0)
            throw PlatformError::fromErrno();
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
