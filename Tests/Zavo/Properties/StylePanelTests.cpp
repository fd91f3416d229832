#include "Properties/StylePanel.h"
#include "PropertyTestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

namespace zavo {
namespace {

struct StylePanelTest : test::PropertyFixture {
    // One pen mark, selected, at style pixel scale 2.
    StylePanelTest() {
        model.configureStylePixelScale(2);
        InkStyle style = model.style();
        style.width = 4;
        style.fontSize = 14;
        Mark pen(Tool::pen, {Point{10, 10}, Point{60, 40}}, QString(), style, 1);
        Scene scene = model.scene();
        scene.updateMarks([&](QList<Mark>& marks) { marks.append(pen); });
        EXPECT_TRUE(model.commit(scene));
        model.selectTool(Tool::select);
        model.setSelected({pen.id});
        panel = std::make_unique<StylePanel>(model, canvas.get(), false);
    }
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
    EXPECT_EQ(width->value(), 800);
    EXPECT_EQ(size->text(), "28.0");
    const qsizetype before = actions();
    width->setValue(1200);
    EXPECT_EQ(actions(), before + 1);
    EXPECT_EQ(markStyle().width, 6);
    EXPECT_TRUE(markStyle().usesPixelMetrics);

    size->setText("401");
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
    control<QSlider>("style-line-width")->setValue(1600);
    EXPECT_EQ(actions(), before);
    EXPECT_EQ(markStyle().width, 4);
}

TEST_F(StylePanelTest, AnUnchangedStyleRecordsNothing) {
    const qsizetype before = actions();
    EXPECT_TRUE(panel->apply());
    EXPECT_EQ(actions(), before);
}

} // namespace
} // namespace zavo
