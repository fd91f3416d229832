/*
 * Follows a toast from message to screen in three stages. A message is looked up to get its short
 * text and kind, the layout turns that text into a panel rectangle and at most three lines, and a
 * presenter puts the panel up and takes it down. The layout is checked with plain rectangles in
 * place of real screens. The presenter runs on services from the shell fixture, whose clock moves
 * when a test advances it, so no test waits for real time.
 */
#include "../Shell/ShellTestSupport.h"
#include "Kit/TransientToast.h"
#include "Localization/TranslationTable.h"

#include <QFontMetrics>
#include <QLabel>
#include <gtest/gtest.h>

namespace zavo {
namespace {

using Kind = TransientToastContent::Kind;
using TransientToastContent::presentation;

// Built on first use and never deleted. The tests share this one object, so none may change its
// language; a test that needs another one makes its own Localizer.
Localizer& english() {
    static Localizer* localizer = [] {
        auto* made = new Localizer;
        made->setChoice(LocaleChoice::english);
        return made;
    }();
    return *localizer;
}

// A key without an entry gives a null string. The lookup test asserts that its messages are not
// empty, so a key missing from the translation table is reported there and not mistaken for a
// failed lookup.
QString chinese(const QString& key) {
    const TranslationEntry* entry = TranslationTable::shared().find(key);
    return entry ? entry->chinese : QString();
}

QString thai(const QString& key) {
    const TranslationEntry* entry = TranslationTable::shared().find(key);
    return entry ? entry->thai : QString();
}

TEST(TransientToastContent, TableHoldsEveryMessageOnceWithItsKind) {
    const auto& ordered = TransientToastContent::orderedMessages();
    EXPECT_EQ(ordered.size(), 88);
    EXPECT_EQ(TransientToastContent::messages().size(), 88);
    // Indexed by the numeric value of the kind, so the three kinds must stay within 0 to 2. The
    // expected counts add up to the whole table: 66 + 11 + 11 = 88.
    int counts[3] = {};
    for (const auto& [message, entry] : ordered)
        ++counts[static_cast<int>(entry.kind)];
    EXPECT_EQ(counts[static_cast<int>(Kind::warning)], 66);
    EXPECT_EQ(counts[static_cast<int>(Kind::success)], 11);
    EXPECT_EQ(counts[static_cast<int>(Kind::information)], 11);
    EXPECT_EQ(ordered.front().first, "A document font is unavailable. A system font is being used.");
    EXPECT_EQ(ordered.back().first, "No image open");
}

TEST(TransientToastContent, LooksMessagesUpAsWrittenTranslatedOrWithAValue) {
    // A value counts as one only after a space. With " 7" added the sentence is shortened and the
    // number kept, while "7" joined straight to the colon matches nothing and comes back unchanged
    // as information.
    const QString renumbered = QStringLiteral("Recoverable arrows were renumbered. Next number:");
    // Lines that follow this sentence are carried over as they are, behind the shortened text.
    const QString restored =
        QStringLiteral("Selected app defaults were restored. Active tasks and saved data were kept.");
    // Each message is paired with the English text and kind it must give. One that is not in the
    // table is no error: it is shown unchanged as information. A single extra full stop, as in
    // "Image copied.", is enough to miss.
    const struct {
        const char* name;
        QString message;
        QString text;
        Kind kind;
    } cases[] = {
        {"short text", "Image copied", "Image copied. Paste it where you need it.", Kind::success},
        {"same text", "Project saved", "Project saved", Kind::success},
        {"identifier", "capture_busy", "Screenshot in progress. Finish or cancel it first.",
         Kind::information},
        {"en dash kept", QString::fromUtf8("Use a clipboard capacity of 1–500 records and 1–200 MB."),
         QString::fromUtf8("Use a clipboard capacity of 1–500 records and 1–200 MB."), Kind::warning},
        {"Chinese spelling", chinese("Finish composing text first"),
         "Confirm the text you are composing first.", Kind::warning},
        {"Thai spelling", thai("Drafts cleared"), "Drafts cleared", Kind::success},
        {"Chinese spelling decomposed", chinese("Drafts cleared").normalized(QString::NormalizationForm_D),
         "Drafts cleared", Kind::success},
        {"value after sentence", renumbered + " 7", "Arrows renumbered. Next number: 7", Kind::success},
        {"value after Thai sentence", thai(renumbered) + " 12", "Arrows renumbered. Next number: 12",
         Kind::success},
        {"no space before value", renumbered + "7", renumbered + "7", Kind::information},
        {"lines after sentence", restored + "\nGeneral\nCapture",
         "Selected defaults restored. Your tasks and saved data are kept.\nGeneral\nCapture", Kind::success},
        {"sentence alone", restored, "Selected defaults restored. Your tasks and saved data are kept.",
         Kind::success},
        {"unknown", "Something nobody wrote down", "Something nobody wrote down", Kind::information},
        {"near miss", "Image copied.", "Image copied.", Kind::information},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.message.isEmpty());
        const auto shown = presentation(c.message, english());
        EXPECT_EQ(shown.text, c.text);
        EXPECT_EQ(shown.kind, c.kind);
    }
}

TEST(TransientToastContent, ShowsTheShortTextInTheInterfaceLanguage) {
    Localizer localizer;
    localizer.setChoice(LocaleChoice::chinese);
    const auto shown = presentation("Finish composing text first", localizer);
    // Two lookups in a row: the long message leads to its short English text, and that text, not
    // the message, is then translated.
    EXPECT_EQ(shown.text, chinese("Confirm the text you are composing first."));
    EXPECT_EQ(shown.kind, Kind::warning);
    // Identifiers without a translation entry are known only as written.
    EXPECT_EQ(TransientToastContent::spellings("capture_busy"), QStringList{"capture_busy"});
}

TEST(TransientToastLayout, SizesThePanelFromTheScreenAndTheText) {
    test::ensureWidgetApplication();
    const QFont font = TransientToast::font();
    const QRect screen(0, 0, 1440, 900);

    const auto small = TransientToast::layout("OK", font, screen);
    // "OK" needs less room than the smallest panel, so the minimum of 180 by 50 applies. Centred,
    // its left edge is at (1440 - 180) / 2 = 630, and it hangs 24 below the top.
    EXPECT_EQ(small.panel.size(), QSize(180, 50));
    EXPECT_EQ(small.panel.topLeft(), QPoint((1440 - 180) / 2, 24));

    const auto narrow =
        TransientToast::layout("A somewhat longer message for a tiny screen", font, QRect(0, 0, 100, 600));
    // On a screen 100 wide the minimum of 180 gives way to the screen. Of the 80 that remain, 60
    // lie beside the text, which leaves 20 for it.
    EXPECT_EQ(narrow.panel.width(), 80);
    EXPECT_EQ(narrow.textWidth, 20);

    const QString word = QStringLiteral("Overflowing ");
    // 720 characters, far more than three lines of the widest panel can hold.
    const QString text = word.repeated(60);
    const auto tall = TransientToast::layout(text, font, QRect(200, 100, 1440, 900));
    EXPECT_EQ(tall.panel.width(), 520);
    // The margin counts from the screen's own top edge, not from zero: 100 + 24 = 124.
    EXPECT_EQ(tall.panel.top(), 124);
    ASSERT_EQ(tall.lines.size(), 3);
    EXPECT_TRUE(tall.lines[2].endsWith(QChar(0x2026)));
    // The ellipsis is part of the measured width, so the text has to be cut early enough to leave
    // room for it.
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(tall.lines[2]), tall.textWidth);
    EXPECT_EQ(tall.panel.height(), 3 * QFontMetrics(font).lineSpacing() + 24);
}

TEST(TransientToastLayout, PanelNeverTakesFocusOrTheMouseAndNamesItsMessage) {
    test::ensureWidgetApplication();
    auto panel = TransientToast::make("Project saved", Kind::success, QGuiApplication::primaryScreen());
    // Showing the panel must leave the keyboard with the window the user is typing in, and the
    // input flag below lets clicks through to whatever lies under it.
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    const auto* label = panel->findChild<QLabel*>("transient-toast-message");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Project saved");
}

TEST(ToastPresenter, ReplacementIsNeverClearedByTheOldToastsTimer) {
    test::ShellFixture fixture;
    auto& toasts = fixture.toasts;
    ToastPresenter presenter(english(), toasts.services());

    presenter.show("Image copied");
    QWidget* first = presenter.panel();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());

    // The first toast starts at 0 and would end at 1500, the second starts at 500 and ends at
    // 2000. At 1500 the older timer must not take down the newer panel.
    toasts.advance(500);
    presenter.show("Project saved", Kind::warning);
    QWidget* second = presenter.panel();
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->isVisible());
    // "Project saved" is a success in the table; a kind passed to show() wins over it.
    EXPECT_EQ(toasts.shown[1].kind, Kind::warning);
    EXPECT_EQ(toasts.shown[1].text, "Project saved");

    toasts.advance(1000); // the first toast's time is up
    EXPECT_EQ(presenter.panel(), second);
    EXPECT_TRUE(second->isVisible());

    toasts.advance(500); // and now the second's
    EXPECT_EQ(presenter.panel(), nullptr);
}

TEST(ToastPresenter, WithoutAScreenHidesTheVisibleToastAndDropsTheMessage) {
    test::ShellFixture fixture;
    auto services = fixture.toasts.services();
    // Declared before the presenter, because the lambda below refers to it for as long as the
    // presenter may ask for a screen.
    bool haveScreen = true;
    services.screen = [&] {
        return haveScreen ? QGuiApplication::primaryScreen() : nullptr;
    };
    ToastPresenter presenter(english(), services);
    presenter.show("Image copied");
    haveScreen = false;
    presenter.show("Project saved");
    EXPECT_EQ(presenter.panel(), nullptr);
    // The second message is not kept for later: nothing was added to the record of shown toasts.
    EXPECT_EQ(fixture.toasts.shown.size(), 1u);
}

} // namespace
} // namespace zavo
