/*
 * Turns a project snapshot into the members of a package and back. Encoding validates the
 * snapshot, makes the member texts, checks their sizes and writes the manifest last, because it
 * carries the checksums of the others. Histories stay as producers that are run once for their
 * checksum and again when their bytes are wanted. Decoding goes from version to checksums, scene,
 * histories and base image, since each step uses results of the one before. Failures throw, so no
 * partly built result is returned.
 */
#include "DesktopHistory/DesktopHistoryArchive.h"
#include "Document/ProjectValidation.h"
#include "Foundation/CoreError.h"
#include "Foundation/OperationCancellation.h"
#include "Foundation/Sha256.h"
#include "Rendering/SceneRenderer.h"
#include "Storage/ProjectStore.h"
#include "Storage/ProjectStoreDigests.h"
#include "Storage/ProjectStoreHistories.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace zavo::ProjectStore {

namespace {

// Handed to the image decoder both when packaging and when loading, so a base image is held to the
// same bound in both directions.
constexpr std::int64_t baseDecodedByteLimit = 536'870'912;

std::int64_t sizeOf(const QByteArray& bytes) {
    return static_cast<std::int64_t>(bytes.size());
}

// The flag is false for version 1 and true from version 2 on.
DecoderUserInfo decoderOptions(std::int64_t version) {
    return {{Scene::requiresLayerOrder, version > 1}};
}

} // namespace

// Accepts an image of exactly the canvas size or, when a display is given, of that display's size
// in pixels. Without a desktop history there is no display, and only the first form passes.
void validateBaseDimensions(const QImage& image, Size canvas, const std::optional<DisplayPixels>& display) {
    const double width = image.width();
    const double height = image.height();
    if (width == canvas.width && height == canvas.height)
        return;
    // Fractions are rounded up to whole pixels: a display of 1440.5 by 900 at scale 1.5 gives
    // 2160.75 by 1350 and needs an image of 2161 by 1350.
    if (display && std::ceil(display->width * display->pixelScale) == width &&
        std::ceil(display->height * display->pixelScale) == height)
        return;
    throw CoreError::invalidProject("base dimensions do not match canvas");
}

detail::Package detail::packageWithDigests(const ProjectSnapshot& snapshot) {
    validateScene(snapshot.scene, snapshot.size, true);
    std::optional<DisplayPixels> display;
    if (snapshot.desktopHistory) {
        snapshot.desktopHistory->validate();
        // Needed before the base image is checked, since it allows the second accepted size.
        display = detail::validatedDesktopDisplay(*snapshot.desktopHistory, snapshot.size);
    }
    if (snapshot.base) {
        // The encoded size is tested first, so an oversized image is never decoded.
        if (sizeOf(*snapshot.base) > maximumMemberBytes)
            throw CoreError::tooLarge();
        validateBaseDimensions(SceneRenderer::decodeImage(*snapshot.base, baseDecodedByteLimit),
                               snapshot.size, display);
    }

    Package result;
    Resources& resources = result.resources;
    Digests& sums = result.digests;
    QByteArray scene = detail::encodeSorted(snapshot.scene.toJson());
    detail::StreamedText history;
    if (snapshot.history)
        history = detail::encodeHistoryText(*snapshot.history, snapshot.scene, snapshot.size);
    detail::StreamedText desktopHistory;
    if (snapshot.desktopHistory)
        desktopHistory = detail::encodeDesktopHistoryText(*snapshot.desktopHistory);

    if (sizeOf(scene) > maximumSceneBytes)
        throw CoreError::tooLarge();
    // The producers report their sizes in advance, so the total is known before either of them has
    // run. The manifest is not counted in it.
    const std::int64_t content =
        sizeOf(scene) + (snapshot.base ? sizeOf(*snapshot.base) : 0) + history.size + desktopHistory.size;
    if (content > maximumContentBytes)
        throw CoreError::tooLarge();

    Manifest manifest;
    manifest.revision = snapshot.revision;
    manifest.width = snapshot.size.width;
    manifest.height = snapshot.size.height;
    // One digest goes to both places, so the manifest and the returned sums cannot differ.
    manifest.sceneSHA256 = sums[sceneName] = digest(scene);
    if (snapshot.base) {
        manifest.baseSHA256 = sums[baseName] = digest(*snapshot.base);
        resources.emplace(baseName, *snapshot.base);
    }
    if (snapshot.history) {
        Sha256 hash;
        // This run only feeds the hash and keeps no bytes. The producer is run again for the
        // content, so it must give the same bytes each time or the checksum would not match.
        history.producer([&](const char* data, std::size_t size) { hash.add(data, size); });
        manifest.historySHA256 = sums[historyName] = hash.hexResult();
        result.streamed.emplace(historyName, std::move(history.producer));
    }
    if (snapshot.desktopHistory) {
        Sha256 hash;
        desktopHistory.producer([&](const char* data, std::size_t size) { hash.add(data, size); });
        manifest.desktopHistorySHA256 = sums[desktopHistoryName] = hash.hexResult();
        result.streamed.emplace(desktopHistoryName, std::move(desktopHistory.producer));
    }
    // Encoded only now that all checksums are set. The manifest cannot contain its own digest, so
    // that one goes into the sums alone.
    QByteArray manifestBytes = manifest.encoded();
    sums[manifestName] = digest(manifestBytes);
    resources.emplace(manifestName, std::move(manifestBytes));
    resources.emplace(sceneName, std::move(scene));
    return result;
}

Resources detail::collectedResources(const Package& package) {
    Resources resources = package.resources;
    // The package does not keep the size of a streamed text, so 0 is passed. It only serves to
    // reserve memory, and the buffer grows as the pieces arrive.
    for (const auto& [name, producer] : package.streamed)
        resources.emplace(name, detail::collected({producer, 0}));
    return resources;
}

Resources package(const ProjectSnapshot& snapshot) {
    return detail::collectedResources(detail::packageWithDigests(snapshot));
}

namespace {

// Decodes a member map it owns, letting each large member go once it has been decoded.
ProjectSnapshot decodeOwned(Resources resources, const detail::Digests& sums) {
    // Gives null for a missing member. The pointers stay valid to the end because entries are
    // emptied later but not erased.
    const auto member = [&](const char* name) -> const QByteArray* {
        const auto found = resources.find(name);
        return found == resources.end() ? nullptr : &found->second;
    };
    // at() throws when the name has no digest, so this is called only for members known to be
    // present, and the sums passed in must cover each of them.
    const auto sumOf = [&](const char* name) -> const std::string& {
        return sums.at(name);
    };
    const std::string print = detail::fingerprint(sums);
    const QByteArray* manifestBytes = member(manifestName);
    const QByteArray* sceneBytes = member(sceneName);
    if (!manifestBytes || !sceneBytes)
        throw CoreError::invalidProject("missing manifest or scene");

    // The version is judged before the full decode, so a newer format is reported as such and not
    // as an invalid manifest.
    const std::int64_t version = Manifest::decodeVersion(*manifestBytes);
    if (version > formatVersion)
        throw CoreError::futureVersion(version);
    if (version < 1)
        throw CoreError::invalidProject("unsupported older format");
    const Manifest manifest = Manifest::decode(*manifestBytes);
    const Size canvas{manifest.width, manifest.height};

    if (sumOf(sceneName) != manifest.sceneSHA256)
        throw CoreError::invalidProject("scene checksum does not match");
    const QByteArray* base = member(baseName);
    // An image needs a matching checksum, and a checksum needs an image. An empty optional is
    // unequal to any string, so an image without a checksum in the manifest fails as well.
    if (base ? manifest.baseSHA256 != sumOf(baseName) : manifest.baseSHA256.has_value())
        throw CoreError::invalidProject("base image checksum does not match");

    const DecoderUserInfo options = decoderOptions(version);
    ProjectSnapshot snapshot;
    bool sceneHadNextNumber = false;
    {
        const Json sceneJson = detail::parseMember(*sceneBytes, "malformed scene");
        snapshot.scene = Scene::fromJson(sceneJson, options);
        // Read from the JSON itself, since it records whether the key was stored. If it was not,
        // decodeHistory sets the scene's next number from the replayed history.
        sceneHadNextNumber = sceneJson.is_object() && sceneJson.contains("nextNumber");
    }
    validateScene(snapshot.scene, canvas, true);

    std::optional<DisplayPixels> display;
    const QByteArray* history = member(historyName);
    const QByteArray* desktopHistory = member(desktopHistoryName);
    // Histories belong to format 6 and later. In older versions a history member or a history
    // checksum is refused.
    if (version >= 6) {
        if (history ? manifest.historySHA256 != sumOf(historyName) : manifest.historySHA256.has_value())
            throw CoreError::invalidProject("history checksum does not match");
        // From here on the pointer only tells that the member was there, because the exchange
        // below empties the entry it points to.
        if (history) {
            // Taken out of the map: a copy left there would hold the whole text while the archive is built.
            QByteArray text = std::exchange(resources.find(historyName)->second, QByteArray());
            snapshot.history =
                detail::decodeHistory(std::move(text), options, snapshot.scene, sceneHadNextNumber, canvas);
        }
        if (desktopHistory ? manifest.desktopHistorySHA256 != sumOf(desktopHistoryName)
                           : manifest.desktopHistorySHA256.has_value())
            throw CoreError::invalidProject("desktop history checksum does not match");
        if (desktopHistory) {
            QByteArray text = std::exchange(resources.find(desktopHistoryName)->second, QByteArray());
            snapshot.desktopHistory = detail::decodeDesktopHistory(std::move(text), options);
            // Replaces the empty display before the base image is checked, which is why that check
            // comes after the histories.
            display = detail::validatedDesktopDisplay(*snapshot.desktopHistory, canvas);
        }
    } else if (history || desktopHistory || manifest.historySHA256 || manifest.desktopHistorySHA256) {
        throw CoreError::invalidProject("legacy project cannot contain action history");
    }

    if (base) {
        validateBaseDimensions(SceneRenderer::decodeImage(*base, baseDecodedByteLimit), canvas, display);
        snapshot.base = *base;
    }
    snapshot.size = canvas;
    snapshot.revision = manifest.revision;
    snapshot.sourceFingerprint = print;
    return snapshot;
}

} // namespace

// The map is copied for decodeOwned, but Qt's byte arrays share their data. The caller's map stays
// intact, and its texts remain in memory during decoding.
ProjectSnapshot detail::decodeResources(const Resources& resources, const Digests& digests) {
    return decodeOwned(resources, digests);
}

ProjectSnapshot decodeResources(const Resources& resources) {
    return decodeOwned(resources, detail::digests(resources));
}

// The lock is held through reading and decoding. The digests are taken before the map is moved,
// and moving it lets decodeOwned really free the history texts, as no other map still holds them.
ProjectSnapshot load(const std::filesystem::path& package) {
    const std::lock_guard guard(lock());
    Resources resources = readResources(package);
    const detail::Digests sums = detail::digests(resources);
    return decodeOwned(std::move(resources), sums);
}

} // namespace zavo::ProjectStore
