/*
 * Holds the fixed rules of the package format: the known resources with their size limits, the
 * manifest's JSON form, the checksums and the names of files placed beside a package. The table in
 * resourceLimits ties these together, as it decides which members are digested and in which order
 * they enter the fingerprint. Paths go through packagePath before a name is taken from them.
 */
#include "Foundation/CoreError.h"
#include "Foundation/Json.h"
#include "Foundation/Sha256.h"
#include "Storage/ProjectStore.h"
#include "Storage/ProjectStoreDigests.h"

#include <QLocale>

namespace zavo {

namespace {

constexpr const char* manifestReason = "invalid manifest";

// A missing checksum is no error at this point. Whether it may be missing depends on the member
// being there, which is compared when the package is decoded.
std::optional<std::string> optionalText(const Json& object, const char* key) {
    if (const Json* value = json::optional(object, key))
        return json::toString(*value, manifestReason);
    return std::nullopt;
}

// The last component without its last extension only: "a.b.zavo" gives "a.b".
std::string baseNameOf(const std::filesystem::path& package) {
    return ProjectStore::packagePath(package).stem().string();
}

std::filesystem::path besidePackage(const std::filesystem::path& package, const std::string& name) {
    return ProjectStore::packagePath(package).parent_path() / name;
}

} // namespace

// The map iterates in ascending byte order of the names, and fingerprint relies on that order.
// Adding or renaming an entry therefore changes the fingerprint of every project.
const std::map<std::string, std::int64_t>& ProjectStore::resourceLimits() {
    static const std::map<std::string, std::int64_t> limits{
        {baseName, maximumMemberBytes},    {desktopHistoryName, maximumMemberBytes},
        {historyName, maximumMemberBytes}, {manifestName, maximumManifestBytes},
        {sceneName, maximumSceneBytes},
    };
    return limits;
}

QByteArray ProjectStore::Manifest::encoded() const {
    // Keys in sorted order; the optional checksums only when present.
    Json object = Json::object();
    if (baseSHA256)
        object["baseSHA256"] = *baseSHA256;
    if (desktopHistorySHA256)
        object["desktopHistorySHA256"] = *desktopHistorySHA256;
    object["formatVersion"] = formatVersion;
    object["height"] = json::number(height);
    if (historySHA256)
        object["historySHA256"] = *historySHA256;
    object["revision"] = json::uuid(revision);
    object["sceneSHA256"] = sceneSHA256;
    object["width"] = json::number(width);
    return json::dumpBytes(object);
}

// Reads nothing but the version, so a manifest from a newer format can be refused by its number
// even if it lacks keys that decode requires.
std::int64_t ProjectStore::Manifest::decodeVersion(const QByteArray& bytes) {
    const Json root = json::parse(bytes, manifestReason);
    return json::toInt(json::required(json::object(root, manifestReason), "formatVersion", manifestReason),
                       manifestReason);
}

ProjectStore::Manifest ProjectStore::Manifest::decode(const QByteArray& bytes) {
    const Json root = json::parse(bytes, manifestReason);
    const Json& object = json::object(root, manifestReason);
    Manifest manifest;
    manifest.formatVersion =
        json::toInt(json::required(object, "formatVersion", manifestReason), manifestReason);
    manifest.revision = json::toUuid(json::required(object, "revision", manifestReason), manifestReason);
    manifest.width = json::toDouble(json::required(object, "width", manifestReason), manifestReason);
    manifest.height = json::toDouble(json::required(object, "height", manifestReason), manifestReason);
    manifest.sceneSHA256 =
        json::toString(json::required(object, "sceneSHA256", manifestReason), manifestReason);
    manifest.baseSHA256 = optionalText(object, "baseSHA256");
    manifest.historySHA256 = optionalText(object, "historySHA256");
    manifest.desktopHistorySHA256 = optionalText(object, "desktopHistorySHA256");
    return manifest;
}

std::string ProjectStore::digest(const QByteArray& bytes) {
    return Sha256::hex(bytes);
}

// Resources with names outside the table get no digest and so have no influence on the
// fingerprint.
ProjectStore::detail::Digests ProjectStore::detail::digests(const Resources& resources) {
    Digests result;
    for (const auto& [name, bytes] : resources)
        if (resourceLimits().contains(name))
            result.emplace(name, digest(bytes));
    return result;
}

std::string ProjectStore::detail::fingerprint(const Digests& digests) {
    // Names in ascending byte order, each followed by its member's checksum or "absent".
    Sha256 hash;
    for (const auto& [name, limit] : resourceLimits()) {
        (void)limit;
        hash.add(name);
        const auto member = digests.find(name);
        // The word "absent" stands in for a checksum, so adding or removing a member changes the
        // result just as editing one does.
        hash.add(member == digests.end() ? std::string_view("absent") : std::string_view(member->second));
    }
    return hash.hexResult();
}

std::string ProjectStore::fingerprint(const Resources& resources) {
    return detail::fingerprint(detail::digests(resources));
}

// The mutex is recursive so that a thread already holding it can call load, which takes it again,
// without blocking itself.
std::recursive_mutex& ProjectStore::lock() {
    static std::recursive_mutex mutex;
    return mutex;
}

// "/p/a.zavo//" becomes "/p/a.zavo", and the length test keeps the root "/" whole. With a trailing
// slash left on, parent_path would give the package itself and stem would be empty, so files meant
// to stand beside the package would land inside it.
std::filesystem::path ProjectStore::packagePath(const std::filesystem::path& package) {
    std::string text = package.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// "/p/a.b.zavo" gives "/p/a.b.backup.zavo".
std::filesystem::path ProjectStore::backupURL(const std::filesystem::path& package) {
    return besidePackage(package, baseNameOf(package) + ".backup.zavo");
}

// The version in the name keeps backups of different formats apart: "/p/a.zavo" with version 3
// gives "/p/a.v3.backup.zavo".
std::filesystem::path ProjectStore::migrationBackupURL(const std::filesystem::path& package,
                                                       std::int64_t version) {
    return besidePackage(package, baseNameOf(package) + ".v" + std::to_string(version) + ".backup.zavo");
}

std::string ProjectStore::conflictCopyName(const std::filesystem::path& package, const QDateTime& now,
                                           const QUuid& suffix) {
    // The C locale keeps the digits the same under any user setting. The stamp is only exact to
    // the second, so the first six characters of the suffix tell apart copies made within one
    // second.
    const QString stamp = QLocale::c().toString(now.toLocalTime(), QStringLiteral("yyyyMMdd-HHmmss"));
    return baseNameOf(package) + " Conflict " + stamp.toStdString() + "-" +
           json::uuidText(suffix).substr(0, 6) + ".zavo";
}

} // namespace zavo
