#include "Foundation/Base64.h"
#include "Foundation/CoreError.h"
#include "History/ActionHistoryArchive.h"
#include "Storage/ProjectStoreHistories.h"

namespace zavo::ProjectStore::detail {

namespace {

// Replaying the history up to its preview point must give the project's own scene on its canvas.
// When the stored scene left its next number out, it takes the replayed one first.
void requireReplayGives(const ActionHistoryArchive& history, Scene& scene, bool adoptNextNumber,
                        Size canvas) {
    std::optional<std::int64_t> limit;
    if (history.navigation)
        limit = history.navigation->previewIndex;
    const HistoryReplay replay = history.journal.replay(limit, false);
    if (adoptNextNumber)
        scene.nextNumber = replay.scene.nextNumber;
    if (!(replay.scene == scene) || (replay.size && *replay.size != canvas))
        throw CoreError::invalidProject("history result does not match project");
}

// Writes what encodeSorted(history.toJson()) writes, the keys of every object in sorted order ("images",
// "journal", "navigation"; an image's "id", "png"), but encodes each image's Base64 straight into the
// output: built as a document first, a large image would be held as Base64 text twice more.
QByteArray encodeArchive(const ActionHistoryArchive& history) {
    Json journal = history.journal.toJson();
    std::optional<Json> navigation;
    if (history.navigation)
        navigation = history.navigation->toJson();

    qsizetype size = 64 + sortedSizeBound(journal) + (navigation ? sortedSizeBound(*navigation) : 0);
    for (const auto& image : history.images)
        size += 64 + static_cast<qsizetype>(base64::encodedSize(static_cast<std::size_t>(image.png.size())));
    QByteArray out;
    out.reserve(size);

    out += "{\"images\":[";
    bool first = true;
    for (const auto& image : history.images) {
        if (!first)
            out += ',';
        first = false;
        out += "{\"id\":\"";
        out += json::uuidText(image.id);
        out += "\",\"png\":\"";
        base64::append(out, image.png.constData(), static_cast<std::size_t>(image.png.size()));
        out += "\"}";
    }
    out += "],\"journal\":";
    appendSorted(out, std::move(journal));
    if (navigation) {
        out += ",\"navigation\":";
        appendSorted(out, std::move(*navigation));
    }
    out += '}';
    return out;
}

} // namespace

QByteArray encodeHistory(const ActionHistoryArchive& history, const Scene& scene, Size canvas) {
    history.validate();
    Scene expected = scene;
    requireReplayGives(history, expected, false, canvas);
    return encodeArchive(history);
}

std::shared_ptr<const ActionHistoryArchive> decodeHistory(QByteArray bytes, const DecoderUserInfo& userInfo,
                                                          Scene& scene, bool sceneHadNextNumber,
                                                          Size canvas) {
    // Each form is let go as soon as the next one is made: the text, then the parsed document.
    base64::DecodedTexts images;
    Json document = parseMember(bytes, "malformed history archive", &images);
    bytes = QByteArray();
    auto history = std::make_shared<const ActionHistoryArchive>(
        ActionHistoryArchive::fromJson(document, userInfo, &images));
    document = Json();
    images = {};
    history->validate();
    requireReplayGives(*history, scene, !sceneHadNextNumber, canvas);
    return history;
}

// The desktop annotation session does not store its history yet: a package that names one cannot be
// verified, so it is refused rather than opened unchecked.
DisplayPixels validatedDesktopDisplay(const DesktopHistoryArchive&, Size) {
    throw CoreError::invalidProject("unsupported desktop history");
}

QByteArray encodeDesktopHistory(const DesktopHistoryArchive&) {
    throw CoreError::invalidProject("unsupported desktop history");
}

std::shared_ptr<const DesktopHistoryArchive> decodeDesktopHistory(const QByteArray&, const DecoderUserInfo&) {
    throw CoreError::invalidProject("unsupported desktop history");
}

} // namespace zavo::ProjectStore::detail
