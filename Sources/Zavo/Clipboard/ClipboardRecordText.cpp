/*
 * Derives the words shown for a record: title, summary, badges or date. Stored UTF-8 text is
 * decoded in windows that start at 1024 bytes and double until the answer is certain, so a long
 * text is rarely read to its end. Lengths are counted in grapheme clusters, which keeps an
 * accented letter or a joined emoji whole when text is cut.
 */
#include "Clipboard/ClipboardRecordText.h"

#include "Library/LibraryByteCount.h"
#include "Localization/Localizer.h"

#include <QLocale>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace zavo::ClipboardRecordText {
namespace {

// Besides line feed and carriage return, these are vertical tab, form feed, next line and the
// Unicode line and paragraph separators.
bool isLineBreak(QChar c) {
    const char16_t u = c.unicode();
    return u == 0x0A || u == 0x0B || u == 0x0C || u == 0x0D || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// The first `bytes` bytes of `text` decoded, cut back to a whole UTF-8 sequence.
QString leadingWindow(std::string_view text, std::size_t bytes) {
    if (bytes >= text.size())
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    // Steps back while the first byte left out is a continuation byte (10xxxxxx). If a three-byte
    // character starts at byte 1023, a limit of 1024 falls on its second byte and moves back to
    // 1023, which leaves the whole character out.
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
        --bytes;
    return QString::fromUtf8(text.data(), qsizetype(bytes));
}

// Stops at `atMost`, so asking whether a text exceeds a limit costs no more than limit + 1 steps.
int characterCount(const QString& text, int atMost) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (count < atMost && finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// Reads growing windows of `text` until `enough` says the window answers the question.
template <class Answer> QString readLeading(std::string_view text, Answer answer) {
    // `answer` must return a value once `whole` is true, or the loop never ends. Each window is
    // decoded from the start again, but doubling keeps the total work within a small multiple of
    // the last window. An empty text is whole at the first pass.
    for (std::size_t bytes = 1024;; bytes *= 2) {
        const bool whole = bytes >= text.size();
        if (auto result = answer(leadingWindow(text, bytes), whole))
            return *result;
    }
}

} // namespace

QString firstCharacters(const QString& text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // A text with fewer than `count` characters is returned unchanged.
    for (int i = 0; i < count; ++i)
        if (finder.toNextBoundary() == -1)
            return text;
    const qsizetype end = finder.position();
    return end < 0 ? text : text.left(end);
}

QString displayTitle(const ClipboardHistoryEntry& record, const Localizer& localizer) {
    const QString title = QString::fromStdString(record.title);
    if (!title.trimmed().isEmpty())
        return title;
    if (record.kind == ClipboardContentKind::text && record.text && !record.text->empty()) {
        const std::string_view text = *record.text;
        const QString line =
            readLeading(text, [](const QString& window, bool whole) -> std::optional<QString> {
                qsizetype start = 0;
                while (start < window.size() && isLineBreak(window[start]))
                    ++start;
                // Only line breaks so far: a larger window may still reach a line. When the whole
                // text is breaks, the window itself is returned, and the blank test below turns it
                // into the untitled name.
                if (start == window.size())
                    return whole ? std::optional<QString>(window) : std::nullopt;
                qsizetype end = start;
                while (end < window.size() && !isLineBreak(window[end]))
                    ++end;
                const QString piece = window.mid(start, end - start);
                // The piece is complete when a break ends it inside the window, or when it already holds
                // more characters than the title shows and is not blank.
                if (end < window.size() || whole ||
                    (!piece.trimmed().isEmpty() &&
                     characterCount(piece, titleCharacters + 1) > titleCharacters))
                    return piece;
                return std::nullopt;
            });
        if (!line.trimmed().isEmpty())
            return firstCharacters(line, titleCharacters);
    }
    return localizer.string(record.kind == ClipboardContentKind::image ? QStringLiteral("Untitled image")
                                                                       : QStringLiteral("Untitled text"));
}

QString summary(const ClipboardHistoryEntry& record, const Localizer& localizer) {
    if (record.kind == ClipboardContentKind::image)
        return localizer.string(QStringLiteral("Image")) + QStringLiteral(" · ") +
               byteCountString(record.byteCount, localizer);
    const std::string_view text = record.text ? std::string_view(*record.text) : std::string_view();
    const QString line = readLeading(text, [](QString window, bool whole) -> std::optional<QString> {
        // Each break becomes one space before counting, so CR LF, a single grapheme cluster,
        // counts as two characters here.
        window.replace(QLatin1Char('\n'), QLatin1Char(' '));
        window.replace(QLatin1Char('\r'), QLatin1Char(' '));
        // One character more than is shown must be present, since the last one in a window may be
        // cut short. With 221 counted, the first 220 are complete.
        if (whole || characterCount(window, summaryCharacters + 1) > summaryCharacters)
            return window;
        return std::nullopt;
    });
    return firstCharacters(line, summaryCharacters);
}

QString metadata(const ClipboardHistoryEntry& record, const Localizer& localizer) {
    QStringList badges;
    if (record.isPinned)
        badges << localizer.string(QStringLiteral("Pinned records"));
    if (record.isFavorite)
        badges << localizer.string(QStringLiteral("Favorites"));
    // The date appears only when the record is neither pinned nor a favourite.
    return badges.isEmpty() ? dateString(record.updatedAt, localizer) : badges.join(QStringLiteral(" · "));
}

QString byteCountString(std::int64_t bytes, const Localizer& localizer) {
    return libraryByteCountText(bytes, localizer);
}

QString dateString(const Date& date, const Localizer& localizer) {
    const QLocale locale(localizer.languageCode());
    return locale.toString(date.toQDateTime().toLocalTime(), QLocale::ShortFormat);
}

} // namespace zavo::ClipboardRecordText
