/*
 * Drives a whole capture overlay with synthetic mouse, close and input-method events and checks
 * what it then reports: the region, its pixel label, its revision and the end of its session. The
 * Overlay fixture builds the object under test with its own defaults and notification center, so
 * cases share no state through them. Events are sent synchronously, which lets expectations follow
 * them directly. Two table-driven cases call the static helpers dimensionText and
 * rememberedSelection and need no overlay.
 */
#include "Application/NotificationCenter.h"
#include "Canvas/CanvasView.h"
#include "Editing/SceneModel.h"
#include "Editing/TextEditingSession.h"
#include "Foundation/ProgramNames.h"
#include "MemoryDefaults.h"
#include "Region/RegionCaptureOverlay.h"
#include "Region/RegionOverlayWindow.h"
#include "Settings/CaptureSelectionDefaults.h"
#include "WidgetTestSupport.h"

#include <QCloseEvent>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace zavo {
namespace {

// Qt reports the buttons still down after the event, hence none on release. sendEvent returns once
// the canvas has handled the event, so callers can check the result on the next line.
void mouse(QWidget* canvas, QEvent::Type type, QPoint at) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), canvas->mapToGlobal(QPointF(at)), Qt::LeftButton, held, {});
    QCoreApplication::sendEvent(canvas, &event);
}

// A gray frame of 400 x 300 points; at the default scale of 2 its image is 800 x 600 pixels.
// Passing a window makes the overlay use that one, which must then outlive the fixture.
struct Overlay {
    explicit Overlay(double scale = 2, RegionOverlayWindow* window = nullptr) {
        test::ensureWidgetApplication();
        QImage image(static_cast<int>(400 * scale), static_cast<int>(300 * scale), QImage::Format_RGB32);
        image.fill(Qt::gray);
        const CaptureDisplayState display{3, Rect(0, 0, 400, 300), scale, Size{400 * scale, 300 * scale},
                                          Rect(0, 0, 400, 300)};
        overlay = std::make_unique<RegionCaptureOverlay>(
            CapturedFrame{image, 3, Size{400, 300}}, Scene(), CaptureDisplayTarget::from(display),
            QUuid::createUuid(), std::nullopt, RegionCaptureServices{&defaults, &center, nullptr, window});
        // Keeps the sender of each end notice, so a test can check both how many arrived and from
        // which canvas. The lambda holds this, so the fixture must stay where it was built.
        center.addObserver(notices::regionCaptureDidEnd, nullptr, nullptr,
                           [this](const Notification& notice) { ended.push_back(notice.sender); });
    }
    void drag(QPoint from, QPoint to) {
        CanvasView& canvas = overlay->canvas();
        mouse(&canvas, QEvent::MouseButtonPress, from);
        // A stop halfway makes the gesture arrive in steps: from (20, 30) to (120, 90) it passes
        // (70, 60).
        mouse(&canvas, QEvent::MouseMove, (from + to) / 2);
        mouse(&canvas, QEvent::MouseMove, to);
        mouse(&canvas, QEvent::MouseButtonRelease, to);
    }

    // The overlay is given the addresses of defaults and center. Declared before it, they are
    // destroyed after it.
    test::MemoryDefaults defaults;
    NotificationCenter center;
    std::unique_ptr<RegionCaptureOverlay> overlay;
    std::vector<const void*> ended;
};

TEST(RegionCaptureOverlay, OpensInSelectionModeAndTheFirstDragLeavesIt) {
    Overlay o;
    CanvasView& canvas = o.overlay->canvas();
    EXPECT_EQ(canvas.objectName(), QStringLiteral("region-capture-canvas"));
    EXPECT_TRUE(canvas.regionCaptureMode());
    EXPECT_TRUE(canvas.selectionMode());
    EXPECT_EQ(canvas.selectionHint, QStringLiteral("Select a region, then annotate below"));
    EXPECT_FALSE(o.overlay->dimensions().isVisibleTo(o.overlay.get()));
    EXPECT_FALSE(o.overlay->initialSelection());

    // Taken before the drag, because a changed region must come with a new revision.
    const QUuid before = o.overlay->regionRevision();
    o.drag({20, 30}, {120, 90});
    EXPECT_FALSE(canvas.selectionMode());
    ASSERT_TRUE(o.overlay->validRegion());
    EXPECT_EQ(*o.overlay->validRegion(), Rect(20, 30, 100, 60));
    // The first region drawn also becomes the initial selection, which was empty until now.
    EXPECT_EQ(o.overlay->initialSelection(), o.overlay->validRegion());
    EXPECT_NE(o.overlay->regionRevision(), before);
    // The label gives the region in pixels at the display's scale, under the region.
    EXPECT_TRUE(o.overlay->dimensions().isVisibleTo(o.overlay.get()));
    EXPECT_EQ(o.overlay->dimensions().objectName(), QStringLiteral("region-dimensions"));
    EXPECT_EQ(o.overlay->dimensions().text(), QStringLiteral("200 × 120"));
    // The region ends at y = 30 + 60 = 90 and the label starts 8 points below it.
    EXPECT_EQ(o.overlay->dimensions().y(), 98);
}

TEST(RegionCaptureOverlay, DimensionText) {
    struct Case {
        std::optional<Rect> region;
        Size scale;
        const char* text;
    };
    // Width and height are each multiplied by their own axis's scale and then rounded: 100.25 x 2
    // = 200.5 gives 201, and 10 x 1.5 = 15 beside 10 x 2 = 20. No region gives an empty text.
    const Case cases[] = {
        {std::nullopt, {1, 1}, ""},
        {Rect(0, 0, 1280, 720), {1, 1}, "1280 × 720"},
        {Rect(0, 0, 100.25, 50.5), {2, 2}, "201 × 101"}, // halves away from zero
        {Rect(0, 0, 10, 10), {1.5, 2}, "15 × 20"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegionCaptureOverlay::dimensionText(c.region, c.scale), QString::fromUtf8(c.text));
}

TEST(RegionCaptureOverlay, EndingTheSessionOnceTellsItsListenersAndLeavesTheRegionMode) {
    Overlay o;
    o.drag({20, 30}, {120, 90});
    int cancels = 0;
    QObject::connect(o.overlay.get(), &RegionCaptureOverlay::cancelRequested, [&] { ++cancels; });
    o.overlay->invalidateSession();
    // The second call must do nothing: the list below still holds a single sender, the canvas.
    o.overlay->invalidateSession();
    EXPECT_EQ(o.ended, std::vector<const void*>{&o.overlay->canvas()});
    EXPECT_TRUE(o.overlay->isInvalidated());
    EXPECT_FALSE(o.overlay->canvas().regionCaptureMode());
    EXPECT_FALSE(o.overlay->isVisible());
    // Ending the session from code is not a cancel request, so the signal stays silent.
    EXPECT_EQ(cancels, 0);
}

// A kept window's close request reaches only the newest overlay in it; an earlier one is no longer told.
TEST(RegionCaptureOverlay, AKeptWindowHandsItsCloseRequestToTheNewestOverlayOnly) {
    // Declared before both overlays, so it is still there when they are destroyed.
    RegionOverlayWindow window;
    Overlay first(2, &window);
    int firstCancels = 0;
    QObject::connect(first.overlay.get(), &RegionCaptureOverlay::cancelRequested, [&] { ++firstCancels; });
    auto requestClose = [&] {
        QCloseEvent close;
        QCoreApplication::sendEvent(&window, &close);
    };
    requestClose();
    EXPECT_EQ(firstCancels, 1);

    Overlay second(2, &window);
    int secondCancels = 0;
    QObject::connect(second.overlay.get(), &RegionCaptureOverlay::cancelRequested, [&] { ++secondCancels; });
    requestClose();
    // The first overlay is still alive here; its count stays at 1 because the window now reports
    // to the second.
    EXPECT_EQ(firstCancels, 1);
    EXPECT_EQ(secondCancels, 1);
}

// Text still being typed when the task ends is dropped with it, also in the middle of a composition.
TEST(RegionCaptureOverlay, EndingTheSessionDropsTheTextBeingTyped) {
    for (const bool composing : {false, true}) {
        SCOPED_TRACE(composing ? "composing" : "typed");
        Overlay o;
        o.drag({20, 30}, {120, 90});
        CanvasView& canvas = o.overlay->canvas();
        canvas.beginText(Mark(Tool::text, {Point{40, 40}}, QStringLiteral("hi"), canvas.model().style(), 1));
        ASSERT_TRUE(canvas.textMark());
        if (composing) {
            // Preedit text without a commit string leaves the session with marked text, the state
            // an input method is in halfway through a word.
            QInputMethodEvent compose(QStringLiteral("ni"), {});
            QCoreApplication::sendEvent(&canvas, &compose);
            ASSERT_TRUE(canvas.textSession()->hasMarkedText());
        }
        o.overlay->invalidateSession();
        EXPECT_FALSE(canvas.textMark());
        // Neither the typed "hi" nor the composed "ni" may reach the scene as a mark.
        EXPECT_TRUE(o.overlay->scene().marks().isEmpty());
        EXPECT_EQ(o.ended.size(), 1u);
    }
}

TEST(RegionCaptureOverlay, TheRememberedSelectionIsCentredInTheFrameOnItsPixels) {
    test::ensureWidgetApplication();
    // No scale is passed: it follows from pixels over points, so 800 pixels across 400 points
    // means 2.
    const auto frame = [](int pixelWidth, int pixelHeight, Size logical) {
        return CapturedFrame{QImage(pixelWidth, pixelHeight, QImage::Format_RGB32), 3, logical};
    };
    // Remembered sizes are in pixels and results in points. 800 x 600 at scale 2 is 400 x 300,
    // centred in 800 x 600 at (200, 150). For the odd size, 101 x 51 pixels is 50.5 x 25.5 points;
    // the centred origin (174.75, 137.25) is pixel (349.5, 274.5), which moves to (350, 275), that
    // is (175, 137.5). A ratio needs a size to work on, so alone it gives nothing.
    const struct {
        const char* name;
        CaptureSelectionDefaults remembered;
        CapturedFrame frame;
        std::optional<Rect> expected;
    } cases[] = {
        {"none", {}, frame(800, 600, {400, 300}), std::nullopt},
        {"a ratio alone", {0, 0, 1.5}, frame(800, 600, {400, 300}), std::nullopt},
        {"800 by 600 at scale 2",
         {800, 600, std::nullopt},
         frame(1600, 1200, {800, 600}),
         Rect(200, 150, 400, 300)},
        {"the ratio squares it on its centre",
         {400, 200, 1.0},
         frame(800, 600, {400, 300}),
         Rect(100, 50, 200, 200)},
        {"larger than the display shrinks to it",
         {4000, 3000, std::nullopt},
         frame(400, 300, {400, 300}),
         Rect(0, 0, 400, 300)},
        {"odd pixels at scale 2 stay on the grid",
         {101, 51, std::nullopt},
         frame(800, 600, {400, 300}),
         Rect(175, 137.5, 50.5, 25.5)},
        {"a frame without area", {800, 600, std::nullopt}, frame(0, 0, {0, 0}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RegionCaptureOverlay::rememberedSelection(c.remembered, c.frame), c.expected);
    }
}

} // namespace
} // namespace zavo
