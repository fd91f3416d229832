#include "Foundation/JsonReader.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>
#include <utility>

namespace zavo::json {

namespace {

// A strict JSON reader (RFC 8259, UTF-8) that builds the document directly. A general-purpose parser
// gathers each string in growing buffers before copying it into the document, which for the history's
// image data costs several times the member's size, and grows each ordered object in place, copying
// what it already holds; here each string is measured first and allocated once, and each object is
// sized once.
class DocumentParser {
public:
    DocumentParser(const char* begin, const char* end, Grammar grammar, base64::DecodedTexts* imageTexts)
        : at_(begin), end_(end), grammar_(grammar), imageTexts_(imageTexts) {}

    bool parseDocument(Json& root) {
        // The general parser skips a byte-order mark; a project member never held one.
        if (grammar_ == Grammar::general && end_ - at_ >= 3 && std::string_view(at_, 3) == "\xEF\xBB\xBF")
            at_ += 3;
        if (!parseValue(root, 0, Place::root))
            return false;
        skipSpace();
        if (at_ == end_)
            return true;
        // The general parser takes a NUL byte as the end of its input, as at the end of a C string, yet
        // checks the nesting of the whole text, what follows the NUL included.
        return grammar_ == Grammar::general && *at_ == '\0' &&
               nestingWithinLimit(std::string_view(at_, static_cast<std::size_t>(end_ - at_)));
    }

private:
    // Where a value stands, as far as the history's image texts are concerned: the "png" member of an
    // element of the root's "images" array.
    enum class Place { other, root, images, image, imageText };

    static Place placeOfMember(Place object, const std::string& key) {
        if (object == Place::root && key == "images")
            return Place::images;
        if (object == Place::image && key == "png")
            return Place::imageText;
        return Place::other;
    }

    void skipSpace() {
        while (at_ < end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t'))
            ++at_;
    }

    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word)
            return false;
        at_ += word.size();
        return true;
    }

    bool parseValue(Json& out, int depth, Place place) {
        skipSpace();
        if (at_ == end_)
            return false;
        switch (*at_) {
        case '{':
            return parseObject(out, depth + 1, place);
        case '[':
            return parseArray(out, depth + 1, place);
        case '"': {
            if (place == Place::imageText && imageTexts_)
                return parseImageText(out);
            std::string text;
            if (!parseString(text))
                return false;
            out = std::move(text);
            return true;
        }
        case 't':
            out = true;
            return literal("true");
        case 'f':
            out = false;
            return literal("false");
        case 'n':
            out = nullptr;
            return literal("null");
        default:
            return parseNumber(out);
        }
    }

    // Decodes an image's Base64 text straight from the member's bytes: the document holds a reference to
    // the decoded bytes in its place, so the text is never copied. Text with escapes is unescaped first,
    // as any string is.
    bool parseImageText(Json& out) {
        const char* quote = at_;
        ++at_;
        const char* run = at_;
        while (at_ < end_) {
            const auto byte = static_cast<unsigned char>(*at_);
            if (byte == '"' || byte == '\\' || byte < 0x20 || byte >= 0x80)
                break;
            ++at_;
        }
        base64::DecodedText decoded;
        if (at_ < end_ && *at_ == '"') {
            // Decoded once the whole document has been read, when the text around it is no longer needed.
            const std::string_view text(run, static_cast<std::size_t>(at_ - run));
            decoded.textSize = text.size();
            decoded.padding = text.size() % 4 == 0 && !text.empty() && text.back() == '='
                                  ? (text.size() > 1 && text[text.size() - 2] == '=' ? 2 : 1)
                                  : 0;
            deferred_.push_back({imageTexts_->size(), text});
            ++at_;
        } else {
            at_ = quote;
            std::string text;
            if (!parseString(text))
                return false;
            decoded = base64::decodeText(text);
        }
        out = Json::binary(Json::binary_t::container_type(), static_cast<std::uint64_t>(imageTexts_->size()));
        imageTexts_->push_back(std::move(decoded));
        return true;
    }

    bool parseObject(Json& out, int depth, Place place) {
        if (depth > json::maximumNestingDepth)
            return false;
        ++at_;
        out = Json::object();
        skipSpace();
        if (at_ < end_ && *at_ == '}') {
            ++at_;
            return true;
        }
        // The members are gathered first and the object sized once: an object that grows copies every
        // value it already holds (its keys are const, so its entries cannot be moved), a large string too.
        std::vector<std::pair<std::string, Json>> members;
        while (true) {
            skipSpace();
            std::string key;
            if (at_ == end_ || *at_ != '"' || !parseString(key))
                return false;
            skipSpace();
            if (at_ == end_ || *at_ != ':')
                return false;
            ++at_;
            const Place memberPlace = placeOfMember(place, key);
            members.emplace_back(std::move(key), Json());
            if (!parseValue(members.back().second, depth, memberPlace))
                return false;
            skipSpace();
            if (at_ == end_)
                return false;
            if (*at_ == '}') {
                ++at_;
                break;
            }
            if (*at_++ != ',')
                return false;
        }
        out.get_ref<Json::object_t&>().reserve(members.size());
        // A repeated key keeps its first place and its last value.
        for (auto& [key, value] : members)
            out[std::move(key)] = std::move(value);
        return true;
    }

    bool parseArray(Json& out, int depth, Place place) {
        const Place elementPlace = place == Place::images ? Place::image : Place::other;
        if (depth > json::maximumNestingDepth)
            return false;
        ++at_;
        out = Json::array();
        skipSpace();
        if (at_ < end_ && *at_ == ']') {
            ++at_;
            return true;
        }
        while (true) {
            out.emplace_back();
            if (!parseValue(out.back(), depth, elementPlace))
                return false;
            skipSpace();
            if (at_ == end_)
                return false;
            if (*at_ == ']') {
                ++at_;
                return true;
            }
            if (*at_++ != ',')
                return false;
        }
    }

    // Length of a valid UTF-8 sequence starting at `p`, or 0.
    static std::size_t utf8Length(const unsigned char* p, const unsigned char* end) {
        const unsigned char lead = p[0];
        std::size_t length = 0;
        char32_t code = 0;
        if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
            code = lead & 0x1f;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            code = lead & 0x0f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return 0;
        }
        if (static_cast<std::size_t>(end - p) < length)
            return 0;
        for (std::size_t index = 1; index < length; ++index) {
            if ((p[index] & 0xc0) != 0x80)
                return 0;
            code = (code << 6) | (p[index] & 0x3f);
        }
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        if (overlong || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return 0;
        return length;
    }

    static void appendUtf8(std::string& out, char32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xc0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3f));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xe0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
        }
    }

    bool hex4(char32_t& code) {
        if (end_ - at_ < 4)
            return false;
        code = 0;
        for (int index = 0; index < 4; ++index) {
            const char c = *at_++;
            code <<= 4;
            if (c >= '0' && c <= '9')
                code |= static_cast<char32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                code |= static_cast<char32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                code |= static_cast<char32_t>(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // Reads a string literal. Runs without escapes are validated and copied as they stand; the size
    // of the first run is known before anything is allocated.
    bool parseString(std::string& out) {
        ++at_;
        bool first = true;
        while (true) {
            const char* run = at_;
            while (at_ < end_) {
                const auto byte = static_cast<unsigned char>(*at_);
                if (byte == '"' || byte == '\\' || byte < 0x20)
                    break;
                if (byte < 0x80) {
                    ++at_;
                    continue;
                }
                const std::size_t length = utf8Length(reinterpret_cast<const unsigned char*>(at_),
                                                      reinterpret_cast<const unsigned char*>(end_));
                if (length == 0)
                    return false;
                at_ += length;
            }
            if (at_ == end_ || static_cast<unsigned char>(*at_) < 0x20)
                return false;
            if (first && *at_ == '"')
                out.assign(run, static_cast<std::size_t>(at_ - run));
            else
                out.append(run, static_cast<std::size_t>(at_ - run));
            first = false;
            if (*at_++ == '"')
                return true;
            if (at_ == end_)
                return false;
            switch (*at_++) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                char32_t code = 0;
                if (!hex4(code))
                    return false;
                if (code >= 0xd800 && code <= 0xdbff) {
                    char32_t low = 0;
                    if (end_ - at_ < 2 || at_[0] != '\\' || at_[1] != 'u')
                        return false;
                    at_ += 2;
                    if (!hex4(low) || low < 0xdc00 || low > 0xdfff)
                        return false;
                    code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
                } else if (code >= 0xdc00 && code <= 0xdfff) {
                    return false;
                }
                appendUtf8(out, code);
                break;
            }
            default:
                return false;
            }
        }
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    bool parseNumber(Json& out) {
        const char* start = at_;
        if (at_ < end_ && *at_ == '-')
            ++at_;
        if (at_ == end_ || !isDigit(*at_))
            return false;
        if (*at_ == '0')
            ++at_;
        else
            while (at_ < end_ && isDigit(*at_))
                ++at_;
        bool integral = true;
        if (at_ < end_ && *at_ == '.') {
            integral = false;
            ++at_;
            if (at_ == end_ || !isDigit(*at_))
                return false;
            while (at_ < end_ && isDigit(*at_))
                ++at_;
        }
        if (at_ < end_ && (*at_ == 'e' || *at_ == 'E')) {
            integral = false;
            ++at_;
            if (at_ < end_ && (*at_ == '+' || *at_ == '-'))
                ++at_;
            if (at_ == end_ || !isDigit(*at_))
                return false;
            while (at_ < end_ && isDigit(*at_))
                ++at_;
        }
        // Whole numbers keep their integer type when they fit, as the general parser does.
        if (integral) {
            if (*start == '-') {
                std::int64_t value = 0;
                if (std::from_chars(start, at_, value).ec == std::errc()) {
                    out = value;
                    return true;
                }
            } else {
                std::uint64_t value = 0;
                if (std::from_chars(start, at_, value).ec == std::errc()) {
                    out = value;
                    return true;
                }
            }
        }
        double value = 0;
        const auto result = std::from_chars(start, at_, value);
        if (result.ec == std::errc::result_out_of_range && grammar_ == Grammar::general)
            return parseOutOfRange(start, out);
        if (result.ec != std::errc() || result.ptr != at_ || !std::isfinite(value))
            return false;
        out = value;
        return true;
    }

    // The general parser reads a number as the C library does: one too small for a double becomes a
    // signed zero and only one too large for it is refused.
    bool parseOutOfRange(const char* start, Json& out) const {
        static const locale_t plain = newlocale(LC_ALL_MASK, "C", nullptr);
        const std::string token(start, at_);
        const double value = strtod_l(token.c_str(), nullptr, plain);
        if (!std::isfinite(value))
            return false;
        out = value;
        return true;
    }

public:
    std::vector<DeferredText>& deferred() { return deferred_; }

private:
    const char* at_;
    const char* end_;
    Grammar grammar_;
    base64::DecodedTexts* imageTexts_;
    std::vector<DeferredText> deferred_;
};

} // namespace

bool readDocument(std::string_view text, Grammar grammar, Json& root, base64::DecodedTexts* imageTexts,
                  std::vector<DeferredText>* deferred) {
    DocumentParser parser(text.data(), text.data() + text.size(), grammar, imageTexts);
    if (!parser.parseDocument(root))
        return false;
    if (deferred)
        *deferred = std::move(parser.deferred());
    return true;
}

Json read(const QByteArray& text, std::string_view reason) {
    Json root;
    if (!readDocument(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                      Grammar::general, root))
        fail(reason);
    return root;
}

} // namespace zavo::json
