/*
 * Checks the strings shown for a clipboard record: its title, its one-line summary and its
 * metadata. Records are built in memory and passed with a localizer set to a fixed language, so
 * the expected wording doesn't depend on the machine's settings. The limits are tested with text
 * far longer than they allow.
 */
#include "Clipboard/ClipboardRecordText.h"
#include "Localization/Localizer.h"

#include <gtest/gtest.h>

namespace zavo {
namespace {

// Builds a text record with only the kind, text and title filled in; the other fields keep their
// defaults.
ClipboardHistoryEntry textRecord(std::string text, std::string title = {}) {
    ClipboardHistoryEntry record;
    record.kind = ClipboardContentKind::text;
    record.text = std::move(text);
    record.title = std::move(title);
    return record;
}

// A title with visible characters is returned untouched, spaces included. A blank one gives way to
// the first non-blank line of the text, where \n, \r\n and U+2028 all end a line, and its leading
// spaces are kept. Blank text leaves the untitled label for the record's kind.
TEST(ClipboardRecordText, TitleFallsBackToTheFirstLineThenToUntitled) {
    Localizer localizer;
    localizer.setChoice(LocaleChoice::english);
    ClipboardHistoryEntry image;
    image.kind = ClipboardContentKind::image;
    const struct {
        ClipboardHistoryEntry record;
        QString title;
    } cases[] = {
        {textRecord("body", "  kept as stored "), QStringLiteral("  kept as stored ")},
        {textRecord("\n\r\n\u2028  second line\nthird", " \n"), QStringLiteral("  second line")},
        {textRecord("   "), QStringLiteral("Untitled text")},
        {textRecord(""), QStringLiteral("Untitled text")},
        {image, QStringLiteral("Untitled image")},
        // 130 Thai clusters of consonant and vowel mark: cut by characters, not code units.
        {textRecord([] {
             std::string s;
             for (int i = 0; i < 130; ++i)
                 s += "\u0e01\u0e34";
             return s;
         }()),
         [] {
             QString s;
             // The 120 clusters that remain are 240 UTF-16 code units. A cut at 120 units would
             // leave only 60 clusters.
             for (int i = 0; i < 120; ++i)
                 s += QStringLiteral("\u0e01\u0e34");
             return s;
         }()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClipboardRecordText::displayTitle(c.record, localizer), c.title) << c.title.toStdString();

    // Only a difference from the English label is required, which shows that the fallback goes
    // through the localizer.
    localizer.setChoice(LocaleChoice::chinese);
    EXPECT_NE(ClipboardRecordText::displayTitle(image, localizer), QStringLiteral("Untitled image"));
}

TEST(ClipboardRecordText, SummaryIsOneLineOfAtMost220CharactersEvenForAMebibyteOfText) {
    Localizer localizer;
    localizer.setChoice(LocaleChoice::english);
    // Line break characters are replaced one for one and not collapsed, so \r\n leaves two spaces.
    EXPECT_EQ(ClipboardRecordText::summary(textRecord("a\nb\r\nc"), localizer), QStringLiteral("a b  c"));
    const std::string big(1 << 20, 'x');
    EXPECT_EQ(ClipboardRecordText::summary(textRecord(big), localizer), QString(220, QLatin1Char('x')));
    EXPECT_EQ(ClipboardRecordText::displayTitle(textRecord(big), localizer), QString(120, QLatin1Char('x')));

    ClipboardHistoryEntry image;
    image.kind = ClipboardContentKind::image;
    // Sizes use decimal megabytes: 1,200,000 / 1,000,000 = 1.2, where dividing by 1,048,576 would
    // show 1.1.
    image.byteCount = 1'200'000;
    EXPECT_EQ(ClipboardRecordText::summary(image, localizer), QStringLiteral("Image · 1.2 MB"));

    ClipboardHistoryEntry marked = textRecord("x");
    // Pinned comes before favorite, and with these marks no date is shown. Once both are cleared,
    // the metadata is the update time.
    marked.isPinned = marked.isFavorite = true;
    EXPECT_EQ(ClipboardRecordText::metadata(marked, localizer), QStringLiteral("Pinned records · Favorites"));
    marked.isPinned = marked.isFavorite = false;
    marked.updatedAt = Date::fromUnixSeconds(1'800'000'000);
    // The expected text is formatted here in local time as well, so the test passes in any time
    // zone.
    EXPECT_EQ(ClipboardRecordText::metadata(marked, localizer),
              QLocale(QStringLiteral("en"))
                  .toString(marked.updatedAt.toQDateTime().toLocalTime(), QLocale::ShortFormat));
}

} // namespace
} // namespace zavo
