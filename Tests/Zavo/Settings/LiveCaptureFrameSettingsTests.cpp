/*
 * Drives the capture frame editor through its named controls and records every frame it offers to
 * its apply callback, which can be told to refuse. A control's change is checked first, then
 * offered, and only an accepted frame becomes current. Afterwards the controls are refreshed from
 * the style in force, except a field that still has the keyboard. The tests tell these stages
 * apart by comparing the recorded frames, the current and remembered styles, the feedback and the
 * field texts.
 */
#include "Document/InkColorHex.h"
#include "Kit/ActionButton.h"
#include "KitTestSupport.h"
#include "Settings/LiveCaptureFrameSettings.h"
#include "Settings/PreferenceColorWell.h"
#include "Settings/SettingsControls.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QTest>
#include <cmath>
#include <memory>

namespace zavo::test {
namespace {

const QString invalidFrame = QStringLiteral("Enter a valid frame width and opacity.");

// Opacity is a fraction here, while the alpha field shows percent: 0.25 appears as 25. A
// contrastWidth of 0 means that there is no outline.
ImageFrameStyle style(InkColor color, double width, double opacity, double contrastWidth = 0) {
    return {color, width, opacity, InkColor::white(), contrastWidth, ImageFramePlacement::outside};
}

class LiveCaptureFrameSettingsTest : public KitTest {
protected:
    // Releases the editor while the whole fixture still exists. Its callback uses applied and
    // refuses, which are declared later and would otherwise be destroyed before it.
    ~LiveCaptureFrameSettingsTest() override { editor.reset(); }

    LiveCaptureFrameSettings& make(std::optional<ImageFrameStyle> value) {
        editor = std::make_unique<LiveCaptureFrameSettings>(
            value, [this](const std::optional<ImageFrameStyle>& frame) {
                // Recorded before the answer is given, so a refused frame appears in the list too.
                applied.push_back(frame);
                return !refuses;
            });
        return *editor;
    }
    template <class T> T* find(const char* name) const {
        T* found = editor->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString text(const char* name) const { return find<QLineEdit>(name)->text(); }
    // Typing a text and ending the editing; the refresh that follows waits for the next turn.
    void enter(const char* name, const QString& value) {
        auto* field = find<QLineEdit>(name);
        // setText() does not emit editingFinished(), so the signal is sent by hand in the next
        // step.
        field->setText(value);
        emit field->editingFinished();
    }

    // Destroyed after the editor, which leaves it first.
    std::unique_ptr<QWidget> window;
    std::unique_ptr<LiveCaptureFrameSettings> editor;
    std::vector<std::optional<ImageFrameStyle>> applied;
    // Read at the time of each call, so a test can switch it after make().
    bool refuses = false;
};

// The cases mark the limits: width 1000 passes while 0 and 1001 do not, and opacity runs from 0 to
// 100 percent with both -1 and 101 refused. A hex colour needs six valid digits, but the # may be
// missing. Each accepted text changes only its own part of the style and keeps the rest.
TEST_F(LiveCaptureFrameSettingsTest, TypedTextsAreCheckedBeforeAnythingIsApplied) {
    const InkColor red(1, 0, 0, 1);
    struct Case {
        const char* field;
        QString text;
        std::optional<ImageFrameStyle> expected; // none: refused
    };
    const std::vector<Case> cases = {
        {"capture-frame-width", "0", std::nullopt},
        {"capture-frame-width", "1001", std::nullopt},
        {"capture-frame-width", "wide", std::nullopt},
        {"capture-frame-alpha", "101", std::nullopt},
        {"capture-frame-alpha", "-1", std::nullopt},
        {"capture-frame-hex", "#GG0000", std::nullopt},
        {"capture-frame-hex", "#FF00", std::nullopt},
        {"capture-frame-width", "1000", style(red, 1000, 0.5)},
        {"capture-frame-width", "2.5", style(red, 2.5, 0.5)},
        {"capture-frame-alpha", "0", style(red, 6, 0)},
        {"capture-frame-hex", "00ff00", style(InkColor(0, 1, 0, 1), 6, 0.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field + std::string(" ") + c.text.toStdString());
        make(style(red, 6, 0.5));
        // The list belongs to the fixture and outlives the editor, so frames from the previous
        // case are dropped here.
        applied.clear();
        enter(c.field, c.text);
        if (c.expected) {
            ASSERT_EQ(applied.size(), 1u);
            EXPECT_EQ(applied[0], c.expected);
            EXPECT_EQ(editor->current, c.expected);
            EXPECT_EQ(editor->remembered, *c.expected);
            EXPECT_EQ(editor->feedback(), QString());
        } else {
            EXPECT_TRUE(applied.empty());
            EXPECT_EQ(editor->feedback(), invalidFrame);
            EXPECT_EQ(text(c.field), c.text) << "left for correction";
            EXPECT_EQ(editor->current, style(red, 6, 0.5));
        }
        // Once the field has let go, the controls show the frame in force.
        QCoreApplication::processEvents();
        // The refresh rewrites the text from the remembered style: "00ff00" becomes "#00FF00", and
        // the refused "#GG0000" gives way to "#FF0000". The message about a refused text outlasts
        // it.
        EXPECT_EQ(text("capture-frame-hex"), hexString(editor->remembered.color));
        EXPECT_EQ(editor->feedback(), c.expected ? QString() : invalidFrame);
    }
}

TEST_F(LiveCaptureFrameSettingsTest, AnInvalidStoredFrameIsShownAndNothingIsAppliedUntilCorrected) {
    make(style(InkColor::blue(), std::nan(""), 1));
    EXPECT_TRUE(applied.empty());
    EXPECT_TRUE(find<SettingsToggle>("capture-frame-enabled")->isChecked());
    // The opacity is fine by itself, but the whole frame is checked and its width is still not a
    // number. No event loop turn comes before the next entry, so the 50 stays in its field and is
    // applied together with the width 3.
    enter("capture-frame-alpha", QStringLiteral("50"));
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(editor->feedback(), invalidFrame);
    enter("capture-frame-width", QStringLiteral("3"));
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0]->width, 3);
    EXPECT_EQ(applied[0]->opacity, 0.5);
}

TEST_F(LiveCaptureFrameSettingsTest, SwitchingTheFrameOffAndOnRestoresTheRememberedStyle) {
    const ImageFrameStyle mine = style(InkColor(1, 0, 0, 1), 7, 0.25);
    make(mine);
    auto* enabled = find<SettingsToggle>("capture-frame-enabled");
    EXPECT_TRUE(enabled->isChecked());
    EXPECT_EQ(text("capture-frame-width"), QStringLiteral("7"));
    EXPECT_EQ(text("capture-frame-alpha"), QStringLiteral("25"));
    EXPECT_EQ(text("capture-frame-hex"), QStringLiteral("#FF0000"));

    // Switching off applies an empty frame but keeps the style in remembered, from which the
    // second click restores it.
    enabled->click();
    EXPECT_EQ(applied.back(), std::nullopt);
    EXPECT_FALSE(editor->current);
    EXPECT_TRUE(find<QWidget>("capture-frame-controls")->isHidden());
    enabled->click();
    EXPECT_EQ(applied.back(), mine);
    EXPECT_EQ(editor->current, mine);
    EXPECT_FALSE(find<QWidget>("capture-frame-controls")->isHidden());

    // A refused switch leaves the frame and the toggle as they were.
    refuses = true;
    // The callback answers false, so the editor keeps its frame and has to set the toggle back,
    // which the click had already moved.
    enabled->click();
    EXPECT_EQ(editor->current, mine);
    EXPECT_TRUE(enabled->isChecked());
    // So does a refused edit: the controls return to the last accepted style.
    enter("capture-frame-width", QStringLiteral("9"));
    // The 9 was offered and recorded, so the refusal came from the callback and not from the check
    // of the text.
    EXPECT_EQ(applied.back(), style(InkColor(1, 0, 0, 1), 9, 0.25));
    EXPECT_EQ(text("capture-frame-width"), QStringLiteral("7"));
    EXPECT_EQ(editor->current, mine);
}

TEST_F(LiveCaptureFrameSettingsTest, RestoreDefaultsEndsWithNoFrameAndTheDefaultStyleNext) {
    make(style(InkColor(1, 0, 0, 1), 12, 0.5, 3));
    // The earlier style is forgotten as well, its outline of 3 included, so switching on again
    // gives the default style and not the red one.
    find<ActionButton>("capture-frame-restore-defaults")->performClick();
    EXPECT_EQ(applied.back(), std::nullopt);
    EXPECT_FALSE(editor->current);
    EXPECT_FALSE(find<SettingsToggle>("capture-frame-enabled")->isChecked());
    find<SettingsToggle>("capture-frame-enabled")->click();
    EXPECT_EQ(applied.back(), LiveCaptureFrameSettings::defaultStyle());
    EXPECT_EQ(LiveCaptureFrameSettings::defaultStyle(), style(InkColor::blue(), 4, 1));
    EXPECT_EQ(text("capture-frame-alpha"), QStringLiteral("100"));

    // Without a frame to start with, the controls show the default style.
    make(std::nullopt);
    EXPECT_EQ(editor->remembered, LiveCaptureFrameSettings::defaultStyle());
    EXPECT_FALSE(find<SettingsToggle>("capture-frame-enabled")->isChecked());
}

TEST_F(LiveCaptureFrameSettingsTest, ContrastSliderAndWellsApplyThroughTheSameCheck) {
    make(style(InkColor::blue(), 4, 1, 2));
    // The colour is read back from the text that shows it.
    const InkColor blue = *inkColorFromHex(hexString(InkColor::blue()), 1);
    auto* outline = find<QWidget>("capture-frame-outline");
    EXPECT_FALSE(outline->isHidden());
    EXPECT_TRUE(find<SettingsToggle>("capture-frame-contrast-enabled")->isChecked());

    // Off sets the contrast width to 0 and puts 1 in the hidden field. On then applies that 1, so
    // the earlier width of 2 does not come back.
    find<SettingsToggle>("capture-frame-contrast-enabled")->click();
    EXPECT_EQ(applied.back(), style(blue, 4, 1, 0));
    EXPECT_TRUE(outline->isHidden());
    EXPECT_EQ(text("capture-frame-contrast-width"), QStringLiteral("1")) << "switching on starts from 1";
    find<SettingsToggle>("capture-frame-contrast-enabled")->click();
    EXPECT_EQ(applied.back(), style(blue, 4, 1, 1));

    // The opacity is taken from the rounded text and not from the slider: 37.6 becomes "38", which
    // is applied as 0.38.
    find<QSlider>("capture-frame-slider")->setValue(376); // 37.6 %
    EXPECT_EQ(text("capture-frame-alpha"), QStringLiteral("38"));
    EXPECT_DOUBLE_EQ(applied.back()->opacity, 0.38);

    auto* well = find<PreferenceColorWell>("capture-frame-color");
    well->setColor(QColor(255, 128, 0));
    // The signal is emitted by hand to stand for a choice made in the well. 255, 128 and 0 are FF,
    // 80 and 00 in hex, and the opacity of 0.38 must survive the change of colour.
    emit well->colorChanged(well->color());
    EXPECT_EQ(text("capture-frame-hex"), QStringLiteral("#FF8000"));
    EXPECT_EQ(hexString(applied.back()->color), QStringLiteral("#FF8000"));
    EXPECT_EQ(applied.back()->opacity, 0.38);
}

TEST_F(LiveCaptureFrameSettingsTest, CompositionBlocksCommitAndRestore) {
    make(style(InkColor::blue(), 4, 1));
    auto* width = find<SettingsTextField>("capture-frame-width");
    // Leaves an "8" in the field as preedit text that is not yet part of its value. Until it is
    // committed, ending the edit, restoring the defaults and moving the slider must all apply
    // nothing.
    QInputMethodEvent composing(QStringLiteral("8"), {});
    QCoreApplication::sendEvent(width, &composing);
    emit width->editingFinished();
    find<ActionButton>("capture-frame-restore-defaults")->performClick();
    find<QSlider>("capture-frame-slider")->setValue(500);
    EXPECT_TRUE(applied.empty());
    EXPECT_TRUE(editor->current);

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("8"));
    QCoreApplication::sendEvent(width, &commit);
    emit width->editingFinished();
    ASSERT_FALSE(applied.empty());
    // The committed "8" joins the "4" already in the field, which makes 48.
    EXPECT_EQ(applied.back()->width, 48);
}

TEST_F(LiveCaptureFrameSettingsTest, AFieldBeingEditedKeepsItsTextThroughRefreshes) {
    make(style(InkColor::blue(), 4, 1));
    window = std::make_unique<QWidget>();
    // Keyboard focus needs a shown and active window, so the editor is placed in one for this
    // test.
    editor->setParent(window.get());
    window->setGeometry(100, 100, 480, 700);
    window->show();
    QApplication::setActiveWindow(window.get());
    auto* width = find<QLineEdit>("capture-frame-width");
    width->setFocus();
    ASSERT_TRUE(width->hasFocus());
    width->setText(QStringLiteral("0"));
    // Return ends the edit but leaves the focus in the field, unlike enter(), which works on a
    // field without focus.
    QTest::keyClick(width, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(editor->feedback(), invalidFrame);
    EXPECT_EQ(width->text(), QStringLiteral("0")) << "still being edited after Return";

    width->setText(QStringLiteral("12"));
    QTest::keyClick(width, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0]->width, 12);
    EXPECT_EQ(editor->feedback(), QString());

    // A refused width stays while the field has the keyboard and goes once the field is left, even with
    // nothing typed since Return.
    refuses = true;
    width->setText(QStringLiteral("30"));
    QTest::keyClick(width, Qt::Key_Return);
    QCoreApplication::processEvents();
    // The refused 30 reached the callback, yet the field still shows it because it has the
    // keyboard.
    EXPECT_EQ(applied.back()->width, 30);
    EXPECT_EQ(width->text(), QStringLiteral("30"));
    // Moving the focus lets the delayed refresh reach the field, which goes back to 12, the last
    // accepted width.
    find<SettingsToggle>("capture-frame-enabled")->setFocus();
    QCoreApplication::processEvents();
    ASSERT_FALSE(width->hasFocus());
    EXPECT_EQ(width->text(), QStringLiteral("12"));
}

} // namespace
} // namespace zavo::test
