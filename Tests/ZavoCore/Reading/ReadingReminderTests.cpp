/*
 * Checks the path from copied text to a reading reminder. A matcher normalises its keyword list,
 * then reports the terms found in a text and the topic that follows from them. Reminder content
 * decides whether its link is usable and whether there is anything to show. The configuration
 * holds keywords, interval and both contents: reading stored bytes checks their shape, while
 * normalized() afterwards enforces the limits.
 */
#include "Foundation/Json.h"
#include "Reading/ReadingReminder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace zavo {
namespace {

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

TEST(ReadingTopicMatcher, FactoryTermsFindWholeEnglishWordsAndChineseTermsAnywhere) {
    const ReadingTopicMatcher matcher(ReadingTopicMatcher::defaultKeywords());
    ASSERT_EQ(matcher.keywords().size(), 43); // the second "路加福音" is a duplicate
    EXPECT_EQ(matcher.keywords().count(text("路加福音")), 1);

    // A letter, digit or underscore touching an English term stops the match, while # and a full
    // stop leave the word whole. Case is ignored, and the match reports the configured spelling:
    // BIBLE gives Bible.
    const struct {
        const char* text;
        QStringList expected;
    } cases[] = {
        {"I closed my BIBLE.", {"Bible"}},
        {"#bible", {"Bible"}},
        {"Bibles on a shelf", {}},
        {"Bible2", {}},
        {"_Bible", {}},
        {"an amendment", {}},
        {"prayers", {}},
        {"Prayer, then church", {"prayer", "church"}},
        // A CJK ideograph is a letter, so an English term written against it is no whole word.
        {"书Bible", {}},
        {"我们今天一起读经好吗", {text("读经")}},
        {"nothing relevant at all", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        const ReadingTopicMatch match = matcher.match(text(c.text));
        EXPECT_EQ(match.keywords, c.expected) << c.text;
        // Finding any term means the bible topic; text without one, even empty text, falls back to
        // gospel.
        EXPECT_EQ(match.topic, c.expected.isEmpty() ? ReadingTopic::gospel : ReadingTopic::bible) << c.text;
    }
}

TEST(ReadingTopicMatcher, PlainTermsMatchInsideWordsAndNumbersAndComposedForms) {
    const QString decomposedCafe = QStringLiteral("cafe\u0301s");
    // Terms with an ASCII letter need word boundaries; the others are searched as plain
    // substrings. The accented case has capitals in the text and a lower-case term, so case is
    // ignored beyond ASCII too.
    const struct {
        QStringList keywords;
        QString text;
        QStringList expected;
    } cases[] = {
        // Digits are no ASCII letter: the term is found inside a longer number.
        {{"316"}, "John 2316", {"316"}},
        {{QStringLiteral("caf\u00E9")}, decomposedCafe, {}}, // whole word: "cafés" goes on with a letter
        // A term without an ASCII letter is searched in the composed text, whatever form was copied.
        {{QStringLiteral("\u00E9\u00E8")},
         QStringLiteral("xE\u0301E\u0300x"),
         {QStringLiteral("\u00E9\u00E8")}},
        {{QStringLiteral("经文")}, QStringLiteral("abc经文def"), {QStringLiteral("经文")}},
        // Overlapping terms are each found, the last one at the very end of the text.
        {{QStringLiteral("文字"), QStringLiteral("经文")},
         QStringLiteral("经文字"),
         {QStringLiteral("文字"), QStringLiteral("经文")}},
        // Metacharacters of a term are taken literally.
        {{"c++"}, "I write c++ daily", {"c++"}},
        {{"a.b"}, "axb", {}},
        {{}, "Bible", {}},
    };
    for (const auto& c : cases) {
        const ReadingTopicMatcher matcher(c.keywords);
        EXPECT_EQ(matcher.match(c.text).keywords, c.expected) << c.text.toStdString();
    }
}

TEST(ReadingTopicMatcher, StopsAfterEightFoundTermsInConfigurationOrder) {
    QStringList keywords;
    QString copied;
    for (int i = 0; i < 10; ++i) {
        keywords.append(QStringLiteral("term%1x").arg(QChar(u'a' + i)));
        // Prepending puts the terms into the text in reverse, termjx first and termax last.
        // Reporting in text order would start with termjx, whereas the expected eight run from
        // termax to termhx.
        copied.prepend(keywords.last() + QLatin1Char(' '));
    }
    const ReadingTopicMatch match = ReadingTopicMatcher(keywords).match(copied);
    EXPECT_EQ(match.topic, ReadingTopic::bible);
    EXPECT_EQ(match.keywords, keywords.mid(0, 8));
}

TEST(ReadingTopicMatcher, NormalisesKeywordLists) {
    QStringList many;
    for (int i = 0; i < 140; ++i)
        many.append(QStringLiteral("word%1").arg(i));
    // Trimming comes before the check for control characters, so the line feed after Bible does
    // not matter, while the tab inside a term drops it entirely. Lengths of 2 to 64 are kept,
    // counted after composing: e with a combining accent is one character and too short, but an x
    // behind it makes two.
    const struct {
        const char* name;
        QStringList input;
        QStringList expected;
    } cases[] = {
        {"trimmed", {" Bible\n"}, {"Bible"}},
        {"later duplicate in capitals dropped", {"Bible", "BIBLE", "bible"}, {"Bible"}},
        {"length bounds in characters",
         {"a", QString(64, u'b'), QString(65, u'c'), QStringLiteral("e\u0301x")},
         {QString(64, u'b'), QStringLiteral("\u00E9x")}},
        {"a combined character counts once", {QStringLiteral("e\u0301")}, {}},
        {"control and format characters",
         {"two\twords", QStringLiteral("zero\u200Bwidth"), "ok ok"},
         {"ok ok"}},
        {"blank lines", {"", "   ", "amen"}, {"amen"}},
        {"first 128 survivors", many, many.mid(0, 128)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadingTopicMatcher::normalizedKeywords(c.input), c.expected) << c.name;
    // The 1 MB keyword is only dropped, and 10,000 keywords come down to the cap.
    QStringList hostile(10'000, QStringLiteral("same"));
    // Placed first, so the oversized entry must be skipped without ending the pass over the rest.
    // The 10,000 equal entries then collapse into one as duplicates.
    hostile.prepend(QString(1 << 20, u'k'));
    EXPECT_EQ(ReadingTopicMatcher::normalizedKeywords(hostile), QStringList{"same"});
}

TEST(ReadingReminderContent, LinksAndContent) {
    // A missing url stands for a refused link. Surrounding spaces are trimmed and the scheme is
    // lowered, but a space inside, user information, port 0, an empty host, control or format
    // characters and the 2068-character link are refused.
    const struct {
        QString link;
        std::optional<QString> url;
    } links[] = {
        {"  https://example.com/read  ", "https://example.com/read"},
        {"HTTPS://example.com", "https://example.com"},
        {"http://example.com:65535/x", "http://example.com:65535/x"},
        {"", std::nullopt},
        {"https://exa mple.com", std::nullopt},
        {"ftp://example.com", std::nullopt},
        {"https://user@example.com", std::nullopt},
        {"https://user:pw@example.com", std::nullopt},
        {"https://example.com:0", std::nullopt},
        {"https://", std::nullopt},
        {"https:///path", std::nullopt},
        {QStringLiteral("https://example.com/\u0007"), std::nullopt},
        {QStringLiteral("https://exa\u200Bmple.com"), std::nullopt},
        {"https://example.com/" + QString(2048, u'a'), std::nullopt},
    };
    for (const auto& c : links) {
        const std::optional<QUrl> url = ReadingReminderContent{{}, {}, c.link}.url();
        ASSERT_EQ(url.has_value(), c.url.has_value()) << c.link.toStdString();
        if (url) {
            EXPECT_EQ(url->toString(), *c.url);
        }
    }

    // Either a body with visible text or a usable link is enough; a title alone is not, nor a link
    // that url() refuses.
    EXPECT_FALSE((ReadingReminderContent{"Title only", "", ""}.hasContent()));
    EXPECT_TRUE((ReadingReminderContent{"", "", "https://example.com"}.hasContent()));
    EXPECT_FALSE((ReadingReminderContent{"", " \n\t", "ftp://example.com"}.hasContent()));
    EXPECT_TRUE((ReadingReminderContent{"", "Psalm 23", ""}.hasContent()));
}

TEST(ReadingReminderConfiguration, Normalisation) {
    // The configuration starts with the factory list as it stands, duplicate included; the matcher
    // ends up with 43.
    EXPECT_EQ(ReadingReminderConfiguration().keywords.size(), 44);
    const double infinity = std::numeric_limits<double>::infinity();
    // Finite values below 60 rise to 60, and fractions stay. Infinities and NaN take 900 instead,
    // so the finite test has to precede the clamp, which would turn minus infinity into 60.
    const struct {
        double stored;
        double expected;
    } intervals[] = {{30, 60},        {-5, 60},         {60, 60},           {900.5, 900.5},
                     {infinity, 900}, {-infinity, 900}, {std::nan(""), 900}};
    for (const auto& c : intervals) {
        ReadingReminderConfiguration configuration;
        configuration.cooldownSeconds = c.stored;
        EXPECT_EQ(configuration.normalized().cooldownSeconds, c.expected) << c.stored;
    }

    ReadingReminderConfiguration configuration;
    configuration.enabled = true;
    configuration.paused = true;
    configuration.keywords = {" Bible ", "bible", "x"};
    // The title is trimmed before its cut to 120 characters. The body is not: its 2 spaces and
    // 2498 letters make 2500, and the cut to 2000 leaves 2 spaces and 1998 letters.
    configuration.bible = {"  " + QString(130, u't') + "  ", "  " + QString(2498, u'b'),
                           "  https://a.example  "};
    // A combined character counts once toward the title's limit.
    configuration.gospel = {QString(119, u'g') + QStringLiteral("e\u0301z"), "body", "not a link"};
    const ReadingReminderConfiguration normalized = configuration.normalized();
    EXPECT_TRUE(normalized.enabled);
    EXPECT_TRUE(normalized.paused);
    EXPECT_EQ(normalized.keywords, QStringList{"Bible"});
    EXPECT_EQ(normalized.bible.title, QString(120, u't'));
    EXPECT_EQ(normalized.bible.body, "  " + QString(1998, u'b'));
    EXPECT_EQ(normalized.bible.link, "https://a.example");
    // The cut falls between characters and the text stays decomposed: 119 letters and the accented
    // one make 120, although they take 121 UTF-16 units.
    EXPECT_EQ(normalized.gospel.title, QString(119, u'g') + QStringLiteral("e\u0301"));
    EXPECT_EQ(normalized.gospel.link, "not a link"); // not validated here
    EXPECT_EQ(normalized.normalized(), normalized);
}

TEST(ReadingReminderConfiguration, StoredJsonRoundTripsAndRefusesDamagedForms) {
    ReadingReminderConfiguration configuration;
    configuration.enabled = true;
    configuration.cooldownSeconds = 91;
    configuration.keywords = {"Bible", text("读经")};
    configuration.bible = {"Psalms", "The Lord is my shepherd", "https://example.com"};
    configuration.gospel = {"", text("福音"), ""};
    const QByteArray bytes = configuration.toBytes();
    EXPECT_EQ(ReadingReminderConfiguration::fromBytes(bytes), configuration);
    EXPECT_FALSE(bytes.contains('\n'));

    const Json good = configuration.toJson();
    EXPECT_EQ(good.size(), 6u);
    // Each call alters its own copy of the good object, so every form made here differs from a
    // readable one only by its change.
    auto with = [&](auto change) {
        Json changed = good;
        change(changed);
        return json::dumpBytes(changed);
    };
    // Keys beyond the stored ones are ignored.
    EXPECT_EQ(ReadingReminderConfiguration::fromBytes(with([](Json& j) { j["extra"] = 1; })), configuration);
    EXPECT_EQ(ReadingReminderConfiguration::fromBytes(with([](Json& j) { j["bible"]["extra"] = 1; })),
              configuration);

    // One missing key or wrong type refuses the whole record; nothing is converted or filled in
    // with a default, so neither the text 900 nor the number 1 for enabled passes.
    const struct {
        const char* name;
        QByteArray bytes;
    } refused[] = {
        {"no paused", with([](Json& j) { j.erase("paused"); })},
        {"interval as text", with([](Json& j) { j["cooldownSeconds"] = "900"; })},
        {"enabled as number", with([](Json& j) { j["enabled"] = 1; })},
        {"keyword not a string", with([](Json& j) { j["keywords"].push_back(3); })},
        {"keywords not an array", with([](Json& j) { j["keywords"] = "Bible"; })},
        {"content without link", with([](Json& j) { j["gospel"].erase("link"); })},
        {"content title null", with([](Json& j) { j["bible"]["title"] = nullptr; })},
        {"content not an object", with([](Json& j) { j["bible"] = "text"; })},
        {"an array", "[]"},
        {"not JSON", "{\"enabled\":"},
        {"empty", ""},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(ReadingReminderConfiguration::fromBytes(c.bytes).has_value()) << c.name;

    // A huge stored list still reads; normalisation brings it down when the matcher is made.
    const QByteArray many = with([](Json& j) {
        // The terms k0 to k9999 are all different, so dropping duplicates cannot shrink the list
        // and the cap of 128 has to.
        j["keywords"] = Json::array();
        for (int i = 0; i < 10'000; ++i)
            j["keywords"].push_back("k" + std::to_string(i));
    });
    const auto read = ReadingReminderConfiguration::fromBytes(many);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->normalized().keywords.size(), 128);
}

} // namespace
} // namespace zavo
