#pragma once

#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace zavo::installer {

// One item below a bundle folder, met by `walkBundleTree`.
struct BundleTreeItem {
    // Relative to the bundle folder, "/"-separated, never starting with "/".
    std::string path;
    // The folder holding the item, open, and the item's name in it: the item is reached only through
    // them, so a folder swapped for a link while the walk runs is never followed.
    int parentDescriptor = -1;
    std::string name;
    // The item itself, a final link not followed.
    struct stat status {};
    // For a regular file, the file open for reading (status is then that of this descriptor), valid
    // during the visit; otherwise -1. Opening first and asking the open file costs one lookup less than
    // asking the name and opening it afterwards, and reads exactly the file that was checked.
    int descriptor = -1;
};

// Visits every item below the folder open at `rootDescriptor`, folders before their contents and names
// in ascending byte order. `visit` returns false to leave a folder's contents out. Folders are opened
// without following links; a failure to open or list one throws PlatformError.
void walkBundleTree(int rootDescriptor, const std::function<bool(const BundleTreeItem&)>& visit);

// Opens the folder `path` without following a link anywhere in its last component; throws PlatformError.
int openFolder(const std::string& path);
// The names in the open folder `descriptor` other than "." and "..", in ascending byte order.
std::vector<std::string> folderNames(int descriptor);
int openFolderAt(int parentDescriptor, const std::string& name);

} // namespace zavo::installer
