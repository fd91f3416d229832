#pragma once

#include "Foundation/OperationCancellation.h"

#include <QString>
#include <cstdint>
#include <string>

namespace zavo {

// SHA-256 fingerprints of what the update client runs and downloads. The bundle fingerprint is a wire
// contract: the release pipeline publishes the same digest (tool `zavo-payload-fingerprint`), so its
// byte layout below never changes under the tag `algorithm`:
//   "zavo.app-payload.v1\n", then for every file and symbolic link of the bundle in ascending order of
//   its path bytes (compared as unsigned bytes): kind 'F' or 'L', the path's byte length (8 bytes,
//   big-endian), the path relative to the bundle folder, the content's byte length (8 bytes, big-endian)
//   and the raw 32-byte SHA-256 of the content (a file's bytes; a link's target text as stored).
// Folders contribute nothing and anything under a "_CodeSignature" folder is left out. Both functions
// block on file input and may run on any thread; a cancelled token ends them with CancellationError.
class AppPayloadFingerprint {
public:
    AppPayloadFingerprint() = delete;

    static constexpr const char* algorithm = "zavo.app-payload.v1";
    static constexpr std::size_t chunkBytes = 1'048'576;

    struct FileDigest {
        std::int64_t bytes = 0;
        std::string sha256;
    };

    // The fingerprint of the bundle folder `bundleRoot` as 64 lower-case hexadecimal digits. Throws
    // AppUpdateError::invalidBundle when the bundle's information names another program or cannot be
    // read, when nothing is recorded, or when the bundle holds a pipe, socket or device (reading one
    // could block for ever); a file-system failure throws PlatformError.
    static std::string bundle(const QString& bundleRoot, const OperationCancellation* cancellation = nullptr);

    // The size and SHA-256 of one file.
    static FileDigest sha256(const QString& path, const OperationCancellation* cancellation = nullptr);
};

} // namespace zavo
