/*
 * Parses one package member into a Json tree while the image texts found on the way are set aside,
 * then decodes those into a table keyed by image index. The borrowing overload gives each image
 * bytes of its own, while the consuming one can reuse the text's buffer for the largest image to
 * lower peak memory. The deferred entries are views into the text, so it has to stay alive and
 * unchanged until they are decoded.
 */
#include "Foundation/JsonReader.h"
#include "Storage/ProjectStoreHistories.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace zavo::ProjectStore::detail {

namespace {

void decodeDeferred(const json::DeferredText& image, base64::DecodedTexts& imageTexts) {
    auto& decoded = imageTexts[image.index];
    decoded.valid = base64::decode(image.text, decoded.bytes);
}

} // namespace

Json parseMember(const QByteArray& text, std::string_view reason, base64::DecodedTexts* imageTexts) {
    Json root;
    std::vector<json::DeferredText> deferred;
    if (!json::readDocument(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                            json::Grammar::member, root, imageTexts, &deferred))
        json::fail(reason);
    for (const auto& image : deferred)
        decodeDeferred(image, *imageTexts);
    return root;
}

Json parseMember(QByteArray&& text, std::string_view reason, base64::DecodedTexts* imageTexts) {
    QByteArray owned = std::move(text);
    Json root;
    std::vector<json::DeferredText> deferred;
    if (!json::readDocument(std::string_view(owned.constData(), static_cast<std::size_t>(owned.size())),
                            json::Grammar::member, root, imageTexts, &deferred))
        json::fail(reason);
    const auto largest = std::max_element(deferred.begin(), deferred.end(), [](const auto& a, const auto& b) {
        return a.text.size() < b.text.size();
    });
    // The smaller images go first, because decoding over the buffer destroys the text they point
    // into. If another QByteArray shares the buffer, the largest is decoded here too, since
    // writing to shared bytes would first copy them.
    for (auto image = deferred.begin(); image != deferred.end(); ++image)
        if (image != largest || !owned.isDetached())
            decodeDeferred(*image, *imageTexts);
    // The largest image is decoded over the member's own text, which becomes its bytes: the text and
    // that image are never held side by side.
    if (largest != deferred.end() && owned.isDetached()) {
        const auto offset = static_cast<std::size_t>(largest->text.data() - owned.constData());
        const std::size_t size = largest->text.size();
        auto& decoded = (*imageTexts)[largest->index];
        decoded.valid = base64::decodeOver(owned, offset, size);
        decoded.bytes = std::move(owned);
    }
    return root;
}

} // namespace zavo::ProjectStore::detail
