/*
 * Stores an image resource as its id and its PNG bytes in Base64, and reads it back under a size
 * limit chosen by the caller.
 */
#include "History/HistoryImageResource.h"

#include "History/HistoryCoding.h"

namespace zavo {

namespace {
constexpr std::string_view malformed = "malformed history image";
}

Json HistoryImageResource::toJson() const {
    Json result = Json::object();
    result["id"] = json::uuid(id);
    result["png"] = json::bytes(png);
    return result;
}

HistoryImageResource HistoryImageResource::fromJson(const Json& object, std::size_t maximumPngBytes,
                                                    base64::DecodedTexts* decodedTexts) {
    json::object(object, malformed);
    HistoryImageResource resource;
    resource.id = json::toUuid(json::required(object, "id", malformed), malformed);
    // Only the length and the Base64 form are judged here; whether the bytes are a PNG image is
    // not looked at.
    resource.png = history::boundedBytes(json::required(object, "png", malformed), maximumPngBytes, malformed,
                                         decodedTexts);
    return resource;
}

} // namespace zavo
