/*
 * Turns the bytes of the index into records and back. For reading, decode parses a document tree,
 * record takes one object of it apart, and small typed helpers throw DecodingFailure at the first
 * wrong shape, which decode turns into corruptIndex. Strings are moved out of the tree, so a value
 * can be taken only once. For writing, encode appends text straight to one string, and the append
 * functions keep the key order themselves. Both directions must agree on the member names and on
 * which of them may be absent; no state is kept between calls.
 */
#include "ClipboardStore/ClipboardIndexFormat.h"

#include "ClipboardStore/ClipboardHistoryError.h"
#include "ClipboardStore/ClipboardText.h"
#include "Foundation/Json.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace zavo::ClipboardIndexFormat {

namespace {

// The index is written with sorted keys, so the sorted document type is both reader and writer.
using Document = nlohmann::json;

// Checked before the result is reserved, so an oversized array is refused without allocating for
// it.
constexpr std::size_t maximumStoredTags = 16;

// Every reading failure is the same damaged index to the user; the reason only helps a debugger.
struct DecodingFailure {};

// Marked as not returning, which lets integer end in a call to it without a return value.
[[noreturn]] void fail() {
    throw DecodingFailure{};
}

// Treats an absent member and an explicit null alike: a record with "text": null has no text. The
// pointer leads into the tree and is not const, so that takeString can empty the value it finds.
Document* member(Document& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

Document& required(Document& object, const char* key) {
    Document* value = member(object, key);
    if (!value)
        fail();
    return *value;
}

// Moves the string out to spare a copy of long texts. The node stays behind as a string with
// unspecified content, so the same member must not be read again.
std::string takeString(Document& value) {
    if (!value.is_string())
        fail();
    return std::move(value.get_ref<std::string&>());
}

std::optional<std::string> optionalString(Document& object, const char* key) {
    Document* value = member(object, key);
    if (!value)
        return std::nullopt;
    return takeString(*value);
}

// Whole numbers are accepted too, so a date written as 5 reads as 5.0.
double number(const Document& value) {
    if (!value.is_number())
        fail();
    return value.get<double>();
}

std::optional<Date> optionalDate(Document& object, const char* key) {
    Document* value = member(object, key);
    if (!value)
        return std::nullopt;
    return Date{number(*value)};
}

// A whole number that fits 64 bits; a floating-point value without a fraction counts, as it does for the
// platform's decoder.
std::int64_t integer(const Document& value) {
    // Tested first because the library also answers true to is_number_integer for unsigned values.
    // 9223372036854775808 is one above the largest signed value and fails here instead of wrapping
    // to a negative number.
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            fail();
        return static_cast<std::int64_t>(value.get<std::uint64_t>());
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // 3.0 passes as 3 while 3.5 fails. The lower bound is itself a valid 64-bit value and is
        // allowed; the upper bound is one too large and is excluded. INT64_MAX cannot be the
        // limit, as a double cannot hold it exactly. Converting a value outside this range would
        // be undefined.
        if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 ||
            d >= 9223372036854775808.0)
            fail();
        return static_cast<std::int64_t>(d);
    }
    fail();
}

bool boolean(const Document& value) {
    if (!value.is_boolean())
        fail();
    return value.get<bool>();
}

// Checks the shape by hand before parsing, because fromString reports bad text only as a null UUID
// and takes other spellings, such as one in braces. Hexadecimal digits of either case are
// accepted.
QUuid uuid(const Document& value) {
    if (!value.is_string())
        fail();
    const auto& text = value.get_ref<const std::string&>();
    if (text.size() != 36)
        fail();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // Positions 8, 13, 18 and 23 must hold a dash and the others a hexadecimal digit. The cast
        // matters because isxdigit is undefined for negative values, which bytes from 0x80 up can
        // be in a plain char.
        if (dash ? ch != '-' : !std::isxdigit(static_cast<unsigned char>(ch)))
            fail();
    }
    return QUuid::fromString(QLatin1StringView(text.data(), 36));
}

// A missing list reads as no tags. Only the number of tags and the limits of each one are tested
// here; whether the list is in normalized form is left to acceptedIndex.
std::vector<std::string> tags(Document& object) {
    Document* value = member(object, "tags");
    if (!value)
        return {};
    if (!value->is_array() || value->size() > maximumStoredTags)
        fail();
    std::vector<std::string> result;
    result.reserve(value->size());
    for (Document& tag : *value) {
        std::string text = takeString(tag);
        if (!ClipboardText::tagWithinLimits(text))
            fail();
        result.push_back(std::move(text));
    }
    return result;
}

// Consumes the object, since its strings are moved into the entry. It does not compare the members
// with one another: a text record that names an image file passes here and is refused by
// acceptedIndex.
ClipboardHistoryEntry record(Document& object) {
    if (!object.is_object())
        fail();
    ClipboardHistoryEntry entry;
    entry.id = uuid(required(object, "id"));
    const Document& kind = required(object, "kind");
    if (!kind.is_string())
        fail();
    // A kind that has no matching enumerator makes the whole index unreadable; the record is not
    // skipped.
    const auto parsedKind = enumFromString<ClipboardContentKind>(kind.get_ref<const std::string&>());
    if (!parsedKind)
        fail();
    entry.kind = *parsedKind;
    entry.title = takeString(required(object, "title"));
    entry.text = optionalString(object, "text");
    entry.imageFileName = optionalString(object, "imageFileName");
    entry.createdAt = Date{number(required(object, "createdAt"))};
    entry.updatedAt = Date{number(required(object, "updatedAt"))};
    entry.isFavorite = boolean(required(object, "isFavorite"));
    entry.isPinned = boolean(required(object, "isPinned"));
    entry.byteCount = integer(required(object, "byteCount"));
    entry.deletedAt = optionalDate(object, "deletedAt");
    entry.sourceName = optionalString(object, "sourceName");
    // When the member is absent or null the entry keeps the default of its type.
    if (Document* count = member(object, "copyCount"))
        entry.copyCount = integer(*count);
    entry.lastCopiedAt = optionalDate(object, "lastCopiedAt");
    entry.tags = tags(object);
    return entry;
}

// The writer builds the text directly: a document tree of 500 records cost most of a flag change. Keys
// are written in ascending order by hand, as the reader's sorted document would write them.
bool needsEscape(char ch) {
    // Without the cast, bytes of multi-byte UTF-8 characters could be negative and would count as
    // control characters.
    return ch == '"' || ch == '\\' || static_cast<unsigned char>(ch) < 0x20;
}

// Copies runs of ordinary bytes in one go and stops only at those that need an escape. For a"b it
// appends a, then the escaped quote, then b. Bytes from 0x80 up are copied as they are.
void appendString(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t plain = at;
        while (plain < text.size() && !needsEscape(text[plain]))
            ++plain;
        out.append(text.data() + at, plain - at);
        if (plain == text.size())
            break;
        const char ch = text[plain];
        switch (ch) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out += hex[(ch >> 4) & 0x0f];
            out += hex[ch & 0x0f];
        }
        at = plain + 1;
    }
    out += '"';
}

// The shortest digits that read back as the same double; a whole number keeps a ".0" so that it stays
// a floating-point number.
void appendNumber(std::string& out, double value) {
    // JSON has no notation for infinity or NaN.
    if (!std::isfinite(value))
        throw JsonEncodingError("A number that is not finite cannot be written.");
    char buffer[64];
    // The shortest form of a double is far below 64 characters, so the conversion cannot run out
    // of room.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::string_view digits(buffer, static_cast<std::size_t>(result.ptr - buffer));
    out += digits;
    // 5 is produced as "5" and gets the suffix; 0.5 and 1e+30 already contain a point or an
    // exponent and stay as they are.
    if (digits.find_first_of(".e") == std::string_view::npos)
        out += ".0";
}

// Writes the key without escaping, so it may be used only for names that need none.
void appendKey(std::string& out, const char* key) {
    out += '"';
    out += key;
    out += "\":";
}

// byteCount is written unconditionally and comes first, so each later member can put its comma in
// front of itself and an absent optional leaves no stray comma. A new member has to go at its
// alphabetical place: imageFileName, for example, stands between id and isFavorite.
void appendRecord(std::string& out, const ClipboardHistoryEntry& entry) {
    out += '{';
    appendKey(out, "byteCount");
    out += std::to_string(entry.byteCount);
    out += ',';
    appendKey(out, "copyCount");
    out += std::to_string(entry.copyCount);
    out += ',';
    appendKey(out, "createdAt");
    appendNumber(out, entry.createdAt.sinceReferenceDate);
    // An empty optional is left out, not written as null; member reads both the same way.
    if (entry.deletedAt) {
        out += ',';
        appendKey(out, "deletedAt");
        appendNumber(out, entry.deletedAt->sinceReferenceDate);
    }
    out += ',';
    appendKey(out, "id");
    appendString(out, json::uuidText(entry.id));
    if (entry.imageFileName) {
        out += ',';
        appendKey(out, "imageFileName");
        appendString(out, *entry.imageFileName);
    }
    out += ',';
    appendKey(out, "isFavorite");
    out += entry.isFavorite ? "true" : "false";
    out += ',';
    appendKey(out, "isPinned");
    out += entry.isPinned ? "true" : "false";
    out += ',';
    appendKey(out, "kind");
    appendString(out, toString(entry.kind));
    if (entry.lastCopiedAt) {
        out += ',';
        appendKey(out, "lastCopiedAt");
        appendNumber(out, entry.lastCopiedAt->sinceReferenceDate);
    }
    if (entry.sourceName) {
        out += ',';
        appendKey(out, "sourceName");
        appendString(out, *entry.sourceName);
    }
    out += ',';
    appendKey(out, "tags");
    out += '[';
    for (std::size_t i = 0; i < entry.tags.size(); ++i) {
        if (i > 0)
            out += ',';
        appendString(out, entry.tags[i]);
    }
    out += ']';
    if (entry.text) {
        out += ',';
        appendKey(out, "text");
        appendString(out, *entry.text);
    }
    out += ',';
    appendKey(out, "title");
    appendString(out, entry.title);
    out += ',';
    appendKey(out, "updatedAt");
    appendNumber(out, entry.updatedAt.sinceReferenceDate);
    out += '}';
}

} // namespace

ClipboardHistoryIndex decode(const QByteArray& bytes) {
    // The library parses and destroys documents without recursion, so deep nesting needs no check of its
    // own here, and an index is read at the speed of the parser.
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // The last argument turns exceptions off: malformed text yields a discarded value, which the
    // test below sends down the same path as any wrong shape.
    Document root = Document::parse(text.begin(), text.end(), nullptr, false);
    try {
        if (root.is_discarded() || !root.is_object())
            fail();
        ClipboardHistoryIndex index;
        // Any 64-bit number is taken here; acceptedIndex limits it to 1 through 3.
        index.version = integer(required(root, "version"));
        Document& entries = required(root, "entries");
        if (!entries.is_array())
            fail();
        index.entries.reserve(entries.size());
        for (Document& object : entries)
            index.entries.push_back(record(object));
        // May be absent, as encode leaves it out when nothing is waiting.
        if (Document* pending = member(root, "pendingImageCleanup")) {
            if (!pending->is_object())
                fail();
            // Names and digests are taken as plain strings here and checked by acceptedIndex.
            for (auto member = pending->begin(); member != pending->end(); ++member)
                index.pendingImageCleanup.emplace(member.key(), takeString(member.value()));
        }
        return index;
    } catch (const DecodingFailure&) {
        throw ClipboardHistoryError(ClipboardHistoryError::Kind::corruptIndex);
    }
}

QByteArray encode(const ClipboardHistoryIndex& index) {
    std::size_t estimate = 64;
    // Only a guess to avoid repeated growth: a title of 20 bytes and a text of 800 add 320 + 20 +
    // 800 + 100 = 1240. A string that needs more still grows by itself.
    for (const ClipboardHistoryEntry& entry : index.entries)
        estimate += 320 + entry.title.size() + (entry.text ? entry.text->size() + entry.text->size() / 8 : 0);
    std::string out;
    out.reserve(estimate + index.pendingImageCleanup.size() * 112);
    out += "{\"entries\":[";
    bool first = true;
    for (const ClipboardHistoryEntry& entry : index.entries) {
        if (!first)
            out += ',';
        first = false;
        appendRecord(out, entry);
    }
    out += ']';
    if (!index.pendingImageCleanup.empty()) {
        out += ",\"pendingImageCleanup\":{";
        first = true;
        // The map iterates in ascending order of its names, which keeps the keys of this object
        // sorted without extra work.
        for (const auto& [name, digest] : index.pendingImageCleanup) {
            if (!first)
                out += ',';
            first = false;
            appendString(out, name);
            out += ':';
            appendString(out, digest);
        }
        out += '}';
    }
    // The version comes last because the top-level keys are sorted too.
    out += ",\"version\":";
    out += std::to_string(index.version);
    out += '}';
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

} // namespace zavo::ClipboardIndexFormat
