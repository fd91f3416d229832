/*
 * Turns a Scene into JSON and back. Decoding fills a local Scene: the marks are read before the
 * counters because an absent counter is derived from them, and the layer order follows the
 * stickers because its length must equal the number of marks and stickers together. The assembled
 * order is checked last, so a caller gets a complete scene or a failure. The code after each
 * json::fail relies on that call not returning. Encoding writes the same keys and checks nothing.
 */
#include "Document/Scene.h"
#include "Foundation/JsonReader.h"

#include <cmath>

// The scene's JSON form: the document format of the whole program. The reader enforces the document
// limits while it reads, so an oversized document stops at the first element past a limit.
namespace zavo {

namespace {

// A key of the wrong JSON type, a missing required key or a malformed id.
constexpr std::string_view malformed = "malformed scene";

struct MarkTotals {
    std::int64_t points = 0;
    std::int64_t textBytes = 0;
};

MarkList readBoundedMarks(const Json& value) {
    const auto& elements = json::array(value, Scene::maximumMarks, "too many annotations", malformed);
    MarkList marks;
    marks.reserve(static_cast<qsizetype>(elements.size()));
    MarkTotals totals;
    for (const Json& element : elements) {
        if (marks.size() >= Scene::maximumMarks)
            json::fail("too many annotations");
        Mark mark = Mark::fromJson(element);
        totals.points += mark.points.size();
        totals.textBytes += mark.textByteCount();
        // Compared after each mark, so reading stops at the mark that crosses a budget; a total
        // exactly equal to it still passes.
        if (totals.points > Scene::maximumTotalPoints || totals.textBytes > Scene::maximumTotalTextBytes)
            json::fail("annotation resources exceed budget");
        marks.append(std::move(mark));
    }
    return marks;
}

QList<Sticker> readBoundedStickers(const Json& value) {
    const auto& elements = json::array(value, Scene::maximumStickers, "too many stickers", malformed);
    QList<Sticker> stickers;
    stickers.reserve(static_cast<qsizetype>(elements.size()));
    std::int64_t bytes = 0;
    for (const Json& element : elements) {
        if (stickers.size() >= Scene::maximumStickers)
            json::fail("too many stickers");
        Sticker sticker = Sticker::fromJson(element);
        // With no limit per sticker, a single large image may use up the whole budget.
        bytes += sticker.png.size();
        if (bytes > Scene::maximumTotalStickerBytes)
            json::fail("sticker resources exceed budget");
        stickers.append(std::move(sticker));
    }
    return stickers;
}

// Takes 1 up to and including maximumCounter, which lies one past the last usable number and
// stands for none left. A value of the wrong type fails as malformed, one out of range with the
// caller's reason.
std::int64_t readCounter(const Json& value, std::string_view reason) {
    const std::int64_t counter = json::toInt(value, malformed);
    if (counter < 1 || counter > Scene::maximumCounter)
        json::fail(reason);
    return counter;
}

// A number as written; an overflowing literal reads as infinite and is left to the range checks.
double readNumber(const Json& value) {
    if (!value.is_number())
        json::fail(malformed);
    return value.get<double>();
}

// Expects two nested pairs, the origin and then the size: [[10, 20], [300, 200]] becomes x 10, y
// 20, width 300, height 200. Only the form is checked here, so a negative or infinite size gets
// through to isValidCaptureRegion.
Rect readRect(const Json& value) {
    const auto pair = [](const Json& v) {
        if (!v.is_array() || v.size() != 2)
            json::fail(malformed);
        return std::pair{readNumber(v[0]), readNumber(v[1])};
    };
    if (!value.is_array() || value.size() != 2)
        json::fail(malformed);
    const auto [x, y] = pair(value[0]);
    const auto [width, height] = pair(value[1]);
    return Rect(x, y, width, height);
}

bool withinMagnitude(double value, double limit) {
    return std::isfinite(value) && std::abs(value) <= limit;
}

// Judges a standardized copy, while the region kept in the scene stays as it was read. A
// coordinate of exactly 10,000,000 passes, a width or height of 0 does not.
bool isValidCaptureRegion(const Rect& region) {
    constexpr double limit = 10'000'000;
    const Rect r = region.standardized();
    return withinMagnitude(r.origin.x, limit) && withinMagnitude(r.origin.y, limit) &&
           withinMagnitude(r.size.width, limit) && withinMagnitude(r.size.height, limit) &&
           r.size.width > 0 && r.size.height > 0;
}

// The type is tested first because QVariant::toBool also converts numbers and strings; an entry
// holding the number 1 does not switch the requirement on, nor does a missing one.
bool layerOrderRequired(const DecoderUserInfo& userInfo) {
    const QVariant value = userInfo.value(Scene::requiresLayerOrder);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

} // namespace

Scene Scene::fromJson(const Json& value, const DecoderUserInfo& userInfo) {
    const Json& object = json::object(value, malformed);
    Scene scene;

    if (const Json* frame = json::optional(object, "imageFrame"))
        scene.imageFrame = ImageFrameStyle::fromJson(*frame);

    if (const Json* options = json::optional(object, "outputOptions")) {
        const ImageOutputOptions read = ImageOutputOptions::fromJson(*options);
        // The quality range is written as a negated test so that NaN, for which both comparisons
        // are false, is rejected too.
        if (!(read.quality >= 0.01 && read.quality <= 1) || read.customWidth < 1 ||
            read.customWidth > 100'000 || read.customHeight < 1 || read.customHeight > 100'000)
            json::fail("invalid task output options");
        scene.outputOptions = read;
    }

    MarkList marks = readBoundedMarks(json::required(object, "marks", malformed));

    // Absent counters follow the marks, as in a scene made from them.
    const Json* arrowCounter = json::optional(object, "nextArrowNumber");
    // Derivation has to happen while marks is still a filled local list, before it is moved into
    // the scene below.
    scene.nextArrowNumber = arrowCounter ? readCounter(*arrowCounter, "invalid arrow sequence")
                                         : derivedCounter(marks, Counter::arrow);
    const Json* numberCounter = json::optional(object, "nextNumber");
    scene.nextNumber = numberCounter ? readCounter(*numberCounter, "invalid number sequence")
                                     : derivedCounter(marks, Counter::number);

    if (const Json* allows = json::optional(object, "allowsRepeatedArrowNumbers"))
        scene.allowsRepeatedArrowNumbers = json::toBool(*allows, malformed);
    if (const Json* region = json::optional(object, "captureRegion"))
        scene.captureRegion = readRect(*region);
    if (const Json* ratio = json::optional(object, "captureAspectRatio"))
        scene.captureAspectRatio = readNumber(*ratio);

    if (scene.captureRegion && !isValidCaptureRegion(*scene.captureRegion))
        json::fail("invalid capture region");
    if (scene.captureAspectRatio) {
        const double ratio = *scene.captureAspectRatio;
        if (!(std::isfinite(ratio) && ratio > 0 && ratio <= 10'000))
            json::fail("invalid capture aspect ratio");
    }

    QList<Sticker> stickers = readBoundedStickers(json::required(object, "stickers", malformed));
    const qsizetype objectCount = marks.size() + stickers.size();

    LayerOrder order;
    if (const Json* stored = json::optional(object, "layerOrder")) {
        if (!stored->is_array())
            json::fail(malformed);
        // With 3 marks and 2 stickers exactly 5 ids are needed. Comparing the length first rejects
        // a wrong list before any id is parsed.
        if (static_cast<qsizetype>(stored->size()) != objectCount)
            json::fail("invalid scene layer order");
        for (const Json& id : *stored)
            order.append(json::toUuid(id, malformed));
    } else if (layerOrderRequired(userInfo)) {
        json::fail("missing scene layer order");
    } else {
        // Without a stored order the stickers come first and the marks after them, each in list
        // order: stickers A, B and marks C, D give A, B, C, D.
        for (const Sticker& sticker : stickers)
            order.append(sticker.id);
        for (const Mark& mark : marks)
            order.append(mark.id);
    }

    // Assembled as read: the order is checked, never normalized.
    scene.marks_ = std::move(marks);
    scene.stickers_ = std::move(stickers);
    scene.layerOrder_ = std::move(order);
    // Computed from the three members just set, so it must come after them. An order built by
    // default goes through the same check as a stored one.
    scene.validLayerOrder_ = scene.computedValidLayerOrder();
    if (!scene.hasValidLayerOrder())
        json::fail("invalid scene layer order");
    return scene;
}

Scene Scene::fromJsonBytes(const QByteArray& data, const DecoderUserInfo& userInfo) {
    return fromJson(json::read(data, malformed), userInfo);
}

// Always writes layerOrder and both counters, so reading the result back neither derives them nor
// fails where a layer order is required. The optional members are left out when unset.
Json Scene::toJson() const {
    Json object = Json::object();
    Json marks = Json::array();
    marks.get_ref<Json::array_t&>().reserve(static_cast<std::size_t>(marks_.size()));
    for (const Mark& mark : marks_)
        marks.push_back(mark.toJson());
    object["marks"] = std::move(marks);
    Json stickers = Json::array();
    for (const Sticker& sticker : stickers_)
        stickers.push_back(sticker.toJson());
    object["stickers"] = std::move(stickers);
    Json order = Json::array();
    order.get_ref<Json::array_t&>().reserve(static_cast<std::size_t>(layerOrder_.size()));
    for (const QUuid& id : layerOrder_)
        order.push_back(json::uuid(id));
    object["layerOrder"] = std::move(order);
    if (imageFrame)
        object["imageFrame"] = imageFrame->toJson();
    if (outputOptions)
        object["outputOptions"] = outputOptions->toJson();
    object["nextArrowNumber"] = nextArrowNumber;
    object["nextNumber"] = nextNumber;
    object["allowsRepeatedArrowNumbers"] = allowsRepeatedArrowNumbers;
    if (captureRegion)
        object["captureRegion"] = json::rect(*captureRegion);
    if (captureAspectRatio)
        object["captureAspectRatio"] = json::number(*captureAspectRatio);
    return object;
}

// This form is a bare array of marks. It goes through the same count and budget checks as the
// marks of a full document, and the scene is then made with an empty sticker list.
Scene Scene::decodeLegacyMarks(const QByteArray& data) {
    const Json parsed = json::parse(data, malformed);
    if (!parsed.is_array())
        json::fail(malformed);
    return Scene(readBoundedMarks(parsed), {});
}

} // namespace zavo
