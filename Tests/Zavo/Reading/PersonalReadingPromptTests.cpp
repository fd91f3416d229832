/*
 * Checks the size, window behaviour and appearance of the reading prompt.
 * ReadingPromptLayout::make measures the subtitle and body in the panel's own fonts and yields a
 * width and heights; the panel is then built with that layout and takes its size from it. The
 * first test works out sizes by arithmetic, the second reads window flags, the Read button and the
 * cut body, and the last compares rendered panels with reference images.
 */
#include "GoldenImage.h"
#include "Kit/ActionButton.h"
#include "KitTestSupport.h"
#include "Reading/PersonalReadingPrompt.h"
#include "WidgetTestSupport.h"

#include <QFontMetricsF>
#include <QLabel>
#include <cmath>
#include <gtest/gtest.h>

namespace zavo {
namespace {

// Rounds the sum of the metrics up once per line. A font with 11.3 + 3.1 + 0 gives 15, so three
// lines come to 45 and not to the 44 of a rounded total.
int lineHeight(const QFont& font) {
    const QFontMetricsF metrics(font);
    return int(std::ceil(metrics.ascent() + metrics.descent() + metrics.leading()));
}

TEST(ReadingPromptLayout, SizesFollowTheScreenTheTextsAndTheControlSize) {
    test::ensureWidgetApplication();
    const QFont subtitleFont = PersonalReadingPromptPanel::subtitleFont();
    const QFont bodyFont = PersonalReadingPromptPanel::bodyFont();
    // The width is the visible width less 32, held between 200 and 430: 300 gives 268, 210 would
    // give 178 and is raised to 200, and 462 just reaches 430.
    const struct {
        int visible;
        int width;
    } widths[] = {{300, 268}, {210, 200}, {100, 200}, {462, 430}, {1920, 430}};
    for (const auto& c : widths)
        EXPECT_EQ(ReadingPromptLayout::make(c.visible, "s", subtitleFont, "b", bodyFont, false).width,
                  c.width)
            << c.visible;

    const ReadingPromptLayout oneWord =
        ReadingPromptLayout::make(1920, "s", subtitleFont, "Amen", bodyFont, false);
    EXPECT_GE(oneWord.bodyHeight, lineHeight(bodyFont));
    EXPECT_LE(oneWord.bodyHeight, lineHeight(bodyFont) + 3);
    const QString longText = QString("word ").repeated(400);
    // 400 words overflow both texts, so the body stops at three lines and the subtitle at two.
    const ReadingPromptLayout full =
        ReadingPromptLayout::make(1920, longText, subtitleFont, longText, bodyFont, false);
    EXPECT_EQ(full.bodyHeight, 3 * lineHeight(bodyFont));
    EXPECT_EQ(full.subtitleHeight, 2 * lineHeight(subtitleFont));
    EXPECT_EQ(full.height, 34 + full.subtitleHeight + 56 + full.bodyHeight + 24);
    const ReadingPromptLayout large =
        ReadingPromptLayout::make(1920, longText, subtitleFont, longText, bodyFont, true);
    EXPECT_EQ(large.height, full.height + 6);

    // Centred on the visible area, 24 points below its top.
    EXPECT_EQ(full.frame(QRect(100, 30, 1000, 700)), QRect(100 + 500 - 215, 54, 430, full.height));
}

TEST(PersonalReadingPromptPanel, NeverTakesTheKeyboardAndReadNeedsALink) {
    test::ensureWidgetApplication();
    const ReadingPromptLayout layout =
        ReadingPromptLayout::make(1000, "s", PersonalReadingPromptPanel::subtitleFont(), "b",
                                  PersonalReadingPromptPanel::bodyFont(), false);
    int closes = 0;
    // The 130-letter title is no argument of the layout and must not widen the panel. The false
    // after the layout leaves the panel without a link.
    PersonalReadingPromptPanel panel(
        {QString(130, u'T'), "Manual preview", "body"}, layout, false, [&] { ++closes; }, [] {}, [] {});
    // The first flag keeps the window from activating when shown, the second from taking the focus
    // later.
    EXPECT_TRUE(panel.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(panel.size(), QSize(layout.width, layout.height));
    EXPECT_FALSE(panel.readButton()->commandEnabled());
    EXPECT_EQ(panel.readButton()->unavailableReason(), "Configure a reading link first.");

    // A long body shows three lines, the last cut at its tail.
    const QString longBody = QString("word ").repeated(400);
    const ReadingPromptLayout tall =
        ReadingPromptLayout::make(1000, "Manual preview", PersonalReadingPromptPanel::subtitleFont(),
                                  longBody, PersonalReadingPromptPanel::bodyFont(), false);
    PersonalReadingPromptPanel wordy(
        {"T", "Manual preview", longBody}, tall, false, [] {}, [] {}, [] {});
    const auto* body = wordy.findChild<QLabel*>(QStringLiteral("personal-reading-prompt-body"));
    ASSERT_TRUE(body);
    // Two line breaks make three lines: the breaks are part of the label's text, and U+2026 is the
    // ellipsis at the cut.
    EXPECT_EQ(body->text().count(u'\n'), 2);
    EXPECT_TRUE(body->text().endsWith(QChar(0x2026)));
}

class PersonalReadingPromptLook : public test::KitTest {};

// The prompt in each interface language, and with large controls: a taller button row.
TEST_F(PersonalReadingPromptLook, MatchesItsReferences) {
    const struct {
        LocaleChoice language;
        bool large;
        const char* name;
    } cases[] = {
        {LocaleChoice::english, false, "reading/prompt-english"},
        {LocaleChoice::chinese, false, "reading/prompt-chinese"},
        {LocaleChoice::thai, false, "reading/prompt-thai"},
        {LocaleChoice::english, true, "reading/prompt-english-large"},
    };
    for (const auto& c : cases) {
        // Both settings come before the texts and the panel are made, since the strings are looked
        // up in the language chosen by then. The large flag goes to the setting and to the layout,
        // which must agree.
        localizer().setChoice(c.language);
        setBool("largeControls", c.large);
        const PersonalReadingPromptPanel::Texts texts{
            localizer().string("Read the Bible"),
            localizer().string("Your configured topic keywords matched."),
            QStringLiteral(
                "The Lord is my shepherd; I shall not want. He makes me lie down in green pastures. "
                "He leads me beside still waters.")};
        const ReadingPromptLayout layout =
            ReadingPromptLayout::make(1000, texts.subtitle, PersonalReadingPromptPanel::subtitleFont(),
                                      texts.body, PersonalReadingPromptPanel::bodyFont(), c.large);
        PersonalReadingPromptPanel panel(
            texts, layout, true, [] {}, [] {}, [] {});
        // Lets show() run without a window on the screen; pending events are handled before the
        // grab so that it captures the settled panel.
        panel.setAttribute(Qt::WA_DontShowOnScreen);
        panel.show();
        QCoreApplication::processEvents();
        test::expectMatchesGolden(panel.grab().toImage().convertToFormat(QImage::Format_ARGB32), c.name);
    }
}

} // namespace
} // namespace zavo
