#pragma once

#include "Foundation/Base64.h"
#include "Foundation/Json.h"

#include <QByteArray>
#include <string_view>
#include <vector>

namespace zavo::json {

// Which texts a reading accepts. Both are strict JSON within the nesting limit; `general` also takes
// exactly what `parse` takes beyond that (a leading byte-order mark, a number too small for a double
// read as zero, anything after a NUL byte that follows the document), while a project member has always
// refused both.
enum class Grammar { member, general };

// An image text found but left for the caller to decode: its index among the image texts and where it
// stands in the text read.
struct DeferredText {
    std::size_t index;
    std::string_view text;
};

// Reads one document from `text` into `root`; false when the text is not one well-formed document.
// With `imageTexts`, the "png" member of each element of the root's "images" array (a history
// archive's images) is not copied: the document holds in its place a binary value whose subtype is its
// index in `imageTexts`, and a plain text is listed in `deferred` for the caller to decode once the
// document is read.
bool readDocument(std::string_view text, Grammar grammar, Json& root,
                  base64::DecodedTexts* imageTexts = nullptr, std::vector<DeferredText>* deferred = nullptr);

// Whether the brackets outside strings never nest deeper than the limit; `parse` checks this of the
// whole text before it parses it.
bool nestingWithinLimit(std::string_view text);

// Accepts and refuses exactly what `parse` does, and builds the same document, several times faster on
// large documents; a refused text fails with `reason`.
Json read(const QByteArray& text, std::string_view reason);

} // namespace zavo::json
