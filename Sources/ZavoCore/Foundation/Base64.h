#pragma once

#include <QByteArray>
#include <cstddef>
#include <string_view>
#include <vector>

// Padded Base64 with the standard alphabet, as stored documents hold bytes. Both directions work on
// whole buffers through a table and write straight into their output, so a large image is neither
// copied on the way nor handled one character at a time through a general-purpose codec.
namespace zavo::base64 {

// Characters of the encoded form of `size` bytes.
constexpr std::size_t encodedSize(std::size_t size) {
    return (size + 2) / 3 * 4;
}

// Appends the encoded form of `size` bytes at `data` to `out`.
void append(QByteArray& out, const char* data, std::size_t size);
void append(std::string& out, const char* data, std::size_t size);

// The bytes of a text that is a whole number of four-character groups of the alphabet, where "=" may
// stand only as the last character or as the last two. Anything else (white space, the URL alphabet,
// padding elsewhere, a length that is no multiple of four) fails and leaves `out` empty. The bits that
// padding leaves over are not checked.
bool decode(std::string_view text, QByteArray& out);

// Decodes the `size` characters at `offset` in `buffer` as `decode` would, writing the bytes over the
// buffer's own start, and leaves `buffer` holding just those bytes, or empty when the text is refused.
// A large text is so decoded without a second buffer of its size.
bool decodeOver(QByteArray& buffer, std::size_t offset, std::size_t size);

// The decoded length of a text `decode` accepts, known before decoding.
std::size_t decodedSize(std::string_view text);

// A text decoded while its document was read, with what a reader needs to judge it afterwards as it
// would have judged the text itself, which is gone by then.
struct DecodedText {
    QByteArray bytes;
    bool valid = false;
    std::size_t textSize = 0;
    // The "=" characters at its end, at most two.
    std::size_t padding = 0;
};
using DecodedTexts = std::vector<DecodedText>;

DecodedText decodeText(std::string_view text);

} // namespace zavo::base64
