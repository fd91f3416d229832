/*
 * Checks how room is made around the canvas for an outside image frame and for selection handles
 * that stick out. Padding is first worked out in logical points from the frame style and output
 * options; the layout then combines it with zoom and chrome into the canvas's position and the
 * host's size. The fixture tests build a real host around a canvas and check its sizes, painted
 * pixels, pointer handling and background. Once a host is built, it owns the canvas, so the
 * fixture's pointer has to be released.
 */
#include "Canvas/CanvasFrameGeometry.h"
#include "Canvas/CanvasFrameHost.h"
#include "CanvasTestSupport.h"
#include "Rendering/SceneRenderer.h"

namespace zavo::test {
namespace {

// Red frame and blue contrast ring, so the pixel tests can tell the two apart by colour alone.
ImageFrameStyle frameOf(double width, double contrast,
                        ImageFramePlacement placement = ImageFramePlacement::outside) {
    return ImageFrameStyle(InkColor(1, 0, 0, 1), width, 1, InkColor(0, 0, 1, 1), contrast, placement);
}

TEST(CanvasFrameGeometry, PaddingIsTheFramesOutputPixelsInLogicalPoints) {
    ImageOutputOptions native, half;
    half.scale = ImageOutputScale::half;
    const struct {
        const char* name;
        std::optional<ImageFrameStyle> frame;
        ImageOutputOptions options;
        Size logical;
        Size expected;
    } cases[] = {
        {"no frame", std::nullopt, native, {100, 80}, {0, 0}},
        {"inset frame draws inside",
         frameOf(10, 0, ImageFramePlacement::legacyInset),
         native,
         {100, 80},
         {0, 0}},
        {"native scale", frameOf(10, 0), native, {100, 80}, {10, 10}},
        {"contrast ring adds its width", frameOf(10, 2), native, {100, 80}, {12, 12}},
        {"half scale doubles it", frameOf(10, 0), half, {100, 80}, {20, 20}},
        {"fractional widths round up", frameOf(2.5, 0), native, {100, 80}, {3, 3}},
        {"each width rounds up before scaling", frameOf(2.5, 0.5), half, {100, 80}, {8, 8}},
        {"invalid style", frameOf(-4, 0), native, {100, 80}, {0, 0}},
        {"empty canvas", frameOf(10, 0), native, {0, 80}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each width is rounded up on its own, the two are added, and the sum is divided by the
        // output scale. For 2.5 and 0.5 at half scale that is (3 + 1) / 0.5 = 8, whereas adding
        // before rounding would give 3 / 0.5 = 6. Inset frames, invalid styles and an empty canvas
        // all give zero.
        EXPECT_EQ(CanvasFrameGeometry::padding(c.frame, {100, 80}, c.options, c.logical), c.expected);
    }
}

TEST(CanvasFrameGeometry, LayoutMakesRoomForPaddingAndChrome) {
    const struct {
        const char* name;
        double zoom;
        Size padding;
        std::optional<Rect> chrome;
        Rect canvas;
        Size host;
    } cases[] = {
        {"bare", 1, {0, 0}, std::nullopt, Rect(0, 0, 100, 50), {100, 50}},
        {"padding at zoom 2", 2, {10, 5}, std::nullopt, Rect(20, 10, 200, 100), {240, 120}},
        {"handle 30 points above", 1, {0, 0}, Rect(40, -30, 8, 8), Rect(0, 32, 100, 50), {100, 82}},
        {"chrome inside the image changes nothing",
         1,
         {0, 0},
         Rect(10, 10, 8, 8),
         Rect(0, 0, 100, 50),
         {100, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Zoom multiplies both image and padding: at zoom 2, 100 by 50 with padding 10 by 5 gives
        // a canvas of 200 by 100 at (20, 10) and a host of 200 + 2 * 20 by 100 + 2 * 10. Chrome
        // adds room just on the side it crosses: reaching 30 above the image moves the canvas down
        // by 32 and the height becomes 50 + 32 = 82.
        const auto layout = CanvasFrameGeometry::layout(c.zoom, {100, 50}, c.padding, c.chrome);
        EXPECT_EQ(layout.canvasFrame, c.canvas);
        EXPECT_EQ(layout.hostSize, c.host);
    }
}

TEST_F(CanvasFixture, FrameHostPaintsTheOutsideFrameAroundTheCanvas) {
    Scene framed = scene();
    framed.imageFrame = frameOf(10, 4);
    ASSERT_TRUE(model.commit(framed));
    CanvasFrameHost host(*canvas, center);
    EXPECT_EQ(host.objectName(), "canvas-frame-host");
    EXPECT_TRUE(canvas->hosting.outsideFrameHosted);
    // The frame's 10 and the ring's 4 add up to 14 on each side, so a canvas of 200 by 150 needs a
    // host of 228 by 178.
    EXPECT_EQ(host.logicalPadding(), (Size{14, 14}));
    EXPECT_EQ(host.size(), QSize(228, 178));
    EXPECT_EQ(canvas->pos(), QPoint(14, 14));

    const QImage picture = host.grab().toImage();
    EXPECT_EQ(picture.pixelColor(1, 1), QColor(0, 0, 255));   // contrast ring outermost
    EXPECT_EQ(picture.pixelColor(8, 90), QColor(255, 0, 0));  // the frame next to the image
    EXPECT_NE(picture.pixelColor(20, 90), QColor(255, 0, 0)); // the image itself

    canvas->setZoom(2);
    host.refresh(true); // as the window does after every zoom change
    // Canvas and padding both double: 400 + 2 * 28 = 456 and 300 + 2 * 28 = 356.
    EXPECT_EQ(host.size(), QSize(456, 356));
    EXPECT_EQ(canvas->pos(), QPoint(28, 28));
    (void)canvas.release(); // the host owns the canvas now
}

// The canvas draws only within itself; the frame and the scale handle of a selected sticker in the
// image's corner reach beyond it into the room the host makes for them, and the host draws them there.
TEST_F(CanvasFixture, FrameHostDrawsTheSelectionChromeBeyondTheCanvas) {
    QImage red(48, 48, QImage::Format_RGB32);
    red.fill(Qt::red);
    // The sticker ends at (198, 148) on a canvas of 200 by 150. That leaves two points to the
    // edge, so a selection frame six points outside it has to cross the canvas's right and bottom
    // sides.
    const Sticker sticker(SceneRenderer::encode(red), Rect(150, 100, 48, 48), 1, false, true, true);
    Scene selected(scene().marks(), {sticker});
    model.selectTool(Tool::select);
    ASSERT_TRUE(model.commit(selected, QSet<QUuid>{sticker.id}));
    // The raw pointer stays usable for as long as the host, its new owner, is alive.
    auto* canvasView = canvas.release();
    CanvasFrameHost host(*canvasView, center);
    canvasView->refreshSelectionChrome();
    const QRect image = canvasView->geometry();
    // Without this room the chrome would be cut off at the host's edge and the pixel scan below
    // could not find it.
    ASSERT_GT(host.width(), image.right() + 10);
    ASSERT_GT(host.height(), image.bottom() + 10);

    QImage picture(host.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    // Draws without the host's window background, so untouched pixels stay transparent and the
    // alpha test in the scan passes over them.
    host.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    QRect guide;
    // Grows one rectangle around all strongly blue, nearly opaque pixels. It starts out null, and
    // uniting a null rectangle with another gives the other, so the first match sets it.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (const QColor c = picture.pixelColor(x, y); c.blue() > 200 && c.red() < 60 && c.alpha() > 200)
                guide |= QRect(x, y, 1, 1);
    // The dashed frame six points outside the sticker's left and top, inside the image; its right and
    // bottom sides and the handle beyond the image's corner.
    EXPECT_NEAR(guide.left(), image.left() + 150 - 6, 2);
    EXPECT_NEAR(guide.top(), image.top() + 100 - 6, 2);
    // 198 and 148 are the sticker's right and bottom edges in image coordinates; the image's own
    // position in the host is added to get picture coordinates.
    EXPECT_NEAR(guide.right(), image.left() + 198 + 17, 3);
    EXPECT_NEAR(guide.bottom(), image.top() + 148 + 17, 3);
}

// The scale handle drawn beyond the image's corner is grabbed through the host: the pointer shows the
// handle's cursor over it and a drag from it resizes the sticker, while a press elsewhere in the room
// does nothing to the selection.
TEST_F(CanvasFixture, FrameHostPassesTheChromeBeyondTheCanvasItsPointer) {
    QImage red(48, 48, QImage::Format_RGB32);
    red.fill(Qt::red);
    const Sticker sticker(SceneRenderer::encode(red), Rect(150, 100, 48, 48), 1, false, true, true);
    model.selectTool(Tool::select);
    ASSERT_TRUE(model.commit(Scene(scene().marks(), {sticker}), QSet<QUuid>{sticker.id}));
    auto* canvasView = canvas.release();
    CanvasFrameHost host(*canvasView, center);
    canvasView->refreshSelectionChrome();
    std::optional<Rect> handle;
    for (const SelectionChromeGeometry& g : canvasView->selectionGeometry(canvasView->chromeScene()))
        for (const SelectionControl& control : g.controls)
            if (control.role.kind == SelectionControlRole::Kind::scale)
                handle = control.hitRect;
    ASSERT_TRUE(handle);
    // Hit rectangles are in the canvas's coordinates, while the script below sends its events to
    // the host, so the canvas's position is added.
    const QPointF grip = QPointF(handle->midX(), handle->midY()) + canvasView->pos();
    // If the grip lay over the canvas, the test would not exercise the pointer handling in the
    // room around it.
    ASSERT_FALSE(canvasView->geometry().contains(grip.toPoint()));

    PointerScript hostPointer(host);
    hostPointer.press(QPointF(host.width() - 2, 2)); // room with no chrome
    hostPointer.release(QPointF(host.width() - 2, 2));
    EXPECT_EQ(model.selected(), QSet<QUuid>{sticker.id});
    hostPointer.hover(grip);
    EXPECT_EQ(host.cursor().shape(), canvasView->cursorAt({handle->midX(), handle->midY()}));
    // Equal shapes alone would also pass if both were the plain arrow, so the cursor must differ
    // from that too.
    EXPECT_NE(host.cursor().shape(), Qt::ArrowCursor);

    hostPointer.drag({grip, grip + QPointF(-5, -5), grip + QPointF(-14, -14)});
    ASSERT_EQ(scene().stickers().size(), 1);
    // Scaling from this handle keeps the opposite corner fixed: the origin stays at (150, 100)
    // while dragging 14 points inwards shrinks the width from 48 to 34.
    EXPECT_EQ(scene().stickers().first().frame.origin, (Point{150, 100}));
    EXPECT_NEAR(scene().stickers().first().frame.width(), 34, 1);
    EXPECT_EQ(model.selected(), QSet<QUuid>{sticker.id});
}

TEST_F(CanvasFixture, FrameHostBackgroundIsClearOnlyWhereTheOutputKeepsTransparency) {
    // A fully transparent image lets the background show through at the pixel checked later.
    QImage clear(100, 50, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    makeCanvas({100, 50}, clear);
    const struct {
        const char* name;
        ImageOutputFormat format;
        bool transparent;
        QColor expected;
    } cases[] = {
        {"transparent PNG", ImageOutputFormat::png, true, QColor(0, 0, 0, 0)},
        {"opaque PNG", ImageOutputFormat::png, false, QColor(Qt::white)},
        {"JPEG cannot keep transparency", ImageOutputFormat::jpeg, true, QColor(Qt::white)},
    };
    auto* canvasView = canvas.release();
    CanvasFrameHost host(*canvasView, center);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A scene without output options shows the canvas's initial ones.
        canvasView->initialOutputOptions.format = c.format;
        canvasView->initialOutputOptions.transparent = c.transparent;
        // A new transparent picture for each case, so white painted in one case cannot remain in
        // the next.
        QImage picture(host.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        host.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        // The middle of the 100 by 50 image. The new options show up in this render without a
        // refresh of the host in between.
        EXPECT_EQ(picture.pixelColor(50, 25), c.expected);
    }
}

} // namespace
} // namespace zavo::test
