/*
 * Writes a JSON value as compact text with sorted object keys, and reads JSON text into a tree
 * without copying its strings. encodeSorted sums an upper bound of the size, reserves it and
 * appends the tree recursively, emptying each string value once it is written, so the value passed
 * in is spent. parseMoving lets the library's SAX parser drive MovingBuilder, which tracks the
 * open containers on a stack and stops at the nesting limit.
 */
#include "ProjectStoreHistories.h"

#include <algorithm>
#include <vector>

namespace zavo::ProjectStore::detail {

namespace {

using Member = std::pair<const std::string*, Json*>;

// The longest text a JSON number takes ("-1.2345678901234567e-308").
constexpr qsizetype longestNumber = 24;

// Text that needs no escaping is copied as it stands; that covers Base64 and nearly every name.
bool isPlain(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative without the cast.
        // Bytes from 0x7f up are left to the library, which also checks that they form valid
        // UTF-8.
        return byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\';
    });
}

std::string quoted(const std::string& text) {
    // Strict handling throws on invalid UTF-8 instead of replacing it. encodedSize already comes
    // through here, so such text fails before anything is written.
    return Json(text).dump(-1, ' ', false, Json::error_handler_t::strict);
}

std::vector<Member> sortedMembers(Json& object) {
    std::vector<Member> members;
    members.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it)
        members.emplace_back(&it.key(), &it.value());
    // Keys compare byte by byte, so "Zoo" comes before "apple". The pointers stay good while
    // append runs, because it changes member values but adds or removes no member.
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
        // Two braces and one comma per member, which is one comma too many unless the object is
        // empty. {"a":true} counts 2 + 1 + 3 + 1 + 4 = 11 for 10 bytes written.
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
        // Swapping with an empty temporary gives the buffer back at once, which clear need not do.
        // Large strings thus do not stay in both the tree and the output.
        std::string().swap(text);
        break;
    }
    default: {
        const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::strict);
        out.append(text.data(), static_cast<qsizetype>(text.size()));
    }
    }
}

// Builds the document as the parser reads it, moving every string out of the parser's buffer instead of
// copying it, so a member of large Base64 strings is held once, not twice, while it is parsed.
class MovingBuilder {
public:
    explicit MovingBuilder(Json& root) : root_(root) {}

    bool null() { return add(nullptr) != nullptr; }
    bool boolean(bool value) { return add(value) != nullptr; }
    bool number_integer(Json::number_integer_t value) { return add(value) != nullptr; }
    bool number_unsigned(Json::number_unsigned_t value) { return add(value) != nullptr; }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return add(value) != nullptr; }
    bool string(Json::string_t& value) { return add(std::move(value)) != nullptr; }
    bool binary(Json::binary_t& value) { return add(Json::binary(std::move(value))) != nullptr; }
    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(Json::string_t& name) {
        // The member is created as null, or found if the key came before, so the last of several
        // equal keys wins. element_ is used by the very next value, before this object can gain
        // another member.
        element_ = &(*stack_.back())[std::move(name)];
        return true;
    }
    // Returning false makes sax_parse return false, and parseMoving then reports its own reason.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    template <class Value> Json* add(Value&& value) {
        if (stack_.empty()) {
            root_ = Json(std::forward<Value>(value));
            return &root_;
        }
        Json& container = *stack_.back();
        if (container.is_array()) {
            // Growing the array may move its elements, but no pointer on the stack goes bad: an
            // element is on the stack only while it is open, and its array gains nothing until it
            // is closed.
            container.emplace_back(std::forward<Value>(value));
            return &container.back();
        }
        *element_ = Json(std::forward<Value>(value));
        return element_;
    }
    bool open(Json::value_t type) {
        // Tested before the push, so maximumNestingDepth containers may be open at once and one
        // more ends the parse.
        if (stack_.size() >= static_cast<std::size_t>(json::maximumNestingDepth))
            return false;
        // add runs before the push, so the new empty container lands in its parent, or becomes the
        // root when the stack is empty.
        stack_.push_back(add(type));
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }

    Json& root_;
    std::vector<Json*> stack_;
    Json* element_ = nullptr;
};

} // namespace

Json parseMoving(const QByteArray& text, std::string_view reason) {
    Json root;
    MovingBuilder builder(root);
    const char* begin = text.constData();
    // The flag true refuses anything but white space after the value, and false refuses comments
    // in the text.
    if (!Json::sax_parse(begin, begin + text.size(), &builder, nlohmann::detail::input_format_t::json, true,
                         false))
        json::fail(reason);
    return root;
}

QByteArray encodeSorted(Json&& value) {
    QByteArray out;
    // The size must be taken before append, which empties the strings being counted.
    out.reserve(encodedSize(value));
    append(out, value);
    return out;
}

} // namespace zavo::ProjectStore::detail
