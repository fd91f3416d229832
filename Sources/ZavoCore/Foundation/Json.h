#pragma once

#include "Foundation/CoreError.h"
#include "Foundation/Date.h"
#include "Foundation/EnumNames.h"
#include "Foundation/Geometry.h"

#include <QByteArray>
#include <QUuid>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// The JSON forms shared by every stored or copied document.
//
// Writing: objects keep the key order in which they are built (ordered_json), a UUID is its upper-case
// 36-character text, a date is seconds since 2001-01-01 UTC, a point is [x, y], a size [w, h], a rectangle
// [[x, y], [w, h]], bytes are Base64 text, and an enumeration case with a payload is {"case":{"_0":...}}.
// A non-finite number cannot be written: it throws JsonEncodingError, never becomes null.
//
// Reading: every failure throws CoreError::invalidProject with the caller's short lower-case reason.
// Lists are checked against their limit before any element is read. An optional member that is absent
// or null takes its default; unknown keys are ignored.
namespace zavo {

using Json = nlohmann::ordered_json;

class JsonEncodingError : public ZavoError {
public:
    using ZavoError::ZavoError;
};

namespace json {

// Nesting deeper than this is refused before parsing, so hostile input cannot exhaust the stack.
inline constexpr int maximumNestingDepth = 256;

// ---- writing

Json number(double value);
std::string uuidText(const QUuid& id);
// The same 36 characters written at `text`, for callers that write many ids into one buffer.
void writeUuidText(const QUuid& id, char* text);
Json uuid(const QUuid& id);
Json date(Date value);
Json point(Point value);
Json size(Size value);
Json rect(const Rect& value);
Json bytes(const QByteArray& data);
Json enumPayload(std::string_view caseName, Json payload);
template <class E> Json enumCase(E value) {
    return std::string(toString(value));
}

// Compact text of a document.
std::string dump(const Json& value);
QByteArray dumpBytes(const Json& value);
// The length of dump(value), counted as it is written: the text itself is never held.
std::size_t dumpedSize(const Json& value);

// ---- reading

[[noreturn]] void fail(std::string_view reason);

// Parses `text`; malformed or too deeply nested text fails with `reason`.
Json parse(std::string_view text, std::string_view reason);
Json parse(const QByteArray& text, std::string_view reason);

const Json& object(const Json& value, std::string_view reason);
// A member that must be present (and not null).
const Json& required(const Json& object, std::string_view key, std::string_view reason);
// nullptr when the member is absent or null.
const Json* optional(const Json& object, std::string_view key);

double toDouble(const Json& value, std::string_view reason);
// A whole number; a floating-point value without a fraction is accepted, like the platform's decoder.
std::int64_t toInt(const Json& value, std::string_view reason);
bool toBool(const Json& value, std::string_view reason);
std::string toString(const Json& value, std::string_view reason);
QUuid toUuid(const Json& value, std::string_view reason);
Date toDate(const Json& value, std::string_view reason);
Point toPoint(const Json& value, std::string_view reason);
Size toSize(const Json& value, std::string_view reason);
Rect toRect(const Json& value, std::string_view reason);
// Base64 text whose decoded length may not exceed `maximumBytes` (checked before decoding).
QByteArray toBytes(const Json& value, std::size_t maximumBytes, std::string_view reason);

// An array of at most `maximumCount` elements; a longer one fails with `tooManyReason` before any
// element is looked at, a value that is no array fails with `reason`.
const Json::array_t& array(const Json& value, std::size_t maximumCount, std::string_view tooManyReason,
                           std::string_view reason);

template <class E> E toEnum(const Json& value, std::string_view reason) {
    if (!value.is_string())
        fail(reason);
    const auto parsed = enumFromString<E>(value.get_ref<const std::string&>());
    if (!parsed)
        fail(reason);
    return *parsed;
}

// Reads {"case":{"_0":payload}} and returns the case name and its payload.
std::pair<std::string, const Json*> toEnumPayload(const Json& value, std::string_view reason);

} // namespace json
} // namespace zavo
