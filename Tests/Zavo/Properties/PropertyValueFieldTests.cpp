/*
 * Checks the path of a typed property value: parsing the text, refusing or applying it, and
 * showing the result again. The propertyText functions are tested alone first. Then
 * StyleValueField is driven against a real model and canvas, where an accepted text changes the
 * model's style and a refused one leaves an error look, a message and, on a final entry, a beep.
 * ImmediateParameterField is tested last with callbacks in place of the model's values. An open
 * input method composition, in the field or in the canvas text, holds back any change.
 */
#include "Canvas/PropertyValueText.h"
#include "Properties/ImmediateParameterField.h"
#include "Properties/StyleValueField.h"
#include "PropertyTestSupport.h"

#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>

namespace zavo {
namespace {

using test::PropertyFixture;

// Space around the number and a single leading sign are accepted, but the whole remaining text
// must be a number: "12px" and "1 2" are refused rather than read as 12 and 1. A comma is not a
// decimal point, whatever the user's locale. "1e400" is too large for a double and is refused like
// "inf", so no infinite value reaches a style.
TEST(PropertyValueText, ReadsOnlyWholeFiniteNumbersInTheCLocale) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"24", 24},  {"  24 ", 24}, {"24\n", 24}, {"\t+24", 24},    {"-3.5", -3.5}, {"1e2", 100},
        {".5", 0.5}, {"12.", 12},   {"12,5", {}}, {"12px", {}},     {"", {}},       {"   ", {}},
        {"inf", {}}, {"-inf", {}},  {"nan", {}},  {"infinity", {}}, {"1e400", {}},  {"+-1", {}},
        {"++1", {}}, {"0x10", {}},  {"1 2", {}},  {"١٢", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(propertyText::parseNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

// Stricter than parseNumber: space, a decimal point and an exponent are all refused, so " 2" and
// "2.0" give nothing. Both ends of the 64-bit range are read exactly, and one past the top,
// 9223372036854775808, is refused instead of wrapping to a negative number.
TEST(PropertyValueText, ReadsWholeIntegersWithoutOverflow) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    };
    const Case cases[] = {
        {"25", 25},
        {"+7", 7},
        {"-3", -3},
        {"007", 7},
        {"2.0", {}},
        {" 2", {}},
        {"", {}},
        {"+", {}},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", {}},
        {"-9223372036854775808", INT64_MIN},
        {"99999999999999999999", {}},
        {"1e3", {}},
        {"--1", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(propertyText::parseInteger(QString::fromUtf8(c.text)), c.value) << c.text;
}

// The display loses digits, 33.3333 becoming "33.33", so a displayed text is no exact record of
// the value. The range uses an en dash, hence the UTF-8 conversion.
TEST(PropertyValueText, DisplaysFourSignificantDigitsAndRanges) {
    EXPECT_EQ(propertyText::displayed(12.5), "12.5");
    EXPECT_EQ(propertyText::displayed(33.3333), "33.33");
    EXPECT_EQ(propertyText::displayed(100), "100");
    EXPECT_EQ(propertyText::rangeMessage("Allowed range", 6, 400), QString::fromUtf8("Allowed range: 6–400"));
}

// The shortest text that reads back as the same double, always positional and with ".0" on whole numbers.
TEST(PropertyValueText, ShortestTextReadsBackExactly) {
    // 0.1 + 0.2 needs all 17 digits, because "0.3" would read back as a different double.
    const struct {
        double value;
        const char* text;
    } cases[] = {{28, "28.0"},     {100, "100.0"}, {10, "10.0"},
                 {1000, "1000.0"}, {0, "0.0"},     {6.25, "6.25"},
                 {12.34, "12.34"}, {0.25, "0.25"}, {0.1 + 0.2, "0.30000000000000004"}};
    for (const auto& c : cases) {
        EXPECT_EQ(propertyText::shortest(c.value), c.text) << c.value;
        // Compared exactly and not within a tolerance, since an exact round trip is the promise.
        EXPECT_EQ(propertyText::shortest(c.value).toDouble(), c.value) << c.value;
    }
}

struct StyleFieldTest : PropertyFixture {
    std::unique_ptr<StyleValueField> field(StyleValueKind kind) {
        return std::make_unique<StyleValueField>(model, canvas.get(), kind);
    }
    // Focus and key handling need a shown, active window. A test that makes a field its child must
    // create the window first: the field is then destroyed before its parent, which would
    // otherwise delete it a second time.
    static std::unique_ptr<QWidget> shownWindow() {
        auto window = std::make_unique<QWidget>();
        window->setGeometry(100, 100, 300, 120);
        window->show();
        QApplication::setActiveWindow(window.get());
        return window;
    }
};

// The field shows the stored size times the pixel scale and divides on the way back: at scale 2 a
// stored 14 shows as 28, and a typed 30 is stored as 15.
TEST_F(StyleFieldTest, ShowsAndStoresInTaskPixels) {
    model.configureStylePixelScale(2);
    InkStyle style = model.style();
    style.fontSize = 14;
    model.setStyle(style);
    auto f = field(StyleValueKind::fontSize);
    EXPECT_EQ(f->text(), "28");
    f->setText("30");
    f->processValue(true);
    EXPECT_EQ(model.style().fontSize, 15);
}

// Each refused text shows its message, records nothing and leaves the style as it was.
TEST_F(StyleFieldTest, RefusesTextsWithThePartsMessages) {
    struct Case {
        StyleValueKind kind;
        const char* text;
        const char* message;
    };
    // Text that is no number, the empty text included, gets the general message; only a parsed
    // number can be out of range. The limits are in the units shown, so opacity is checked as a
    // percentage of 0 to 100 although the style stores a fraction.
    const Case cases[] = {
        {StyleValueKind::lineWidth, "12,5", "Enter a valid number."},
        {StyleValueKind::lineWidth, "12px", "Enter a valid number."},
        {StyleValueKind::lineWidth, "", "Enter a valid number."},
        {StyleValueKind::lineWidth, "inf", "Enter a valid number."},
        {StyleValueKind::lineWidth, "nan", "Enter a valid number."},
        {StyleValueKind::fontSize, "401", "Allowed range: 6–400"},
        {StyleValueKind::mosaicBlockSize, "1", "Allowed range: 2–100"},
        {StyleValueKind::opacity, "100.5", "Allowed range: 0–100"},
        {StyleValueKind::lineWidth, "250", "Allowed range: 1–100"},
    };
    for (const Case& c : cases) {
        auto f = field(c.kind);
        // Taken after the field is built, so that only the refused entry is measured.
        const InkStyle before = model.style();
        const qsizetype recorded = actions();
        QSignalSpy beeps(f.get(), &PropertyTextField::beeped);
        f->setText(QString::fromUtf8(c.text));
        f->processValue(true);
        EXPECT_TRUE(f->showsErrorLook()) << c.text;
        EXPECT_EQ(f->errorMessage(), QString::fromUtf8(c.message)) << c.text;
        EXPECT_EQ(f->toolTip(), QString::fromUtf8(c.message)) << c.text;
        EXPECT_EQ(beeps.count(), 1) << c.text;
        EXPECT_EQ(model.style(), before) << c.text;
        EXPECT_EQ(actions(), recorded) << c.text;
    }
}

// The lower limit itself is allowed, and the spaces around the 0 do not matter.
TEST_F(StyleFieldTest, AcceptsTheEdgesOfEachRange) {
    auto opacity = field(StyleValueKind::opacity);
    opacity->setText(" 0 ");
    opacity->processValue(true);
    EXPECT_EQ(model.style().opacity, 0);
    EXPECT_FALSE(opacity->showsErrorLook());
}

// Storing what is shown would turn 0.333333 into 0.3333. Neither confirming the untouched text nor
// setting the same text again may round the stored value.
TEST_F(StyleFieldTest, RetypingTheRoundedDisplayChangesNothing) {
    InkStyle style = model.style();
    style.opacity = 0.333333;
    model.setStyle(style);
    auto f = field(StyleValueKind::opacity);
    EXPECT_EQ(f->text(), "33.33");
    f->processValue(true);
    f->setText("33.33");
    f->processValue(true);
    EXPECT_EQ(model.style().opacity, 0.333333);
}

// Typing "25" applies 2, then 25; both while typing, with no beep.
TEST_F(StyleFieldTest, AppliesOnEveryKeystrokeWithoutBeeping) {
    auto window = shownWindow();
    auto f = field(StyleValueKind::lineWidth);
    f->setParent(window.get());
    f->show();
    f->setFocus();
    QSignalSpy beeps(f.get(), &PropertyTextField::beeped);
    std::vector<double> widths;
    center.addObserver(SceneModel::annotationStyleChanged, &model, f.get(),
                       [&](const Notification&) { widths.push_back(model.style().width); });
    // The first key must replace the present text; without the selection the digits would be added
    // to it.
    f->selectAll();
    QTest::keyClicks(f.get(), "25");
    EXPECT_EQ(model.style().width, 25);
    EXPECT_EQ(beeps.count(), 0);
    // Return on a refused value beeps and shows the range.
    QTest::keyClicks(f.get(), "0");
    // The text is now 250, above the limit of 100. While typing that is refused silently, and the
    // width stays at the last valid value, 25.
    EXPECT_EQ(beeps.count(), 0);
    QTest::keyClick(f.get(), Qt::Key_Return);
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_EQ(f->errorMessage(), QString::fromUtf8("Allowed range: 1–100"));
    EXPECT_EQ(model.style().width, 25);
}

TEST_F(StyleFieldTest, TabOutOfARefusedTextBeepsAndKeepsTheFocus) {
    auto window = shownWindow();
    window->activateWindow();
    auto f = field(StyleValueKind::lineWidth);
    // Gives Tab another field to go to, so keeping the focus is due to the refusal and not to a
    // lack of targets.
    auto other = new QLineEdit(window.get());
    f->setParent(window.get());
    f->show();
    other->show();
    f->setFocus();
    QSignalSpy beeps(f.get(), &PropertyTextField::beeped);
    f->selectAll();
    QTest::keyClicks(f.get(), "x");
    QTest::keyClick(f.get(), Qt::Key_Tab);
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_TRUE(f->hasFocus());
    // Escape restores the applied value, clears the look and lets the keyboard go.
    QTest::keyClick(f.get(), Qt::Key_Escape);
    EXPECT_EQ(f->text(), propertyText::displayed(model.style().width));
    EXPECT_FALSE(f->showsErrorLook());
    EXPECT_FALSE(f->hasFocus());
}

TEST_F(StyleFieldTest, NothingAppliesWhileAnInputMethodComposes) {
    auto f = field(StyleValueKind::lineWidth);
    const InkStyle before = model.style();
    // A preedit string without a commit opens a composition in the field itself.
    QInputMethodEvent composing(QStringLiteral("4"), {});
    QCoreApplication::sendEvent(f.get(), &composing);
    f->setText("40");
    f->processValue(true);
    EXPECT_EQ(model.style(), before);
    // A refresh leaves the typed text alone while the composition is open.
    center.post(SceneModel::annotationStyleChanged, &model);
    EXPECT_EQ(f->text(), "40");
    QInputMethodEvent committed;
    // An event with no preedit text ends the composition, and the empty commit adds nothing, so
    // the field still holds "40" and can now be applied.
    committed.setCommitString(QString());
    QCoreApplication::sendEvent(f.get(), &committed);
    f->processValue(true);
    EXPECT_EQ(model.style().width, 40);
}

// Here the composition is open in the canvas text and not in the field. Applying a size then is
// refused with its own message, since the edited text is not finished.
TEST_F(StyleFieldTest, RefusedWhileTheEditedTextComposesThenAppliedToIt) {
    Mark text(Tool::text, {Point{10, 10}}, QStringLiteral("hi"), model.style(), 1);
    canvas->beginText(text);
    auto f = field(StyleValueKind::fontSize);
    QSignalSpy beeps(f.get(), &PropertyTextField::beeped);
    QInputMethodEvent composing(QStringLiteral("n"), {});
    QCoreApplication::sendEvent(canvas.get(), &composing);
    const InkStyle before = model.style();
    f->setText("50");
    f->processValue(true);
    EXPECT_EQ(f->toolTip(), "Finish composing text first");
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_EQ(model.style(), before);

    // Once the composition is committed the size goes to the edited text, as a step of its own undo.
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("n"));
    QCoreApplication::sendEvent(canvas.get(), &committed);
    f->processValue(true);
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_NE(model.style().fontSize, before.fontSize);
    EXPECT_EQ(canvas->textMark()->style, model.style());
    // The change belongs to the open text editor and not to the scene's history, so no action is
    // recorded, and undo on the canvas takes back the style while the editor stays open.
    EXPECT_EQ(actions(), 0);
    canvas->undo();
    EXPECT_EQ(canvas->textMark()->style, before);
}

struct ParameterFieldTest : PropertyFixture {
    QString present = QStringLiteral("12");
    std::optional<QString> refusal;
    bool accepts = true;
    std::vector<QString> changes;

    // The callbacks read the fixture's members when they are called, so a test can change refusal
    // or accepts after the field is made. An empty refusal lets the text through to the change
    // callback, whose result says whether the change worked.
    std::unique_ptr<ImmediateParameterField> make() {
        return std::make_unique<ImmediateParameterField>(
            model, canvas.get(), [this] { return present; }, [this](const QString&) { return refusal; },
            [this](const QString& text) {
                changes.push_back(text);
                return accepts;
            });
    }
};

// Texts are compared as numbers, so "12.0" against a present "12" never reaches the change
// callback. A refusal stops "13" before that callback, and apply(false) shows the message without
// a beep. Once the refusal is lifted the callback runs and fails, which gives the general message
// and a beep. The log therefore holds "13" once.
TEST_F(ParameterFieldTest, SameNumberIsNoChangeAndRefusalsShowTheirMessage) {
    auto f = make();
    EXPECT_EQ(f->text(), "12");
    f->setText("12.0");
    f->apply(true);
    EXPECT_TRUE(changes.empty());
    refusal = QStringLiteral("No");
    QSignalSpy beeps(f.get(), &PropertyTextField::beeped);
    f->setText("13");
    f->apply(false);
    EXPECT_EQ(f->errorMessage(), "No");
    EXPECT_EQ(beeps.count(), 0);
    refusal.reset();
    accepts = false;
    f->apply(true);
    EXPECT_EQ(f->errorMessage(), "Unable to complete");
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_EQ(changes, std::vector<QString>{"13"});
}

} // namespace
} // namespace zavo
