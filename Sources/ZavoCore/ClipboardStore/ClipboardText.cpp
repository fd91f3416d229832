/*
 * Checks, normalises and measures the UTF-8 text that the clipboard store keeps. normalizedTags
 * runs a tag through validUtf8, a scan for control characters, trimming and composition, and
 * compares case-folded keys to drop repeats. defaultTitle and that scan step through the text with
 * nextScalar, which checks nothing itself and so needs valid UTF-8. Counting and digesting take a
 * short path for ASCII and go through QString for the rest.
 */
#include "ClipboardStore/ClipboardText.h"

#include "ClipboardStore/ClipboardHistoryError.h"
#include "Foundation/Sha256.h"

#include <QString>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cstdint>

namespace zavo::ClipboardText {

namespace {

using Kind = ClipboardHistoryError::Kind;

constexpr std::size_t maximumTagCharacters = 32;
constexpr std::size_t maximumTags = 16;
constexpr std::size_t titleScalars = 80;

// A byte of 0x80 or more fails whether char is signed (negative, below 0x20) or unsigned (above
// 0x7e). Control characters must fail too, because CR LF is two bytes but one grapheme cluster.
bool isPrintableAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char ch) { return ch >= 0x20 && ch < 0x7f; });
}

// Unlike isPrintableAscii this lets control characters through, since composition leaves them
// unchanged as well.
bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool isLineBreak(char32_t scalar) {
    return (scalar >= 0x0a && scalar <= 0x0d) || scalar == 0x85 || scalar == 0x2028 || scalar == 0x2029;
}

bool isControl(char32_t scalar) {
    return scalar <= 0x1f || (scalar >= 0x7f && scalar <= 0x9f);
}

// Decodes the scalar at `at` of valid UTF-8 and moves past it.
char32_t nextScalar(std::string_view text, std::size_t& at) {
    // The lead byte alone gives the length. For ß, bytes C3 9F: one extra byte, C3 & 1F = 03, then
    // 03 << 6 | 1F = DF. The bound in the loop only stops reads past the end; it does not detect
    // broken text.
    const auto lead = static_cast<unsigned char>(text[at]);
    int extra = lead < 0x80 ? 0 : lead < 0xe0 ? 1 : lead < 0xf0 ? 2 : 3;
    char32_t scalar = extra == 0 ? lead : extra == 1 ? lead & 0x1f : extra == 2 ? lead & 0x0f : lead & 0x07;
    ++at;
    while (extra-- > 0 && at < text.size())
        scalar = (scalar << 6) | (static_cast<unsigned char>(text[at++]) & 0x3f);
    return scalar;
}

// Full case folding: ß and SS meet in "ss". Qt folds one code unit to one; its upper-casing applies the
// special mappings that fold into several letters, so upper-casing first gives the full folding. The two
// Turkish letters i are the exception: dotless ı folds to itself and İ to i with a combining dot above,
// while upper-casing first would make ı meet I and keep İ apart from its folding.
QString foldingKey(const QString& tag) {
    QString key;
    key.reserve(tag.size());
    qsizetype runStart = 0;
    // Folds the stretch between two Turkish letters in one go, so that mappings which lengthen the
    // text apply; an empty stretch adds nothing.
    const auto foldRun = [&](qsizetype end) {
        key += tag.sliced(runStart, end - runStart).toUpper().toCaseFolded();
    };
    for (qsizetype at = 0; at < tag.size(); ++at) {
        const char16_t unit = tag[at].unicode();
        if (unit != u'\u0131' && unit != u'\u0130')
            continue;
        foldRun(at);
        key += unit == u'\u0131' ? QStringView(u"\u0131") : QStringView(u"i\u0307");
        runStart = at + 1;
    }
    foldRun(tag.size());
    return key;
}

} // namespace

std::size_t characterCount(std::string_view text) {
    if (isPrintableAscii(text))
        return text.size();
    const QString string = qText(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
    std::size_t count = 0;
    // The finder starts at position 0 and each call moves to the next boundary, the last being the
    // end of the text, so the boundaries found equal the clusters. Empty text never gets here: it
    // passes the ASCII test and counts 0.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

bool tagWithinLimits(std::string_view tag) {
    return tag.size() <= maximumTagBytes && characterCount(tag) <= maximumTagCharacters;
}

std::vector<std::string> normalizedTags(const std::vector<std::string>& tags) {
    // Limits the raw input, blanks and repeats included, before any tag is looked at; the limit of
    // 16 further down applies to what is left.
    if (tags.size() > maximumTagsHandedIn)
        throw ClipboardHistoryError(Kind::invalidTags);
    std::vector<std::string> result;
    std::vector<QString> keys;
    for (const std::string& given : tags) {
        const std::string tag = validUtf8(given);
        // Runs before trimming, so a tag that ends in a line break is refused and not quietly
        // trimmed.
        for (std::size_t at = 0; at < tag.size();) {
            const char32_t scalar = nextScalar(tag, at);
            if (isControl(scalar) || isLineBreak(scalar))
                throw ClipboardHistoryError(Kind::invalidTags);
        }
        // Composition comes before the limits and the key, so e plus a combining acute counts and
        // compares like the single letter é.
        const QString cleaned = qText(tag).trimmed().normalized(QString::NormalizationForm_C);
        if (cleaned.isEmpty())
            continue;
        std::string utf8 = cleaned.toStdString();
        if (utf8.size() > maximumTagBytes || characterCount(utf8) > maximumTagCharacters)
            throw ClipboardHistoryError(Kind::invalidTags);
        // U+FF0C is the fullwidth comma.
        if (cleaned.contains(u',') || cleaned.contains(QChar(0xff0c)))
            throw ClipboardHistoryError(Kind::invalidTags);
        QString key = foldingKey(cleaned);
        // The first spelling wins: after "Straße", a later "STRASSE" has the same key "strasse"
        // and is dropped.
        if (std::find(keys.begin(), keys.end(), key) != keys.end())
            continue;
        keys.push_back(std::move(key));
        result.push_back(std::move(utf8));
        // Checked after the repeat test, so only a 17th distinct tag throws.
        if (result.size() > maximumTags)
            throw ClipboardHistoryError(Kind::invalidTags);
    }
    return result;
}

std::string defaultTitle(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t lineStart = at;
        std::size_t lineEnd = at;
        std::size_t scalars = 0;
        std::size_t cut = std::string_view::npos;
        // Reads one line. On a break, lineEnd stays in front of it while `at` is already past it,
        // which is where the next round starts. A line of 100 scalars sets `cut` after the 80th,
        // and the scan still goes on to the end of the line. Cutting at a scalar's end keeps the
        // title valid UTF-8, though it may split a grapheme cluster.
        while (at < text.size()) {
            const std::size_t before = at;
            if (isLineBreak(nextScalar(text, at))) {
                lineEnd = before;
                break;
            }
            lineEnd = at;
            if (++scalars == titleScalars && cut == std::string_view::npos)
                cut = at;
        }
        if (lineEnd > lineStart) {
            const std::size_t end = cut == std::string_view::npos ? lineEnd : std::min(cut, lineEnd);
            return std::string(text.substr(lineStart, end - lineStart));
        }
        // A CR LF pair is one break; the empty "line" between them is skipped like any empty line.
    }
    return "Text";
}

std::string canonicalDigest(std::string_view text) {
    // ASCII text is its own composition, so this gives the same digest as the path below without
    // converting.
    if (isAscii(text))
        return Sha256::hex(text.data(), text.size());
    const QByteArray composed = qText(text).normalized(QString::NormalizationForm_C).toUtf8();
    return Sha256::hex(composed);
}

bool isValidUtf8(std::string_view text) {
    std::size_t at = 0;
    const std::size_t size = text.size();
    while (at < size) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            ++at;
            continue;
        }
        int extra = 0;
        std::uint32_t scalar = 0;
        std::uint32_t minimum = 0;
        // C0 and C1 could only begin overlong forms, and F5 and above would pass U+10FFFF, so they
        // fall to the last branch together with stray continuation bytes.
        if (lead >= 0xc2 && lead <= 0xdf) {
            extra = 1;
            scalar = lead & 0x1f;
            minimum = 0x80;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            extra = 2;
            scalar = lead & 0x0f;
            minimum = 0x800;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            extra = 3;
            scalar = lead & 0x07;
            minimum = 0x10000;
        } else {
            return false;
        }
        // Needs the lead and all its continuation bytes: a two-byte lead as the last byte leaves 1
        // <= 1 and fails. The reads below rely on it.
        if (size - at <= static_cast<std::size_t>(extra))
            return false;
        for (int index = 1; index <= extra; ++index) {
            const auto next = static_cast<unsigned char>(text[at + static_cast<std::size_t>(index)]);
            if ((next & 0xc0) != 0x80)
                return false;
            scalar = (scalar << 6) | (next & 0x3f);
        }
        // The lead byte does not rule out everything: E0 80 80 decodes to 0, below the 0x800
        // minimum, and ED A0 80 to the surrogate D800.
        if (scalar < minimum || scalar > 0x10ffff || (scalar >= 0xd800 && scalar <= 0xdfff))
            return false;
        at += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

std::string validUtf8(std::string text) {
    // A replacement takes three bytes, so one broken byte makes the text longer. Byte limits
    // therefore have to be tested on the result, as normalizedTags does.
    if (isValidUtf8(text))
        return text;
    return qText(text).toStdString();
}

} // namespace zavo::ClipboardText
