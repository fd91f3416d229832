/*
 * Converts a stored edit history to and from JSON and checks that its parts fit together and stay
 * within their limits. Reading enforces structure, image count and PNG bytes; whether the
 * navigation suits the journal, and whether each referenced image is present and decodable, is
 * settled by validate() or validateAllButJournalSize(). Both of these share validateImages() and
 * differ only in measuring the journal's JSON.
 */
#include "History/ActionHistoryArchive.h"

#include "Rendering/SceneRenderer.h"

#include <QSet>

namespace zavo {

namespace {
constexpr std::string_view malformed = "malformed history archive";

} // namespace

Json ActionHistoryArchive::toJson() const {
    Json result = Json::object();
    result["journal"] = journal.toJson();
    Json list = Json::array();
    for (const auto& image : images)
        list.push_back(image.toJson());
    result["images"] = std::move(list);
    // The key is left out when there is no navigation, and fromJson reads it as optional to match.
    if (navigation)
        result["navigation"] = navigation->toJson();
    return result;
}

ActionHistoryArchive ActionHistoryArchive::fromJson(const Json& object, const DecoderUserInfo& userInfo,
                                                    base64::DecodedTexts* decodedTexts) {
    json::object(object, malformed);
    ActionHistoryJournal journal =
        ActionHistoryJournal::fromJson(json::required(object, "journal", malformed), userInfo);

    const auto& elements =
        json::array(json::required(object, "images", malformed), static_cast<std::size_t>(maximumImages),
                    "too many history images", malformed);
    QList<HistoryImageResource> images;
    images.reserve(static_cast<qsizetype>(elements.size()));
    std::int64_t pngBytes = 0;
    for (const Json& element : elements) {
        // The remaining budget bounds each image, so an oversized one is refused before it is decoded.
        images.append(HistoryImageResource::fromJson(
            element, static_cast<std::size_t>(maximumPngBytes - pngBytes), decodedTexts));
        // After 200,000,000 bytes of PNG data, for example, the next image may take at most
        // 68,435,456.
        pngBytes += images.back().png.size();
    }

    std::optional<HistoryNavigationArchive> navigation;
    if (const Json* stored = json::optional(object, "navigation"))
        navigation = HistoryNavigationArchive::fromJson(*stored);
    return {std::move(journal), std::move(images), std::move(navigation)};
}

ActionHistoryArchive ActionHistoryArchive::fromJsonBytes(const QByteArray& data,
                                                         const DecoderUserInfo& userInfo) {
    return fromJson(json::parse(data, malformed), userInfo);
}

// A size of exactly the limit still passes.
void ActionHistoryArchive::checkJournalJsonBytes(std::int64_t bytes) {
    if (bytes > maximumJournalJsonBytes)
        throw CoreError::tooLarge();
}

void ActionHistoryArchive::validate() const {
    journal.validate();
    if (navigation)
        navigation->validate(journal);
    // Measuring builds the journal's whole JSON, so it waits until the cheaper structural checks
    // have passed.
    checkJournalJsonBytes(static_cast<std::int64_t>(json::dumpedSize(journal.toJson())));
    validateImages();
}

void ActionHistoryArchive::validateAllButJournalSize() const {
    journal.validate();
    if (navigation)
        navigation->validate(journal);
    validateImages();
}

void ActionHistoryArchive::validateImages() const {
    QSet<QUuid> ids;
    for (const auto& image : images)
        ids.insert(image.id);
    // A repeated id collapses in the set: three images with two distinct ids leave 2 against 3.
    // The count is tested here as well because an archive built in memory never went through
    // fromJson.
    if (images.size() > maximumImages || ids.size() != images.size())
        throw CoreError::invalidProject("invalid history image resources");

    std::int64_t pngBytes = 0;
    std::int64_t decodedBytes = 0;
    QSet<QByteArray> decoded;
    for (const auto& image : images) {
        // Repeated data counts in full towards the PNG total, although it counts once towards the
        // decoded total.
        pngBytes += image.png.size();
        if (pngBytes > maximumPngBytes)
            throw CoreError::tooLarge();
        // Identical data under several ids takes memory once.
        if (decoded.contains(image.png))
            continue;
        const std::int64_t estimate = SceneRenderer::estimatedDecodedBytes(image.png);
        // The estimate is compared first, so an image that would break the total is refused before
        // checkDecodable runs on it.
        if (decodedBytes + estimate > maximumDecodedBytes)
            throw CoreError::tooLarge();
        decodedBytes += estimate;
        SceneRenderer::checkDecodable(image.png, maximumDecodedBytes);
        decoded.insert(image.png);
    }

    if (journal.initialImageID() && !ids.contains(*journal.initialImageID()))
        throw CoreError::invalidProject("missing original history image");
    // Goes through the actions of the whole journal, not just those of the current version,
    // because the other versions need their images too.
    for (const auto& action : journal.actions()) {
        if (action.imageEdit && action.imageEdit->isReplace() && !ids.contains(action.imageEdit->resource))
            throw CoreError::invalidProject("missing history image");
    }
}

} // namespace zavo
