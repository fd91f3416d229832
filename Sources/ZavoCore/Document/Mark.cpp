/*
 * Creates marks, measures their text and converts them to and from JSON. Reading goes field by
 * field and fails at the first one that is missing or out of range, so a caller gets either a
 * complete mark or a failure. The private constructor serves that path: it keeps the stored id,
 * and the remaining fields are filled in afterwards.
 */
#include "Document/Mark.h"

#include <cmath>

namespace zavo {

namespace {
constexpr std::string_view malformed = "malformed annotation";
}

Mark::Mark(Tool tool, QList<Point> points, QString text, InkStyle style, std::int64_t number)
    : id(QUuid::createUuid()), tool(tool), points(std::move(points)), text(std::move(text)),
      style(std::move(style)), number(number) {}

// Leaves number at 0, which is below the accepted range, so fromJson must set it before returning.
Mark::Mark(QUuid id, Tool tool, QString text, InkStyle style)
    : id(id), tool(tool), text(std::move(text)), style(std::move(style)) {}

// Counts from the UTF-16 units without building a converted copy. One unit each below 0x80, below
// 0x800 and above, none a surrogate, gives 1 + 2 + 3 = 6.
qsizetype Mark::textByteCount() const {
    qsizetype count = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit < 0x80) {
            count += 1;
        } else if (unit < 0x800) {
            count += 2;
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size &&
                   QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            count += 4;
            // Skips the low half of the pair, which would otherwise be counted again as a lone
            // surrogate, making 5 bytes instead of 4.
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            // Written as a one-byte substitute, like every UTF-8 conversion of the text.
            count += 1;
        } else {
            count += 3;
        }
    }
    return count;
}

Json Mark::toJson() const {
    Json out = Json::object();
    out["id"] = json::uuid(id);
    out["tool"] = json::enumCase(tool);
    Json list = Json::array();
    list.get_ref<Json::array_t&>().reserve(static_cast<std::size_t>(points.size()));
    for (const Point& p : points)
        list.push_back(json::point(p));
    out["points"] = std::move(list);
    out["text"] = text.toStdString();
    out["style"] = style.toJson();
    out["number"] = number;
    out["textRotation"] = json::number(textRotation);
    out["locked"] = locked;
    out["visible"] = visible;
    if (textContainerWidth)
        out["textContainerWidth"] = json::number(*textContainerWidth);
    return out;
}

Mark Mark::fromJson(const Json& value) {
    json::object(value, malformed);
    const QUuid id = json::toUuid(json::required(value, "id", malformed), malformed);
    const Tool tool = json::toEnum<Tool>(json::required(value, "tool", malformed), malformed);
    const Json& textValue = json::required(value, "text", malformed);
    if (!textValue.is_string())
        json::fail(malformed);
    const auto& utf8 = textValue.get_ref<const std::string&>();
    // Tested on the raw bytes, so text over the budget is never converted to a QString.
    if (utf8.size() > static_cast<std::size_t>(maximumTextBytes))
        json::fail("annotation text exceeds budget");

    const Json& styleValue = json::required(value, "style", malformed);
    Mark mark(id, tool, QString::fromStdString(utf8), InkStyle::fromJson(styleValue));

    mark.number = json::toInt(json::required(value, "number", malformed), malformed);
    if (mark.number < 1 || mark.number > maximumNumber)
        json::fail("invalid annotation number");

    // Divided by the scale because effectiveStrokeWidth() multiplies it back: font size 20 at
    // scale 2 stores 0.3, which draws as 0.6.
    if (tool == Tool::text && !styleValue.contains("outlineWidth"))
        mark.style.outlineWidth = mark.style.fontSize * 0.03 / mark.style.decorationScale;

    // A missing "locked" or "visible" keeps the default, so such a mark is unlocked and shown.
    if (const Json* v = json::optional(value, "locked"))
        mark.locked = json::toBool(*v, malformed);
    if (const Json* v = json::optional(value, "visible"))
        mark.visible = json::toBool(*v, malformed);
    mark.textRotation = json::toDouble(json::required(value, "textRotation", malformed), malformed);

    if (const Json* v = json::optional(value, "textContainerWidth")) {
        const double width = json::toDouble(*v, malformed);
        if (!std::isfinite(width) || width < minimumTextContainerWidth || width > maximumTextContainerWidth)
            json::fail("invalid text layout width");
        mark.textContainerWidth = width;
    }

    // An empty list is accepted here; validateScene refuses marks without points.
    const auto& list =
        json::array(json::required(value, "points", malformed), static_cast<std::size_t>(maximumPoints),
                    "too many annotation points", malformed);
    mark.points.reserve(static_cast<qsizetype>(list.size()));
    for (const Json& p : list)
        mark.points.append(json::toPoint(p, malformed));
    return mark;
}

} // namespace zavo
