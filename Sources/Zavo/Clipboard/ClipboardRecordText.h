#pragma once

#include "ClipboardStore/ClipboardHistoryEntry.h"

#include <QString>
#include <cstdint>
#include <string_view>

namespace zavo {

class Localizer;

// How a clipboard record reads in the list, the preview and the alerts. Texts of up to 1 MiB are
// stored, so every function here reads only as far into a text as its answer needs.
namespace ClipboardRecordText {

inline constexpr int titleCharacters = 120;
inline constexpr int summaryCharacters = 220;
inline constexpr int alertTitleCharacters = 80;

// The first `count` user-perceived characters of `text`.
QString firstCharacters(const QString& text, int count);

// The record's title when it is not blank; else the first non-empty line of its text, cut to 120
// characters; else "Untitled text" or "Untitled image", translated.
QString displayTitle(const ClipboardHistoryEntry& record, const Localizer& localizer);

// The record's one-line summary: "Images · size" for an image, else its text with line feeds and carriage
// returns as spaces, cut to 220 characters.
QString summary(const ClipboardHistoryEntry& record, const Localizer& localizer);

// "Pinned records · Favorites" as far as they apply, else the date of the last change.
QString metadata(const ClipboardHistoryEntry& record, const Localizer& localizer);

QString byteCountString(std::int64_t bytes, const Localizer& localizer);
// Short date and short time in the interface language's locale, in local time.
QString dateString(const Date& date, const Localizer& localizer);

} // namespace ClipboardRecordText
} // namespace zavo
