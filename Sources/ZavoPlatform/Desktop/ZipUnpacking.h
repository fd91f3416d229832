#pragma once

#include <QString>

namespace zavo::platform {

// Unpacks the zip archive at `archive` into a new folder beside it, named after the archive without its
// extension (" 2", " 3", ... added while that name is taken), and returns the folder's path. The archive
// is unpacked into a hidden folder first and moved into place whole, so a failure leaves nothing half
// unpacked behind. Entries reaching outside the folder are not written. Blocks: call it off the main
// thread. Throws PlatformError when the unpacking program is missing or the archive cannot be unpacked.
QString unpackZipBesideIt(const QString& archive);

} // namespace zavo::platform
