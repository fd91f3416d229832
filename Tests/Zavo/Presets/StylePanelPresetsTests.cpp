/*
 * Drives the preset controls of the style panel over a real task model and checks three places:
 * the selected mark, the stored presets and the messages shown. A test usually fills the store,
 * adds a selected mark, opens the panel and then clicks its buttons. Presets are stored in panel
 * units, which are model units times the task's pixel scale, so several tests follow one width
 * through saving and applying. Others check that a panel whose task or canvas has changed
 * underneath it leaves marks and store alone.
 */
#include "../Properties/PropertyTestSupport.h"
#include "Kit/ActionButton.h"
#include "Properties/StylePanel.h"
#include "Properties/StylePanelPresets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QSlider>

namespace zavo {
namespace {

using Presets = stylePresets::Presets;

struct StylePanelPresetsTest : test::PropertyFixture {
    // The panel goes first, while the model, the canvas and the toast list its callback writes to
    // still exist. The name prompt is static and would otherwise carry over into the next test.
    ~StylePanelPresetsTest() override {
        panel.reset();
        StylePanelPresets::namePrompt = {};
    }

    // One mark of `tool` with model width 4, selected, in a task at `scale`.
    QUuid addSelected(Tool tool, double scale) {
        // The scale is set before the mark is made. At scale 2 the model width 4 reads as 8 in the
        // panel and the font size 14 as 28.
        model.configureStylePixelScale(scale);
        InkStyle style = model.style();
        style.width = 4;
        style.fontSize = 14;
        Mark mark(tool, {Point{10, 10}, Point{60, 40}}, QString(), style, 1);
        Scene scene = model.scene();
        scene.updateMarks([&](MarkList& marks) { marks.append(mark); });
        EXPECT_TRUE(model.commit(scene));
        model.selectTool(Tool::select);
        model.setSelected({mark.id});
        return mark.id;
    }
    // Opening again replaces the previous panel, but only after the new one has been built.
    void open(bool backgroundOnly = false) {
        panel = std::make_unique<StylePanel>(model, canvas.get(), backgroundOnly);
        // The callback can only be attached after construction, so a message about unreadable
        // presets has to come later; processing events here lets it arrive before the test looks.
        panel->toast = [this](const QString& message) {
            toasts.append(message);
        };
        QCoreApplication::processEvents();
    }
    // Gives null when no child has both this name and this type, which the background mode test
    // relies on.
    template <class T> T* control(const char* name) {
        return panel->findChild<T*>(QString::fromLatin1(name));
    }
    QStringList menuTitles() {
        QStringList titles;
        auto* menu = control<QComboBox>("style-presets");
        for (int i = 0; menu && i < menu->count(); ++i)
            titles.append(menu->itemText(i));
        return titles;
    }
    // A new store over the same defaults each time, so tests read what was really stored and not
    // what the panel remembers.
    StylePreferencesStore store() {
        return StylePreferencesStore(defaults, StylePreferencesStore::Kind::stylePresets);
    }
    void savePresets(const Presets& presets) { store().save(presets); }
    // The prompt stays installed after the click, and a later save without a new prompt would
    // reuse this name.
    void saveAs(const QString& name) {
        StylePanelPresets::namePrompt = [name] {
            return std::optional<QString>(name);
        };
        control<ActionButton>("style-save-preset")->click();
    }
    // The search is exact and case-sensitive, so "Alpha" and "alpha" are told apart. A missing
    // name gives -1 and leaves the menu with no current entry.
    void choose(const QString& name) {
        auto* menu = control<QComboBox>("style-presets");
        menu->setCurrentIndex(menu->findText(name));
    }
    const InkStyle& markStyle() const { return model.scene().marks()[0].style; }

    static InkStyle preset(double width, double fontSize) {
        return InkStyle(InkColor(0, 0.5, 1, 1), width, fontSize, true, QString());
    }

    std::unique_ptr<StylePanel> panel;
    QStringList toasts;
};

TEST_F(StylePanelPresetsTest, MenuListsThePlaceholderThenSortedNames) {
    // Saved out of order on purpose. Capitals sort before small letters, so "Alpha" precedes
    // "alpha", and names differing only in case stay separate.
    savePresets({{"beta", preset(2, 20)}, {"alpha", preset(3, 20)}, {"Alpha", preset(4, 20)}});
    addSelected(Tool::pen, 1);
    open();
    EXPECT_EQ(menuTitles(), QStringList({"Style presets", "Alpha", "alpha", "beta"}));
    EXPECT_EQ(control<QComboBox>("style-presets")->currentIndex(), 0);
    EXPECT_TRUE(toasts.isEmpty());
}

// Stored data the store cannot read leaves the panel working with no presets, tells the user once and
// keeps what is stored untouched.
TEST_F(StylePanelPresetsTest, DamagedStoredPresetsOpenAnEmptyList) {
    struct Case {
        const char* what;
        DefaultsValue stored;
    };
    // Each row fails at a different point: parsing, value type, version, style contents and size.
    // The last is 1024 × 1024 + 1 bytes, just one over the limit.
    const Case cases[] = {
        {"not JSON", DefaultsValue(QByteArray("{\"version\":2,\"styles\":"))},
        {"not data", DefaultsValue(QStringLiteral("presets"))},
        {"a future version", DefaultsValue(QByteArray(R"({"styles":{},"version":9})"))},
        {"a damaged style", DefaultsValue(QByteArray(R"({"styles":{"a":{"width":"wide"}},"version":2})"))},
        {"over one megabyte", DefaultsValue(QByteArray(1'048'577, ' '))},
    };
    addSelected(Tool::pen, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        toasts.clear();
        // Written straight into the defaults, because the store itself would only write
        // well-formed data.
        defaults.values.insert_or_assign(QStringLiteral("stylePresets.v2"), c.stored);
        open();
        EXPECT_EQ(menuTitles(), QStringList({"Style presets"}));
        EXPECT_EQ(toasts, QStringList({"Unable to complete"}));
        // Saving refuses too, and the stored value survives.
        toasts.clear();
        // If saving went ahead from the empty list, it would overwrite data that another version
        // might still read.
        saveAs("mine");
        EXPECT_EQ(toasts, QStringList({"Unable to complete"}));
        EXPECT_EQ(menuTitles(), QStringList({"Style presets"}));
        EXPECT_TRUE(defaults.values.at(QStringLiteral("stylePresets.v2")) == c.stored);
    }
}

TEST_F(StylePanelPresetsTest, SavingStoresPanelUnitsUnderTheNameAsTyped) {
    addSelected(Tool::pen, 2);
    open();
    // Counted after the mark was added, so only actions caused by saving would show.
    const qsizetype before = actions();
    saveAs("Wide");
    saveAs("Wide ");
    EXPECT_EQ(menuTitles(), QStringList({"Style presets", "Wide", "Wide "}));
    // Model width 4 at scale 2 is stored as 8, and font size 14 as 28. The trailing space in "Wide
    // " is kept, which makes it a second preset.
    EXPECT_EQ(store().load().at("Wide").width, 8);
    EXPECT_EQ(store().load().at("Wide").fontSize, 28);
    // Saving applies nothing to the task.
    EXPECT_EQ(actions(), before);

    // The same name replaces without asking; blank names and a cancelled prompt save nothing.
    control<QSlider>("style-line-width")->setValue(1200);
    // The slider counts in hundredths, so 1200 is a width of 12.
    saveAs("Wide");
    EXPECT_EQ(store().load().at("Wide").width, 12);
    for (const QString& blank : {QString(), QStringLiteral(" \t ")})
        saveAs(blank);
    StylePanelPresets::namePrompt = [] {
        return std::optional<QString>();
    };
    control<ActionButton>("style-save-preset")->click();
    // Still two names: "Wide" was replaced, while the blank names and the cancelled prompt added
    // none.
    EXPECT_EQ(store().load().size(), 2u);
}

TEST_F(StylePanelPresetsTest, SavingAnInvalidFieldShowsItsMessage) {
    addSelected(Tool::pen, 1);
    open();
    // 900 lies above the upper limit of 400, so the whole save is dropped and not just this field.
    control<QLineEdit>("style-font-size")->setText("900");
    saveAs("Big");
    EXPECT_EQ(toasts, QStringList({QString::fromUtf8("Allowed range: 6–400")}));
    EXPECT_TRUE(store().load().empty());
}

TEST_F(StylePanelPresetsTest, ApplyingConvertsToTheTaskScale) {
    savePresets({{"Wide", preset(8, 40)}});
    addSelected(Tool::pen, 1);
    open();
    const qsizetype before = actions();
    // The placeholder names no preset.
    control<ActionButton>("style-apply-preset")->click();
    EXPECT_EQ(actions(), before);

    // Found by position, so this relies on "Custom color" being the first check box in the panel.
    panel->findChildren<QCheckBox*>()[0]->setChecked(true); // "Custom color"
    choose("Wide");
    control<ActionButton>("style-apply-preset")->click();
    // Width, font size and outline change together in one action, so a single undo takes the
    // preset back.
    EXPECT_EQ(actions(), before + 1);
    EXPECT_EQ(markStyle().width, 8);
    EXPECT_EQ(markStyle().fontSize, 40);
    EXPECT_TRUE(markStyle().outline);
    EXPECT_TRUE(markStyle().usesPixelMetrics);
    // The panel's own change must not make it stale, unlike a change made behind its back.
    EXPECT_TRUE(panel->isCurrent());
    // Width 8 in hundredths.
    EXPECT_EQ(control<QSlider>("style-line-width")->value(), 800);
    EXPECT_EQ(control<QLineEdit>("style-font-size")->text(), "40.0");
    // "Custom color" stays as the user left it.
    EXPECT_TRUE(panel->findChildren<QCheckBox*>()[0]->isChecked());
}

TEST_F(StylePanelPresetsTest, SavedAtScaleTwoAppliedAtScaleOne) {
    addSelected(Tool::pen, 2);
    open();
    saveAs("Scaled");
    panel.reset();
    // The mark's model width is 4, but at scale 2 the panel shows and saves 8.
    EXPECT_EQ(store().load().at("Scaled").width, 8);

    // The first panel is closed before the scale changes, and the second is built for scale 1.
    // There one panel unit is one model unit, so the stored 8 arrives as 8 and not as the original
    // 4.
    model.configureStylePixelScale(1);
    open();
    choose("Scaled");
    control<ActionButton>("style-apply-preset")->click();
    EXPECT_EQ(markStyle().width, 8);
}

TEST_F(StylePanelPresetsTest, StalePanelRefusesEveryCommand) {
    savePresets({{"Wide", preset(8, 40)}});
    addSelected(Tool::pen, 1);
    open();
    // Changes the task without going through the panel, which makes it stale. The count is taken
    // afterwards so that the undo itself is not mistaken for a command.
    model.undo();
    const qsizetype before = actions();
    choose("Wide");
    control<ActionButton>("style-apply-preset")->click();
    control<ActionButton>("style-restore-defaults")->click();
    saveAs("Other");
    EXPECT_EQ(actions(), before);
    EXPECT_EQ(store().load().size(), 1u);
}

// A panel opened for a canvas that has since gone does nothing, though its task model is still there.
TEST_F(StylePanelPresetsTest, PanelWhoseCanvasIsGoneRefusesEveryCommand) {
    savePresets({{"Wide", preset(8, 40)}});
    addSelected(Tool::pen, 1);
    open();
    // The panel was given a plain pointer to this canvas, so each command has to notice that it is
    // gone before using it.
    canvas.reset();
    const InkStyle before = markStyle();
    const InkStyle current = model.style();
    choose("Wide");
    control<ActionButton>("style-apply-preset")->click();
    control<ActionButton>("style-restore-defaults")->click();
    saveAs("Other");
    EXPECT_EQ(markStyle(), before);
    EXPECT_EQ(model.style(), current);
    EXPECT_EQ(store().load().size(), 1u);
    // The refusal is silent: no message appears either.
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(StylePanelPresetsTest, RestoreDefaultsTakesTheFactoryStyleOfTheRelevantTool) {
    struct Case {
        Tool tool;
        double width;
        double fontSize;
        ArrowKind arrow;
    };
    // The factory style depends on the selected mark's tool and not on the select tool that is
    // active at this point.
    const Case cases[] = {{Tool::arrow, 5, 20, ArrowKind::filled},
                          {Tool::rectangle, 4, 28, ArrowKind::outline}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.tool));
        addSelected(c.tool, 1);
        open();
        auto* custom = panel->findChildren<QCheckBox*>()[0];
        custom->setChecked(true);
        const qsizetype before = actions();
        control<ActionButton>("style-restore-defaults")->click();
        EXPECT_EQ(actions(), before + 1);
        // Marks from earlier passes stay in the scene, so the one under test is the last.
        const Mark& mark = model.scene().marks().back();
        EXPECT_EQ(mark.style.width, c.width);
        EXPECT_EQ(mark.style.fontSize, c.fontSize);
        EXPECT_EQ(mark.style.arrowKind, c.arrow);
        EXPECT_FALSE(mark.style.textBackgroundEnabled);
        EXPECT_EQ(mark.style.textBackgroundOpacity, 0.6);
        EXPECT_EQ(mark.style.color, InkColor(0.91, 0.29, 0.33, 1));
        // Restoring turns "Custom color" off and hides its hex field, whereas applying a preset
        // leaves the box alone.
        EXPECT_FALSE(custom->isChecked());
        // Visibility is asked relative to the panel, so the answer does not depend on the panel
        // being on screen.
        EXPECT_FALSE(panel->findChild<QLineEdit*>("style-hex")->isVisibleTo(panel.get()));
        // Number values, not the decimal text used at opening.
        EXPECT_EQ(control<QLineEdit>("style-font-size")->text(), QString::number(c.fontSize));
        // The opacity 0.6 is shown as a percentage.
        EXPECT_EQ(control<QLineEdit>("style-background-opacity")->text(), "60");
        panel.reset();
    }
}

TEST_F(StylePanelPresetsTest, RestoreDefaultsWithNothingSelectedUsesTheCurrentTool) {
    model.selectTool(Tool::arrow);
    open();
    control<ActionButton>("style-restore-defaults")->click();
    // With no mark to change, the factory values go to the model's current style.
    EXPECT_EQ(model.style().width, 5);
    EXPECT_EQ(model.style().arrowKind, ArrowKind::filled);
}

// In the text-background mode only the background returns to its factory values.
TEST_F(StylePanelPresetsTest, RestoreDefaultsInTheBackgroundModeKeepsTheRest) {
    addSelected(Tool::pen, 1);
    open(true);
    control<ActionButton>("style-restore-defaults")->click();
    // Width 4 and font size 14 are the values the mark was given, so a full restore would show up
    // here.
    EXPECT_EQ(markStyle().width, 4);
    EXPECT_EQ(markStyle().fontSize, 14);
    EXPECT_EQ(markStyle().textBackgroundOpacity, 0.6);
    EXPECT_EQ(markStyle().textBackgroundColor, InkColor(1, 232 / 255.0, 163 / 255.0, 1));
    // This mode has no preset menu at all, not merely an empty one.
    EXPECT_EQ(control<QComboBox>("style-presets"), nullptr);
}

} // namespace
} // namespace zavo
