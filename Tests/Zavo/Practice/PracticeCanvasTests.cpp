/*
 * Checks the sample image and marks that practice documents start from, first as plain values and
 * then through the running application. The base image and scene are built directly and compared
 * with fixed numbers. Opening practice twice through the application then shows that each run adds
 * its own document, with the name and hint in the chosen language. The last test puts the same
 * scene and image into a model and canvas by hand and compares the rendering with a stored
 * picture.
 */
#include "../Canvas/CanvasTestSupport.h"
#include "../Shell/ShellTestSupport.h"
#include "Document/ImageDocument.h"
#include "GoldenImage.h"
#include "Practice/PracticeCanvas.h"

namespace zavo::test {
namespace {

TEST(PracticeCanvas, BaseIsAPaleBlueImageOfTheFixedSize) {
    const QImage base = PracticeCanvas::baseImage();
    EXPECT_EQ(base.size(), QSize(1100, 650));
    // A component of 0.94 gives 0.94 × 255 = 239.7, which rounds to 240; 0.97 gives 247.35, so
    // 247.
    const QColor corner = base.pixelColor(0, 0);
    // 0.94, 0.97, 1.0 in eight bits.
    EXPECT_EQ(corner.rgb(), qRgb(240, 247, 255)) << corner.name().toStdString();
    EXPECT_EQ(base.pixelColor(1099, 649), corner);
}

TEST(PracticeCanvas, SampleMarksInOrderWithFreshIdentifiers) {
    const Scene first = PracticeCanvas::scene({});
    const Scene second = PracticeCanvas::scene({});
    // Asserted rather than expected, because the loop below indexes marks 0 to 3.
    ASSERT_EQ(first.marks().size(), 4);
    EXPECT_TRUE(first.stickers().isEmpty());
    const struct {
        Tool tool;
        QList<Point> points;
        double width, fontSize;
        bool outline;
    } expected[] = {
        {Tool::text, {{70, 70}}, 4, 42, false},
        {Tool::arrow, {{90, 300}, {480, 390}}, 8, 28, true},
        {Tool::rectangle, {{550, 280}, {940, 480}}, 5, 28, false},
        {Tool::text, {{580, 350}}, 4, 24, false},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Mark& m = first.marks()[i];
        EXPECT_EQ(m.tool, expected[i].tool);
        EXPECT_EQ(m.points, expected[i].points);
        EXPECT_EQ(m.style.width, expected[i].width);
        EXPECT_EQ(m.style.fontSize, expected[i].fontSize);
        EXPECT_EQ(m.style.outline, expected[i].outline);
        EXPECT_TRUE(m.style.fontName.isEmpty());
        EXPECT_EQ(m.number, 1);
        EXPECT_FALSE(m.locked);
        EXPECT_TRUE(m.visible);
        EXPECT_FALSE(m.textContainerWidth);
        // Two scenes built from the same sample must not share identifiers, so marks are compared
        // position by position.
        EXPECT_NE(m.id, second.marks()[i].id);
    }
    EXPECT_EQ(first.marks()[1].style.color, InkColor(0.08, 0.45, 0.95, 1));
    EXPECT_EQ(first.marks()[0].text, QString::fromUtf8("Zavo\n中文 · English · ภาษาไทย"));
}

TEST(PracticeCanvas, EachRunOpensANewDocumentInTheInterfaceLanguage) {
    ShellFixture fixture;
    // The language has to be set before practice opens, since the name and hint are compared with
    // strings of this localizer.
    fixture.localizer.setChoice(LocaleChoice::chinese);
    AppController& app = fixture.app();
    app.help().openPractice();
    app.help().openPractice();
    ASSERT_EQ(app.documentRegistry().imageDocuments().size(), 2);
    EXPECT_EQ(app.documentRegistry().documents().size(), 2u);
    ImageDocument* first = app.documentRegistry().imageDocuments()[0];
    ImageDocument* second = app.documentRegistry().imageDocuments()[1];
    EXPECT_NE(first->id(), second->id());
    EXPECT_EQ(first->name(), fixture.localizer.string("Practice"));
    // The comparison above would also hold if the localizer handed back its key; this one proves
    // that a translation was used.
    EXPECT_NE(first->name(), "Practice");
    const Scene& scene = second->model().scene();
    ASSERT_EQ(scene.marks().size(), 4);
    // The sample names the product and its languages in every language; the hint follows the choice.
    EXPECT_EQ(scene.marks()[0].text, QString::fromUtf8("Zavo\n中文 · English · ภาษาไทย"));
    EXPECT_EQ(scene.marks()[3].text, fixture.localizer.string("Double-click text to edit"));
    EXPECT_NE(scene.marks()[3].text, "Double-click text to edit");
    EXPECT_EQ(second->base().size(), QSize(1100, 650));
    EXPECT_EQ(app.documentRegistry().active(), second);
    EXPECT_TRUE(app.help().practiceOpened());
}

TEST(PracticeCanvas, LooksAsDesigned) {
    ensureWidgetApplication();
    MemoryDefaults defaults;
    NotificationCenter center;
    // The raw pointer is handed to the model's unique_ptr below, which then owns the history.
    auto* history =
        new CanvasSceneHistory(std::make_unique<CanvasHistory>(PracticeCanvas::scene({})), center);
    SceneModel model{std::unique_ptr<SceneHistory>(history), defaults, center};
    CanvasView canvas(model, PracticeCanvas::size, PracticeCanvas::baseImage(), center);
    canvas.setZoom(0.5);
    expectMatchesGolden(canvas.renderedImage(), QStringLiteral("practice/practice-canvas"));
}

} // namespace
} // namespace zavo::test
