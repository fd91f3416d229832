/*
 * Copies the scene's global settings into one record and carries that record to and from JSON.
 * `of` takes the values from a scene, `toJson` leaves out the key of each absent optional field,
 * and `fromJson` leaves a field absent when its key is not there. Reader and writer must agree on
 * the key names, since patch paths begin with them too.
 */
#include "History/HistoryGlobals.h"

#include "Document/Scene.h"

namespace zavo {

namespace {
constexpr std::string_view malformed = "malformed history globals";
}

// The braces fill the fields by position, so this list has to follow the declaration order in the
// struct.
HistoryGlobals HistoryGlobals::of(const Scene& scene) {
    return {scene.imageFrame,
            scene.outputOptions,
            scene.nextArrowNumber,
            scene.nextNumber,
            scene.allowsRepeatedArrowNumbers,
            scene.captureRegion,
            scene.captureAspectRatio};
}

Json HistoryGlobals::toJson() const {
    Json result = Json::object();
    if (imageFrame)
        result["imageFrame"] = imageFrame->toJson();
    if (outputOptions)
        result["outputOptions"] = outputOptions->toJson();
    result["nextArrowNumber"] = nextArrowNumber;
    if (nextNumber)
        result["nextNumber"] = *nextNumber;
    if (allowsRepeatedArrowNumbers)
        result["allowsRepeatedArrowNumbers"] = *allowsRepeatedArrowNumbers;
    if (captureRegion)
        result["captureRegion"] = json::rect(*captureRegion);
    if (captureAspectRatio)
        result["captureAspectRatio"] = json::number(*captureAspectRatio);
    return result;
}

HistoryGlobals HistoryGlobals::fromJson(const Json& object) {
    json::object(object, malformed);
    HistoryGlobals globals;
    if (const Json* frame = json::optional(object, "imageFrame"))
        globals.imageFrame = ImageFrameStyle::fromJson(*frame);
    if (const Json* options = json::optional(object, "outputOptions"))
        globals.outputOptions = ImageOutputOptions::fromJson(*options);
    // The struct's default of 1 is no fallback here: an object without this key is refused.
    globals.nextArrowNumber = json::toInt(json::required(object, "nextArrowNumber", malformed), malformed);
    if (const Json* number = json::optional(object, "nextNumber"))
        globals.nextNumber = json::toInt(*number, malformed);
    if (const Json* repeated = json::optional(object, "allowsRepeatedArrowNumbers"))
        globals.allowsRepeatedArrowNumbers = json::toBool(*repeated, malformed);
    // The optional fields are judged as strictly as the required one: a key that is present but
    // holds the wrong type is refused, not skipped.
    if (const Json* region = json::optional(object, "captureRegion"))
        globals.captureRegion = json::toRect(*region, malformed);
    if (const Json* ratio = json::optional(object, "captureAspectRatio"))
        globals.captureAspectRatio = json::toDouble(*ratio, malformed);
    return globals;
}

} // namespace zavo
