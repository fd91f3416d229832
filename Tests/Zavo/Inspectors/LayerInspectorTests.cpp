/*
 * Exercises the layer list and the style inspector through the panel's named controls and checks
 * the outcome in the model's scene, selection and action count. A test usually seeds a scene,
 * opens the panel, sets the selection on the model and then presses buttons or types into fields;
 * the panel picks up model changes made after it opened. Typed values reach the scene only with
 * the Apply button, while the list's buttons act at once. Controls are looked up again by name
 * after a change, since a rebuild may replace them.
 */
#include "../Properties/PropertyTestSupport.h"
#include "CanvasHistoryTestSupport.h"
#include "Document/InkColorHex.h"
#include "GoldenImage.h"
#include "Inspectors/LayerInspectorRules.h"
#include "Inspectors/LayerInspectorView.h"
#include "Kit/ActionButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace zavo {
namespace {

using test::markAt;

InkStyle styleOf(InkColor color, double width = 4, double fontSize = 20) {
    return InkStyle(color, width, fontSize, false, QStringLiteral("Helvetica"));
}

// Upper case without braces is the form the panel uses at the end of its row control names, such
// as "layer-lock-" followed by this text. Object names are compared exactly, so the case matters.
QString key(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// A panel over the fixture's canvas, with the toasts it shows collected and the task current unless a
// test says otherwise.
struct LayerInspectorTest : test::PropertyFixture {
    // The panel is the first member declared here and would otherwise be destroyed after the
    // toasts list, which its host callbacks reach through this.
    ~LayerInspectorTest() override { panel.reset(); }

    void open() {
        LayerInspectorHost host;
        host.toast = [this](const QString& message) {
            toasts.append(message);
        };
        // Reads the flag on each call, so a test can make the task lose its place after open().
        host.isTaskCanvasCurrent = [this](CanvasView&) {
            return current;
        };
        host.showStyle = [this](SceneModel&, bool) {
            ++styleRequests;
        };
        panel = std::make_unique<LayerInspectorView>(*canvas, host, center);
        // Lets show() run the layout and the visibility logic without putting a window on the
        // screen.
        panel->setAttribute(Qt::WA_DontShowOnScreen);
        panel->resize(360, 620);
        panel->show();
    }
    // Puts marks (and stickers) into the scene as one action, before the panel opens.
    void seed(const MarkList& marks, const QList<Sticker>& stickers = {}) {
        // The commit replaces the whole scene, so a second call would drop the objects of the
        // first one.
        ASSERT_TRUE(model.commit(Scene(marks, stickers)));
    }
    // One selected blue arrow of width 4 at style pixel scale 2: its fields show "8".
    void openOnABlueArrowAtPixelScaleTwo() {
        model.configureStylePixelScale(2);
        const Mark arrow =
            Mark(Tool::arrow, {Point{0, 0}, Point{20, 20}}, QString(), styleOf(InkColor::blue()), 1);
        seed({arrow});
        open();
        model.setSelected({arrow.id});
    }
    template <class T = QWidget> T* find(const QString& name) { return panel->findChild<T*>(name); }
    ActionButton* button(const QString& name) { return find<ActionButton>(name); }
    void press(const QString& name) {
        ActionButton* target = button(name);
        ASSERT_TRUE(target) << name.toStdString();
        target->performClick();
    }
    // Uses the label without a null check, so the name must exist in the panel as it is now built;
    // find() is the way to test for absence.
    QString label(const char* name) { return find<QLabel>(QString::fromLatin1(name))->text(); }
    QLineEdit* field(const char* name) { return find<QLineEdit>(QString::fromLatin1(name)); }
    // Row identifiers from top to bottom.
    QList<QUuid> rows() {
        QList<QUuid> ids;
        // The order comes from the widget tree, so it equals top to bottom as long as the rows are
        // created in that order. The prefix "layer-row-" is 10 characters long, and the rest of
        // the name is the identifier.
        for (QWidget* row : panel->findChildren<QWidget*>())
            if (row->objectName().startsWith(QStringLiteral("layer-row-")))
                ids.append(QUuid::fromString(row->objectName().mid(10)));
        return ids;
    }

    std::unique_ptr<LayerInspectorView> panel;
    QStringList toasts;
    bool current = true;
    int styleRequests = 0;
};

TEST_F(LayerInspectorTest, AnEmptySceneOffersNothingToDo) {
    open();
    EXPECT_TRUE(find("layer-empty-state"));
    // The label reads selected / total, as the "1 / 2" of the selection test shows.
    EXPECT_EQ(label("layer-count"), "0 / 0");
    for (const char* name : {"layers-show-selected", "layers-hide-selected", "layer-send-backward",
                             "layer-bring-forward", "layer-duplicate", "layer-delete"})
        EXPECT_FALSE(button(QString::fromLatin1(name))->commandEnabled()) << name;
    EXPECT_FALSE(find("layer-page"));
}

// The list runs from the topmost object down, 12 to a page; deleting on the last page moves back.
TEST_F(LayerInspectorTest, PagesListTheObjectsFromTheTop) {
    QList<Mark> marks;
    for (int i = 0; i < 13; ++i)
        marks.append(markAt(Tool::rectangle, 10 + i, 10));
    seed(marks);
    open();
    EXPECT_EQ(label("layer-page"), "1 / 2");
    EXPECT_FALSE(button("layer-previous-page")->commandEnabled());
    QList<QUuid> expected;
    // Marks added later lie on top, so page one lists marks 12 down to 1, and only mark 0 is left
    // for page two.
    for (int i = 12; i >= 1; --i)
        expected.append(marks[i].id);
    EXPECT_EQ(rows(), expected);
    press("layer-next-page");
    EXPECT_EQ(rows(), QList<QUuid>{marks[0].id});
    EXPECT_EQ(label("layer-page"), "2 / 2");
    // Mark 0 is the only row of the second page, so deleting it empties the page being shown.
    model.setSelected({marks[0].id});
    press("layer-delete");
    // page() counts from 0, whereas the label counts from 1.
    EXPECT_EQ(panel->page(), 0);
    EXPECT_FALSE(find("layer-page")) << "twelve objects fit on one page";
}

TEST_F(LayerInspectorTest, RowTitles) {
    Mark text = markAt(Tool::text, 0, 0, QString(60, QLatin1Char('a')));
    Mark lines = markAt(Tool::text, 0, 0, QStringLiteral("one\ntwo"));
    Mark number = markAt(Tool::number, 0, 0);
    number.number = 7;
    const Mark arrow = markAt(Tool::arrow, 0, 0);
    const Sticker sticker(test::smallPng(), Rect{{0, 0}, {2, 2}}, 1, false, true, true);
    // Returns the key unchanged, so the expected titles are the English keys and do not depend on
    // a language table.
    const auto tr = [](const QString& k) {
        return k;
    };
    struct Case {
        SceneObject object;
        QString title;
    };
    // The first two cases pin how text becomes a title: 60 letters are cut to 48, and a line break
    // turns into a space so that the title stays on one line.
    const Case cases[] = {{text, QString(48, QLatin1Char('a'))},
                          {lines, QStringLiteral("one two")},
                          {number, QStringLiteral("Number 7")},
                          {arrow, QStringLiteral("Arrow")},
                          {sticker, QStringLiteral("Stickers")}};
    for (const Case& c : cases)
        EXPECT_EQ(layerInspector::rowTitle(c.object, tr).title, c.title);
}

// Every operation of the list is one history action: one undo puts the scene back exactly, one redo
// brings the change again.
TEST_F(LayerInspectorTest, OperationsAreOneActionEachAndUndoExactly) {
    const Mark back = markAt(Tool::rectangle, 10, 10);
    const Mark middle = markAt(Tool::ellipse, 20, 20);
    const Mark front = markAt(Tool::arrow, 30, 30);
    // Lies above the arrow, so that the arrow has room to move forward as well as backward.
    const Mark spare = markAt(Tool::pen, 40, 40);
    seed({back, middle, front, spare});
    open();
    // Returns a copy, or nothing if the scene has no such mark. The checks below dereference it
    // directly where the mark must still exist; the delete case tests for the empty result.
    const auto mark = [](const Scene& scene, const QUuid& id) {
        for (const Mark& m : scene.marks())
            if (m.id == id)
                return std::optional<Mark>(m);
        return std::optional<Mark>();
    };
    // A higher index is nearer the top: sending backward lowers it by one and bringing forward
    // raises it by one.
    const auto place = [](const Scene& scene, const QUuid& id) {
        return scene.layerOrder().indexOf(id);
    };
    struct Case {
        const char* name;
        QString control;
        QSet<QUuid> selection;
        std::function<bool(const Scene& before, const Scene& after)> done;
    };
    // The cases build on each other, because the loop ends each one with a redo and so leaves the
    // change in place. The arrow goes from index 2 to 1 and back to 2, is duplicated and then
    // deleted, so cases that need it must stand before the delete. The row buttons for hiding and
    // locking work with an empty selection, since their name already says which object they mean.
    const Case cases[] = {
        {"hide",
         "layer-visibility-" + key(middle.id),
         {},
         [&](const Scene&, const Scene& after) {
             return !mark(after, middle.id)->visible;
         }},
        {"lock",
         "layer-lock-" + key(back.id),
         {},
         [&](const Scene&, const Scene& after) {
             return mark(after, back.id)->locked;
         }},
        {"send backward",
         "layer-send-backward",
         {front.id},
         [&](const Scene& before, const Scene& after) {
             return place(after, front.id) == place(before, front.id) - 1;
         }},
        {"bring forward",
         "layer-bring-forward",
         {front.id},
         [&](const Scene& before, const Scene& after) {
             return place(after, front.id) == place(before, front.id) + 1;
         }},
        {"duplicate",
         "layer-duplicate",
         {front.id},
         [](const Scene& before, const Scene& after) {
             return after.marks().size() == before.marks().size() + 1;
         }},
        {"delete",
         "layer-delete",
         {front.id},
         [&](const Scene&, const Scene& after) {
             return !mark(after, front.id);
         }},
        {"hide selected",
         "layers-hide-selected",
         {spare.id, back.id},
         [&](const Scene&, const Scene& after) {
             // The back rectangle was locked by an earlier case and is still hidden here, as
             // locking does not protect against hiding.
             return !mark(after, spare.id)->visible && !mark(after, back.id)->visible;
         }},
    };
    for (const Case& c : cases) {
        const Scene before = model.scene();
        model.setSelected(c.selection);
        // Counted after the selection is set, so the difference measures the press alone.
        const qsizetype actionsBefore = actions();
        press(c.control);
        EXPECT_EQ(actions(), actionsBefore + 1) << c.name;
        const Scene after = model.scene();
        EXPECT_TRUE(c.done(before, after)) << c.name;
        model.undo();
        EXPECT_EQ(model.scene(), before) << c.name;
        model.redo();
        EXPECT_EQ(model.scene(), after) << c.name;
    }
}

// The panel follows the model's selection, and selecting in the panel selects on the canvas.
TEST_F(LayerInspectorTest, SelectionInBothDirections) {
    const Mark a = markAt(Tool::rectangle, 10, 10);
    const Mark b = markAt(Tool::ellipse, 20, 20);
    seed({a, b});
    // Starts from a drawing tool, so that the later check for the select tool proves that picking
    // a row switched it.
    model.selectTool(Tool::arrow);
    open();
    model.setSelected({b.id});
    EXPECT_TRUE(find<QCheckBox>("layer-selected-" + key(b.id))->isChecked());
    EXPECT_FALSE(find<QCheckBox>("layer-selected-" + key(a.id))->isChecked());
    EXPECT_EQ(label("layer-count"), "1 / 2");
    const qsizetype before = actions();
    // Picking a row replaces the selection, here {b} by {a}, while the check box below adds to it
    // and gives {a, b}.
    press("layer-select-" + key(a.id));
    EXPECT_EQ(model.selected(), QSet<QUuid>{a.id});
    EXPECT_EQ(model.tool(), Tool::select);
    find<QCheckBox>("layer-selected-" + key(b.id))->click();
    EXPECT_EQ(model.selected(), (QSet<QUuid>{a.id, b.id}));
    press("layer-select-all");
    press("layer-clear-selection");
    EXPECT_TRUE(model.selected().isEmpty());
    EXPECT_EQ(actions(), before) << "selection is no history action";
}

// Locked objects are selected and hidden with the rest, but reordering and deleting skip them.
TEST_F(LayerInspectorTest, LockedObjectsAreSkippedByTheLayerActions) {
    Mark locked = markAt(Tool::rectangle, 10, 10);
    locked.locked = true;
    const Mark free = markAt(Tool::ellipse, 20, 20);
    seed({locked, free});
    open();
    // One unlocked object in the selection is enough to keep the delete button enabled.
    model.setSelected({locked.id, free.id});
    EXPECT_TRUE(button("layer-delete")->commandEnabled());
    press("layers-hide-selected");
    EXPECT_FALSE(model.scene().marks()[0].visible);
    EXPECT_FALSE(model.scene().marks()[1].visible);
    // Selects both again, so that the delete starts from the locked and the free object whatever
    // the hiding left selected.
    model.setSelected({locked.id, free.id});
    press("layer-delete");
    ASSERT_EQ(model.scene().marks().size(), 1);
    EXPECT_EQ(model.scene().marks()[0].id, locked.id);
    // With only a locked object selected there is nothing left to change, so delete, Apply and the
    // opacity field are all disabled.
    model.setSelected({locked.id});
    EXPECT_FALSE(button("layer-delete")->commandEnabled());
    EXPECT_FALSE(button("inspector-apply")->commandEnabled());
    EXPECT_FALSE(field("inspector-opacity")->isEnabled());
}

TEST_F(LayerInspectorTest, ActionsAreRefusedOnceTheTaskIsNotCurrent) {
    const Mark mark = markAt(Tool::rectangle, 10, 10);
    seed({mark});
    open();
    // Switched off only after opening, so the panel is fully built and the refusal has to happen
    // when a button is pressed. One press would change the scene and the other the selection, so
    // both kinds of action are covered.
    current = false;
    const Scene before = model.scene();
    press("layer-visibility-" + key(mark.id));
    press("layer-select-all");
    EXPECT_EQ(model.scene(), before);
    EXPECT_TRUE(model.selected().isEmpty());
    EXPECT_TRUE(toasts.isEmpty()) << "refused silently";
    // The panel still follows the model.
    model.setSelected({mark.id});
    EXPECT_EQ(label("layer-count"), "1 / 1");
}

// Typed values are shown and applied in style pixels; one Apply is one action for every edited object.
TEST_F(LayerInspectorTest, ApplyWritesTheSelectionInStylePixels) {
    openOnABlueArrowAtPixelScaleTwo();
    EXPECT_EQ(field("inspector-line-width")->text(), "8");
    EXPECT_EQ(field("inspector-hex")->text(), hexString(InkColor::blue()));
    field("inspector-line-width")->setText("10");
    field("inspector-hex")->setText("#102030");
    // Width and colour are both edited before this single press, and together they must count as
    // one action.
    const qsizetype before = actions();
    press("inspector-apply");
    EXPECT_EQ(actions(), before + 1);
    const InkStyle& applied = model.scene().marks()[0].style;
    // The typed 10 is in style pixels; at scale 2 the mark stores 10 / 2 = 5.
    EXPECT_EQ(applied.width, 5);
    EXPECT_EQ(hexString(applied.color), "#102030");
    // The hex text carries no alpha, so the mark's own alpha has to survive the colour change.
    EXPECT_EQ(applied.color.a, 1);
    // Remembered for the tool: a new arrow starts from it.
    model.selectTool(Tool::arrow);
    EXPECT_EQ(model.style().width, 5);
}

// The arrows step from what the field shows, typed text included, and write the value back into it.
TEST_F(LayerInspectorTest, TheSteppersMoveTheFieldsValue) {
    openOnABlueArrowAtPixelScaleTwo();
    auto* stepper = find<InspectorStepper>("inspector-line-width-stepper");
    ASSERT_TRUE(stepper);
    // One step is one style pixel: 8 becomes 9, which would be a stored width of 4.5.
    stepper->stepBy(1);
    EXPECT_EQ(field("inspector-line-width")->text(), "9");
    // The typed 20 has not been applied, so the result 19 shows that the step starts from the
    // field's text and not from the mark's width.
    field("inspector-line-width")->setText("20");
    stepper->stepBy(-1);
    EXPECT_EQ(field("inspector-line-width")->text(), "19");
}

TEST_F(LayerInspectorTest, ApplyRefusesBadValues) {
    const Mark rect = markAt(Tool::rectangle, 10, 10);
    seed({rect});
    open();
    model.setSelected({rect.id});
    struct Case {
        const char* field;
        const char* text;
        const char* toast;
    };
    const Case cases[] = {{"inspector-opacity", "150", "Invalid parameter"},
                          {"inspector-opacity", " 50", "Invalid parameter"},
                          {"inspector-opacity", "abc", "Invalid parameter"},
                          {"inspector-line-width", "0.5", "Invalid parameter"},
                          {"inspector-line-width", "inf", "Invalid parameter"},
                          {"inspector-hex", "#12345G", "Invalid HEX color"},
                          {"inspector-opacity", "   ", nullptr}};
    for (const Case& c : cases) {
        // Fills the fields from the model again, so the bad text of one case cannot be what the
        // next one is refused for.
        panel->refresh();
        toasts.clear();
        const Scene before = model.scene();
        field(c.field)->setText(QString::fromLatin1(c.text));
        press("inspector-apply");
        EXPECT_EQ(model.scene(), before) << c.text;
        EXPECT_EQ(toasts, c.toast ? QStringList{QString::fromLatin1(c.toast)} : QStringList()) << c.text;
    }
}

// Opacity lands where each kind keeps it; mixed values stay untouched when the field is left empty.
TEST_F(LayerInspectorTest, OpacityByKindAndMixedValues) {
    Mark mosaic = markAt(Tool::mosaic, 10, 10);
    Mark rect = markAt(Tool::rectangle, 20, 20);
    // Differs from the other two objects, which makes the opacity of the joint selection mixed.
    rect.style.color.a = 0.5;
    const Sticker sticker(test::smallPng(), Rect{{0, 0}, {2, 2}}, 1, false, true, true);
    seed({mosaic, rect}, {sticker});
    open();
    model.setSelected({mosaic.id, rect.id, sticker.id});
    EXPECT_EQ(field("inspector-opacity")->text(), "");
    EXPECT_EQ(field("inspector-opacity")->placeholderText(), "Mixed");
    // Only the width is typed, so Apply has a real change to make while the opacity field stays
    // empty.
    field("inspector-line-width")->setText("7");
    press("inspector-apply");
    EXPECT_EQ(model.scene().marks()[1].style.color.a, 0.5) << "an empty mixed field keeps each opacity";
    model.setSelected({mosaic.id, rect.id, sticker.id});
    // 40 percent is stored as 0.4, in style.opacity for the mosaic, in the colour's alpha for the
    // rectangle and in the sticker's own opacity.
    field("inspector-opacity")->setText("40");
    const qsizetype before = actions();
    press("inspector-apply");
    EXPECT_EQ(actions(), before + 1);
    const Scene& s = model.scene();
    EXPECT_DOUBLE_EQ(s.marks()[0].style.opacity, 0.4);
    // The mosaic's colour alpha must stay as it was, since its opacity is kept elsewhere.
    EXPECT_EQ(s.marks()[0].style.color.a, mosaic.style.color.a);
    EXPECT_DOUBLE_EQ(s.marks()[1].style.color.a, 0.4);
    EXPECT_DOUBLE_EQ(s.stickers()[0].opacity, 0.4);
}

TEST_F(LayerInspectorTest, StickersOnlyAndTheTextSizeRow) {
    const Sticker sticker(test::smallPng(), Rect{{0, 0}, {2, 2}}, 1, false, true, true);
    const Mark text = Mark(Tool::text, {Point{5, 5}}, QStringLiteral("hi"), styleOf(InkColor::black()), 1);
    const Mark rect = markAt(Tool::rectangle, 20, 20);
    seed({text, rect}, {sticker});
    open();
    model.setSelected({sticker.id});
    EXPECT_EQ(label("inspector-title"), "Stickers");
    // isVisibleTo() asks whether the field would show together with the panel, so the answer
    // reflects the row being hidden and not the state of the panel's window.
    EXPECT_FALSE(field("inspector-hex")->isVisibleTo(panel.get()));
    // The click changes only the check box; the sticker follows when Apply is pressed.
    find<QCheckBox>("inspector-included-in-capture")->click();
    press("inspector-apply");
    EXPECT_FALSE(model.scene().stickers()[0].includedInCapture);

    model.setSelected({rect.id});
    EXPECT_FALSE(field("inspector-text-size")->isVisibleTo(panel.get()));
    // A single text in the selection brings the size row back, but the size typed there must reach
    // the text only and leave the rectangle's font size alone.
    model.setSelected({text.id, rect.id});
    ASSERT_TRUE(field("inspector-text-size")->isVisibleTo(panel.get()));
    field("inspector-text-size")->setText("30");
    press("inspector-apply");
    EXPECT_EQ(model.scene().marks()[0].style.fontSize, 30);
    EXPECT_EQ(model.scene().marks()[1].style.fontSize, rect.style.fontSize);
}

TEST_F(LayerInspectorTest, WithNothingSelectedApplyChangesTheCurrentStyle) {
    // Present but not selected, so that an Apply which wrongly wrote to the scene would be
    // noticed.
    const Mark rect = markAt(Tool::rectangle, 20, 20);
    seed({rect});
    model.selectTool(Tool::arrow);
    open();
    press("inspector-restore-defaults");
    EXPECT_EQ(field("inspector-line-width")->text(), "5");
    EXPECT_EQ(field("inspector-text-size")->text(), "20");
    EXPECT_EQ(field("inspector-opacity")->text(), "100");
    // Both snapshots are taken after the defaults are restored, so they measure Apply alone: it
    // changes the model's current style without touching the scene or adding an action.
    const Scene before = model.scene();
    const qsizetype actionsBefore = actions();
    press("inspector-apply");
    EXPECT_EQ(model.scene(), before);
    EXPECT_EQ(actions(), actionsBefore);
    EXPECT_EQ(model.style().width, 5);
    // Compared as hex text, at two digits per channel, and not as exact floating-point components.
    EXPECT_EQ(hexString(model.style().color), hexString(InkColor(0.91, 0.29, 0.33, 1)));
}

// While the user types in a field, changes elsewhere do not throw the typing away.
TEST_F(LayerInspectorTest, TypingDefersTheRebuild) {
    const Mark rect = markAt(Tool::rectangle, 20, 20);
    seed({rect});
    open();
    // Qt gives keyboard focus only to a widget in the active window, so the panel has to be
    // activated before setFocus() can work.
    QApplication::setActiveWindow(panel.get());
    QLineEdit* opacity = field("inspector-opacity");
    opacity->setFocus();
    if (!opacity->hasFocus())
        GTEST_SKIP() << "no keyboard focus on this platform";
    opacity->setText("55");
    // Taken after the typing, so the next comparison covers just the selection change, which must
    // mark a refresh as pending instead of rebuilding.
    const int rebuilds = panel->rebuilds();
    model.setSelected({rect.id});
    EXPECT_EQ(panel->rebuilds(), rebuilds);
    EXPECT_TRUE(panel->deferredRefresh());
    EXPECT_EQ(field("inspector-opacity")->text(), "55");
    opacity->clearFocus();
    // The pending rebuild may run from the event loop after the focus has left, so the loop gets a
    // turn before the check.
    QCoreApplication::processEvents();
    EXPECT_GT(panel->rebuilds(), rebuilds);
    // The rebuild has caught up with the selection that was made during the typing.
    EXPECT_EQ(label("layer-count"), "1 / 1");
}

// While a rebuild waits for typing to end, hiding the selection hides what is selected now, not what
// was selected when the panel was last built.
TEST_F(LayerInspectorTest, HidingTheSelectionTakesTheCurrentSelection) {
    const Mark first = markAt(Tool::rectangle, 20, 20);
    const Mark second = markAt(Tool::rectangle, 60, 60);
    seed({first, second});
    // Selected before opening, so the panel is built with the first mark as its selection and has
    // an outdated state to fall back on later.
    model.setSelected({first.id});
    open();
    QApplication::setActiveWindow(panel.get());
    QLineEdit* opacity = field("inspector-opacity");
    opacity->setFocus();
    if (!opacity->hasFocus())
        GTEST_SKIP() << "no keyboard focus on this platform";
    opacity->setText("55");
    model.setSelected({second.id});
    // Without a pending refresh the panel would already be built for the second mark, and the test
    // would prove nothing.
    ASSERT_TRUE(panel->deferredRefresh());
    press("layers-hide-selected");
    const auto visible = [this](const QUuid& id) {
        for (const Mark& mark : model.scene().marks())
            if (mark.id == id)
                return mark.visible;
        // The explicit failure is needed because the false returned below would satisfy the check
        // that expects the second mark to be hidden.
        ADD_FAILURE() << "no such mark";
        return false;
    };
    EXPECT_TRUE(visible(first.id));
    EXPECT_FALSE(visible(second.id));
}

TEST_F(LayerInspectorTest, Looks) {
    Mark text = Mark(Tool::text, {Point{5, 5}}, QStringLiteral("Label"), styleOf(InkColor::black()), 1);
    // The three marks give the picture a plain, a locked and a hidden row, with the hidden arrow
    // selected.
    Mark rect = markAt(Tool::rectangle, 20, 20);
    rect.locked = true;
    Mark arrow = markAt(Tool::arrow, 30, 30);
    arrow.visible = false;
    seed({text, rect, arrow});
    open();
    panel->resize(360, 1000);
    model.setSelected({arrow.id});
    // Lets pending updates and layout finish before the panel is grabbed.
    QCoreApplication::processEvents();
    // Converted to one fixed pixel format, so the comparison does not depend on the format grab()
    // returns.
    test::expectMatchesGolden(panel->grab().toImage().convertToFormat(QImage::Format_ARGB32),
                              QStringLiteral("inspectors/layers-arrow"));
    // Clears the selection and then commits an empty scene, so the same panel is pictured again
    // with nothing to list.
    model.setSelected({});
    Scene empty;
    model.commit(empty);
    QCoreApplication::processEvents();
    test::expectMatchesGolden(panel->grab().toImage().convertToFormat(QImage::Format_ARGB32),
                              QStringLiteral("inspectors/layers-empty"));
}

} // namespace
} // namespace zavo
