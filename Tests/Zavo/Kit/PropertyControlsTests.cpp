/*
 * Exercises the property controls from their sizing and stepping arithmetic up to live widgets
 * that react to typing, language changes and pointer events. Width tests go from measured text to
 * the field or popup that uses it, and number tests go from the pure step result to the control
 * that writes it back into its field. The hint groups share one state object, so a click in one of
 * them changes what the others may show. Tests that build widgets outside the fixture call
 * ensureWidgetApplication first.
 */
#include "Kit/ActionMenuItem.h"
#include "Kit/ContentSizedControls.h"
#include "Kit/MonochromePropertyControls.h"
#include "KitTestSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <array>
#include <cmath>
#include <limits>

namespace zavo {
namespace {

using test::KitTest;

class PropertyControlsTest : public KitTest {};

TEST(PropertyControlContentWidthTest, OnlyTheFirstHundredTwentyEightUnitsAreMeasured) {
    const QString longText = QString(QLatin1Char('8')).repeated(500);
    EXPECT_EQ(PropertyControlContentWidth::measuredText(longText), longText.left(128));
    // The emoji takes two UTF-16 units. After 127 letters its first half is unit 128 and its
    // second half falls beyond the cut, so a plain left(128) would end in a lone surrogate.
    const QString emoji = QString(QLatin1Char('a')).repeated(127) + QString::fromUtf8("😀tail");
    const QString cut = PropertyControlContentWidth::measuredText(emoji);
    ASSERT_EQ(cut.size(), 128);
    EXPECT_EQ(cut.back(), QChar(QChar::ReplacementCharacter)) << "half a surrogate pair is replaced";
    EXPECT_EQ(PropertyControlContentWidth::measuredText(QStringLiteral("short")), QStringLiteral("short"));
    test::ensureWidgetApplication();
    const QFont font = QApplication::font();
    // Equal widths for 500 and 128 characters show that text() applies the same cut before it
    // measures.
    EXPECT_EQ(PropertyControlContentWidth::text(longText, font),
              PropertyControlContentWidth::text(longText.left(128), font));
}

TEST_F(PropertyControlsTest, AFieldFollowsItsContentBetweenTheMinimumAndTwoHundredForty) {
    QLineEdit field(QStringLiteral("0"));
    // A fixed width of 90 is set first, so the sizer has to replace an existing constraint and not
    // merely fill in a missing one.
    field.setFixedWidth(90);
    sizePropertyFieldToContents(&field, 32, 16);
    EXPECT_EQ(field.width(), std::max(32, PropertyControlContentWidth::field(&field, 32, 16)));
    EXPECT_LE(field.width(), 40) << "a single digit stays near the minimum";
    int previous = field.width();
    QString typed;
    for (int i = 0; i < 60; ++i) {
        typed += QLatin1Char('9');
        field.setText(typed);
        // The width may stay the same between two keystrokes, because it stops growing once it
        // reaches 240.
        EXPECT_GE(field.width(), previous);
        previous = field.width();
    }
    EXPECT_EQ(field.width(), 240);
    // A second attachment keeps the first settings.
    sizePropertyFieldToContents(&field, 200, 0);
    // If the second call's minimum of 200 had taken effect, this single digit could not bring the
    // field below 200.
    field.setText(QStringLiteral("1"));
    EXPECT_LT(field.width(), 200);
    // The sizer lives as a child of the field, so a second call must find the existing one and not
    // add another that would resize against it.
    EXPECT_EQ(field.findChildren<PropertyFieldContentSizer*>().size(), 1);
    // A font set in code resizes the field as well.
    const int small = field.width();
    QFont large = field.font();
    large.setPixelSize(40);
    // The text is set before the first measurement, so the font is the only thing that differs
    // between the two widths.
    field.setText(QStringLiteral("12345"));
    const int before = field.width();
    field.setFont(large);
    EXPECT_GT(field.width(), before);
    EXPECT_GE(before, small);
}

TEST_F(PropertyControlsTest, APopupSizesToItsSelectedTitleWithinItsBounds) {
    ContentSizedPropertyPopup popup;
    popup.addItems({QStringLiteral("A"), QString(QLatin1Char('W')).repeated(300), QStringLiteral("Medium")});
    popup.setCurrentIndex(0);
    EXPECT_EQ(popup.sizeHint().width(), 44);
    popup.setCurrentIndex(1);
    EXPECT_EQ(popup.sizeHint().width(), 240);
    popup.setCurrentIndex(2);
    const int medium = popup.sizeHint().width();
    EXPECT_GT(medium, 44);
    EXPECT_LT(medium, 240);
    // The selected index does not change here, so the size hint has to follow the item's text and
    // not just the selection.
    popup.setItemText(2, QStringLiteral("Medium and then some more"));
    EXPECT_GT(popup.sizeHint().width(), medium) << "renaming the selected item resizes";
}

TEST(NumberStepTest, StepsStayWithinTheBoundsAndRefuseFromBeyondThem) {
    using Outcome = NumberStep::Outcome;
    struct Case {
        double value;
        int direction;
        Outcome outcome;
        double result;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each row runs with bounds 0 to 10 and a step of 1. From outside the range a step towards it
    // lands on the nearer bound at the furthest: 12 down gives min(11, 10) = 10 and -3 up gives
    // max(-2, 0) = 0. A step further away is refused, while direction 0 and non-finite values are
    // ignored.
    const Case cases[] = {
        {5, 1, Outcome::stepped, 6},
        {10, 1, Outcome::stepped, 10}, // at the maximum: the maximum again
        {12, 1, Outcome::refused, 12},
        {12, -1, Outcome::stepped, 10}, // down from above: min(value - 1,
                                        // max)
        {10.5, -1, Outcome::stepped, 9.5},
        {0, -1, Outcome::stepped, 0},
        {-3, -1, Outcome::refused, -3},
        {-3, 1, Outcome::stepped, 0},
        {5, 0, Outcome::ignored, 5},
        {nan, 1, Outcome::ignored, nan},
        {inf, -1, Outcome::ignored, inf},
    };
    for (const Case& c : cases) {
        const NumberStep step = NumberStep::apply(c.value, c.direction, 0, 10, 1);
        EXPECT_EQ(step.outcome, c.outcome) << c.value << " " << c.direction;
        // The value is compared only after a step, since NaN is not equal to itself and its row
        // could not pass.
        if (c.outcome == Outcome::stepped) {
            EXPECT_EQ(step.value, c.result) << c.value << " " << c.direction;
        }
    }
}

TEST_F(PropertyControlsTest, TheNumberControlStepsBeepsAndFollowsItsField) {
    auto* field = new QLineEdit(QStringLiteral("10"));
    int changes = 0;
    ProductNumberControl control(field, 0, 10, 1, [&changes] { ++changes; });
    QSignalSpy beeps(&control, &ProductNumberControl::beeped);
    EXPECT_EQ(control.stepper()->accessibleName(), QStringLiteral("Adjust value"));

    control.adjust(1);
    EXPECT_EQ(field->text(), QStringLiteral("10"));
    // A step at the maximum writes 10 again and still counts as a change, so the callback runs
    // although the text looks the same.
    EXPECT_EQ(changes, 1);
    field->setText(QStringLiteral("11"));
    control.adjust(1);
    // 11 lies above the maximum of 10, so stepping up is refused: it beeps, leaves the text alone
    // and does not call the callback.
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_EQ(field->text(), QStringLiteral("11"));
    control.adjust(-1);
    EXPECT_EQ(field->text(), QStringLiteral("10"));

    field->setText(QStringLiteral("nan"));
    control.adjust(1);
    EXPECT_EQ(field->text(), QStringLiteral("nan")) << "a value that is no number is never stepped";
    // The second change came from stepping 11 down to 10; the attempt on the text nan adds none.
    EXPECT_EQ(changes, 2);

    field->setEnabled(false);
    EXPECT_FALSE(control.stepper()->isEnabled());
    field->setText(QStringLiteral("3"));
    control.adjust(1);
    EXPECT_EQ(field->text(), QStringLiteral("3"));
    // The count was 1 after the refusal at 11, so the attempts on nan and on the disabled field
    // add exactly one beep between them.
    EXPECT_EQ(beeps.count(), 2);
    field->setEnabled(true);
    EXPECT_TRUE(control.stepper()->isEnabled());

    // This leaves an input method composition open in the field. Stepping now would replace text
    // the user is still composing, so the control beeps and keeps 3.
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(field, &composing);
    control.adjust(1);
    EXPECT_EQ(field->text(), QStringLiteral("3"));
    EXPECT_EQ(beeps.count(), 3);
    // An event with no preedit and an empty commit ends the composition without inserting
    // anything, so the next step starts from 3 and gives 4.
    QInputMethodEvent committed;
    committed.setCommitString(QString());
    QCoreApplication::sendEvent(field, &committed);
    control.adjust(1);
    EXPECT_EQ(field->text(), QStringLiteral("4"));
}

TEST_F(PropertyControlsTest, SteppingWhileTypingStepsFromTheTypedValue) {
    QWidget window;
    auto* field = new QLineEdit(QStringLiteral("2"));
    int finished = 0;
    QObject::connect(field, &QLineEdit::editingFinished, [&finished] { ++finished; });
    // The empty callback makes the control fall back on the field's own editingFinished signal,
    // which the counter above listens to.
    auto* control = new ProductNumberControl(field, 0, 100, 5, {}, &window);
    window.show();
    field->setFocus();
    QApplication::setActiveWindow(&window);
    // The key is appended to the 2, so a step of 5 must start from 20 and not from the text the
    // field was built with.
    QTest::keyClicks(field, QStringLiteral("0"));
    ASSERT_EQ(field->text(), QStringLiteral("20"));
    control->adjust(1);
    EXPECT_EQ(field->text(), QStringLiteral("25"));
    // The check asks for at least one, because a field that loses focus emits editingFinished as
    // well.
    EXPECT_GE(finished, 1) << "without a callback the field's own action runs";
}

TEST_F(PropertyControlsTest, ANumberControlRefusesBoundsThatAreNoNumbers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The four rows are a NaN minimum, an infinite maximum, a NaN step and a minimum above the
    // maximum.
    for (auto bounds : {std::array<double, 3>{nan, 1, 1}, std::array<double, 3>{0, HUGE_VAL, 1},
                        std::array<double, 3>{0, 1, nan}, std::array<double, 3>{2, 1, 1}}) {
        // The unique_ptr still owns the field when the constructor throws. The bounds must
        // therefore be checked before the control takes the field as its child, or it would be
        // deleted twice.
        auto field = std::make_unique<QLineEdit>();
        EXPECT_THROW(ProductNumberControl(field.get(), bounds[0], bounds[1], bounds[2]), KitError);
    }
}

TEST(MonochromeControlsTest, CheckboxAndPopupCellSizes) {
    EXPECT_EQ(MonochromePropertyCheckbox::sizeFor(0, 10), QSize(22, 18));
    EXPECT_EQ(MonochromePropertyCheckbox::sizeFor(30.2, 15.5), QSize(53, 20));
    EXPECT_EQ(MonochromePropertyPopup::cellWidth(5), 44);
    EXPECT_EQ(MonochromePropertyPopup::cellWidth(20), 51);
    EXPECT_EQ(MonochromePropertyPopup::cellHeight(true), 22);
    EXPECT_EQ(MonochromePropertyPopup::cellHeight(false), 26);
    test::ensureWidgetApplication();
    // A cell 25 wide has no room for a title. The width stops at 0 instead of going negative, the
    // left edge stays at 7 and the middle stays at half of 22.
    const QRectF narrow = MonochromePropertyPopup::titleRect(QRectF(0, 0, 25, 22), QApplication::font());
    EXPECT_EQ(narrow.width(), 0);
    EXPECT_EQ(narrow.x(), 7);
    EXPECT_NEAR(narrow.center().y(), 11, 1e-9);
}

TEST(MonochromeControlsTest, TheCloseButtonFillFollowsPressHoverAndReducedTransparency) {
    struct Case {
        bool pressed, hovered, reduced;
        qreal bottom;
    };
    // Pressing wins over hovering, and reduced transparency overrides both.
    const Case cases[] = {{false, false, false, 0.18},
                          {false, true, false, 0.32},
                          {true, true, false, 0.12},
                          {false, true, true, 0.95},
                          {true, false, true, 0.95}};
    for (const Case& c : cases) {
        const auto [top, bottom] = GlassCloseButton::fillAlphas(c.pressed, c.hovered, c.reduced);
        EXPECT_DOUBLE_EQ(bottom, c.bottom);
        // Normally the top is 0.24 of the bottom, so hovering gives 0.32 * 0.24 = 0.0768; with
        // reduced transparency both ends are 0.95.
        EXPECT_DOUBLE_EQ(top, c.reduced ? 0.95 : c.bottom * 0.24);
    }
}

TEST_F(PropertyControlsTest, TextsFollowTheLanguageWithoutARebuild) {
    bool closed = false;
    GlassCloseButton close([&closed] { closed = true; });
    PropertyGroupHintView group({new QWidget}, QStringLiteral("Lower opacity reveals underlying pixels"),
                                nullptr, 4);
    EXPECT_EQ(close.objectName(), QStringLiteral("saved-image-close"));
    // The button and the group already exist when the language changes, so they have to update
    // their own texts.
    localizer().setChoice(LocaleChoice::chinese);
    EXPECT_EQ(close.toolTip(), QStringLiteral("关闭"));
    EXPECT_EQ(close.accessibleName(), QStringLiteral("关闭"));
    EXPECT_EQ(group.accessibleDescription(),
              localizer().string(QStringLiteral("Lower opacity reveals underlying pixels")));
    close.click();
    EXPECT_TRUE(closed);

    ActionMenuItem plain(QStringLiteral("Close"), QString(), {}, false, {});
    ActionMenuItem translated(QStringLiteral("Close"), QStringLiteral("W"), Qt::ControlModifier, true, {});
    // The fourth argument decides whether the title is looked up in the table: false shows it as
    // given, even in Chinese.
    EXPECT_EQ(plain.text(), QStringLiteral("Close"));
    EXPECT_EQ(translated.text(), QStringLiteral("关闭"));
    EXPECT_EQ(translated.shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    plain.trigger(); // no callback: nothing happens
}

TEST_F(PropertyControlsTest, AClickInOneHintGroupSilencesTheWholeBarUntilThePointerReallyLeaves) {
    auto state = std::make_shared<PropertyGroupHintState>();
    QWidget bar;
    auto* inside = new QWidget;
    inside->setFixedSize(40, 20);
    auto* opacity = new PropertyGroupHintView(
        {inside}, QStringLiteral("Lower opacity reveals underlying pixels"), state, 4);
    auto* other = new PropertyGroupHintView({new QWidget}, QStringLiteral("Close"), state, 4);
    opacity->setParent(&bar);
    other->setParent(&bar);
    other->move(100, 0);
    bar.setGeometry(100, 100, 300, 60);
    bar.show();
    QCoreApplication::processEvents();
    // Showing the bar is what ties the shared state to its window; the state was created without
    // one.
    EXPECT_EQ(state->window, &bar);

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(105, 105));
    QCoreApplication::sendEvent(opacity, &enter);
    EXPECT_TRUE(opacity->fastCommandTooltipAllowsPresentation());
    // The press goes to the inner widget and not to the group, so the group has to notice clicks
    // on the widgets it wraps.
    QTest::mousePress(inside, Qt::LeftButton);
    QTest::mouseRelease(inside, Qt::LeftButton);
    EXPECT_TRUE(state->suppressed);
    EXPECT_FALSE(opacity->fastCommandTooltipAllowsPresentation());
    QCoreApplication::sendEvent(other, &enter);
    EXPECT_FALSE(other->fastCommandTooltipAllowsPresentation()) << "the whole bar stays quiet";

    // The bar covers 100 to 400 across and 100 to 160 down. The real cursor is moved well outside
    // it first, so that its position agrees with the leave event sent by hand.
    QCursor::setPos(QPoint(600, 500));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(opacity, &leave);
    EXPECT_FALSE(state->suppressed);
    QCoreApplication::sendEvent(opacity, &enter);
    EXPECT_TRUE(opacity->fastCommandTooltipAllowsPresentation());

    // Moving the bar into another window re-allows the hints as well.
    state->suppressed = true;
    QWidget otherWindow;
    otherWindow.show();
    // setParent hides a widget, so it has to be shown again before it counts as part of the new
    // window.
    opacity->setParent(&otherWindow);
    opacity->show();
    EXPECT_FALSE(state->suppressed);
    EXPECT_EQ(state->window, &otherWindow);
}

} // namespace
} // namespace zavo
