/*
 * Sorts a copied text into one of two topics by the configured keywords, and cleans, writes and
 * reads the settings behind that choice. The matcher's constructor normalises the keywords once
 * and prepares a search for each; match() then only reads that state and combines the results in
 * configuration order. The settings' normalized() applies the same keyword cleaning and also
 * bounds the titles, bodies and interval. Reading from JSON applies none of these limits, so code
 * that depends on them has to call normalized() after loading.
 */
#include "Reading/ReadingReminder.h"

#include "Advertisement/GeneralAdvertisementConfiguration.h"
#include "Foundation/JsonReader.h"
#include "TextBlocks/GraphemeClusters.h"

#include <QSet>
#include <cmath>

namespace zavo {

namespace {

QString trimmed(const QString& text) {
    return GeneralAdvertisementConfiguration::trimmed(text);
}

// Takes a whole code point, not a UTF-16 unit: a format character above U+FFFF is stored as two
// surrogates, and neither half has the category looked for here.
bool isControlOrFormat(char32_t scalar) {
    const QChar::Category category = QChar::category(scalar);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

// Decides whether a keyword is matched as a whole word. Accented Latin, Cyrillic or Chinese
// letters do not count, so a keyword made only of those is sought as a substring.
bool hasASCIILetter(const QString& text) {
    for (const QChar c : text)
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
            return true;
    return false;
}

// The first `count` user-perceived characters of `text`.
QString prefixOfCharacters(const QString& text, int count) {
    // Every character takes at least one code unit, so a short text needs no segmentation.
    if (text.size() <= count)
        return text;
    const std::vector<Utf16Range> clusters = graphemeClusters(text);
    if (clusters.size() <= std::size_t(count))
        return text;
    // The cluster at index `count` is the first one to drop, so cutting where it starts keeps
    // exactly `count` characters and never splits a surrogate pair or a combining sequence. With a
    // count of 120 the cut falls before the 121st character.
    return text.left(qsizetype(clusters[std::size_t(count)].location));
}

// No character of `text` has a case or folds to another: case folding only ever yields cased letters,
// so a case-insensitive search for such a text finds exactly what a plain one finds.
bool isUncased(const QString& text) {
    // "圣经" and "2024" pass, "Bible" does not. A nonspacing mark also counts as cased, which sends
    // its keyword to the slower case-insensitive search.
    const std::u32string scalars = text.toStdU32String();
    return std::none_of(scalars.begin(), scalars.end(), [](char32_t scalar) {
        const QChar::Category category = QChar::category(scalar);
        return category == QChar::Letter_Lowercase || category == QChar::Letter_Uppercase ||
               category == QChar::Letter_Titlecase || category == QChar::Mark_NonSpacing ||
               QChar::toCaseFolded(scalar) != scalar || QChar::toUpper(scalar) != scalar;
    });
}

} // namespace

// ---- matcher

const QStringList& ReadingTopicMatcher::defaultKeywords() {
    // "Christ" and "Christian" are both needed because Latin terms match whole words only. The
    // list holds "路加福音" twice; normalizedKeywords() keeps the first.
    static const QStringList keywords = {
        // simplified Chinese
        QStringLiteral("圣经"), QStringLiteral("读经"), QStringLiteral("经文"), QStringLiteral("查经"),
        QStringLiteral("旧约"), QStringLiteral("新约"), QStringLiteral("诗篇"), QStringLiteral("箴言"),
        QStringLiteral("耶稣"), QStringLiteral("基督"), QStringLiteral("祷告"), QStringLiteral("教会"),
        QStringLiteral("主日"), QStringLiteral("阿门"), QStringLiteral("哈利路亚"),
        QStringLiteral("马太福音"), QStringLiteral("马可福音"), QStringLiteral("路加福音"),
        QStringLiteral("约翰福音"), QStringLiteral("罗马书"),
        // traditional Chinese ("路加福音" is written alike in both scripts)
        QStringLiteral("聖經"), QStringLiteral("讀經"), QStringLiteral("舊約"), QStringLiteral("詩篇"),
        QStringLiteral("耶穌"), QStringLiteral("禱告"), QStringLiteral("教會"), QStringLiteral("阿門"),
        QStringLiteral("哈利路亞"), QStringLiteral("馬太福音"), QStringLiteral("馬可福音"),
        QStringLiteral("路加福音"), QStringLiteral("約翰福音"), QStringLiteral("羅馬書"),
        // English
        QStringLiteral("Bible"), QStringLiteral("Scripture"), QStringLiteral("Jesus"),
        QStringLiteral("Christ"), QStringLiteral("Christian"), QStringLiteral("Gospel"),
        QStringLiteral("prayer"), QStringLiteral("church"), QStringLiteral("amen"),
        QStringLiteral("hallelujah")};
    return keywords;
}

QStringList ReadingTopicMatcher::normalizedKeywords(const QStringList& keywords) {
    QStringList result;
    QSet<QString> seen;
    for (const QString& keyword : keywords) {
        // The limit counts accepted keywords, so rejected or repeated entries before them do not
        // use up places.
        if (result.size() == maximumKeywords)
            break;
        const QString composed = trimmed(keyword).normalized(QString::NormalizationForm_C);
        // Cheap bounds before segmenting: a character takes 1 or more code units.
        if (composed.size() < minimumKeywordLength)
            continue;
        // Length is measured in visible characters: a single emoji may take two code units and
        // pass the check above, yet it is one character and is dropped here.
        const std::size_t characters = graphemeClusters(composed).size();
        if (characters < std::size_t(minimumKeywordLength) || characters > std::size_t(maximumKeywordLength))
            continue;
        const std::u32string scalars = composed.toStdU32String();
        if (std::any_of(scalars.begin(), scalars.end(), isControlOrFormat))
            continue;
        // The lowercased form serves only for comparison. Given "Bible" and then "BIBLE", the
        // second is skipped and the first keeps its spelling.
        const QString key = composed.toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        result.append(composed);
    }
    return result;
}

// terms_ is filled in the order of keywords_, and the term indexes used below and in match() rely
// on that order staying fixed.
ReadingTopicMatcher::ReadingTopicMatcher(const QStringList& keywords)
    : keywords_(normalizedKeywords(keywords)) {
    terms_.reserve(std::size_t(keywords_.size()));
    for (const QString& keyword : std::as_const(keywords_)) {
        Term term{keyword, std::nullopt, !isUncased(keyword)};
        if (hasASCIILetter(keyword)) {
            // Lookarounds are used instead of \b because \b depends on the keyword's own edge
            // characters and would fail after a term such as "C++". A letter of any script, a
            // digit or an underscore beside the keyword blocks the match, so "amen" is not found
            // in "amendment". Escaping makes punctuation in a keyword literal.
            QRegularExpression expression(
                QStringLiteral("(?<![\\p{L}\\p{N}_])") + QRegularExpression::escape(keyword) +
                    QStringLiteral("(?![\\p{L}\\p{N}_])"),
                QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
            // If the expression is not valid, wholeWord stays empty and match() falls back to a
            // case-insensitive substring search for this term.
            if (expression.isValid()) {
                // Compiled here, once per configuration, never on a copied text.
                expression.optimize();
                term.wholeWord = std::move(expression);
            }
        }
        terms_.push_back(std::move(term));
    }
    // A multimap, since several terms can share a first code unit: "马太福音" and "马可福音" are both
    // filed under "马". Taking front() is sound because normalised keywords are never empty. Copies
    // of the matcher share this index, which is constant once stored.
    auto starts = std::make_shared<std::unordered_multimap<char16_t, std::size_t>>();
    for (std::size_t index = 0; index < terms_.size(); ++index)
        if (!terms_[index].wholeWord && !terms_[index].cased)
            starts->emplace(terms_[index].keyword.front().unicode(), index);
    plainStarts_ = std::move(starts);
}

ReadingTopicMatch ReadingTopicMatcher::match(const QString& text) const {
    ReadingTopicMatch result;
    std::optional<QString> composed; // made only when a plain term needs it
    // The uncased terms are sought all at once, in one pass over the text: each place that starts like
    // one of them is compared with it.
    std::vector<bool> plainFound(terms_.size(), false);
    if (plainStarts_ && !plainStarts_->empty()) {
        // The keywords are in composed form and are compared unit by unit, so the text has to be
        // composed too.
        composed = text.normalized(QString::NormalizationForm_C);
        const QStringView view(*composed);
        // In "读圣经", position 0 tries "读经" and fails, and position 1 finds "圣经". Terms already
        // found are not compared again.
        for (qsizetype at = 0; at < view.size(); ++at) {
            const auto [first, last] = plainStarts_->equal_range(view[at].unicode());
            for (auto entry = first; entry != last; ++entry)
                if (!plainFound[entry->second] && view.sliced(at).startsWith(terms_[entry->second].keyword))
                    plainFound[entry->second] = true;
        }
    }
    // Walking the terms rather than the text gives the result in configuration order, wherever the
    // words stand in the text.
    for (std::size_t index = 0; index < terms_.size(); ++index) {
        const Term& term = terms_[index];
        bool found = false;
        if (term.wholeWord) {
            found = term.wholeWord->match(text).hasMatch();
        } else if (!term.cased) {
            found = plainFound[index];
        } else {
            // Reached by cased terms without a usable whole-word expression, such as Cyrillic
            // ones. The composed text is reused if the pass above already made it.
            if (!composed)
                composed = text.normalized(QString::NormalizationForm_C);
            found = composed->contains(term.keyword, Qt::CaseInsensitive);
        }
        if (!found)
            continue;
        result.keywords.append(term.keyword);
        // Stopping here also saves running the remaining expressions, as further hits could not
        // change the topic.
        if (result.keywords.size() == maximumFoundTerms)
            break;
    }
    // Gospel is the fallback for any text without a hit, including an empty one.
    result.topic = result.keywords.isEmpty() ? ReadingTopic::gospel : ReadingTopic::bible;
    return result;
}

// ---- content

std::optional<QUrl> ReadingReminderContent::url() const {
    const QString text = trimmed(link);
    if (text.isEmpty() || text.size() > maximumLinkLength)
        return std::nullopt;
    // White space at the ends is already trimmed, so any found here lies inside the link and
    // rejects it.
    const std::u32string scalars = text.toStdU32String();
    for (const char32_t scalar : scalars)
        if (GeneralAdvertisementConfiguration::isWhitespaceOrNewline(scalar) || isControlOrFormat(scalar))
            return std::nullopt;
    // The remaining rules (scheme, no user part, a clean host, a port within 1...65535) are the web
    // link rules of the user's notice.
    return GeneralAdvertisementConfiguration::webURL(text);
}

bool ReadingReminderContent::hasContent() const {
    // A non-blank body is enough by itself, so an invalid link beside it does not make the content
    // count as empty.
    return !trimmed(body).isEmpty() || url().has_value();
}

Json ReadingReminderContent::toJson() const {
    Json object = Json::object();
    object["title"] = title.toStdString();
    object["body"] = body.toStdString();
    object["link"] = link.toStdString();
    return object;
}

ReadingReminderContent ReadingReminderContent::fromJson(const Json& value) {
    constexpr std::string_view reason = "reading reminder content";
    const Json& object = json::object(value, reason);
    auto text = [&](std::string_view key) {
        return QString::fromStdString(json::toString(json::required(object, key, reason), reason));
    };
    // The values fill the members by position, so their order has to follow the declaration of
    // title, body and link.
    return ReadingReminderContent{text("title"), text("body"), text("link")};
}

// ---- configuration

const ReadingReminderContent& ReadingReminderConfiguration::content(ReadingTopic topic) const {
    return topic == ReadingTopic::bible ? bible : gospel;
}

ReadingReminderContent& ReadingReminderConfiguration::content(ReadingTopic topic) {
    return topic == ReadingTopic::bible ? bible : gospel;
}

ReadingReminderConfiguration ReadingReminderConfiguration::normalized() const {
    ReadingReminderConfiguration result = *this;
    result.keywords = ReadingTopicMatcher::normalizedKeywords(keywords);
    for (const ReadingTopic topic : {ReadingTopic::bible, ReadingTopic::gospel}) {
        ReadingReminderContent& content = result.content(topic);
        // Trimming comes before the cut, so leading blanks do not use up the title's 120
        // characters. The body is only cut, which keeps its own spacing, and the link is not
        // validated until url() is called.
        content.title = prefixOfCharacters(trimmed(content.title), maximumTitleLength);
        content.body = prefixOfCharacters(content.body, maximumBodyLength);
        content.link = trimmed(content.link);
    }
    // Finiteness is tested first because std::max would let a NaN through. An interval of 10
    // becomes 60, 3600 stays, and NaN or infinity becomes 900.
    result.cooldownSeconds = std::isfinite(cooldownSeconds)
                                 ? std::max(cooldownSeconds, minimumCooldownSeconds)
                                 : defaultCooldownSeconds;
    return result;
}

// These key names are the stored format and have to stay the same as those fromJson() asks for.
Json ReadingReminderConfiguration::toJson() const {
    Json object = Json::object();
    object["enabled"] = enabled;
    object["paused"] = paused;
    object["cooldownSeconds"] = json::number(cooldownSeconds);
    Json list = Json::array();
    for (const QString& keyword : keywords)
        list.push_back(keyword.toStdString());
    object["keywords"] = std::move(list);
    object["bible"] = bible.toJson();
    object["gospel"] = gospel.toJson();
    return object;
}

ReadingReminderConfiguration ReadingReminderConfiguration::fromJson(const Json& value) {
    constexpr std::string_view reason = "reading reminder configuration";
    const Json& object = json::object(value, reason);
    ReadingReminderConfiguration configuration;
    configuration.enabled = json::toBool(json::required(object, "enabled", reason), reason);
    configuration.paused = json::toBool(json::required(object, "paused", reason), reason);
    configuration.cooldownSeconds = json::toDouble(json::required(object, "cooldownSeconds", reason), reason);
    const Json& list = json::required(object, "keywords", reason);
    if (!list.is_array())
        json::fail(reason);
    // A new configuration starts with the default keywords. Without clearing them the stored ones
    // would be added to the defaults, and a list the user had emptied would come back full.
    configuration.keywords.clear();
    configuration.keywords.reserve(qsizetype(list.size()));
    for (const Json& keyword : list)
        configuration.keywords.append(QString::fromStdString(json::toString(keyword, reason)));
    configuration.bible = ReadingReminderContent::fromJson(json::required(object, "bible", reason));
    configuration.gospel = ReadingReminderContent::fromJson(json::required(object, "gospel", reason));
    return configuration;
}

QByteArray ReadingReminderConfiguration::toBytes() const {
    return json::dumpBytes(toJson());
}

std::optional<ReadingReminderConfiguration> ReadingReminderConfiguration::fromBytes(const QByteArray& bytes) {
    // Failures thrown while the members are read end as an empty result, so the caller gets a
    // whole configuration or none, never a partly filled one.
    try {
        Json root;
        if (!json::readDocument(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                json::Grammar::member, root))
            return std::nullopt;
        return fromJson(root);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace zavo
