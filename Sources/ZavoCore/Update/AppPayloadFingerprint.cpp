/*
 * Computes a digest over a whole application bundle, and the size and digest of a single file. For
 * a bundle, the information file must first name this application; then recordedEntries walks the
 * folders, the entries are sorted, and each one's content digest is fed into an outer digest as a
 * fixed-layout record. Files are read in chunks through hashFile, which both public functions
 * share. The optional cancellation token is checked during the walk, between entries and between
 * chunks.
 */
#include "Update/AppPayloadFingerprint.h"

#include "Foundation/PlatformError.h"
#include "Foundation/ScopedDescriptor.h"
#include "Foundation/Sha256.h"
#include "Update/AppBundleInfo.h"
#include "Update/AppUpdateError.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zavo {

namespace {

constexpr const char* codeSignatureFolder = "_CodeSignature";

struct Entry {
    std::string path;
    bool link = false;
};

void check(const OperationCancellation* cancellation) {
    if (cancellation)
        cancellation->check();
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

// Every file and link under the folder held by `root`. A folder that cannot be opened is passed over,
// as a directory walk passes over what it cannot read; a pipe, socket or device fails the walk.
std::vector<Entry> recordedEntries(int root, const OperationCancellation* cancellation) {
    std::vector<Entry> entries;
    // Folders still to visit, as paths relative to the root; the empty string stands for the root
    // itself. A list instead of recursion keeps just one folder open at a time.
    std::vector<std::string> folders{std::string()};
    while (!folders.empty()) {
        const std::string folder = std::move(folders.back());
        folders.pop_back();
        // openat fails on an empty path, hence ".". A folder replaced by a link since it was
        // listed does not open and is passed over.
        const int descriptor = ::openat(root, folder.empty() ? "." : folder.c_str(),
                                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        std::unique_ptr<DIR, DirectoryCloser> directory(::fdopendir(descriptor));
        // fdopendir takes over the descriptor only when it succeeds; after a failure it must be
        // closed here.
        if (!directory) {
            ::close(descriptor);
            continue;
        }
        while (const dirent* item = ::readdir(directory.get())) {
            const std::string_view name(item->d_name);
            if (name == "." || name == "..")
                continue;
            check(cancellation);
            // The folders above were checked when they were entered.
            if (name == codeSignatureFolder)
                continue;
            std::string path = folder.empty() ? std::string(name) : folder + '/' + std::string(name);
            // The listing's own type spares a status call per entry; only a file system that leaves it
            // unknown is asked.
            unsigned char type = item->d_type;
            if (type == DT_UNKNOWN) {
                struct stat status {};
                // The link itself is examined, not its target, so a link to a folder is recorded
                // rather than walked into.
                if (::fstatat(::dirfd(directory.get()), item->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                    throw PlatformError::fromErrno();
                // Anything else stays unknown and reaches the throw below.
                type = S_ISLNK(status.st_mode)   ? DT_LNK
                       : S_ISDIR(status.st_mode) ? DT_DIR
                       : S_ISREG(status.st_mode) ? DT_REG
                                                 : DT_UNKNOWN;
            }
            if (type == DT_LNK)
                entries.push_back({std::move(path), true});
            else if (type == DT_DIR)
                folders.push_back(std::move(path));
            else if (type == DT_REG)
                entries.push_back({std::move(path), false});
            else
                throw AppUpdateError::invalidBundle();
        }
    }
    return entries;
}

// Fills the buffer from its last byte backwards, which gives big-endian order on every machine:
// 258 becomes six zero bytes, then 1 and 2.
void appendLength(Sha256& stream, std::uint64_t length) {
    char bytes[8];
    for (int index = 7; index >= 0; --index) {
        bytes[index] = static_cast<char>(length & 0xff);
        length >>= 8;
    }
    stream.add(bytes, sizeof bytes);
}

std::string linkTarget(int root, const std::string& path) {
    std::string target(256, '\0');
    while (true) {
        const ssize_t length = ::readlinkat(root, path.c_str(), target.data(), target.size());
        if (length < 0)
            throw PlatformError::fromErrno();
        // readlinkat cuts a long target without reporting it, so a completely filled buffer is
        // ambiguous. A target of exactly 256 bytes is therefore read again with 512.
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// Reads the open file through `digest` in chunks; returns the count of bytes read.
std::int64_t hashFile(int file, Sha256& digest, std::vector<char>& buffer,
                      const OperationCancellation* cancellation) {
    std::int64_t total = 0;
    while (true) {
        const ssize_t count = ::read(file, buffer.data(), buffer.size());
        if (count == 0)
            return total;
        if (count < 0) {
            // A signal interrupted the read before it returned data; nothing was lost, so it is
            // tried again.
            if (errno == EINTR)
                continue;
            throw PlatformError::fromErrno();
        }
        check(cancellation);
        digest.add(buffer.data(), static_cast<std::size_t>(count));
        total += count;
    }
}

} // namespace

std::string AppPayloadFingerprint::bundle(const QString& bundleRoot,
                                          const OperationCancellation* cancellation) {
    const auto info = AppBundleInfo::read(bundleRoot);
    // A missing identifier gives an empty optional, which also differs from the expected text.
    if (!info || info->text(AppBundleInfo::identifierKey) != AppBundleInfo::applicationIdentifier)
        throw AppUpdateError::invalidBundle();
    // The walk and the later opens are relative to this descriptor, so they stay with the same
    // folder even if its path is renamed meanwhile.
    const ScopedDescriptor root(
        ::open(QFile::encodeName(bundleRoot).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid())
        throw AppUpdateError::invalidBundle();
    std::vector<Entry> entries = recordedEntries(root.get(), cancellation);
    if (entries.empty())
        throw AppUpdateError::invalidBundle();
    // Directory listings come in no fixed order, so the digest would vary without this.
    // std::string compares bytes as unsigned, and whole paths are compared: "a-b" comes before
    // "a/b" because '-' is 0x2D and '/' is 0x2F.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });

    Sha256 stream;
    stream.add(std::string_view(algorithm));
    stream.add("\n", 1);
    // One buffer and one content digest serve all files; the digest must be reset before each
    // file, or earlier contents would leak into it.
    std::vector<char> buffer(chunkBytes);
    Sha256 content;
    for (const Entry& entry : entries) {
        // Links and empty files never reach the check inside hashFile.
        check(cancellation);
        std::int64_t length = 0;
        std::array<unsigned char, 32> digest{};
        if (entry.link) {
            const std::string target = linkTarget(root.get(), entry.path);
            length = static_cast<std::int64_t>(target.size());
            digest = Sha256::raw(target.data(), target.size());
        } else {
            // Opened without blocking and without following a link put in the file's place since the
            // walk, then checked again: a pipe or device would otherwise stall every update check.
            const ScopedDescriptor file(
                ::openat(root.get(), entry.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
            if (!file.valid())
                throw PlatformError::fromErrno();
            struct stat status {};
            if (::fstat(file.get(), &status) != 0)
                throw PlatformError::fromErrno();
            if (!S_ISREG(status.st_mode))
                throw AppUpdateError::invalidBundle();
            content.reset();
            // The length is the count of bytes actually hashed, not the size from fstat, so length
            // and digest agree even if the file changes size while it is read.
            length = hashFile(file.get(), content, buffer, cancellation);
            digest = content.rawResult();
        }
        // The order and widths of these fields are the published layout. The length before the
        // path marks where the path ends; an entry with a 5-byte path adds 1 + 8 + 5 + 8 + 32 = 54
        // bytes.
        stream.add(entry.link ? "L" : "F", 1);
        appendLength(stream, entry.path.size());
        stream.add(entry.path);
        appendLength(stream, static_cast<std::uint64_t>(length));
        stream.add(reinterpret_cast<const char*>(digest.data()), digest.size());
    }
    return stream.hexResult();
}

AppPayloadFingerprint::FileDigest AppPayloadFingerprint::sha256(const QString& path,
                                                                const OperationCancellation* cancellation) {
    const ScopedDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!file.valid())
        throw PlatformError::fromErrno();
    std::vector<char> buffer(chunkBytes);
    Sha256 digest;
    FileDigest result;
    result.bytes = hashFile(file.get(), digest, buffer, cancellation);
    // An empty file returns from hashFile without a check, so a cancelled token is noticed here.
    check(cancellation);
    result.sha256 = digest.hexResult();
    return result;
}

} // namespace zavo
