/*
 * Exercises the step that turns a captured frame, a scene and a region in points into a finished
 * result in pixels. The frame's scale comes from its pixel size over its point size, and it
 * governs the cut, the marks and the history alike. The remaining cases cover clipping at the
 * frame's edge and the errors for frames or regions that cannot be used.
 */
#include "CanvasHistoryTestSupport.h"
#include "Capture/CaptureError.h"
#include "Capture/CaptureResult.h"
#include "Foundation/CoreError.h"

#include <gtest/gtest.h>

namespace zavo {
namespace {

// 2880 by 1800 pixels over 1440 by 900 points gives a scale of 2 on both axes, which the expected
// numbers below rely on.
CapturedFrame retinaFrame() {
    return {test::quadrants(2880, 1800), 1, Size{1440, 900}};
}

TEST(CaptureResult, CutsOutwardToWholePixelsAtTheFrameScale) {
    const auto result =
        CaptureResult::prepare(retinaFrame(), Scene(), Rect(10.3, 10.3, 100, 50), std::nullopt);
    // The left edge 10.3 doubles to 20.6 and goes down to 20; the right edge 110.3 doubles to
    // 220.6 and goes up to 221, hence 201 pixels. Vertically 20 to 121 gives 101.
    EXPECT_EQ(result.base.size(), QSize(201, 101));
    EXPECT_EQ(result.size, (Size{201, 101}));
    EXPECT_EQ(result.image.size(), QSize(201, 101));
    EXPECT_FALSE(result.history);
}

TEST(CaptureResult, CarriesTheSceneIntoTheCutsPixelsAndClearsTheRegion) {
    Scene scene = test::adding(Scene(), test::markAt(Tool::rectangle, 100, 100));
    scene.captureRegion = Rect(90, 90, 200, 200);
    scene.captureAspectRatio = 1.5;
    test::Harness history(scene);
    history->setInitialImage(retinaFrame().image, Size{1440, 900});

    // The history is scaled to pixels before it is handed over, so that its crop step and input
    // size use the same units as the frame's image.
    const auto result = CaptureResult::prepare(retinaFrame(), scene, Rect(90, 90, 200, 200),
                                               history->persistence().pixelScaled(2));
    ASSERT_EQ(result.scene.marks().size(), 1);
    // (100, 100) points is (200, 200) pixels; the cut begins at (180, 180).
    EXPECT_EQ(result.scene.marks()[0].points[0], (Point{20, 20}));
    EXPECT_FALSE(result.scene.captureRegion);
    EXPECT_FALSE(result.scene.captureAspectRatio);
    ASSERT_TRUE(result.history);
    const auto& last = result.history->journal.actions().back();
    EXPECT_EQ(last.name, "Crop");
    ASSERT_TRUE(last.imageEdit);
    EXPECT_EQ(last.imageEdit->rect, Rect(180, 180, 400, 400));
    EXPECT_EQ(last.inputSize, (Size{2880, 1800}));
    // The composite shows the mark's outline, around (20, 20), over the red quadrant.
    int marked = 0;
    for (int y = 15; y < 35; ++y)
        for (int x = 15; x < 35; ++x)
            marked += result.image.pixel(x, y) != result.base.pixel(x, y);
    EXPECT_GT(marked, 20);
    EXPECT_EQ(result.image.pixel(100, 100), result.base.pixel(100, 100));
}

TEST(CaptureResult, ClipsToTheFrameAndRefusesWhatDoesNotFit) {
    const auto clipped =
        CaptureResult::prepare(retinaFrame(), Scene(), Rect(1400, 880, 100, 100), std::nullopt);
    // Only 40 by 20 points of the region lie inside the frame, which is 80 by 40 pixels.
    EXPECT_EQ(clipped.base.size(), QSize(80, 40));

    EXPECT_THROW(CaptureResult::prepare(retinaFrame(), Scene(), Rect(2000, 10, 10, 10), std::nullopt),
                 CoreError);

    struct Case {
        CapturedFrame frame;
        Rect rect;
        CaptureError::Kind expected;
    };
    // In the first case the width gives a scale of 2 but the height 1791 / 900 = 1.99, so the
    // frame no longer fits its stated size.
    const Case cases[] = {
        {{test::quadrants(2880, 1791), 1, Size{1440, 900}},
         Rect(0, 0, 10, 10),
         CaptureError::Kind::targetChanged},
        {{test::quadrants(100, 100), 1, Size{0, 100}}, Rect(0, 0, 10, 10), CaptureError::Kind::invalidImage},
        {retinaFrame(), Rect(0, 0, 0, 10), CaptureError::Kind::invalidImage},
        {retinaFrame(), Rect(0, 0, std::nan(""), 10), CaptureError::Kind::invalidImage},
    };
    for (const auto& c : cases) {
        try {
            CaptureResult::prepare(c.frame, Scene(), c.rect, std::nullopt);
            ADD_FAILURE() << "accepted";
        } catch (const CaptureError& error) {
            EXPECT_EQ(error.kind(), c.expected);
        }
    }
}

} // namespace
} // namespace zavo
