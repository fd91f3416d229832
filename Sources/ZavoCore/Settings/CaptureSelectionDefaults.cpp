/*
 * Validates the default capture selection, turns it to and from JSON, and reads it back from the
 * preference store. Reading goes through current, which parses the stored data, lets fromJson
 * check the shape and isValid check the ranges, and falls back to the empty value when a step
 * fails. fromJson does not check ranges, so other callers must call isValid themselves.
 */
#include "Settings/CaptureSelectionDefaults.h"

#include "Capture/CaptureRatioPreferences.h"
#include "Foundation/DefaultsStore.h"

namespace zavo {

namespace {

constexpr std::string_view reason = "capture selection";

} // namespace

bool CaptureSelectionDefaults::isValid() const {
    if (ratio && !CaptureRatioPreferences::isValid(*ratio))
        return false;
    // Zero is accepted only as a pair: 0 by 500 passes over this line and fails the side check
    // below.
    if (width == 0 && height == 0)
        return true;
    if (width < 1 || width > maximumSide || height < 1 || height > maximumSide)
        return false;
    // The side limits alone would admit 32768 by 32768, over a billion pixels. 10000 by 10000 just
    // fits.
    return double(width) * double(height) <= maximumArea;
}

Json CaptureSelectionDefaults::toJson() const {
    Json json = Json::object();
    json["width"] = width;
    json["height"] = height;
    if (ratio)
        json["ratio"] = json::number(*ratio);
    return json;
}

CaptureSelectionDefaults CaptureSelectionDefaults::fromJson(const Json& value) {
    const Json& object = json::object(value, reason);
    CaptureSelectionDefaults result;
    result.width = json::toInt(json::required(object, "width", reason), reason);
    result.height = json::toInt(json::required(object, "height", reason), reason);
    if (const Json* ratio = json::optional(object, "ratio"))
        result.ratio = json::toDouble(*ratio, reason);
    return result;
}

CaptureSelectionDefaults CaptureSelectionDefaults::current(const DefaultsStore& defaults) {
    const auto stored = defaults.object(QString::fromLatin1(key));
    const auto data = stored ? stored->data() : std::nullopt;
    if (!data)
        return {};
    try {
        const CaptureSelectionDefaults value = fromJson(json::parse(*data, reason));
        return value.isValid() ? value : CaptureSelectionDefaults{};
    } catch (const ZavoError&) {
        return {};
    } catch (const Json::exception&) {
        return {};
    }
}

} // namespace zavo
