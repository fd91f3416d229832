#include "DesktopHistory/DesktopHistoryArchive.h"
#include "Foundation/Base64.h"
#include "Foundation/CoreError.h"
#include "History/ActionHistoryArchive.h"
#include "Storage/ProjectStoreHistories.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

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

// Input bytes of one piece of Base64: a multiple of three, so the pieces join into the text of the whole.
constexpr std::size_t base64PieceBytes = 3 * 262'144;

// The text encodeSorted(history.toJson()) writes, the keys of every object in sorted order ("images",
// "journal", "navigation"; an image's "id", "png"), with each image's Base64 left to be encoded as it is
// handed over: built as a document first, a large image would be held as Base64 text twice more.
struct ArchiveText {
    struct Image {
        QByteArray head;
        QByteArray png;
    };
    std::vector<Image> images;
    QByteArray tail;

    void produce(const ProjectPackageDirectory::Sink& sink) const {
        const auto give = [&](const QByteArray& bytes) {
            sink(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        };
        std::string piece;
        piece.reserve(base64::encodedSize(base64PieceBytes));
        for (const auto& image : images) {
            give(image.head);
            const auto size = static_cast<std::size_t>(image.png.size());
            for (std::size_t done = 0; done < size; done += base64PieceBytes) {
                piece.clear();
                base64::append(piece, image.png.constData() + done, std::min(base64PieceBytes, size - done));
                sink(piece.data(), piece.size());
            }
            sink("\"}", 2);
        }
        give(tail);
    }
};

StreamedText encodeArchive(const ActionHistoryArchive& history) {
    auto text = std::make_shared<ArchiveText>();
    std::int64_t size = 0;
    bool first = true;
    for (const auto& image : history.images) {
        QByteArray head = first ? "{\"images\":[" : ",";
        first = false;
        head += "{\"id\":\"";
        head += json::uuidText(image.id);
        head += "\",\"png\":\"";
        size += head.size() + 2 +
                static_cast<std::int64_t>(base64::encodedSize(static_cast<std::size_t>(image.png.size())));
        text->images.push_back({std::move(head), image.png});
    }

    Json journal = history.journal.toJson();
    std::optional<Json> navigation;
    if (history.navigation)
        navigation = history.navigation->toJson();
    QByteArray& tail = text->tail;
    tail.reserve(64 + sortedSizeBound(journal) + (navigation ? sortedSizeBound(*navigation) : 0));
    tail += first ? "{\"images\":[" : "";
    tail += "],\"journal\":";
    const qsizetype journalStart = tail.size();
    appendSorted(tail, std::move(journal));
    // Keys in another order, the same characters: this is the length of the journal's compact JSON.
    ActionHistoryArchive::checkJournalJsonBytes(tail.size() - journalStart);
    if (navigation) {
        tail += ",\"navigation\":";
        appendSorted(tail, std::move(*navigation));
    }
    tail += '}';
    size += tail.size();
    return {[text](const ProjectPackageDirectory::Sink& sink) { text->produce(sink); }, size};
}

} // namespace

QByteArray collected(const StreamedText& text) {
    QByteArray out;
    out.reserve(static_cast<qsizetype>(text.size));
    text.producer(
        [&](const char* data, std::size_t size) { out.append(data, static_cast<qsizetype>(size)); });
    return out;
}

StreamedText encodeHistoryText(const ActionHistoryArchive& history, const Scene& scene, Size canvas) {
    // The journal's JSON is made once, for the text; its size is checked as that text is written.
    history.validateAllButJournalSize();
    Scene expected = scene;
    requireReplayGives(history, expected, false, canvas);
    return encodeArchive(history);
}

QByteArray encodeHistory(const ActionHistoryArchive& history, const Scene& scene, Size canvas) {
    return collected(encodeHistoryText(history, scene, canvas));
}

std::shared_ptr<const ActionHistoryArchive> decodeHistory(QByteArray bytes, const DecoderUserInfo& userInfo,
                                                          Scene& scene, bool sceneHadNextNumber,
                                                          Size canvas) {
    // Each form is let go as soon as the next one is made: the text, then the parsed document.
    base64::DecodedTexts images;
    Json document = parseMember(std::move(bytes), "malformed history archive", &images);
    auto history = std::make_shared<const ActionHistoryArchive>(
        ActionHistoryArchive::fromJson(document, userInfo, &images));
    document = Json();
    images = {};
    history->validate();
    requireReplayGives(*history, scene, !sceneHadNextNumber, canvas);
    return history;
}

DisplayPixels validatedDesktopDisplay(const DesktopHistoryArchive& history, Size canvas) {
    const auto chosen = std::find_if(
        history.displays.begin(), history.displays.end(),
        [&](const DesktopHistoryDisplay& display) { return display.id == history.chosenDisplayID; });
    if (chosen == history.displays.end() || chosen->size != canvas)
        throw CoreError::invalidProject("desktop display dimensions do not match canvas");
    return {chosen->size.width, chosen->size.height, chosen->pixelScale};
}

StreamedText encodeDesktopHistoryText(const DesktopHistoryArchive& history) {
    // Its images sit deep inside scenes and sticker payloads, so the text is made whole once and handed
    // over from there; the package hashes and writes it through the same path as the history member.
    auto text = std::make_shared<const QByteArray>(encodeSorted(history.toJson()));
    const auto size = static_cast<std::int64_t>(text->size());
    return {[text](const ProjectPackageDirectory::Sink& sink) {
                sink(text->constData(), static_cast<std::size_t>(text->size()));
            },
            size};
}

QByteArray encodeDesktopHistory(const DesktopHistoryArchive& history) {
    return collected(encodeDesktopHistoryText(history));
}

std::shared_ptr<const DesktopHistoryArchive> decodeDesktopHistory(QByteArray bytes,
                                                                  const DecoderUserInfo& userInfo) {
    auto history = std::make_shared<DesktopHistoryArchive>();
    {
        // The text is let go once parsed, the document once decoded.
        const Json document = parseMember(std::move(bytes), "malformed desktop history archive");
        *history = DesktopHistoryArchive::fromJson(document, userInfo);
    }
    history->validate();
    return history;
}

} // namespace zavo::ProjectStore::detail
