/*
 * Writes a JSON document as compact text with the keys of every object in ascending byte order,
 * using up the document on the way. One walk over the tree adds up an upper bound for the buffer,
 * and a second walk writes the text and releases each string value once it is copied. The bound
 * therefore has to be taken before the writing starts. Both walks use isPlain to choose between
 * copying a string and escaping it, so their sizes agree.
 */
#include "Storage/ProjectStoreHistories.h"

#include <algorithm>
#include <vector>

namespace zavo::ProjectStore::detail {

namespace {

using Member = std::pair<const std::string*, Json*>;

// The longest text a JSON number takes ("-1.2345678901234567e-308").
constexpr qsizetype longestNumber = 24;

// Text that needs no escaping is copied as it stands; that covers Base64 and nearly every name.
bool isPlain(const std::string& text) {
    // Bytes from 0x7f up also count as not plain. They go through the library's strict dump, which
    // throws on invalid UTF-8.
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\';
    });
}

std::string quoted(const std::string& text) {
    return Json(text).dump(-1, ' ', false, Json::error_handler_t::strict);
}

// The result points into the object, so it is valid only while no member is added or removed.
// Changing a value in place, as append does, is fine.
std::vector<Member> sortedMembers(Json& object) {
    std::vector<Member> members;
    members.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it)
        members.emplace_back(&it.key(), &it.value());
    std::sort(members.begin(), members.end(),
              [](const Member& a, const Member& b) { return *a.first < *b.first; });
    return members;
}

qsizetype stringSize(const std::string& text) {
    return isPlain(text) ? static_cast<qsizetype>(text.size()) + 2
                         : static_cast<qsizetype>(quoted(text).size());
}

// An upper bound of the encoded size, so the output is allocated once and never copied while it grows.
qsizetype encodedSize(const Json& value) {
    switch (value.type()) {
    case Json::value_t::object: {
        // Two braces and one comma per member, one comma more than is written. For {"a":1} the
        // bound is 2 + 1 + 3 + 1 + 24 = 31, while the text takes 7 bytes.
        qsizetype size = 2 + static_cast<qsizetype>(value.size());
        for (auto it = value.begin(); it != value.end(); ++it)
            size += stringSize(it.key()) + 1 + encodedSize(it.value());
        return size;
    }
    case Json::value_t::array: {
        qsizetype size = 2 + static_cast<qsizetype>(value.size());
        for (const Json& element : value)
            size += encodedSize(element);
        return size;
    }
    case Json::value_t::string:
        return stringSize(value.get_ref<const std::string&>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return longestNumber;
    default:
        // Literals such as true and null are short, so their exact length is taken from the dump.
        return static_cast<qsizetype>(value.dump().size());
    }
}

void appendString(QByteArray& out, const std::string& text) {
    if (isPlain(text)) {
        out += '"';
        out.append(text.data(), static_cast<qsizetype>(text.size()));
        out += '"';
    } else {
        const std::string escaped = quoted(text);
        out.append(escaped.data(), static_cast<qsizetype>(escaped.size()));
    }
}

void append(QByteArray& out, Json& value) {
    switch (value.type()) {
    case Json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : sortedMembers(value)) {
            if (!first)
                out += ',';
            first = false;
            appendString(out, *key);
            out += ':';
            append(out, *member);
        }
        out += '}';
        break;
    }
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (Json& element : value) {
            if (!first)
                out += ',';
            first = false;
            append(out, element);
        }
        out += ']';
        break;
    }
    case Json::value_t::string: {
        auto& text = value.get_ref<std::string&>();
        appendString(out, text);
        // Swapping with an empty string gives the memory back, where clear() could keep the
        // capacity. Large Base64 texts are thus not held in the document and in the output for
        // longer than needed.
        std::string().swap(text);
        break;
    }
    default: {
        const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::strict);
        out.append(text.data(), static_cast<qsizetype>(text.size()));
    }
    }
}

} // namespace

qsizetype sortedSizeBound(const Json& value) {
    return encodedSize(value);
}

// Afterwards the document keeps its structure but its string values are empty, so a caller that
// wants sortedSizeBound must ask for it first.
void appendSorted(QByteArray& out, Json&& value) {
    append(out, value);
}

QByteArray encodeSorted(Json&& value) {
    QByteArray out;
    out.reserve(encodedSize(value));
    append(out, value);
    return out;
}

} // namespace zavo::ProjectStore::detail
