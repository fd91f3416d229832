/*
 * Turns ids, dates, geometry and bytes into JSON values and reads them back from parsed documents.
 * The writers build on one another: a rectangle is made of a point and a size, and their
 * coordinates pass through the finite-number check, so one bad coordinate stops the whole value.
 * On the reading side text is screened for nesting depth, parsed, and then picked apart by small
 * checked conversions. Each failed check calls fail, which throws, so the code after it can rely
 * on what was checked. Several readers return references or pointers into the document instead of
 * copies, so the document must outlive them.
 */
#include "Foundation/Json.h"

#include "Foundation/Base64.h"
#include "Foundation/JsonReader.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace zavo::json {

Json number(double value) {
    // The library writes NaN and infinity as null without an error, so they must be stopped before
    // they enter a document.
    if (!std::isfinite(value))
        throw JsonEncodingError("A number that is not finite cannot be written.");
    return value;
}

namespace {

// Both upper-case hex digits of every byte, so that a byte is written with one look-up.
constexpr auto byteDigits = [] {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<char, 512> table{};
    // Byte 0x2F, which is 47, has its digits '2' and 'F' at indexes 94 and 95.
    for (std::size_t byte = 0; byte < 256; ++byte) {
        table[2 * byte] = digits[byte >> 4];
        table[2 * byte + 1] = digits[byte & 0x0f];
    }
    return table;
}();

} // namespace

// The caller provides room for 36 characters; no terminating NUL is written.
void writeUuidText(const QUuid& id, char* text) {
    // Written byte by byte: every recorded change names its objects, a new layer order names every
    // object of the scene, and a round trip through upper-cased UTF-16 text cost more than the rest of
    // recording a new mark.
    const auto put = [&](std::uint8_t byte) {
        std::memcpy(text, &byteDigits[2 * std::size_t(byte)], 2);
        text += 2;
    };
    // Shifting takes the most significant byte first whatever the machine's byte order: 0x12AB34CD
    // gives "12AB34CD".
    put(std::uint8_t(id.data1 >> 24));
    put(std::uint8_t(id.data1 >> 16));
    put(std::uint8_t(id.data1 >> 8));
    put(std::uint8_t(id.data1));
    *text++ = '-';
    put(std::uint8_t(id.data2 >> 8));
    put(std::uint8_t(id.data2));
    *text++ = '-';
    put(std::uint8_t(id.data3 >> 8));
    put(std::uint8_t(id.data3));
    *text++ = '-';
    // The first two bytes of data4 form the fourth group and the other six the last, which gives
    // 8-4-4-4-12 digits.
    put(id.data4[0]);
    put(id.data4[1]);
    *text++ = '-';
    for (int index = 2; index < 8; ++index)
        put(id.data4[index]);
}

std::string uuidText(const QUuid& id) {
    // The string needs its full length beforehand, because writeUuidText fills existing storage
    // and cannot grow it.
    std::string text(36, '-');
    writeUuidText(id, text.data());
    return text;
}

Json uuid(const QUuid& id) {
    return uuidText(id);
}

Json date(Date value) {
    return number(value.sinceReferenceDate);
}

Json point(Point value) {
    return Json::array({number(value.x), number(value.y)});
}

Json size(Size value) {
    return Json::array({number(value.width), number(value.height)});
}

Json rect(const Rect& value) {
    return Json::array({point(value.origin), size(value.size)});
}

Json bytes(const QByteArray& data) {
    std::string text;
    base64::append(text, data.constData(), static_cast<std::size_t>(data.size()));
    return text;
}

Json enumPayload(std::string_view caseName, Json payload) {
    Json inner = Json::object();
    // toEnumPayload looks for this exact key, so the two must change together.
    inner["_0"] = std::move(payload);
    Json outer = Json::object();
    outer[std::string(caseName)] = std::move(inner);
    return outer;
}

// A string holding invalid UTF-8 makes the library throw its own exception here, not
// JsonEncodingError.
std::string dump(const Json& value) {
    return value.dump();
}

QByteArray dumpBytes(const Json& value) {
    return QByteArray::fromStdString(value.dump());
}

std::size_t dumpedSize(const Json& value) {
    // Takes the place of the output buffer and only adds up lengths. It relies on the library's
    // internal detail namespace, so an upgrade of the library can break it.
    struct Counter : nlohmann::detail::output_adapter_protocol<char> {
        std::size_t size = 0;
        void write_character(char) override { ++size; }
        void write_characters(const char*, std::size_t length) override { size += length; }
    };
    auto counter = std::make_shared<Counter>();
    // The same writer and settings as dump(): compact, UTF-8 kept as it is, invalid UTF-8 refused.
    nlohmann::detail::serializer<Json> writer(counter, ' ', Json::error_handler_t::strict);
    writer.dump(value, false, false, 0);
    return counter->size;
}

void fail(std::string_view reason) {
    throw CoreError::invalidProject(std::string(reason));
}

// A single pass without recursion. It neither matches bracket kinds nor requires balance;
// malformed text may pass and is left for the parser to refuse.
bool nestingWithinLimit(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (inString) {
            // Skipping the escaped character keeps \" from ending the string, after which brackets
            // inside text would be counted as nesting.
            if (ch == '\\')
                ++i;
            else if (ch == '"')
                inString = false;
            continue;
        }
        if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            // The 256th open level still passes and the 257th fails.
            if (++depth > maximumNestingDepth)
                return false;
        } else if (ch == ']' || ch == '}') {
            --depth;
        }
    }
    return true;
}

Json parse(std::string_view text, std::string_view reason) {
    if (!nestingWithinLimit(text))
        fail(reason);
    // The last argument turns off the parser's exceptions: malformed text comes back as a
    // discarded value, so the caller's reason can be reported.
    Json parsed = Json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded())
        fail(reason);
    return parsed;
}

Json parse(const QByteArray& text, std::string_view reason) {
    return parse(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), reason);
}

const Json& object(const Json& value, std::string_view reason) {
    if (!value.is_object())
        fail(reason);
    return value;
}

// The result refers into `object` and is valid only while that value lives unchanged.
const Json& required(const Json& object, std::string_view key, std::string_view reason) {
    if (!object.is_object())
        fail(reason);
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        fail(reason);
    return *it;
}

// Unlike required, a value that is no object counts as a missing member and does not fail.
const Json* optional(const Json& object, std::string_view key) {
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

double toDouble(const Json& value, std::string_view reason) {
    if (!value.is_number())
        fail(reason);
    const double result = value.get<double>();
    if (!std::isfinite(result))
        fail(reason);
    return result;
}

std::int64_t toInt(const Json& value, std::string_view reason) {
    if (value.is_number_integer()) {
        // The integer test also accepts unsigned values. Without this check 9223372036854775808
        // would wrap to a negative number.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            fail(reason);
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        // 3.0 is read as 3 and 3.5 fails. The range is tested first because casting a double that
        // does not fit is undefined.
        const double d = value.get<double>();
        // 2^63 itself does not fit.
        if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 ||
            d >= 9223372036854775808.0)
            fail(reason);
        return static_cast<std::int64_t>(d);
    }
    fail(reason);
}

bool toBool(const Json& value, std::string_view reason) {
    if (!value.is_boolean())
        fail(reason);
    return value.get<bool>();
}

std::string toString(const Json& value, std::string_view reason) {
    if (!value.is_string())
        fail(reason);
    return value.get<std::string>();
}

QUuid toUuid(const Json& value, std::string_view reason) {
    if (!value.is_string())
        fail(reason);
    const auto& text = value.get_ref<const std::string&>();
    if (text.size() != 36)
        fail(reason);
    // QUuid also reads other spellings, such as text in braces, so the shape is checked here
    // first. Lower-case digits are accepted, though the writer produces upper case.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? ch != '-' : !std::isxdigit(static_cast<unsigned char>(ch)))
            fail(reason);
    }
    const QUuid id = QUuid::fromString(QLatin1StringView(text.data(), static_cast<qsizetype>(text.size())));
    // QUuid reports failure as the null id, so a null result is accepted only when the text really
    // spells it.
    if (id.isNull() && text != "00000000-0000-0000-0000-000000000000")
        fail(reason);
    return id;
}

Date toDate(const Json& value, std::string_view reason) {
    return {toDouble(value, reason)};
}

Point toPoint(const Json& value, std::string_view reason) {
    if (!value.is_array() || value.size() != 2)
        fail(reason);
    return {toDouble(value[0], reason), toDouble(value[1], reason)};
}

Size toSize(const Json& value, std::string_view reason) {
    if (!value.is_array() || value.size() != 2)
        fail(reason);
    return {toDouble(value[0], reason), toDouble(value[1], reason)};
}

// Negative widths and heights are kept as they stand, not standardised.
Rect toRect(const Json& value, std::string_view reason) {
    if (!value.is_array() || value.size() != 2)
        fail(reason);
    return {toPoint(value[0], reason), toSize(value[1], reason)};
}

QByteArray toBytes(const Json& value, std::size_t maximumBytes, std::string_view reason) {
    if (!value.is_string())
        fail(reason);
    const auto& text = value.get_ref<const std::string&>();
    // Padded Base64 holds three bytes in four characters; refuse before allocating the decoded bytes.
    if (text.size() % 4 != 0 || text.size() / 4 * 3 > maximumBytes + 2)
        fail(reason);
    QByteArray decoded;
    // The estimate above counts padding as data: one byte takes four characters, estimated as 3,
    // and passes a limit of 1 only through the + 2. Four characters holding three real bytes pass
    // it too, so the exact length is tested here.
    if (!base64::decode(text, decoded) || static_cast<std::size_t>(decoded.size()) > maximumBytes)
        fail(reason);
    return decoded;
}

const Json::array_t& array(const Json& value, std::size_t maximumCount, std::string_view tooManyReason,
                           std::string_view reason) {
    if (!value.is_array())
        fail(reason);
    const auto& elements = value.get_ref<const Json::array_t&>();
    if (elements.size() > maximumCount)
        fail(tooManyReason);
    return elements;
}

// The name is copied, but the payload pointer refers into `value`. A null payload is returned like
// any other, and further keys beside "_0" are ignored.
std::pair<std::string, const Json*> toEnumPayload(const Json& value, std::string_view reason) {
    if (!value.is_object() || value.size() != 1)
        fail(reason);
    const auto it = value.begin();
    const Json& inner = it.value();
    if (!inner.is_object())
        fail(reason);
    const auto payload = inner.find("_0");
    if (payload == inner.end())
        fail(reason);
    return {it.key(), &*payload};
}

} // namespace zavo::json
