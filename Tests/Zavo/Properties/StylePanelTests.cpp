/*
 * Checks that StylePanel turns control changes into edits of a selected mark, counted as actions
 * in the model's history. The fixture commits one pen mark, selects it and builds a panel on the
 * model. A test then drives the panel's controls and compares the action count and the stored
 * style before and after. Line width and font size appear in pixels, while the model holds them
 * divided by the scale of 2.
 */
#include "Kit/ActionButton.h"
#include "Properties/StylePanel.h"
#include "PropertyTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <functional>

namespace zavo {
namespace {

struct StylePanelTest : test::PropertyFixture {
    // One pen mark, selected, at style pixel scale 2.
    StylePanelTest() {
        // Set before the style is read and the panel is built, so that both work at one scale: a
        // stored width of 4 shows as 8 pixels and a font size of 14 as 28.
        model.configureStylePixelScale(2);
        InkStyle style = model.style();
        style.width = 4;
        style.fontSize = 14;
        Mark pen(Tool::pen, {Point{10, 10}, Point{60, 40}}, QString(), style, 1);
        Scene scene = model.scene();
        scene.updateMarks([&](MarkList& marks) { marks.append(pen); });
        EXPECT_TRUE(model.commit(scene));
        model.selectTool(Tool::select);
        model.setSelected({pen.id});
        panel = std::make_unique<StylePanel>(model, canvas.get(), false);
    }
    // The panel works on the fixture's model and canvas, so it goes first, while both still exist.
    ~StylePanelTest() override { panel.reset(); }
    template <class T> T* control(const char* name) {
        return panel->findChild<T*>(QString::fromLatin1(name));
    }
    const InkStyle& markStyle() const { return model.scene().marks()[0].style; }

    std::unique_ptr<StylePanel> panel;
};

// Each accepted change is one history action in model units; a refused text records nothing.
TEST_F(StylePanelTest, LiveChangesRecordOneActionEach) {
    auto* width = control<QSlider>("style-line-width");
    auto* size = control<QLineEdit>("style-font-size");
    ASSERT_TRUE(width && size);
    // The slider counts hundredths of a pixel: width 4 at scale 2 is 8 pixels, or 800. Setting
    // 1200 means 12 pixels, which is stored as 6.
    EXPECT_EQ(width->value(), 800);
    EXPECT_EQ(size->text(), "28.0");
    const qsizetype before = actions();
    width->setValue(1200);
    EXPECT_EQ(actions(), before + 1);
    EXPECT_EQ(markStyle().width, 6);
    EXPECT_TRUE(markStyle().usesPixelMetrics);

    size->setText("401");
    // QLineEdit::setText does not emit textEdited, so the test sends the signal itself to act as
    // typing. The slider needs no such step, because setValue emits valueChanged when the value
    // differs.
    emit size->textEdited("401");
    EXPECT_EQ(actions(), before + 1);
    EXPECT_EQ(size->toolTip(), QString::fromUtf8("Allowed range: 6–400"));
    size->setText("40");
    emit size->textEdited("40");
    EXPECT_EQ(actions(), before + 2);
    EXPECT_EQ(markStyle().fontSize, 20);

    // "Bold", the second checkbox made.
    panel->findChildren<QCheckBox*>()[1]->click();
    EXPECT_EQ(actions(), before + 3);
}

TEST_F(StylePanelTest, AnUndoMakesThePanelStale) {
    control<QSlider>("style-line-width")->setValue(1200);
    model.undo();
    const qsizetype before = actions();
    EXPECT_FALSE(panel->isCurrent());
    // 1600 would store a width of 8. The stale panel must drop it, so the mark keeps the 4 that
    // the undo brought back.
    control<QSlider>("style-line-width")->setValue(1600);
    EXPECT_EQ(actions(), before);
    EXPECT_EQ(markStyle().width, 4);
}

TEST_F(StylePanelTest, AnUnchangedStyleRecordsNothing) {
    const qsizetype before = actions();
    // apply returns true here too: having nothing to change counts as success, not as a refusal.
    EXPECT_TRUE(panel->apply());
    EXPECT_EQ(actions(), before);
}

// The font menu opens on the task's font (an unknown family is added at the end) and applies the
// family chosen, the system font as an empty name.
TEST_F(StylePanelTest, TheFontMenuShowsAndAppliesTheFamily) {
    const struct {
        const char* stored;
        const char* shown;
        const char* last;
    } cases[] = {
        {"", "System font", "Menlo"}, {"Menlo", "Menlo", "Menlo"}, {"Courier", "Courier", "Courier"}};
    for (const auto& c : cases) {
        Scene scene = model.scene();
        scene.updateMarks([&](MarkList& marks) { marks[0].style.fontName = QString::fromLatin1(c.stored); });
        model.commit(scene);
        // The commit goes past the open panel, so each case builds a new one to see what the menu
        // shows on opening. The panel of the last case, with Courier stored, serves the rest of
        // the test.
        panel = std::make_unique<StylePanel>(model, canvas.get(), false);
        auto* font = control<QComboBox>("style-font");
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->currentText(), c.shown) << c.stored;
        EXPECT_EQ(font->itemText(font->count() - 1), c.last) << c.stored;
    }
    auto* font = control<QComboBox>("style-font");
    const qsizetype before = actions();
    // Choosing in code emits no activated signal, so it is sent by hand. Index 3 is Helvetica Neue
    // and index 0 the system font, whose stored name is empty.
    font->setCurrentIndex(3);
    emit font->activated(3);
    EXPECT_EQ(actions(), before + 1);
    EXPECT_EQ(markStyle().fontName, "Helvetica Neue");
    font->setCurrentIndex(0);
    emit font->activated(0);
    EXPECT_EQ(markStyle().fontName, "");
}

// The outline colour takes its alpha from the outline opacity slider.
TEST_F(StylePanelTest, TheOutlineOpacitySliderSetsTheOutlineAlpha) {
    auto* details = control<QWidget>("style-outline-details");
    ASSERT_NE(details, nullptr);
    const QList<QSlider*> sliders = details->findChildren<QSlider*>();
    ASSERT_FALSE(sliders.isEmpty());
    QSlider* outlineOpacity = sliders.first();
    const qsizetype before = actions();
    outlineOpacity->setValue(25);
    EXPECT_EQ(actions(), before + 1);
    EXPECT_DOUBLE_EQ(markStyle().outlineColor.a, 0.25);
}

// Each mode opens at its own size, above its own minimum.
TEST_F(StylePanelTest, EachModeOpensAtItsSize) {
    const struct {
        bool background;
        QSize size;
        QSize minimum;
    } cases[] = {{false, {680, 740}, {640, 480}}, {true, {560, 420}, {520, 360}}};
    for (const auto& c : cases) {
        panel = std::make_unique<StylePanel>(model, canvas.get(), c.background);
        EXPECT_EQ(panel->size(), c.size) << c.background;
        EXPECT_EQ(panel->minimumSize(), c.minimum) << c.background;
    }
}

// A colour picked in a well is applied at once as one action; the fill and outline wells also fill in
// their hex field and opacity slider.
TEST_F(StylePanelTest, ColourWellsApplyThePickedColour) {
    const InkColor picked(1, 0, 0, 0.5);
    // The hook is static and outlives the panel, so it is cleared at the end; it answers with the
    // fixed colour and needs no user.
    StylePanel::colorChooser = [&](const InkColor&) {
        return std::optional(picked);
    };
    panel = std::make_unique<StylePanel>(model, canvas.get(), false);
    const struct {
        const char* label;
        std::function<InkColor()> stored;
    } cases[] = {
        {"Color",
         [&] {
             return markStyle().color;
         }},
        {"Contrast color",
         [&] {
             return markStyle().outlineColor;
         }},
        {"Background color",
         [&] {
             return markStyle().textBackgroundColor;
         }},
    };
    for (const auto& c : cases) {
        QPushButton* well = nullptr;
        for (QPushButton* button : panel->findChildren<QPushButton*>())
            if (button->accessibleName() == c.label)
                well = button;
        ASSERT_NE(well, nullptr) << c.label;
        const qsizetype before = actions();
        well->click();
        EXPECT_EQ(actions(), before + 1) << c.label;
        EXPECT_EQ(c.stored(), picked) << c.label;
    }
    // The hex field leaves out the alpha: picked has alpha 0.5, yet the text holds only red, green
    // and blue.
    EXPECT_EQ(control<QLineEdit>("style-hex")->text(), "#FF0000");
    EXPECT_EQ(control<QPushButton>("style-background-color")->accessibleName(), "Background color");
    StylePanel::colorChooser = {};
}

// "Done" tells the first refused value and stays open; a stale panel stays open even when untouched.
TEST_F(StylePanelTest, DoneRefusesInvalidValuesAndStalePanels) {
    QStringList notices;
    panel->toast = [&](const QString& message) {
        notices.append(message);
    };
    panel->show();
    auto* done = control<ActionButton>("style-done");
    auto* size = control<QLineEdit>("style-font-size");
    auto* padding = control<QLineEdit>("style-background-padding");
    ASSERT_TRUE(done && size && padding);
    const struct {
        QLineEdit* field;
        const char* text;
        const char* message;
    } cases[] = {
        {size, "abc", "Enter a valid number."},
        {size, "401", "Allowed range: 6–400"},
        {padding, "1e9", "Allowed range: 0–100"},
    };
    const qsizetype before = actions();
    for (const auto& c : cases) {
        const QString kept = c.field->text();
        // setText alone sends no textEdited, so the bad text is first checked when Done is
        // clicked.
        c.field->setText(QString::fromUtf8(c.text));
        notices.clear();
        done->click();
        EXPECT_TRUE(panel->isVisible()) << c.text;
        EXPECT_EQ(notices, QStringList{QString::fromUtf8(c.message)}) << c.text;
        EXPECT_EQ(c.field->toolTip(), QString::fromUtf8(c.message)) << c.text;
        // Puts the valid text back, or a leftover 401 in the size field could be the value refused
        // when the padding case runs.
        c.field->setText(kept);
    }
    EXPECT_EQ(actions(), before);

    // Leaving the select tool makes the panel stale, and Done then gives no notice. Returning to
    // the tool and selecting the mark again makes the same panel usable, so the last click closes
    // it.
    model.selectTool(Tool::pen);
    notices.clear();
    done->click();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(notices.isEmpty());
    model.selectTool(Tool::select);
    model.setSelected({model.scene().marks()[0].id});
    done->click();
    EXPECT_FALSE(panel->isVisible());
}

} // namespace
} // namespace zavo
