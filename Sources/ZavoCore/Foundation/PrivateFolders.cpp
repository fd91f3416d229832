/*
 * Builds a folder path from the top down, creating each missing level before the one inside it.
 */
#include "Foundation/PrivateFolders.h"

#include "Foundation/PlatformError.h"

#include <cerrno>
#include <sys/stat.h>

namespace zavo {

void makePrivateFolders(const std::filesystem::path& path) {
    std::filesystem::path partial;
    // For "/a/b" the prefixes tried are "/", which is skipped as the root, then "/a" and "/a/b".
    for (const std::filesystem::path& component : path) {
        partial /= component;
        if (partial == partial.root_path())
            continue;
        struct stat status {};
        if (::stat(partial.c_str(), &status) == 0)
            continue;
        if (errno != ENOENT)
            throw PlatformError::fromErrno();
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            throw PlatformError::fromErrno();
    }
}

} // namespace zavo
