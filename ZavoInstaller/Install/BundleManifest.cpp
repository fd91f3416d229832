/*
 * Turns the contents of a bundle folder into a signed JSON listing, and later holds a folder
 * against such a listing. Signing walks the tree, signs the exact bytes of the listing and stores
 * both results in a folder the walk leaves out, so signing again describes the same items.
 * Verification runs the other way: the signature over the stored bytes is checked first, the bytes
 * are parsed after that, and then each item met on disk is compared with its entry. Both
 * directions share the mode check, the link reader and the file hasher, so a change to what an
 * entry holds must be made on both sides.
 */
#include "Install/BundleManifest.h"

#include "Foundation/CappedFile.h"
#include "Foundation/Json.h"
#include "Foundation/JsonReader.h"
#include "Foundation/PlatformError.h"
#include "Foundation/ScopedDescriptor.h"
#include "Foundation/Sha256.h"
#include "Install/BundleTree.h"
#include "Install/InstallerFailure.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

// Quiet unless asked for: the privileged run's standard error is the message the window shows.
Q_LOGGING_CATEGORY(manifestLog, "zavo.installer.manifest", QtWarningMsg)

namespace zavo::installer {

namespace {

// Written by describe and compared for equality in verify, so changing it makes bundles signed
// under the old text fail.
constexpr const char* formatTag = "zavo.bundle-manifest.v1";
constexpr std::size_t chunkBytes = 1'048'576;

// The OpenSSL objects here are released by library functions, not by delete, so each unique_ptr
// gets a small callable type that does it. That frees them on early returns and throws too.
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct DigestFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

// A refusal of the signature check; the reason goes to the log, the user sees the one message.
[[noreturn]] void refuse(const std::string& reason) {
    qCInfo(manifestLog, "signature refused: %s", reason.c_str());
    throw InstallerFailure(InstallerFailure::signatureUnverified);
}

// Compares the whole relative path, so a folder named _CodeSignature elsewhere in the tree is
// listed like any other.
bool isSignatureFolder(const std::string& path) {
    return path == BundleManifest::folder;
}

// Set-uid and set-gid items would run with another's rights once installed: never signed, never accepted.
void checkMode(const BundleTreeItem& item, bool refusing) {
    // The type and the permission bits sit in the same mode value. Folders are tested for set-uid
    // and set-gid as well as files; a socket, pipe or device counts as special whatever its
    // permissions.
    const mode_t mode = item.status.st_mode;
    const bool special = !S_ISDIR(mode) && !S_ISREG(mode) && !S_ISLNK(mode);
    const bool privileged = (mode & (S_ISUID | S_ISGID)) != 0;
    if (!special && !privileged)
        return;
    const std::string reason = (special ? "special file " : "set-uid or set-gid item ") + item.path;
    // The flag picks the error: verify passes true and gets the one signature message, describe
    // passes false and tells the signer that an item cannot be listed.
    if (refusing)
        refuse(reason);
    throw InstallerFailure(InstallerFailure::specialFile);
}

// Reads a link's target without following it. readlinkat adds no terminating zero and cuts a long
// target silently, so a completely filled buffer is taken as possibly cut and the read is repeated
// with twice the room. With a reported size of 11, the 11-byte buffer comes back full, and the
// 22-byte one then returns 11, which is proof of a whole target. A reported size of 0 starts at
// 256 bytes.
std::string linkTarget(const BundleTreeItem& item) {
    std::string target(static_cast<std::size_t>(item.status.st_size > 0 ? item.status.st_size : 256), '\0');
    while (true) {
        const ssize_t length =
            ::readlinkat(item.parentDescriptor, item.name.c_str(), target.data(), target.size());
        if (length < 0)
            throw PlatformError::fromErrno();
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// The content's SHA-256, reading at most `expectedSize` + 1 bytes: a file that grew is caught without
// reading it whole.
struct FileContent {
    std::int64_t size = 0;
    std::string sha256;
    // The owner's execute bit alone; the group's and others' bits are not recorded.
    bool executable = false;
};

// Hashes one regular file and reports the byte count really read, which the caller compares with
// the size it expects. An already open descriptor from the walk is used from its current position
// and read on from there, so call this once per visit.
FileContent readFile(const BundleTreeItem& item, std::int64_t limit) {
    ScopedDescriptor opened;
    struct stat status = item.status;
    int descriptor = item.descriptor;
    if (descriptor < 0) {
        // O_NOFOLLOW refuses a link put in the file's place, and O_NONBLOCK keeps the open from
        // hanging if the name has become a pipe.
        opened.reset(::openat(item.parentDescriptor, item.name.c_str(),
                              O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (!opened.valid())
            throw PlatformError::fromErrno();
        if (::fstat(opened.get(), &status) != 0)
            throw PlatformError::fromErrno();
        // The device and inode numbers show whether the name still leads to the item the walk
        // described. A different file is reported as EAGAIN rather than hashed under the old
        // item's name.
        if (!S_ISREG(status.st_mode) || status.st_dev != item.status.st_dev ||
            status.st_ino != item.status.st_ino)
            throw PlatformError::posix(EAGAIN);
        descriptor = opened.get();
    }
    // One buffer and one digest per thread: a bundle holds thousands of small files, and a fresh
    // megabyte for each cost more than hashing them.
    thread_local std::vector<char> buffer(chunkBytes);
    thread_local Sha256 digest;
    // The digest outlives the call, and a read that threw may have left it half fed, so it is
    // cleared before use, not after.
    digest.reset();
    std::int64_t total = 0;
    // The comparison includes equality, so one more read follows once the expected size is
    // reached. With a limit of 0, an empty file that has since grown still gives a total above 0
    // and is noticed.
    while (total <= limit) {
        const ssize_t count = ::read(descriptor, buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throw PlatformError::fromErrno();
        }
        if (count == 0)
            break;
        digest.add(buffer.data(), static_cast<std::size_t>(count));
        total += count;
    }
    return {total, digest.hexResult(), (status.st_mode & S_IXUSR) != 0};
}

// The five members are also the number sameEntry demands for a file; adding one here without
// changing that count makes each file fail verification.
Json fileEntry(const std::string& path, const FileContent& content) {
    return Json{{"path", path},
                {"kind", "file"},
                {"size", content.size},
                {"sha256", content.sha256},
                {"executable", content.executable}};
}

// For a link, the size and the hash describe the target text itself, not what it leads to, so a
// dangling link can be listed too.
Json linkEntry(const std::string& path, const std::string& target) {
    return Json{{"path", path},
                {"kind", "link"},
                {"size", static_cast<std::int64_t>(target.size())},
                {"sha256", Sha256::hex(target.data(), target.size())},
                {"target", target}};
}

Json folderEntry(const std::string& path) {
    return Json{{"path", path}, {"kind", "directory"}};
}

// Whether the listed `entry` describes `item` exactly: the same kind and no other members than the kind's
// own, each equal. A file of another size is refused before its content is read.
bool sameEntry(const Json& entry, const BundleTreeItem& item) {
    // Returns null for an absent member, which lets the checks below test presence and type before
    // reading a value.
    const auto member = [&](const char* key) -> const Json* {
        const auto found = entry.find(key);
        return found == entry.end() ? nullptr : &*found;
    };
    const Json* kind = member("kind");
    if (kind == nullptr || !kind->is_string())
        return false;
    // Two members are path and kind. Contents are compared as items of their own, so a folder
    // entry carries neither size nor hash.
    if (S_ISDIR(item.status.st_mode))
        return *kind == "directory" && entry.size() == 2;
    const Json* size = member("size");
    const Json* sha256 = member("sha256");
    if (size == nullptr || !size->is_number_integer() || sha256 == nullptr || !sha256->is_string())
        return false;
    if (S_ISLNK(item.status.st_mode)) {
        const Json* target = member("target");
        const std::string actual = linkTarget(item);
        // The order of the tests matters: the target must be known to be present and a string
        // before its text is borrowed by reference.
        return *kind == "link" && entry.size() == 5 && target != nullptr && target->is_string() &&
               target->get_ref<const std::string&>() == actual &&
               size->get<std::int64_t>() == static_cast<std::int64_t>(actual.size()) &&
               sha256->get_ref<const std::string&>() == Sha256::hex(actual.data(), actual.size());
    }
    // The type and size tests come before readFile, so a malformed entry or a wrong size costs no
    // hashing.
    const Json* executable = member("executable");
    if (*kind != "file" || entry.size() != 5 || executable == nullptr || !executable->is_boolean() ||
        size->get<std::int64_t>() != item.status.st_size)
        return false;
    const FileContent content = readFile(item, item.status.st_size);
    // The size is compared again with the bytes read, since the file may have grown or shrunk
    // after its status was taken.
    return content.size == item.status.st_size && content.sha256 == sha256->get_ref<const std::string&>() &&
           content.executable == executable->get<bool>();
}

// Decodes and encodes again: bytes that are not valid UTF-8 become the replacement character and
// come back different. A lone byte 0xFF, for example, returns as the three bytes EF BF BD.
bool isUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8() ==
           QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Reads a whole small file of the signature folder, refusing anything but a regular file within `limit`.
QByteArray readSignatureFile(int folder, const char* name, std::int64_t limit) {
    // Opened relative to the folder descriptor, so both signature files come from the folder that
    // verify opened, even if its path is renamed meanwhile.
    ScopedDescriptor file(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file.valid())
        refuse(std::string("cannot open ") + name);
    CappedFileRead read = readCappedFile(file.get(), limit);
    if (read.failure) {
        // The first two cases need no break, because refuse does not return; an unreadable file
        // leaves the switch and gets the general reason.
        switch (*read.failure) {
        case CappedFileFailure::notRegularFile:
            refuse(std::string("not a regular file: ") + name);
        case CappedFileFailure::tooLarge:
            refuse(std::string("too large: ") + name);
        case CappedFileFailure::unreadable:
            break;
        }
        refuse(std::string("cannot read ") + name);
    }
    return std::move(read.bytes);
}

// Gives an empty key when the text does not parse or holds a key of another type, such as RSA. The
// memory BIO reads the text in place, so the text must outlive it, which it does here.
Key readPemKey(const QByteArray& pem, bool privateKey) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    if (!bio)
        return {};
    Key key(privateKey ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                       : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        return {};
    return key;
}

// Treats a wrong length, a failed set-up and a wrong signature alike, as false. The lengths are
// tested first because the key call below is told to read exactly 32 bytes.
bool signatureMatches(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey) {
    if (publicKey.size() != 32 || signature.size() != BundleManifest::signatureBytes)
        return false;
    Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                        reinterpret_cast<const unsigned char*>(publicKey.constData()), 32));
    std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
    // The digest argument is null because Ed25519 hashes internally; OpenSSL takes such a message
    // in one call, not in pieces.
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // The result is compared with 1 because OpenSSL may also return a negative number for an
    // error, which a plain truth test would take for success.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            static_cast<std::size_t>(signature.size()),
                            reinterpret_cast<const unsigned char*>(message.constData()),
                            static_cast<std::size_t>(message.size())) == 1;
}

// QSaveFile writes to a temporary file and puts it in place on commit, so a failed write leaves an
// earlier file of that name as it was.
void writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw PlatformError::posix(EIO);
}

} // namespace

QByteArray BundleManifest::describe(const QString& bundle, const QString& identifier) {
    ScopedDescriptor root(openFolder(QFile::encodeName(bundle).toStdString()));
    Json entries = Json::array();
    // The walk's sorted order becomes the order of the entries. Returning false at the signature
    // folder keeps both the folder and its contents out of the listing.
    walkBundleTree(root.get(), [&](const BundleTreeItem& item) {
        if (isSignatureFolder(item.path))
            return false;
        checkMode(item, false);
        // JSON text has to be UTF-8, so a name in other bytes could not be written down and found
        // again by verify.
        if (!isUtf8(item.path))
            throw InstallerFailure(InstallerFailure::specialFile);
        if (S_ISDIR(item.status.st_mode))
            entries.push_back(folderEntry(item.path));
        else if (S_ISLNK(item.status.st_mode))
            entries.push_back(linkEntry(item.path, linkTarget(item)));
        else
            entries.push_back(
                fileEntry(item.path, readFile(item, std::numeric_limits<std::int64_t>::max() - 1)));
        return true;
    });
    const Json manifest{
        {"format", formatTag}, {"identifier", identifier.toStdString()}, {"entries", entries}};
    // The closing newline is part of the signed bytes; verify checks the file as stored and does
    // not build the text anew.
    return QByteArray::fromStdString(manifest.dump() + '\n');
}

void BundleManifest::sign(const QString& bundle, const QString& identifier, const QByteArray& privateKeyPem) {
    // The key is checked before the tree is walked, so a wrong key costs no hashing and leaves the
    // bundle untouched.
    const Key key = readPemKey(privateKeyPem, true);
    if (!key)
        throw ZavoError("The signing key is not an Ed25519 private key in PEM form.");
    const QByteArray manifest = describe(bundle, identifier);
    std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
    unsigned char signature[64];
    // On entry the room in the buffer, on return the number of bytes written, which is what gets
    // stored.
    std::size_t length = sizeof signature;
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), signature, &length,
                       reinterpret_cast<const unsigned char*>(manifest.constData()),
                       static_cast<std::size_t>(manifest.size())) != 1)
        throw ZavoError("The bundle could not be signed.");
    const QString folderPath = bundle + QLatin1Char('/') + QLatin1String(folder);
    // An existing folder is fine, as when signing again. Just the last component is made, so
    // Contents must already be there.
    if (::mkdir(QFile::encodeName(folderPath).constData(), 0755) != 0 && errno != EEXIST)
        throw PlatformError::fromErrno();
    writeFile(folderPath + QLatin1Char('/') + QLatin1String(manifestName), manifest);
    writeFile(folderPath + QLatin1Char('/') + QLatin1String(signatureName),
              QByteArray(reinterpret_cast<const char*>(signature), static_cast<qsizetype>(length)));
}

void BundleManifest::verify(const QString& bundle, const QString& identifier, const QByteArray& publicKey) {
    // Both descriptors stay open to the end, so the signature files and the tree walk refer to one
    // and the same opened bundle even if its path is renamed.
    ScopedDescriptor root;
    ScopedDescriptor signatureFolder;
    try {
        root.reset(openFolder(QFile::encodeName(bundle).toStdString()));
        signatureFolder.reset(openFolderAt(root.get(), folder));
    } catch (const PlatformError& error) {
        refuse(std::string("no signature folder: ") + error.what());
    }
    struct stat rootStatus {};
    // The walk reports items below the root and not the root itself, so its mode is tested here.
    if (::fstat(root.get(), &rootStatus) != 0 || (rootStatus.st_mode & (S_ISUID | S_ISGID)) != 0)
        refuse("bundle folder is set-uid or set-gid");
    const QByteArray manifest = readSignatureFile(signatureFolder.get(), manifestName, maximumManifestBytes);
    const QByteArray signature = readSignatureFile(signatureFolder.get(), signatureName, signatureBytes);
    // This comes before parsing, so the JSON below is read from bytes the key holder signed.
    if (!signatureMatches(manifest, signature, publicKey))
        refuse("signature does not match the manifest");

    const std::string_view text(manifest.constData(), static_cast<std::size_t>(manifest.size()));
    if (!json::nestingWithinLimit(text))
        refuse("manifest nests too deeply");
    // With exceptions switched off, bad JSON gives a discarded value. The object test must precede
    // the lookups, which need an object; a missing format or identifier then reads as null and
    // compares unequal.
    const Json parsed = Json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object() || parsed.value("format", Json()) != formatTag ||
        parsed.value("identifier", Json()) != identifier.toStdString() || !parsed.contains("entries") ||
        !parsed["entries"].is_array())
        refuse("manifest is not one for this identifier");
    // The map points into the parsed value, which must therefore stay alive and unchanged while
    // the walk runs.
    std::unordered_map<std::string, const Json*> listed;
    listed.reserve(parsed["entries"].size());
    for (const Json& entry : parsed["entries"]) {
        // emplace reports false for a path already present, so a path listed twice is refused. The
        // final count relies on this.
        if (!entry.is_object() || !entry.contains("path") || !entry["path"].is_string() ||
            !listed.emplace(entry["path"].get<std::string>(), &entry).second)
            refuse("manifest entry without a path of its own");
    }

    std::size_t seen = 0;
    try {
        walkBundleTree(root.get(), [&](const BundleTreeItem& item) {
            // Unlike in describe, the mode check comes before the skip, so it covers the signature
            // folder itself too.
            checkMode(item, true);
            if (isSignatureFolder(item.path))
                return false;
            const auto found = listed.find(item.path);
            if (found == listed.end())
                refuse("unlisted item " + item.path);
            if (!sameEntry(*found->second, item))
                refuse("item differs: " + item.path);
            ++seen;
            return true;
        });
        // Nothing but the manifest and its signature may ride along in the signature folder.
        walkBundleTree(signatureFolder.get(), [&](const BundleTreeItem& item) {
            if (item.path != manifestName && item.path != signatureName)
                refuse("unlisted item in the signature folder: " + item.path);
            return false;
        });
    } catch (const PlatformError& error) {
        refuse(std::string("bundle unreadable: ") + error.what());
    }
    // Each counted item had an entry and paths are unique, so equal counts mean nothing listed is
    // absent. With 5 entries and 4 items on disk, the walk passes but 4 differs from 5.
    if (seen != listed.size())
        refuse("listed items are missing");
}

// Tries the text as a public key first and then as a private one, whose public half OpenSSL can
// give as well.
QByteArray BundleManifest::publicKeyOf(const QByteArray& pem) {
    Key key = readPemKey(pem, false);
    if (!key)
        key = readPemKey(pem, true);
    if (!key)
        return {};
    unsigned char raw[32];
    std::size_t length = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key.get(), raw, &length) != 1 || length != sizeof raw)
        return {};
    return QByteArray(reinterpret_cast<const char*>(raw), static_cast<qsizetype>(length));
}

} // namespace zavo::installer
