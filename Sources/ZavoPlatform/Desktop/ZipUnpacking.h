#pragma once

#include <QString>
#include <QtGlobal>

namespace zavo {
class OperationCancellation;
}

namespace zavo::platform {

constexpr const char* zipUnpackDomain = "zavo.unpack";

// The codes of `zipUnpackDomain`.
enum class ZipUnpackFailure {
    programMissing = 1,
    folderUnavailable = 2,
    unpackingFailed = 3,
    moveFailed = 4,
    // The archive's own listing adds up to more than the caller allows; nothing was unpacked.
    tooLarge = 5,
};

// Unpacks the zip archive at `archive` into a new folder beside it, named after the archive without its
// extension (" 2", " 3", ... added while that name is taken), and returns the folder's path.
//
// The work happens in a hidden folder beside the archive (".<name>.unpacking-XXXXXX"), which is moved into
// place whole only once everything was written; a failure or a cancel ends the unpacking program and
// removes that folder, read-only folders of the archive included. The unpacking program ends with this
// program, and hidden folders that a killed run left behind are removed the next time an archive is
// unpacked in the same folder. Entries are written only inside the new folder: parent references are
// stripped; an absolute path, or an entry that would reach through a link or turn a file into a folder,
// fails the unpacking; and of a name given twice the first entry is kept. The program reads the archive
// through a name of our own, so a name holding wildcard characters never picks another file.
//
// An archive whose listing declares more than `largestTotal` bytes is refused before anything is written,
// and no single file may grow past that size while unpacking. `cancellation`, when given, is watched while
// the program runs; the final move is its commit. Blocks: call it off the main thread. Throws
// PlatformError in `zipUnpackDomain`, or CancellationError.
QString unpackZipBesideIt(const QString& archive, qint64 largestTotal,
                          OperationCancellation* cancellation = nullptr);

} // namespace zavo::platform
