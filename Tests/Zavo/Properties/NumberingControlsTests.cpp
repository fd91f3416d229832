/*
 * Checks the numbering section of the property bar: which free number an arrow may take, when the
 * section is built, and what its renumber button does to the scene. The fixture's helpers bring
 * the model to the wanted state, numberingSettings builds a widget from that state, and the tests
 * read back the widget, the marks and the count of recorded actions.
 */
#include "Kit/ActionButton.h"
#include "Kit/ProductPalette.h"
#include "Properties/ImmediateParameterField.h"
#include "Properties/NumberingControls.h"
#include "PropertyTestSupport.h"

#include <QLabel>

namespace zavo {
namespace {

// The search starts at the given number and moves up past reserved ones: from 3, with 3 and 4
// reserved, it gives 5. Valid numbers run from 1 to 1000000. A start outside them is refused
// rather than clamped, and a reserved 1000000 gives nothing rather than wrapping round to 1.
TEST(NumberingControls, FreeArrowNumbers) {
    struct Case {
        std::int64_t start;
        QSet<std::int64_t> reserved;
        std::optional<std::int64_t> found;
    };
    const Case cases[] = {
        {1, {}, 1},
        {3, {3, 4}, 5},
        {0, {}, std::nullopt},
        {1000001, {}, std::nullopt},
        {1000000, {1000000}, std::nullopt},
        {999999, {999999}, 1000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numbering::availableArrowNumber(c.start, c.reserved), c.found) << c.start;
}

struct NumberingSectionTest : test::PropertyFixture {
    void addArrow(std::int64_t number) {
        // The numbered kind is set on a copy that goes into the mark, so the helper does not
        // itself restyle the model.
        InkStyle style = model.style();
        style.arrowKind = ArrowKind::numbered;
        Mark arrow(Tool::arrow, {Point{10, 10}, Point{60, 40}}, QString(), style, number);
        Scene scene = model.scene();
        scene.updateMarks([&](MarkList& marks) { marks.append(arrow); });
        ASSERT_TRUE(model.commit(scene));
    }
    void useTool(Tool tool, ArrowKind kind = ArrowKind::outline) {
        model.selectTool(tool);
        InkStyle style = model.style();
        style.arrowKind = kind;
        model.setStyle(style);
    }
};

TEST_F(NumberingSectionTest, ShownOnlyForNumbersAndNumberedArrows) {
    struct Case {
        Tool tool;
        ArrowKind kind;
        bool shown;
        bool renumber;
    };
    const Case cases[] = {{Tool::pen, ArrowKind::outline, false, false},
                          {Tool::number, ArrowKind::outline, true, false},
                          {Tool::arrow, ArrowKind::outline, false, false},
                          {Tool::arrow, ArrowKind::numbered, true, true}};
    for (const Case& c : cases) {
        useTool(c.tool, c.kind);
        // The test owns the returned section; null means that this tool and arrow kind have no
        // numbering.
        std::unique_ptr<QWidget> section(numberingSettings(model, canvas.get(), {}, {}));
        EXPECT_EQ(section != nullptr, c.shown) << int(c.tool);
        if (!section)
            continue;
        EXPECT_EQ(section->objectName(), "style-numbering-section");
        EXPECT_NE(section->findChild<ImmediateParameterField*>(), nullptr);
        EXPECT_EQ(section->findChild<ActionButton*>("property-arrow-renumber") != nullptr, c.renumber);
        const QString note =
            "Numbering actions apply immediately and can be undone. Existing objects are kept.";
        QLabel* explanation = nullptr;
        for (QLabel* label : section->findChildren<QLabel*>())
            if (label->text() == note)
                explanation = label;
        ASSERT_NE(explanation, nullptr);
        EXPECT_EQ(explanation->font().pointSizeF(), 12);
        EXPECT_EQ(explanation->palette().color(QPalette::WindowText),
                  ProductColors::forAppearance(false).secondaryLabel);
    }
    // The loop ended on a numbered arrow, which does show a section, so null here comes from the
    // missing canvas.
    EXPECT_EQ(numberingSettings(model, nullptr, {}, {}), nullptr);
}

TEST_F(NumberingSectionTest, RenumberingArrowsIsOneAction) {
    addArrow(5);
    addArrow(9);
    useTool(Tool::arrow, ArrowKind::numbered);
    QString notice;
    std::unique_ptr<QWidget> section(
        numberingSettings(model, canvas.get(), {}, {}, [&](const QString& text) { notice = text; }));
    ASSERT_NE(section, nullptr);
    // Counted after both arrows were committed, so the one extra action is the whole renumbering:
    // 5 and 9 become 1 and 2 in mark order, which leaves 3 as the next number.
    const qsizetype before = actions();
    section->findChild<ActionButton*>("property-arrow-renumber")->click();
    EXPECT_EQ(actions(), before + 1);
    EXPECT_EQ(model.scene().marks()[0].number, 1);
    EXPECT_EQ(model.scene().marks()[1].number, 2);
    EXPECT_EQ(notice, "Recoverable arrows were renumbered. Next number: 3");
}

} // namespace
} // namespace zavo
