/*
 * Holds the rules for the user's notice: what counts as blank, how the banner line is built, which
 * links may be opened and how the settings are stored. Blankness is judged on trimmed text, while
 * the length limits in the final check count the text as typed. Reading the stored form checks
 * only its structure and types, so the content rules apply only once validation is called. Text is
 * scanned by whole code points, so a surrogate pair is tested as one character.
 */
#include "Advertisement/GeneralAdvertisementConfiguration.h"

#include <QChar>
#include <QStringList>

namespace zavo {

namespace {

using Configuration = GeneralAdvertisementConfiguration;

// The Unicode White_Space property: a link may hold none of these anywhere.
bool hasWhiteSpaceProperty(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// The format category covers invisible characters such as U+200B, which the white space test does
// not include.
bool isControl(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

template <class Test> bool anyScalar(const QString& text, Test test) {
    for (const char32_t scalar : text.toUcs4())
        if (test(scalar))
            return true;
    return false;
}

// The authority of "scheme://authority/...": up to the first "/", "?" or "#" after the slashes.
QString authorityOf(const QString& link) {
    const qsizetype start = link.indexOf(QStringLiteral("://"));
    if (start < 0)
        return {};
    QString rest = link.mid(start + 3);
    // Each pass shortens what the one before left, so the earliest delimiter wins whatever the
    // order here: "a.example?x/y" is cut to "a.example?x" and then to "a.example".
    for (const QChar end : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = rest.indexOf(end);
        if (at >= 0)
            rest.truncate(at);
    }
    return rest;
}

} // namespace

bool Configuration::isWhitespaceOrNewline(char32_t scalar) {
    // Qt puts these in the control category, not among the separators, so the switch below would
    // miss them.
    if (scalar == 0x09 || (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85)
        return true;
    switch (QChar::category(scalar)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QString Configuration::trimmed(const QString& text) {
    const std::u32string scalars = text.toStdU32String();
    std::size_t first = 0;
    std::size_t last = scalars.size();
    while (first < last && isWhitespaceOrNewline(scalars[first]))
        ++first;
    // For text that is all white space, first has already reached the end, so this loop stops at
    // once and the result is empty.
    while (last > first && isWhitespaceOrNewline(scalars[last - 1]))
        --last;
    return QString::fromStdU32String(scalars.substr(first, last - first));
}

bool Configuration::hasContent() const {
    return !trimmed(title).isEmpty() || !trimmed(body).isEmpty();
}

QString Configuration::bannerText() const {
    QStringList parts;
    // A blank part is left out, so the separator appears only between two texts.
    for (const QString& text : {trimmed(title), trimmed(body)})
        if (!text.isEmpty())
            parts.append(text);
    const std::u32string joined = parts.join(QStringLiteral(" \u00B7 ")).toStdU32String();
    // Every run of white space and line breaks becomes one space; the separator's own spaces stay single.
    QStringList pieces;
    // Collects one word at a time. With the title "Big  sale" and the body "Today", the second
    // space finds the piece empty and adds nothing, which gives "Big sale · Today".
    std::u32string piece;
    for (const char32_t scalar : joined) {
        if (isWhitespaceOrNewline(scalar)) {
            if (!piece.empty())
                pieces.append(QString::fromStdU32String(piece));
            piece.clear();
        } else {
            piece.push_back(scalar);
        }
    }
    // The joined text ends without white space, so the last word is still waiting here and would
    // otherwise be lost.
    if (!piece.empty())
        pieces.append(QString::fromStdU32String(piece));
    return pieces.join(QLatin1Char(' '));
}

std::optional<QUrl> Configuration::webURL(const QString& link) {
    const QString text = trimmed(link);
    // White space around the link is forgiven, inside it is not. The length is measured after
    // trimming, in UTF-16 units.
    if (text.isEmpty() || text.size() > maximumLinkLength || anyScalar(text, hasWhiteSpaceProperty))
        return std::nullopt;
    // Strict mode makes a malformed address invalid, where the tolerant default would try to
    // repair it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QStringLiteral("https") && scheme != QStringLiteral("http"))
        return std::nullopt;
    // The host as typed, too: name preparation would quietly drop a format character such as U+200B.
    const auto unfit = [](char32_t c) {
        return isWhitespaceOrNewline(c) || isControl(c);
    };
    // Full decoding lets the test see percent-encoded characters as the characters they stand for.
    const QString host = url.host(QUrl::FullyDecoded);
    if (host.isEmpty() || anyScalar(host, unfit) || anyScalar(authorityOf(text), unfit))
        return std::nullopt;
    // QUrl keeps -1 for "no port" and refuses ports above 65,535 as invalid; 0 it would accept.
    if (url.port() == 0)
        return std::nullopt;
    // Any user information, even an empty one before "@", names an account rather than a web page.
    if (!url.userName().isEmpty() || !url.password().isEmpty() ||
        authorityOf(text).contains(QLatin1Char('@')))
        return std::nullopt;
    if (url.toString().isEmpty())
        return std::nullopt;
    // Built from the trimmed text, so it can differ from the link as stored.
    return url;
}

Configuration Configuration::validated() const {
    // Surrounding spaces count here: a title of 200 letters and 57 spaces is 257 long and is
    // refused.
    if (title.size() > maximumTitleLength || body.size() > maximumBodyLength)
        throw GeneralAdvertisementError::invalid(textTooLong);
    if (link.size() > maximumLinkLength)
        throw GeneralAdvertisementError::invalid(linkTooLong);
    // A blank link means no link and passes. The untrimmed length was checked first, so an
    // overlong link gets its own message rather than this one.
    if (!trimmed(link).isEmpty() && !webURL(link))
        throw GeneralAdvertisementError::invalid(invalidLink);
    // A notice with both displays off may stay empty, so an unwritten one can still be saved.
    if ((bannerEnabled || popupEnabled) && !hasContent())
        throw GeneralAdvertisementError::invalid(contentRequired);
    return *this;
}

Json Configuration::toJson() const {
    // The member names must match those fromJson asks for, since it fails on a missing one.
    Json object = Json::object();
    object["title"] = title.toStdString();
    object["body"] = body.toStdString();
    object["link"] = link.toStdString();
    object["bannerEnabled"] = bannerEnabled;
    object["popupEnabled"] = popupEnabled;
    object["frequency"] = json::enumCase(frequency);
    return object;
}

Configuration Configuration::fromJson(const Json& value) {
    constexpr std::string_view reason = "general advertisement";
    const Json& object = json::object(value, reason);
    auto text = [&](std::string_view key) {
        return QString::fromStdString(json::toString(json::required(object, key, reason), reason));
    };
    auto flag = [&](std::string_view key) {
        const Json& member = json::required(object, key, reason);
        // A number is no Boolean here, as the platform's decoder would have it.
        if (!member.is_boolean())
            json::fail(reason);
        return member.get<bool>();
    };
    // Filled locally and returned only when every member has been read, so a failure never yields
    // a half-read notice. Lengths, link and content are not checked here; that takes a call to
    // validated.
    Configuration configuration;
    configuration.title = text("title");
    configuration.body = text("body");
    configuration.link = text("link");
    configuration.bannerEnabled = flag("bannerEnabled");
    configuration.popupEnabled = flag("popupEnabled");
    configuration.frequency = json::toEnum<Frequency>(json::required(object, "frequency", reason), reason);
    return configuration;
}

} // namespace zavo
