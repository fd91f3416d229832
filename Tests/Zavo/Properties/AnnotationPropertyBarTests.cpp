/*
 * Drives the annotation property bar through its child controls and reads the result back from the
 * model, often by comparing the number of history actions before and after a change. A test first
 * puts the model into the wanted state (marks, tool, selection, style, host services), then calls
 * build() and looks controls up by type or object name. Edits made with a mark selected land in
 * the scene, and edits made with a drawing tool active land in the model's current style or its
 * next number. The opacity slider and the size readout are also exercised on their own, without a
 * bar.
 */
#include "GoldenImage.h"
#include "Kit/CommandRows.h"
#include "Properties/AnnotationPropertyBar.h"
#include "Properties/ImmediateParameterField.h"
#include "Properties/PropertyControls.h"
#include "Properties/StyleValueField.h"
#include "PropertyTestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <functional>

namespace zavo {
namespace {

// Gives marks fixed, repeatable ids: n is padded to twelve decimal digits, so uuid(1) ends in
// 000000000001. The digits are then parsed as hexadecimal, which still keeps different numbers
// distinct.
QUuid uuid(int n) {
    return QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// The model and canvas are inherited, while the bar is a member here, so the bar is destroyed
// before the objects it was built on.
struct PropertyBarTest : test::PropertyFixture {
    // Can be called again after the model changes. The new bar is constructed before reset()
    // deletes the old one, and every control pointer taken from the old bar is dangling
    // afterwards, so controls must be looked up again.
    void build() {
        bar.reset(annotationProperties(model, *canvas, services));
        bar->resize(900, 48);
    }
    // A missing control is reported here but still returned as null, because a fatal assertion
    // cannot be used in a function that returns a value. Callers therefore need their own ASSERT
    // before they dereference the result.
    template <class T> T* control(const QString& name) {
        T* found = bar->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // Commits a mark drawn in the model's current style and with a predictable id. The returned
    // mark is a local copy that does not follow later edits, so tests read results from
    // model.scene(). Baselines from actions() are taken after this call, which keeps the commit
    // itself out of the count.
    Mark addMark(Tool tool, int id, std::int64_t number = 1, bool locked = false) {
        Mark mark(tool, {Point{10, 10}, Point{60, 40}}, QString(), model.style(), number);
        mark.id = uuid(id);
        mark.locked = locked;
        Scene scene = model.scene();
        scene.updateMarks([&](MarkList& marks) { marks.append(mark); });
        EXPECT_TRUE(model.commit(scene));
        return mark;
    }
    // Replaces the whole selection with this one mark under the select tool, so a bar built next
    // edits the mark and not the style for new drawings.
    void selectOnly(const Mark& mark) {
        model.selectTool(Tool::select);
        model.setSelected({mark.id});
    }

    // Host callbacks handed to the bar by build(). A test that wants its own handler sets it
    // before building.
    PropertyBarServices services;
    std::unique_ptr<AnnotationCommandScrollView> bar;
};

// A colour, a width and a number changed through the bar: each is one history action on the selected
// mark, and a refused width records nothing.
TEST_F(PropertyBarTest, EachFinishedChangeIsOneHistoryAction) {
    const Mark arrow = addMark(Tool::arrow, 1);
    selectOnly(arrow);
    build();
    const qsizetype before = actions();

    // Swatches are told apart only by their position among the bar's children, so the count is
    // checked before index 2 is used as the green one.
    auto swatches = bar->findChildren<PropertyColorButton*>();
    ASSERT_EQ(swatches.size(), 6);
    PropertyColorButton* green = swatches[2];
    green->click();
    EXPECT_EQ(actions(), before + 1);
    // The swatch supplies red, green and blue only. The alpha expected here is the one the arrow
    // already had.
    EXPECT_EQ(model.scene().marks()[0].style.color, InkColor(0.16, 0.6, 0.45, arrow.style.color.a));
    EXPECT_TRUE(green->isSelectedSwatch());

    auto* width = bar->findChild<StyleValueField*>();
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(width->kind(), StyleValueKind::lineWidth);
    width->setText("7");
    width->processValue(true);
    EXPECT_EQ(actions(), before + 2);
    EXPECT_EQ(model.scene().marks()[0].style.width, 7);
    width->setText("7px");
    width->processValue(true);
    EXPECT_EQ(actions(), before + 2);
}

// The select tool shows the first-use guide until the document holds an annotation edit; a restart of
// the numbering alone is no such edit.
TEST_F(PropertyBarTest, TheInitialGuideWaitsForAnAnnotationEdit) {
    model.selectTool(Tool::select);
    // The steps run in order on one model, and each adds to what the earlier ones left: the mark
    // of the third step joins a scene whose next number is already 5.
    const struct {
        const char* step;
        std::function<void()> run;
        bool initial;
    } steps[] = {
        {"empty", [] {}, true},
        {"restart numbering",
         [&] {
             Scene scene = model.scene();
             scene.nextNumber = 5;
             ASSERT_TRUE(model.commit(scene));
         },
         true},
        {"one mark", [&] { addMark(Tool::pen, 1); }, false},
    };
    for (const auto& step : steps) {
        step.run();
        // Both calls are repeated for every step, so the labels looked up below belong to a bar
        // made after that step's change.
        model.selectTool(Tool::select);
        build();
        // Exactly one of the two guides is present at a time, and the tool title comes and goes
        // with the edit guide.
        EXPECT_EQ(bar->findChild<QLabel*>("annotation-initial-guide") != nullptr, step.initial) << step.step;
        EXPECT_EQ(bar->findChild<QLabel*>("annotation-edit-guide") != nullptr, !step.initial) << step.step;
        EXPECT_EQ(bar->findChild<QLabel*>("annotation-active-tool-title") != nullptr, !step.initial)
            << step.step;
    }
}

TEST_F(PropertyBarTest, ASwatchKeepsTheShownAlpha) {
    InkStyle style = model.style();
    style.color.a = 0.5;
    model.selectTool(Tool::pen);
    model.setStyle(style);
    build();
    // Nothing is selected, so the click changes the style for the next pen mark. The first swatch
    // brings 0.91, 0.29, 0.33, and the alpha stays at the 0.5 set above.
    bar->findChildren<PropertyColorButton*>()[0]->click();
    EXPECT_EQ(model.style().color, InkColor(0.91, 0.29, 0.33, 0.5));
}

// Typing "25" into the next number records a restart at 2 and one at 25.
TEST_F(PropertyBarTest, TheNextNumberRestartsOnEveryAcceptedKeystroke) {
    model.selectTool(Tool::number);
    build();
    auto* field = control<ImmediateParameterField>("property-number-start");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "1");
    const qsizetype before = actions();
    field->setText("2");
    // Passing false applies the text as an edit still in progress. That is enough to commit, so
    // the half-typed "2" is recorded before "25" replaces it.
    field->apply(false);
    field->setText("25");
    field->apply(false);
    EXPECT_EQ(actions(), before + 2);
    EXPECT_EQ(model.scene().nextNumber, 25);
    // Refused texts record nothing and say why.
    for (const char* text : {"0", "1000001", "2.5", "x", "-3"}) {
        // The texts 0 and 1000001 lie just outside the two ends of the range, while the others are
        // a fraction, a word and a negative number. All get the same message, and the count
        // checked after the loop shows that none reached the model.
        field->setText(text);
        field->apply(true);
        EXPECT_EQ(field->errorMessage(), "Enter a number from 1 to 1000000.") << text;
    }
    EXPECT_EQ(actions(), before + 2);
}

// Two number marks hold 3 and 4, and the one with 4 is selected. Asking for 3 collides with the
// other mark and is refused with a reason, whereas a free number goes through.
TEST_F(PropertyBarTest, AnObjectNumberIsValidatedAgainstReservations) {
    addMark(Tool::number, 1, 3);
    const Mark badge = addMark(Tool::number, 2, 4);
    selectOnly(badge);
    build();
    auto* field = control<ImmediateParameterField>("property-badge-number");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "4");
    field->setText("3");
    field->apply(true);
    EXPECT_EQ(field->errorMessage(), "This number is reserved by another history object.");
    // Spaces around the number are ignored, and an accepted value also clears the error look left
    // by the refused 3.
    field->setText(" 42 ");
    field->apply(true);
    EXPECT_FALSE(field->showsErrorLook());
    // Index 1 is the selected badge, since marks are appended in the order they were added.
    EXPECT_EQ(model.scene().marks()[1].number, 42);
}

TEST_F(PropertyBarTest, ALockedNumberMarkCannotBeRenumbered) {
    const Mark badge = addMark(Tool::number, 1, 1, true);
    selectOnly(badge);
    build();
    auto* field = control<ImmediateParameterField>("property-badge-number");
    ASSERT_NE(field, nullptr);
    // The field is still created for a locked mark and shows up disabled, so looking it up
    // succeeds.
    EXPECT_FALSE(field->isEnabled());
}

// Choosing the numbered kind for one selected arrow numbers it in one action and asks for a new bar.
TEST_F(PropertyBarTest, ChoosingNumberedConvertsTheSelectedArrow) {
    const Mark arrow = addMark(Tool::arrow, 1);
    selectOnly(arrow);
    int rebuilds = 0;
    // Counts how often the canvas is told that the bar has to be rebuilt.
    canvas->onToolChanged = [&] {
        ++rebuilds;
    };
    build();
    const qsizetype before = actions();
    const std::int64_t next = model.scene().nextArrowNumber;
    QComboBox* kinds = nullptr;
    // This popup is found by its accessible name, which is compared with the English text, so the
    // test relies on the interface being in English.
    for (auto* popup : bar->findChildren<QComboBox*>())
        if (popup->accessibleName() == "Style")
            kinds = popup;
    ASSERT_NE(kinds, nullptr);
    // Setting the index from code does not emit activated(), which Qt reserves for a choice made
    // by the user. The signal is therefore emitted by hand with the same index.
    kinds->setCurrentIndex(int(ArrowKind::numbered));
    emit kinds->activated(int(ArrowKind::numbered));
    EXPECT_EQ(actions(), before + 1);
    EXPECT_EQ(model.scene().marks()[0].style.arrowKind, ArrowKind::numbered);
    // The arrow takes the value the counter had before the change, and the counter then moves on
    // by one: with a counter at 1, the arrow becomes 1 and the next one will be 2.
    EXPECT_EQ(model.scene().marks()[0].number, next);
    EXPECT_EQ(model.scene().nextArrowNumber, next + 1);
    // The request for a new bar may be queued, so pending events are run before it is counted. One
    // conversion must ask exactly once.
    QCoreApplication::processEvents();
    EXPECT_EQ(rebuilds, 1);
}

// Typing "50" over a full sticker opacity applies 5 and then 50; a refused text records nothing.
TEST_F(PropertyBarTest, TheStickerOpacityAppliesWhileTyped) {
    // A sticker carries encoded image bytes, so a tiny picture is written as PNG into memory.
    QImage pixel(4, 4, QImage::Format_ARGB32);
    pixel.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pixel.save(&buffer, "PNG");
    // The argument after the rectangle is the opacity, held as a fraction: 1 here is what the
    // field shows as 100.0.
    Sticker sticker(png, Rect(0, 0, 20, 20), 1, false, true, true);
    Scene scene = model.scene();
    scene.updateStickers([&](QList<Sticker>& stickers) { stickers.append(sticker); });
    ASSERT_TRUE(model.commit(scene));
    model.selectTool(Tool::select);
    model.setSelected({sticker.id});
    build();
    auto* field = control<ImmediateParameterField>("selected-sticker-opacity");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "100.0");
    const qsizetype before = actions();
    // The percentages are stored as fractions, first 0.05 and then 0.5, and each counts as its own
    // action although the edit is not finished.
    for (const char* text : {"5", "50"}) {
        field->setText(text);
        field->apply(false);
    }
    EXPECT_EQ(actions(), before + 2);
    EXPECT_EQ(model.scene().stickers()[0].opacity, 0.5);
    // 100.5 is just above the top of the range. "nan" matters because floating-point parsers
    // commonly accept it, so checking that the text is a number is not enough.
    for (const char* text : {"100.5", "x", "nan"}) {
        field->setText(text);
        field->apply(true);
        EXPECT_EQ(field->errorMessage(), QString::fromUtf8("Allowed range: 0–100")) << text;
    }
    EXPECT_EQ(actions(), before + 2);
}

// The sticker opacity reads as the shortest text of the stored percentage, never rounded to a tenth.
TEST_F(PropertyBarTest, TheStickerOpacityShowsTheExactPercentage) {
    QImage pixel(4, 4, QImage::Format_ARGB32);
    pixel.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pixel.save(&buffer, "PNG");
    // The fractions 0.0625 and 0.5 are exact in binary, so the expected percentages carry no
    // rounding noise. A whole percentage keeps one decimal, as in 50.0, while 6.25 keeps both of
    // its digits.
    const struct {
        double opacity;
        const char* shown;
    } cases[] = {{1, "100.0"}, {0.0625, "6.25"}, {0.5, "50.0"}, {0, "0.0"}};
    for (const auto& c : cases) {
        Sticker sticker(png, Rect(0, 0, 20, 20), c.opacity, false, true, true);
        Scene scene = model.scene();
        // The list is replaced and not extended, so each case has a single sticker, which is then
        // selected anew and shown by a new bar.
        scene.updateStickers([&](QList<Sticker>& stickers) { stickers = {sticker}; });
        ASSERT_TRUE(model.commit(scene));
        model.selectTool(Tool::select);
        model.setSelected({sticker.id});
        build();
        auto* field = control<ImmediateParameterField>("selected-sticker-opacity");
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), c.shown) << c.opacity;
    }
}

// A slider drag records nothing until it ends, then one action.
TEST_F(PropertyBarTest, TheOpacitySliderRecordsOnceAtTheEnd) {
    const Mark cover = addMark(Tool::cover, 1);
    selectOnly(cover);
    build();
    auto* slider = control<EffectOpacitySlider>("property-effect-opacity-slider");
    auto* field = control<StyleValueField>("property-effect-opacity-percent");
    ASSERT_TRUE(slider && field);
    EXPECT_EQ(field->text(), "100");
    const qsizetype before = actions();
    // The size is fixed before the handle is located, because the handle's position depends on the
    // width.
    slider->resize(100, 20);
    // Describes the slider to the style so that it can tell where the handle is drawn. The range
    // and position must match what the slider shows, 100 on a scale from 0 to 100, or the press
    // would miss the handle.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = Qt::Horizontal;
    option.minimum = 0;
    option.maximum = 100;
    option.sliderPosition = option.sliderValue = 100;
    const QPointF handle =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
    test::PointerScript pointer(*slider);
    pointer.press(handle);
    pointer.move({50, 10});
    pointer.move({30, 10});
    // Two moves have already happened, yet the history is unchanged while the gesture is still
    // tracked. The release below is what commits.
    EXPECT_EQ(actions(), before);
    EXPECT_TRUE(slider->isTrackingGesture());
    pointer.release({30, 10});
    EXPECT_EQ(actions(), before + 1);
    // The value under the pointer depends on the style's handle size, so the stored opacity is
    // compared with the slider's own value and not with a fixed number. A slider at 30 would store
    // 0.3.
    EXPECT_NEAR(model.scene().marks()[0].style.opacity, slider->value() / 100.0, 1e-9);
    EXPECT_EQ(field->text(), QString::number(slider->value()));
}

// When begin returns false the whole gesture is off: the drag towards the middle must not move the
// knob from 80, and finish must not be called on release.
TEST_F(PropertyBarTest, ARefusedSliderPressLeavesTheKnob) {
    EffectOpacitySlider slider;
    slider.setRange(0, 100);
    slider.showValue(80);
    slider.resize(100, 20);
    int finishes = 0;
    slider.begin = [] {
        return false;
    };
    slider.finish = [&](double) {
        ++finishes;
    };
    test::PointerScript pointer(slider);
    pointer.drag({{10, 10}, {50, 10}});
    EXPECT_EQ(slider.value(), 80);
    EXPECT_EQ(finishes, 0);
}

TEST_F(PropertyBarTest, TheRatioPopupShowsTheLockedRatio) {
    // The index is the item shown as current. 4:3 has its own item at 2, 1.5 has none and falls to
    // the custom item at 4, and an unlocked ratio shows item 0 even though 1.5 is still stored.
    // The custom item carries the locked ratio to three significant digits, so 4/3 reads 1.33,
    // even when a preset is the current item.
    struct Case {
        std::optional<double> ratio;
        bool locked;
        int index;
        QString custom;
    };
    const Case cases[] = {
        {4.0 / 3.0, true, 2, QString::fromUtf8("Custom ratio… · 1.33:1")},
        {1.5, true, 4, QString::fromUtf8("Custom ratio… · 1.5:1")},
        {1.5, false, 0, QString::fromUtf8("Custom ratio…")},
    };
    model.selectTool(Tool::rectangle);
    for (const Case& c : cases) {
        InkStyle style = model.style();
        style.shapeAspectRatio = c.ratio;
        style.shapeAspectLocked = c.locked;
        model.setStyle(style);
        build();
        auto* popup = control<QComboBox>("property-shape-ratio");
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->currentIndex(), c.index);
        EXPECT_EQ(popup->itemText(4), c.custom);
    }
}

// The fifth ratio item opens the custom ratio editor titled "Custom ratio" at the locked ratio, and
// each ratio it passes on locks the shapes.
TEST_F(PropertyBarTest, TheCustomRatioItemOpensTheEditor) {
    QString title;
    std::optional<double> start;
    services.showCustomRatio = [&](const QString& t, std::optional<double> ratio,
                                   std::function<bool(double)> changed) {
        title = t;
        start = ratio;
        // Calls back at once, as an editor would on a change. A true result means that the ratio
        // was accepted.
        EXPECT_TRUE(changed(2.5));
    };
    model.selectTool(Tool::rectangle);
    InkStyle style = model.style();
    style.shapeAspectRatio = 1.5;
    style.shapeAspectLocked = true;
    model.setStyle(style);
    build();
    auto* popup = control<QComboBox>("property-shape-ratio");
    ASSERT_NE(popup, nullptr);
    // Index 4 is the fifth item. As setCurrentIndex() does not emit activated(), the signal is
    // sent separately.
    popup->setCurrentIndex(4);
    emit popup->activated(4);
    EXPECT_EQ(title, "Custom ratio");
    EXPECT_EQ(start, 1.5);
    EXPECT_EQ(model.style().shapeAspectRatio, 2.5);
    EXPECT_TRUE(model.style().shapeAspectLocked);
    // The bar was not rebuilt, so the popup has renewed the text of its own item from 1.5 to 2.5.
    EXPECT_EQ(popup->itemText(4), QString::fromUtf8("Custom ratio… · 2.5:1"));
}

// A host that gives no editor of its own (the desktop toolbar, the capture result panel, the region
// overlay) still gets the kit's editor from the fifth item, over the shape ratio it shows.
TEST_F(PropertyBarTest, TheCustomRatioItemOpensTheKitsEditorWithoutAHostEditor) {
    model.selectTool(Tool::rectangle);
    build();
    auto* popup = control<QComboBox>("property-shape-ratio");
    ASSERT_NE(popup, nullptr);
    QStringList shown;
    // The editor is modal and runs its own event loop inside the emit below, so nothing after the
    // emit could close it. The timer has to be running beforehand: it looks for the dialog every
    // 10 ms from within that loop.
    QTimer dismiss;
    dismiss.setInterval(10);
    QObject::connect(&dismiss, &QTimer::timeout, [&] {
        // With no modal window open the cast gives null and the timer simply tries again. The
        // label texts are collected before reject(), which closes the dialog and lets the emit
        // return.
        if (auto* alert = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            for (const QLabel* label : alert->findChildren<QLabel*>())
                shown.append(label->text());
            alert->reject();
        }
    });
    dismiss.start();
    popup->setCurrentIndex(4);
    emit popup->activated(4);
    EXPECT_TRUE(shown.contains(QStringLiteral("Custom ratio"))) << shown.join('|').toStdString();
}

TEST_F(PropertyBarTest, TheSizeReadoutShowsTaskPixelsAndTheRatio) {
    // Two pixels per point turn the 400 by 300 rectangle into 800 × 600, while the ratio is
    // unaffected by the scale.
    model.configureStylePixelScale(2);
    Mark shape(Tool::rectangle, {Point{0, 0}, Point{400, 300}}, QString(), model.style(), 1);
    Scene scene = model.scene();
    scene.updateMarks([&](MarkList& marks) { marks.append(shape); });
    ASSERT_TRUE(model.commit(scene));
    // Built once and never refreshed by the test, so each later text shows that the readout
    // follows the model by itself.
    ShapeDimensionsField readout(model, shape.id);
    EXPECT_EQ(readout.text(), QString::fromUtf8("800 × 600 · 1.33:1"));
    // The mark is followed wherever other edits move it in the list, and as it changes.
    const Mark other(Tool::line, {Point{0, 0}, Point{10, 10}}, QString(), model.style(), 1);
    scene = model.scene();
    // Two marks put in front move the rectangle from index 0 to index 2. The unchanged text shows
    // that it is found by id and not by position.
    scene.updateMarks([&](MarkList& marks) {
        marks.prepend(other);
        marks.prepend(Mark(other.tool, other.points, QString(), other.style, 1));
    });
    ASSERT_TRUE(model.commit(scene));
    EXPECT_EQ(readout.text(), QString::fromUtf8("800 × 600 · 1.33:1"));
    scene = model.scene();
    // Removing both front marks brings the rectangle back to index 0, where its width is cut to
    // 100 points: 200 × 600 pixels, and 100 / 300 gives 0.333.
    scene.updateMarks([&](MarkList& marks) {
        marks.removeFirst();
        marks.removeFirst();
        marks[0].points = {Point{0, 0}, Point{100, 300}};
    });
    ASSERT_TRUE(model.commit(scene));
    EXPECT_EQ(readout.text(), QString::fromUtf8("200 × 600 · 0.333:1"));
    model.selectTool(Tool::select);
    model.setSelected({shape.id});
    model.deleteSelection();
    // Once the mark is gone, the readout falls back to a plain word and keeps no old size.
    EXPECT_EQ(readout.text(), "Ratio");
}

// Pictures of the bar for three tools in English and Thai.
TEST_F(PropertyBarTest, LooksOfThreeTools) {
    struct Case {
        Tool tool;
        const char* name;
    };
    const Case cases[] = {{Tool::arrow, "arrow"}, {Tool::text, "text"}, {Tool::mosaic, "mosaic"}};
    for (LocaleChoice language : {LocaleChoice::english, LocaleChoice::thai}) {
        // The language is chosen before build(), so the bar is created with its texts in that
        // language.
        localizer().setChoice(language);
        const QString suffix =
            language == LocaleChoice::english ? QStringLiteral("en") : QStringLiteral("th");
        for (const Case& c : cases) {
            model.selectTool(c.tool);
            build();
            QWidget page;
            // Lets the page be shown and laid out without a window appearing on the screen.
            page.setAttribute(Qt::WA_DontShowOnScreen);
            page.setFixedSize(1000, 48);
            // The page becomes the bar's Qt parent while the unique_ptr still owns it. The bar
            // must be reset before the page leaves scope, or both would delete it.
            bar->setParent(&page);
            bar->setGeometry(0, 0, 1000, 48);
            page.show();
            // Showing the page queues layout and paint work that can queue more, so events are run
            // in several passes before the picture is taken.
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            // A fixed pixel format keeps the comparison independent of the format that grab()
            // happens to give.
            const QImage picture = page.grab().toImage().convertToFormat(QImage::Format_ARGB32);
            bar.reset();
            // Each picture is named after tool and language, for example properties/bar-arrow-en.
            test::expectMatchesGolden(picture, QStringLiteral("properties/bar-%1-%2").arg(c.name, suffix));
        }
    }
}

} // namespace
} // namespace zavo
