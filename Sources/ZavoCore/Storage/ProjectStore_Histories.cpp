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

} // namespace

QByteArray encodeHistory(const ActionHistoryArchive& history, const Scene& scene, Size canvas) {
    history.validate();
    Scene expected = scene;
    requireReplayGives(history, expected, false, canvas);
    return encodeSorted(history.toJson());
}

std::shared_ptr<const ActionHistoryArchive> decodeHistory(QByteArray bytes, const DecoderUserInfo& userInfo,
                                                          Scene& scene, bool sceneHadNextNumber,
                                                          Size canvas) {
    // Each form is let go as soon as the next one is made: the text, then the parsed document.
    Json document = parseMember(bytes, "malformed history archive");
    bytes = QByteArray();
    auto history =
        std::make_shared<const ActionHistoryArchive>(ActionHistoryArchive::fromJson(document, userInfo));
    document = Json();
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
