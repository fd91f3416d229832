/*
 * Checks the magnifier and colour picker from its arithmetic up to its window. The first tests
 * call plain functions that turn an image and a position into a sample, map pointer positions to
 * pixels and divide up the window. The later ones build real workspaces whose pasteboard is a
 * callback, so copied texts land in a list and a refusal can be simulated. There a pixel chosen in
 * the view becomes the sample, and labels, swatch, loupe and copied text all have to follow it.
 */
#include "GoldenImage.h"
#include "Inspectors/ImageInspectorController.h"
#include "Inspectors/PixelInspectorSample.h"
#include "Inspectors/PixelInspectorWorkspace.h"
#include "Kit/ActionButton.h"
#include "KitTestSupport.h"

#include <QLabel>
#include <QPainter>
#include <QTest>

namespace zavo {
namespace {

using namespace pixelInspection;

// One pixel given by its premultiplied bytes, in a 3 x 3 image of opaque grey.
QImage imageWithPixel(int red, int green, int blue, int alpha) {
    QImage image(3, 3, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(128, 128, 128));
    // For this format setPixel stores the value as it is, without premultiplying, so no colour
    // byte may be larger than alpha.
    image.setPixel(1, 1, qRgba(red, green, blue, alpha));
    return image;
}

// Colour texts read from premultiplied pixels: transparent is black, and un-premultiplication rounds.
TEST(PixelInspectorSampleTest, ColourTexts) {
    struct Case {
        int r, g, b, a;
        const char* hex;
        const char* rgb;
    };
    // Each channel is value * 255 / alpha. For 1, 2, 3 with alpha 3 that gives 85, 170 and 255, or
    // 55, AA and FF; with alpha 0 there is nothing to divide by and the result is black.
    const Case cases[] = {
        {0, 0, 0, 0, "#000000", "RGB  0, 0, 0"},
        {128, 0, 0, 128, "#FF0000", "RGB  255, 0, 0"},
        {18, 52, 86, 255, "#123456", "RGB  18, 52, 86"},
        {1, 2, 3, 3, "#55AAFF", "RGB  85, 170, 255"},
        {255, 255, 255, 255, "#FFFFFF", "RGB  255, 255, 255"},
        {10, 200, 171, 255, "#0AC8AB", "RGB  10, 200, 171"},
    };
    for (const Case& c : cases) {
        // The qualifier is needed: the new variable already hides the function of the same name in
        // its own initializer.
        const auto sample = pixelInspection::sample(imageWithPixel(c.r, c.g, c.b, c.a), 1, 1);
        ASSERT_TRUE(sample) << c.hex;
        EXPECT_EQ(sample->hex, QString::fromLatin1(c.hex));
        EXPECT_EQ(rgbText(*sample), QString::fromLatin1(c.rgb));
        EXPECT_EQ(positionText(*sample), "X: 1  Y: 1");
    }
}

// Positions are clamped into the image, and the loupe's field is cut short at the far edges only.
TEST(PixelInspectorSampleTest, LoupeRegionsAtTheEdges) {
    QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    struct Case {
        int x, y;
        QPoint at;
        QRect region;
    };
    // The field is 25 x 25 and starts 12 pixels before the position, but never before 0. From x =
    // 20 it starts at 8. From x = 5 it starts at 0 and keeps its 25 pixels, so the position is off
    // centre. From x = 39 it starts at 27, and only 40 - 27 = 13 columns are left.
    const Case cases[] = {
        {20, 15, {20, 15}, {8, 3, 25, 25}}, {39, 29, {39, 29}, {27, 17, 13, 13}},
        {0, 0, {0, 0}, {0, 0, 25, 25}},     {-5, 100, {0, 29}, {0, 17, 25, 13}},
        {5, 5, {5, 5}, {0, 0, 25, 25}},
    };
    for (const Case& c : cases) {
        const auto sample = pixelInspection::sample(image, c.x, c.y);
        ASSERT_TRUE(sample);
        EXPECT_EQ(QPoint(int(sample->x), int(sample->y)), c.at) << c.x << "," << c.y;
        EXPECT_EQ(sample->region, c.region) << c.x << "," << c.y;
        EXPECT_EQ(sample->crop.size(), c.region.size());
        EXPECT_EQ(positionText(*sample), QStringLiteral("X: %1  Y: %2").arg(c.at.x()).arg(c.at.y()));
    }
    QImage single(1, 1, QImage::Format_ARGB32_Premultiplied);
    single.fill(Qt::red);
    const auto one = pixelInspection::sample(single, 0, 0);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->region, QRect(0, 0, 1, 1));
    // One cell of the usual size (the view divided by 25), in the centre.
    EXPECT_EQ(loupeCropRect({250, 250}, one->crop.size()), QRectF(120, 120, 10, 10));
    EXPECT_FALSE(pixelInspection::sample(QImage(), 0, 0));
}

// The image is scaled to fit and centred: 20 x 10 in 400 x 100 allows a factor of 20 across but
// only 10 down, so it becomes 200 x 100 with 100 free on either side.
TEST(PixelInspectorSampleTest, PointerMapping) {
    const QRectF rect = imageRect({400, 100}, {20, 10});
    EXPECT_EQ(rect, QRectF(100, 0, 200, 100));
    struct Case {
        QPointF at;
        std::optional<QPoint> pixel;
    };
    // A pixel covers 10 x 10 units here, so 109.9 is still column 0 and 110 is column 1. The left
    // and top edges belong to the image, the right edge does not: 300 would be column 20. A
    // position just above the image must give nothing instead of being truncated to row 0.
    const Case cases[] = {{{100, 0}, QPoint(0, 0)},   {{109.9, 9.9}, QPoint(0, 0)},
                          {{110, 10}, QPoint(1, 1)},  {{299.9, 99.9}, QPoint(19, 9)},
                          {{300, 50}, std::nullopt},  {{99.9, 50}, std::nullopt},
                          {{150, -0.1}, std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(pixelAt(c.at, rect, {20, 10}), c.pixel) << c.at.x() << "," << c.at.y();
    // An empty rectangle has no scale to divide by, so no pixel is found.
    EXPECT_EQ(pixelAt({0, 0}, QRectF(), {20, 10}), std::nullopt);
}

TEST(PixelInspectorSampleTest, SideBySideOrStacked) {
    struct Case {
        QSizeF size;
        bool sideBySide;
        QRectF stage;
        QRectF detail;
    };
    // Side by side needs at least 700 x 542; one unit less in either direction stacks the areas.
    // At 880 x 580 the detail column is 248 wide and ends 20 before the right edge, with a gap of
    // 16 to the stage, whose width is therefore 880 - 20 - 248 - 16 - 20 = 576. Stacked, the
    // detail keeps a height of about 204 and the stage takes what is left.
    const Case cases[] = {
        {{880, 580}, true, {20, 98, 576, 462}, {612, 98, 248, 462}},
        {{700, 542}, true, {20, 98, 396, 424}, {432, 98, 248, 424}},
        {{699, 542}, false, {20, 98, 659, 204}, {20, 318, 659, 204}},
        {{700, 541}, false, {20, 98, 660, 203}, {20, 317, 660, 204}},
        {{520, 500}, false, {20, 98, 480, 162}, {20, 276, 480, 204}},
    };
    for (const Case& c : cases) {
        const WorkspaceLayout layout = workspaceLayout(c.size);
        EXPECT_EQ(layout.sideBySide, c.sideBySide) << c.size.width() << "x" << c.size.height();
        EXPECT_EQ(layout.imageStage, c.stage) << c.size.width() << "x" << c.size.height();
        EXPECT_EQ(layout.detail, c.detail) << c.size.width() << "x" << c.size.height();
    }
    // The loupe is a square inside a margin of 16: 204 - 32 = 172 when stacked, 248 - 32 = 216 in
    // the column, where it sits at the bottom (462 - 16 - 216 = 230).
    EXPECT_EQ(detailLayout({480, 204}, false).loupe, QRectF(16, 16, 172, 172));
    const DetailLayout side = detailLayout({248, 462}, true);
    EXPECT_EQ(side.loupe, QRectF(16, 230, 216, 216));
    EXPECT_EQ(side.button, QRectF(16, 48, 216, 34));
}

// A workspace over a small gradient, with a pasteboard that records what it is given.
struct PixelInspectorTest : test::KitTest {
    // Red grows with the column and green with the row, so a colour tells where it was read. In an
    // 11 x 5 image the pixel (5, 2) has 5 * 255 / 10 = 127 and 2 * 255 / 4 = 127, which is
    // "#7F7F5A". The lower bound of 1 avoids a division by zero for a single row or column.
    static QImage gradient(int width, int height) {
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y,
                               qRgb(x * 255 / std::max(width - 1, 1), y * 255 / std::max(height - 1, 1), 90));
        return image;
    }
    // The callback reads accepts at the time of each copy, so a test can change it after the
    // workspace was built. The size selects the side by side layout.
    std::unique_ptr<PixelInspectorWorkspace> make(const QImage& image) {
        auto workspace =
            std::make_unique<PixelInspectorWorkspace>(image, center, [this](const QString& text) {
                written.append(text);
                return accepts;
            });
        workspace->setAttribute(Qt::WA_DontShowOnScreen);
        workspace->resize(880, 580);
        workspace->show();
        return workspace;
    }
    QString text(QWidget& workspace, const char* name) {
        return workspace.findChild<QLabel*>(QString::fromLatin1(name))->text();
    }

    // Holds refused texts too, as the callback appends before it answers.
    QStringList written;
    bool accepts = true;
};

TEST_F(PixelInspectorTest, StartsOnTheCentrePixelAndFollowsSamples) {
    auto workspace = make(gradient(11, 5));
    EXPECT_EQ(text(*workspace, "pixel-inspector-position"), "X: 5  Y: 2");
    EXPECT_EQ(text(*workspace, "pixel-inspector-hex"), "#7F7F5A");
    EXPECT_TRUE(workspace->copyButton().commandEnabled());
    PixelInspectorView& view = workspace->canvas();
    // Only differences are compared, because building and showing the workspace may already have
    // drawn.
    const int redraws = view.redraws();
    view.inspectPixel(5, 2);
    EXPECT_EQ(view.redraws(), redraws) << "the same pixel is neither sampled nor drawn again";
    view.inspectPixel(10, 4);
    EXPECT_EQ(view.redraws(), redraws + 1);
    EXPECT_EQ(text(*workspace, "pixel-inspector-hex"), "#FFFF5A");
    EXPECT_EQ(text(*workspace, "pixel-inspector-rgb"), "RGB  255, 255, 90");
    EXPECT_EQ(workspace->swatch().color(), QColor(255, 255, 90));
    ASSERT_TRUE(workspace->loupe().sample());
    // The image is smaller than the loupe's field, so the region is the whole image.
    EXPECT_EQ(workspace->loupe().sample()->region, QRect(0, 0, 11, 5));
}

TEST_F(PixelInspectorTest, CopiesByClickAndByButtonWithFeedback) {
    auto workspace = make(gradient(11, 5));
    workspace->copyColor();
    EXPECT_EQ(written, QStringList{"#7F7F5A"});
    EXPECT_EQ(workspace->copyButton().title(), "Copied");
    EXPECT_TRUE(workspace->feedbackPending());
    // A click on the image samples there and copies that colour.
    PixelInspectorView& view = workspace->canvas();
    const QRectF rect = view.imageRect();
    // Adding 1 before the cast keeps the point inside the image even when its edge lies at a
    // fraction, and pixels are drawn large enough that this is still pixel (0, 0).
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(int(rect.left() + 1), int(rect.top() + 1)));
    EXPECT_EQ(written.last(), "#00005A");
    EXPECT_EQ(text(*workspace, "pixel-inspector-position"), "X: 0  Y: 0");
    accepts = false;
    workspace->copyColor();
    EXPECT_EQ(workspace->copyButton().title(), "Copy failed");
    // The title comes back 1.5 s after the last copy.
    EXPECT_GT(workspace->feedbackRemaining(), 1000);
    // A real wait on the workspace's own timer, with 200 ms to spare for a late event loop.
    QTest::qWait(PixelInspectorWorkspace::feedbackMilliseconds + 200);
    EXPECT_EQ(workspace->copyButton().title(), "Copy HEX");
    EXPECT_FALSE(workspace->feedbackPending());
}

TEST_F(PixelInspectorTest, AnImageWithoutPixelsHasNothingToCopy) {
    auto workspace = make(QImage());
    EXPECT_FALSE(workspace->sample());
    EXPECT_EQ(text(*workspace, "pixel-inspector-hex"), QString::fromUtf8("—"));
    EXPECT_FALSE(workspace->copyButton().commandEnabled());
    // Both ways to copy, command and click, have to pass over the missing sample without reaching
    // the pasteboard.
    workspace->copyColor();
    QTest::mouseClick(&workspace->canvas(), Qt::LeftButton);
    EXPECT_TRUE(written.isEmpty());
}

TEST_F(PixelInspectorTest, OneWindowAtATime) {
    ImageInspectorController controller(center);
    // Replaces the writer before a window is shown, so the test leaves the system clipboard alone.
    controller.writer = [](const QString&) {
        return true;
    };
    controller.show(gradient(4, 4), nullptr, nullptr);
    // A QPointer turns null when its widget is destroyed, which is how the release is observed
    // below.
    const QPointer<QWidget> first = controller.window();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->objectName(), "pixel-inspector-window");
    EXPECT_EQ(first->windowTitle(), "Magnifier and color picker");
    controller.show(gradient(6, 6), nullptr, nullptr);
    // Deferred deletions wait for the event loop; this carries them out at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first) << "the first window was closed and released";
    ASSERT_TRUE(controller.workspace());
    EXPECT_EQ(controller.workspace()->canvas().image().size(), QSize(6, 6));
    controller.window()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(controller.window(), nullptr);
}

// Pictures of the window side by side and stacked.
TEST_F(PixelInspectorTest, Looks) {
    QImage image = gradient(60, 40);
    QPainter painter(&image);
    painter.fillRect(20, 10, 8, 8, QColor(200, 30, 40));
    // Ends painting before the image is handed on to the workspaces.
    painter.end();
    for (const QSize size : {QSize(880, 580), QSize(520, 500)}) {
        auto workspace = make(image);
        // A pixel inside the red square, which spans 20 to 27 across and 10 to 17 down, so the
        // loupe shows its edges against the gradient.
        workspace->canvas().inspectPixel(24, 14);
        QWidget page;
        page.setAttribute(Qt::WA_DontShowOnScreen);
        page.setFixedSize(size);
        workspace->setParent(&page);
        workspace->setGeometry(QRect(QPoint(), size));
        // setParent hides a widget, so it has to be shown again.
        workspace->show();
        page.show();
        QCoreApplication::processEvents();
        const QImage picture = page.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // The page is now the parent but is declared after the workspace, so it would be destroyed
        // first and delete its child while the unique_ptr still holds it. Deleting the workspace
        // here takes it out of the page.
        workspace.reset();
        test::expectMatchesGolden(
            picture, QStringLiteral("inspectors/pixel-%1x%2").arg(size.width()).arg(size.height()));
    }
}

} // namespace
} // namespace zavo
