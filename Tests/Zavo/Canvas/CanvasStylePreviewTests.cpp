/*
 * Checks style changes that are previewed on the canvas before they reach the document, and the
 * locking of a shape's aspect ratio. A preview is begun, updated any number of times and then
 * finished or cancelled. Until it finishes, the changed marks show in chromeScene while the
 * model's scene keeps its stored style. The fixture supplies three selected rectangles, one of
 * them locked, so the tests can also see which marks a change skips.
 */
#include "Canvas/PropertyCanvasAccess.h"
#include "CanvasTestSupport.h"

#include <QKeyEvent>

namespace zavo::test {
namespace {

InkStyle ink() {
    return InkStyle(InkColor(0.3, 0.3, 0.8, 1), 4, 18, false, QString());
}

// The squares are 30 by 30 at x 10, 50 and 90. The third is locked but still selected, so a style
// change has to leave it out by itself.
struct PreviewFixture : CanvasFixture {
    void SetUp() override {
        CanvasFixture::SetUp();
        Scene s;
        for (int i = 0; i < 3; ++i) {
            Mark m(Tool::rectangle, {{10.0 + 40 * i, 10}, {40.0 + 40 * i, 40}}, QString(), ink(), 1);
            m.locked = i == 2;
            ids << m.id;
            s.updateMarks([&](MarkList& marks) { marks.append(m); });
        }
        EXPECT_TRUE(model.commit(s));
        model.setSelected({ids[0], ids[1], ids[2]});
    }
    // Differs from the stored style in opacity alone, so opacity is enough to recognise a
    // previewed mark.
    static InkStyle withOpacity(double opacity) {
        InkStyle style = ink();
        style.opacity = opacity;
        return style;
    }
    QList<double> opacities(const Scene& s) const {
        QList<double> out;
        for (const Mark& m : s.marks())
            out << m.style.opacity;
        return out;
    }
    QList<QUuid> ids;
};

TEST_F(PreviewFixture, ADraggedSliderShowsEveryStepAndRecordsOneAction) {
    const qsizetype before = actions();
    ASSERT_TRUE(canvas->beginPropertyStylePreview());
    for (double v : {0.9, 0.6, 0.3}) {
        canvas->previewPropertyStyle(withOpacity(v));
        EXPECT_EQ(opacities(canvas->chromeScene()), (QList<double>{v, v, 1})); // the locked one stays
        EXPECT_EQ(opacities(scene()), (QList<double>{1, 1, 1}));
    }
    EXPECT_EQ(actions(), before);
    EXPECT_TRUE(canvas->finishPropertyStylePreview(withOpacity(0.3)));
    // Three preview steps and the final value add up to a single action, which is why one undo
    // below restores both unlocked marks.
    EXPECT_EQ(actions(), before + 1);
    EXPECT_EQ(opacities(scene()), (QList<double>{0.3, 0.3, 1}));
    canvas->undo();
    EXPECT_EQ(opacities(scene()), (QList<double>{1, 1, 1}));
}

TEST_F(PreviewFixture, APreviewEndedByAKeyOrOvertakenByUndoAppliesNothing) {
    const std::function<void()> interruptions[] = {
        [&] {
            QKeyEvent arrow(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
            QCoreApplication::sendEvent(canvas.get(), &arrow);
        },
        [&] { canvas->undo(); },
    };
    for (const auto& interrupt : interruptions) {
        ASSERT_TRUE(canvas->beginPropertyStylePreview());
        canvas->previewPropertyStyle(withOpacity(0.4));
        interrupt();
        // The interruption ends the preview at once: what the canvas draws equals the stored scene
        // again before finish is called.
        EXPECT_EQ(opacities(canvas->chromeScene()), opacities(scene()));
        // Counted after the interruption, so an action that the key or the undo causes itself is
        // not blamed on the finish call.
        const qsizetype before = actions();
        EXPECT_FALSE(canvas->finishPropertyStylePreview(withOpacity(0.4)));
        EXPECT_EQ(actions(), before);
    }
}

TEST_F(PreviewFixture, UnsafeStylesAndRatiosAreRefused) {
    ASSERT_TRUE(canvas->beginPropertyStylePreview());
    InkStyle unsafe = ink();
    unsafe.width = std::numeric_limits<double>::quiet_NaN();
    // A NaN width makes the whole style unusable. The preview ignores it and keeps drawing the
    // stored marks.
    canvas->previewPropertyStyle(unsafe);
    EXPECT_EQ(opacities(canvas->chromeScene()), opacities(scene()));
    EXPECT_TRUE(std::isfinite(canvas->chromeScene().marks().first().style.width));
    canvas->cancelPropertyStylePreview();

    // Ratios that are too small, too large or not a number are refused. An empty ratio is valid
    // and means unlocked.
    const struct {
        std::optional<double> ratio;
        bool accepted;
    } cases[] = {{0.005, false}, {150, false}, {std::nan(""), false}, {2, true}, {std::nullopt, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(canvas->setShapeAspectRatio(c.ratio), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(scene().marks().first().style.shapeAspectLocked, c.ratio.has_value());
        }
    }
}

TEST_F(PreviewFixture, ALockedRatioRefitsTheShapeWithinTheImageOnEveryRoad) {
    // A 30 x 30 square locked to 2:1 grows to 60 x 30: it may leave its own bounds but not the image.
    const struct {
        const char* name;
        std::function<bool(std::optional<double>)> apply;
    } roads[] = {
        {"canvas",
         [&](std::optional<double> r) {
             return canvas->setShapeAspectRatio(r);
         }},
        {"property bar",
         [&](std::optional<double> r) {
             return propertyCanvas::setShapeAspectRatio(*canvas, r);
         }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        model.setSelected({ids[0]});
        ASSERT_TRUE(road.apply(2));
        // This reference is read only before the next change to the scene; the later checks fetch
        // the mark again.
        const Mark& shape = scene().marks().first();
        EXPECT_EQ(shape.bounds(), Rect(10, 10, 60, 30));
        EXPECT_TRUE(shape.style.shapeAspectLocked);
        EXPECT_EQ(shape.style.shapeAspectRatio, 2);

        // Free clears the lock and the ratio; each change is one history action.
        ASSERT_TRUE(road.apply(std::nullopt));
        EXPECT_FALSE(scene().marks().first().style.shapeAspectLocked);
        EXPECT_FALSE(scene().marks().first().style.shapeAspectRatio);
        // The first undo brings the 2:1 lock back and the second the original square, so the next
        // road starts from the same shape.
        canvas->undo();
        EXPECT_TRUE(scene().marks().first().style.shapeAspectLocked);
        canvas->undo();
        EXPECT_EQ(scene().marks().first().bounds(), Rect(10, 10, 30, 30));
    }
}

} // namespace
} // namespace zavo::test
