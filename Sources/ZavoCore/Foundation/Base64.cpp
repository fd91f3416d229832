#include "Foundation/Base64.h"

#include <array>
#include <cstdint>
#include <string>

namespace zavo::base64 {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t invalid = 0xff;

constexpr std::array<std::uint8_t, 256> makeValues() {
    std::array<std::uint8_t, 256> values{};
    for (auto& value : values)
        value = invalid;
    for (std::uint8_t index = 0; index < 64; ++index)
        values[static_cast<unsigned char>(alphabet[index])] = index;
    return values;
}

constexpr std::array<std::uint8_t, 256> values = makeValues();

// Writes the encoded form of `size` bytes to `out`, which has room for encodedSize(size) characters.
void encodeInto(char* out, const unsigned char* in, std::size_t size) {
    std::size_t index = 0;
    for (; index + 3 <= size; index += 3) {
        const std::uint32_t group = (std::uint32_t(in[index]) << 16) | (std::uint32_t(in[index + 1]) << 8) |
                                    std::uint32_t(in[index + 2]);
        *out++ = alphabet[group >> 18];
        *out++ = alphabet[(group >> 12) & 0x3f];
        *out++ = alphabet[(group >> 6) & 0x3f];
        *out++ = alphabet[group & 0x3f];
    }
    const std::size_t left = size - index;
    if (left == 0)
        return;
    std::uint32_t group = std::uint32_t(in[index]) << 16;
    if (left == 2)
        group |= std::uint32_t(in[index + 1]) << 8;
    *out++ = alphabet[group >> 18];
    *out++ = alphabet[(group >> 12) & 0x3f];
    *out++ = left == 2 ? alphabet[(group >> 6) & 0x3f] : '=';
    *out = '=';
}

std::size_t paddingOf(std::string_view text) {
    if (text.empty() || text.back() != '=')
        return 0;
    return text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
}

} // namespace

void append(QByteArray& out, const char* data, std::size_t size) {
    const qsizetype start = out.size();
    out.resize(start + static_cast<qsizetype>(encodedSize(size)));
    encodeInto(out.data() + start, reinterpret_cast<const unsigned char*>(data), size);
}

void append(std::string& out, const char* data, std::size_t size) {
    const std::size_t start = out.size();
    out.resize(start + encodedSize(size));
    encodeInto(out.data() + start, reinterpret_cast<const unsigned char*>(data), size);
}

std::size_t decodedSize(std::string_view text) {
    return text.size() / 4 * 3 - paddingOf(text);
}

DecodedText decodeText(std::string_view text) {
    DecodedText result;
    result.textSize = text.size();
    result.padding = paddingOf(text);
    result.valid = decode(text, result.bytes);
    return result;
}

namespace {

// Decodes `text` (a non-empty multiple of four characters) to `to`. Each group is read whole before its
// bytes are written, so `to` may be the text's own start or any place before it.
bool decodeInto(std::string_view text, unsigned char* to) {
    const std::size_t padding = paddingOf(text);
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t wholeGroups = text.size() / 4 - 1;
    for (std::size_t group = 0; group < wholeGroups; ++group, in += 4) {
        const std::uint32_t a = values[in[0]], b = values[in[1]], c = values[in[2]], d = values[in[3]];
        // An invalid character has the high bit set, so one test covers all four.
        if ((a | b | c | d) & 0x80)
            return false;
        const std::uint32_t bits = (a << 18) | (b << 12) | (c << 6) | d;
        *to++ = static_cast<unsigned char>(bits >> 16);
        *to++ = static_cast<unsigned char>(bits >> 8);
        *to++ = static_cast<unsigned char>(bits);
    }

    // The last group: padding stands only at its end, and what it leaves still fills whole bytes.
    const std::size_t kept = 4 - padding;
    std::uint32_t bits = 0;
    for (std::size_t index = 0; index < kept; ++index) {
        const std::uint32_t value = values[in[index]];
        if (value & 0x80)
            return false;
        bits = (bits << 6) | value;
    }
    if (kept < 2)
        return false;
    bits <<= 6 * padding;
    *to++ = static_cast<unsigned char>(bits >> 16);
    if (kept > 2)
        *to++ = static_cast<unsigned char>(bits >> 8);
    if (kept > 3)
        *to = static_cast<unsigned char>(bits);
    return true;
}

} // namespace

bool decode(std::string_view text, QByteArray& out) {
    out = QByteArray();
    if (text.size() % 4 != 0)
        return false;
    if (text.empty())
        return true;
    QByteArray bytes(static_cast<qsizetype>(decodedSize(text)), Qt::Uninitialized);
    if (!decodeInto(text, reinterpret_cast<unsigned char*>(bytes.data())))
        return false;
    out = std::move(bytes);
    return true;
}

bool decodeOver(QByteArray& buffer, std::size_t offset, std::size_t size) {
    if (offset > static_cast<std::size_t>(buffer.size()) ||
        size > static_cast<std::size_t>(buffer.size()) - offset || size % 4 != 0) {
        buffer = QByteArray();
        return false;
    }
    char* start = buffer.data();
    const std::string_view text(start + offset, size);
    if (!text.empty() && !decodeInto(text, reinterpret_cast<unsigned char*>(start))) {
        buffer = QByteArray();
        return false;
    }
    buffer.resize(static_cast<qsizetype>(text.empty() ? 0 : decodedSize(text)));
    // Gives back the memory past the bytes; for a large buffer this shrinks it where it stands.
    buffer.squeeze();
    return true;
}

} // namespace zavo::base64
