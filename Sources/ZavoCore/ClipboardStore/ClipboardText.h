#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Text rules of the clipboard store, on UTF-8 strings: counting user-perceived characters, the tag
// normal form, default titles and the canonical digest that finds a repeated text.
namespace zavo::ClipboardText {

inline constexpr std::size_t maximumTagBytes = 128;
inline constexpr std::size_t maximumTagsHandedIn = 256;

// Extended grapheme clusters of `text`.
std::size_t characterCount(std::string_view text);

// Whether one stored tag keeps to the character and byte limits (not whether it is normalised).
bool tagWithinLimits(std::string_view tag);

// The tag normal form; throws ClipboardHistoryError::invalidTags.
std::vector<std::string> normalizedTags(const std::vector<std::string>& tags);

// The first non-empty line of `text`, cut to 80 Unicode scalars; "Text" when there is none.
std::string defaultTitle(std::string_view text);

// SHA-256 of the text's canonical composition (NFC): two texts that are canonically equivalent have the
// same digest.
std::string canonicalDigest(std::string_view text);

bool isValidUtf8(std::string_view text);
// `text` itself when it is valid UTF-8, otherwise with each broken sequence replaced by U+FFFD, so that
// what is stored always encodes and its byte count stays true.
std::string validUtf8(std::string text);

} // namespace zavo::ClipboardText
