#pragma once

#include "Foundation/EnumNames.h"
#include "Foundation/Json.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace zavo {

// The two reading topics, in the order normalisation walks them.
enum class ReadingTopic { bible, gospel };

template <> struct EnumNames<ReadingTopic> {
    static constexpr std::array<std::string_view, 2> names{"bible", "gospel"};
};

// The outcome of classifying one copied text. It never holds the text itself: only the topic and the
// configured terms that were found.
struct ReadingTopicMatch {
    ReadingTopic topic = ReadingTopic::gospel;
    QStringList keywords; // in configuration order, at most `maximumFoundTerms`; empty exactly for gospel

    bool operator==(const ReadingTopicMatch&) const = default;
};

// Sorts a text into a topic by the configured keywords. Expressions are compiled once here and never
// change afterwards, so a copy may be handed to a worker thread.
class ReadingTopicMatcher {
public:
    struct Term {
        QString keyword;
        std::optional<QRegularExpression> wholeWord; // only for keywords holding an ASCII letter
        // Whether letter case can change a match: false for terms of uncased characters only (Chinese,
        // digits), which are then sought as they are, much faster and with the same result.
        bool cased = true;
    };

    static constexpr int minimumKeywordLength = 2;
    static constexpr int maximumKeywordLength = 64;
    static constexpr int maximumKeywords = 128;
    static constexpr int maximumFoundTerms = 8;

    static const QStringList& defaultKeywords();
    // Trimmed, composed (NFC), 2...64 characters, free of Cc/Cf, first of each case-insensitive key,
    // at most 128, in input order.
    static QStringList normalizedKeywords(const QStringList& keywords);

    explicit ReadingTopicMatcher(const QStringList& keywords = {});

    const QStringList& keywords() const { return keywords_; }
    const std::vector<Term>& terms() const { return terms_; }

    // Reads `text` only; nothing of it is kept.
    ReadingTopicMatch match(const QString& text) const;

private:
    QStringList keywords_;
    std::vector<Term> terms_;
    // The uncased terms by their first code unit, so that one pass over the text finds them all.
    std::shared_ptr<const std::unordered_multimap<char16_t, std::size_t>> plainStarts_;
};

// The user's own reading content for one topic.
struct ReadingReminderContent {
    static constexpr qsizetype maximumLinkLength = 2'048;

    QString title;
    QString body;
    QString link;

    bool operator==(const ReadingReminderContent&) const = default;

    // The link as a plain http or https address, or none.
    std::optional<QUrl> url() const;
    // A body that is more than white space, or a valid link; a title alone is no content.
    bool hasContent() const;

    Json toJson() const;
    // Throws CoreError when a key is missing or of the wrong type.
    static ReadingReminderContent fromJson(const Json& value);
};

// Everything the user configures for the personal reading reminder.
struct ReadingReminderConfiguration {
    static constexpr const char* storageKey = "personalReadingReminderConfiguration";
    static constexpr double minimumCooldownSeconds = 60;
    static constexpr double defaultCooldownSeconds = 900;
    static constexpr int maximumTitleLength = 120;
    static constexpr int maximumBodyLength = 2'000;

    bool enabled = false;
    bool paused = false;
    double cooldownSeconds = defaultCooldownSeconds;
    QStringList keywords = ReadingTopicMatcher::defaultKeywords();
    ReadingReminderContent bible;
    ReadingReminderContent gospel;

    bool operator==(const ReadingReminderConfiguration&) const = default;

    const ReadingReminderContent& content(ReadingTopic topic) const;
    ReadingReminderContent& content(ReadingTopic topic);
    ReadingReminderConfiguration normalized() const;

    // The stored JSON object: all six keys are required when reading, and any missing key or wrong
    // type makes the whole configuration unreadable (CoreError). Writing a configuration whose interval
    // is not finite throws JsonEncodingError; a normalised one always writes.
    Json toJson() const;
    static ReadingReminderConfiguration fromJson(const Json& value);
    QByteArray toBytes() const;
    // The configuration the bytes hold, or none when they are no readable configuration.
    static std::optional<ReadingReminderConfiguration> fromBytes(const QByteArray& bytes);
};

} // namespace zavo
