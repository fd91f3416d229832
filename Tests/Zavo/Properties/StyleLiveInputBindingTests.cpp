/*
 * Checks the binding that applies a panel's inputs while they are edited. The fixture gives it a
 * field and a slider along with three callbacks: one applies the inputs, one returns a message for
 * an invalid text, and one supplies the text that Escape restores. The tests type into the field
 * and read the width, the count of applies and the field's error marks. The last test covers the
 * text toolbar checkbox, which follows a shared preference.
 */
#include "Canvas/PropertyValueText.h"
#include "KitTestSupport.h"
#include "Properties/StyleLiveInputBinding.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

namespace zavo {
namespace {

// A panel editing one width through a field and a slider kept in step by the apply.
struct StyleLiveInputBindingTest : test::KitTest {
    StyleLiveInputBindingTest() {
        window.setGeometry(100, 100, 300, 100);
        field = new QLineEdit(QStringLiteral("5"), &window);
        other = new QLineEdit(&window);
        slider = new QSlider(Qt::Horizontal, &window);
        slider->setRange(1, 100);
        // Set before the binding exists, so this change is not counted as an apply, and it matches
        // the starting width of 5.
        slider->setValue(5);
        new StyleLiveInputBinding(
            &window, {field, slider},
            [this] {
                ++applies;
                if (const std::optional<double> typed = propertyText::parseNumber(field->text());
                    typed && *typed <= 100)
                    width = *typed;
                // Keeping the slider in step sends its own change, which must not apply again.
                slider->setValue(int(width));
                return true;
            },
            [](QLineEdit* edited) -> std::optional<QString> {
                const std::optional<double> typed = propertyText::parseNumber(edited->text());
                // Both limits are valid values; no message means that the text may be applied.
                if (!typed || *typed < 1 || *typed > 100)
                    return QStringLiteral("Allowed range: 1–100");
                return std::nullopt;
            },
            [this](QLineEdit*) { return propertyText::displayed(width); });
        window.show();
        QApplication::setActiveWindow(&window);
        field->setFocus();
    }

    QWidget window;
    QLineEdit* field;
    QLineEdit* other;
    QSlider* slider;
    double width = 5;
    int applies = 0;
};

// "1" and "12" are each valid, so there are two applies, although each also moves the slider. The
// next key makes 120, which is marked and leaves the width at 12.
TEST_F(StyleLiveInputBindingTest, ValidKeystrokesApplyAndInvalidOnesOnlyMark) {
    field->selectAll();
    QTest::keyClicks(field, "12");
    EXPECT_EQ(width, 12);
    EXPECT_EQ(applies, 2);
    EXPECT_EQ(slider->value(), 12);
    QTest::keyClicks(field, "0");
    EXPECT_EQ(width, 12);
    EXPECT_EQ(field->toolTip(), QString::fromUtf8("Allowed range: 1–100"));
    EXPECT_TRUE(field->property("styleInputInvalid").toBool());

    // Tab is refused while the text is; Escape puts the applied value back and lets go.
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_TRUE(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(field->text(), "12");
    EXPECT_TRUE(field->toolTip().isEmpty());
    EXPECT_FALSE(field->hasFocus());
}

TEST_F(StyleLiveInputBindingTest, NothingIsReadWhileAnInputMethodComposes) {
    QInputMethodEvent composing(QStringLiteral("7"), {});
    QCoreApplication::sendEvent(field, &composing);
    field->setText("7");
    // QLineEdit does not send textEdited for setText, so the signal is sent by hand to stand for a
    // keystroke.
    emit field->textEdited("7");
    EXPECT_EQ(applies, 0);
}

// Two controls made separately must agree after a click on one. The test compares with the state
// it found, so it works whichever way the preference starts.
TEST_F(StyleLiveInputBindingTest, EveryTextToolbarCheckboxFollowsThePreference) {
    std::unique_ptr<QCheckBox> first(textEditingToolbarPreferenceControl());
    std::unique_ptr<QCheckBox> second(textEditingToolbarPreferenceControl());
    const bool before = first->isChecked();
    first->click();
    EXPECT_EQ(first->isChecked(), !before);
    EXPECT_EQ(second->isChecked(), !before);
    EXPECT_EQ(second->objectName(), "style-text-toolbar");
}

} // namespace
} // namespace zavo
