#pragma once

#include "Document/ProjectValidation.h"
#include "Foundation/Date.h"
#include "Storage/ProjectDestinationState.h"
#include "Storage/ProjectPackageDirectory.h"
#include "Storage/ProjectSnapshot.h"

#include <QByteArray>
#include <QImage>
#include <QUuid>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

// Reading, writing and checking project packages: a folder ending in ".zavo" that holds a manifest,
// the scene and optionally the base image and the two histories. ProjectStore holds no state.
namespace zavo {
class OperationCancellation;
}

namespace zavo::ProjectStore {

// Member name to bytes; only package member names appear in it.
using Resources = ProjectPackageDirectory::Members;

inline constexpr std::int64_t formatVersion = 7;
inline constexpr std::int64_t maximumPackageBytes = 536'870'912;
inline constexpr std::int64_t maximumSceneBytes = 134'217'728;
inline constexpr std::int64_t maximumManifestBytes = 65'536;
inline constexpr std::int64_t maximumMemberBytes = 536'870'912;
// The members other than the manifest leave room for it within the package limit.
inline constexpr std::int64_t maximumContentBytes = maximumPackageBytes - maximumManifestBytes;

inline constexpr const char* manifestName = "manifest.json";
inline constexpr const char* sceneName = "scene.json";
inline constexpr const char* baseName = "base.png";
inline constexpr const char* historyName = "history.json";
inline constexpr const char* desktopHistoryName = "desktop-history.json";

// The five member names with their largest size.
const std::map<std::string, std::int64_t>& resourceLimits();

// The manifest of a package. Optional checksums are present exactly when their member is.
struct Manifest {
    std::int64_t formatVersion = ProjectStore::formatVersion;
    QUuid revision;
    double width = 0;
    double height = 0;
    std::string sceneSHA256;
    std::optional<std::string> baseSHA256;
    std::optional<std::string> historySHA256;
    std::optional<std::string> desktopHistorySHA256;

    // Compact, keys in sorted order, absent checksums left out.
    QByteArray encoded() const;
    // Reads the version alone first, so a newer format is refused before its other keys are read.
    static std::int64_t decodeVersion(const QByteArray& bytes);
    static Manifest decode(const QByteArray& bytes);
};

// 64 lower-case hexadecimal digits of the SHA-256 of `bytes`.
std::string digest(const QByteArray& bytes);
// Identifies a package's exact member bytes; names that are not members are ignored.
std::string fingerprint(const Resources& resources);
std::string fingerprint(const std::filesystem::path& package);

// One lock for every load and save in the process.
std::recursive_mutex& lock();

// Reads the members of a package folder through one pinned descriptor, with every limit checked
// against the member's status before a byte is read.
Resources readResources(const std::filesystem::path& package);

// ---- writing and reading a whole package

// The members of the package that holds `snapshot`, after every check the reader would make.
Resources package(const ProjectSnapshot& snapshot);
// Verifies every member and decodes the snapshot; `sourceFingerprint` is the members' fingerprint.
ProjectSnapshot decodeResources(const Resources& resources);
ProjectSnapshot load(const std::filesystem::path& package);

// The base image must be the canvas size in pixels, or the chosen display's size at its pixel scale.
struct DisplayPixels {
    double width = 0;
    double height = 0;
    double pixelScale = 1;
};
void validateBaseDimensions(const QImage& image, Size canvas, const std::optional<DisplayPixels>& display);

// Writes `snapshot` as the package at `target` and returns its fingerprint. When the package there is
// no longer what the caller expected (its fingerprint, else its modification date, else its state
// when the save began), the new content goes to a conflict copy beside it and CoreError::conflict
// names that copy. A replaced package stays beside the new one as its backup.
std::string save(const ProjectSnapshot& snapshot, const std::filesystem::path& target,
                 std::optional<Date> expectedModificationDate = std::nullopt,
                 std::optional<std::string> expectedFingerprint = std::nullopt,
                 std::optional<ProjectDestinationState> expectedState = std::nullopt,
                 OperationCancellation* cancellation = nullptr);

// ---- destination state

ProjectDestinationState destinationState(const std::filesystem::path& package);
// Whether a package folder is there; anything else under the name is refused.
bool ordinaryDestinationExists(const std::filesystem::path& package);
// The latest modification of the package folder and its members.
Date modificationDate(const std::filesystem::path& package);

// ---- names beside the package

// The package path without trailing separators, so its last component names the package itself.
std::filesystem::path packagePath(const std::filesystem::path& package);

std::filesystem::path backupURL(const std::filesystem::path& package);
std::filesystem::path migrationBackupURL(const std::filesystem::path& package, std::int64_t version);
// "<base> Conflict yyyyMMdd-HHmmss-xxxxxx.zavo" for the local time `now`.
std::string conflictCopyName(const std::filesystem::path& package, const QDateTime& now, const QUuid& suffix);
} // namespace zavo::ProjectStore
