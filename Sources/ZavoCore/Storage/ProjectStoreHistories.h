#pragma once

#include "Foundation/Base64.h"
#include "Foundation/Json.h"
#include "Storage/ProjectStore.h"

#include <QByteArray>
#include <memory>

// The two history members of a package, kept apart from the package code so that each archive's own
// reading, checking and replay stay behind one seam.
namespace zavo::ProjectStore::detail {

// Compact JSON with the keys of every object in sorted order. The text of `value`'s strings is released
// as it is written, so a document of large Base64 strings is never held twice.
QByteArray encodeSorted(Json&& value);
// The same writing appended to `out`, and an upper bound of the characters it adds, to size `out` once.
void appendSorted(QByteArray& out, Json&& value);
qsizetype sortedSizeBound(const Json& value);

// Parses a member's JSON text like json::parse, but allocates each string once at its exact size, so a
// member of large Base64 strings is held once, not three times, while it is parsed.
// With `imageTexts`, the Base64 text of each image of a history archive (the "png" member of each element
// of the root's "images") is decoded straight from `text` into `imageTexts`, and the document holds a
// reference to it that ActionHistoryArchive::fromJson resolves with the same list.
Json parseMember(const QByteArray& text, std::string_view reason, base64::DecodedTexts* imageTexts = nullptr);
// The same for a text given up to it: the largest image is decoded over the text itself, so the two are
// never held side by side.
Json parseMember(QByteArray&& text, std::string_view reason, base64::DecodedTexts* imageTexts = nullptr);

// A member's text handed over piece by piece, and its length.
struct StreamedText {
    ProjectPackageDirectory::Producer producer;
    std::int64_t size = 0;
};
// The whole text of `text`.
QByteArray collected(const StreamedText& text);

// Checks the archive and that its replay gives `scene` at `canvas`, then encodes it. The streamed form
// encodes each image's Base64 as it hands it over, so the member is never held whole.
StreamedText encodeHistoryText(const ActionHistoryArchive& history, const Scene& scene, Size canvas);
QByteArray encodeHistory(const ActionHistoryArchive& history, const Scene& scene, Size canvas);
// Decodes and checks the archive and that its replay gives `scene`. When the scene member carried no
// next number, `scene` takes the replayed one.
std::shared_ptr<const ActionHistoryArchive> decodeHistory(QByteArray bytes, const DecoderUserInfo& userInfo,
                                                          Scene& scene, bool sceneHadNextNumber, Size canvas);

// The chosen display of a desktop history, whose size must be the canvas's; the archive itself is not
// validated here.
DisplayPixels validatedDesktopDisplay(const DesktopHistoryArchive& history, Size canvas);
// The member's text, keys sorted; the caller validates the archive first.
StreamedText encodeDesktopHistoryText(const DesktopHistoryArchive& history);
QByteArray encodeDesktopHistory(const DesktopHistoryArchive& history);
// Parses (within the nesting limit), decodes and validates the member.
std::shared_ptr<const DesktopHistoryArchive> decodeDesktopHistory(QByteArray bytes,
                                                                  const DecoderUserInfo& userInfo);

} // namespace zavo::ProjectStore::detail
