#include "ClipboardStore/ClipboardIndexFormat.h"

#include "ClipboardStore/ClipboardHistoryError.h"
#include "ClipboardStore/ClipboardText.h"
#include "Foundation/Json.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace zavo::ClipboardIndexFormat {

namespace {

// The index is written with sorted keys, so the sorted document type is both reader and writer.
using Document = nlohmann::json;

constexpr std::size_t maximumStoredTags = 16;

// Every reading failure is the same damaged index to the user; the reason only helps a debugger.
struct DecodingFailure {};

[[noreturn]] void fail() {
    throw DecodingFailure{};
}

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
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            fail();
        return static_cast<std::int64_t>(value.get<std::uint64_t>());
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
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

QUuid uuid(const Document& value) {
    if (!value.is_string())
        fail();
    const auto& text = value.get_ref<const std::string&>();
    if (text.size() != 36)
        fail();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? ch != '-' : !std::isxdigit(static_cast<unsigned char>(ch)))
            fail();
    }
    return QUuid::fromString(QLatin1StringView(text.data(), 36));
}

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

ClipboardHistoryEntry record(Document& object) {
    if (!object.is_object())
        fail();
    ClipboardHistoryEntry entry;
    entry.id = uuid(required(object, "id"));
    const Document& kind = required(object, "kind");
    if (!kind.is_string())
        fail();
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
    if (Document* count = member(object, "copyCount"))
        entry.copyCount = integer(*count);
    entry.lastCopiedAt = optionalDate(object, "lastCopiedAt");
    entry.tags = tags(object);
    return entry;
}

Document date(Date value) {
    return json::number(value.sinceReferenceDate);
}

Document recordDocument(const ClipboardHistoryEntry& entry) {
    Document object = Document::object();
    object["byteCount"] = entry.byteCount;
    object["copyCount"] = entry.copyCount;
    object["createdAt"] = date(entry.createdAt);
    if (entry.deletedAt)
        object["deletedAt"] = date(*entry.deletedAt);
    object["id"] = json::uuidText(entry.id);
    if (entry.imageFileName)
        object["imageFileName"] = *entry.imageFileName;
    object["isFavorite"] = entry.isFavorite;
    object["isPinned"] = entry.isPinned;
    object["kind"] = std::string(toString(entry.kind));
    if (entry.lastCopiedAt)
        object["lastCopiedAt"] = date(*entry.lastCopiedAt);
    if (entry.sourceName)
        object["sourceName"] = *entry.sourceName;
    object["tags"] = entry.tags;
    if (entry.text)
        object["text"] = *entry.text;
    object["title"] = entry.title;
    object["updatedAt"] = date(entry.updatedAt);
    return object;
}

} // namespace

ClipboardHistoryIndex decode(const QByteArray& bytes) {
    // The library parses and destroys documents without recursion, so deep nesting needs no check of its
    // own here, and an index is read at the speed of the parser.
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    Document root = Document::parse(text.begin(), text.end(), nullptr, false);
    try {
        if (root.is_discarded() || !root.is_object())
            fail();
        ClipboardHistoryIndex index;
        index.version = integer(required(root, "version"));
        Document& entries = required(root, "entries");
        if (!entries.is_array())
            fail();
        index.entries.reserve(entries.size());
        for (Document& object : entries)
            index.entries.push_back(record(object));
        if (Document* pending = member(root, "pendingImageCleanup")) {
            if (!pending->is_object())
                fail();
            for (auto member = pending->begin(); member != pending->end(); ++member)
                index.pendingImageCleanup.emplace(member.key(), takeString(member.value()));
        }
        return index;
    } catch (const DecodingFailure&) {
        throw ClipboardHistoryError(ClipboardHistoryError::Kind::corruptIndex);
    }
}

QByteArray encode(const ClipboardHistoryIndex& index) {
    Document root = Document::object();
    Document entries = Document::array();
    entries.get_ref<Document::array_t&>().reserve(index.entries.size());
    for (const ClipboardHistoryEntry& entry : index.entries)
        entries.push_back(recordDocument(entry));
    root["entries"] = std::move(entries);
    if (!index.pendingImageCleanup.empty())
        root["pendingImageCleanup"] = index.pendingImageCleanup;
    root["version"] = index.version;
    return QByteArray::fromStdString(root.dump());
}

} // namespace zavo::ClipboardIndexFormat
