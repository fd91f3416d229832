#include "../Shell/ShellTestSupport.h"
#include "Canvas/CanvasFrameHost.h"
#include "Canvas/CanvasView.h"
#include "CanvasHistoryTestSupport.h"
#include "Document/ImageDocument.h"
#include "Document/ImageEditorViews.h"
#include "Editing/SceneModel.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

namespace zavo::test {
namespace {

// A document over a 200 × 100 white image with the given scene, its window laid out at its usual size.
struct FramedDocument {
    explicit FramedDocument(const Scene& scene) {
        QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        document = std::make_unique<ImageDocument>(shell.app().documentHost(), image, scene,
                                                   QStringLiteral("framed"), std::nullopt, std::nullopt);
        document->window()->resize(ImageDocument::windowWidth, ImageDocument::windowHeight);
        document->fit();
    }
    CanvasFrameHost& host() { return document->frameHost(); }
    CanvasView& canvas() { return document->canvas(); }

    ShellFixture shell;
    std::unique_ptr<ImageDocument> document;
};

Scene framedScene(double width, double contrast) {
    Scene scene;
    scene.imageFrame = ImageFrameStyle(InkColor(1, 0, 0, 1), width, 1, InkColor(0, 0, 1, 1), contrast,
                                       ImageFramePlacement::outside);
    return scene;
}

TEST(ImageDocumentFrame, TheWindowShowsTheCanvasInsideItsOutputFrame) {
    FramedDocument f(framedScene(10, 4));
    ASSERT_EQ(f.document->scroll().documentView(), &f.host());
    EXPECT_EQ(f.canvas().parentWidget(), &f.host());
    EXPECT_TRUE(f.canvas().hosting.outsideFrameHosted);
    EXPECT_EQ(f.host().logicalPadding(), (Size{14, 14}));
    // Fit leaves room for the frame; a small image is still shown at 100 %.
    EXPECT_DOUBLE_EQ(f.canvas().zoom(), 1);
    EXPECT_EQ(f.canvas().pos(), QPoint(14, 14));
    EXPECT_EQ(f.host().size(), QSize(228, 128));

    // The window draws the rings around the image at their output thickness.
    const QImage picture = f.host().grab().toImage();
    EXPECT_EQ(picture.pixelColor(1, 64), QColor(0, 0, 255)); // contrast ring outermost
    EXPECT_EQ(picture.pixelColor(8, 64), QColor(255, 0, 0)); // the frame next to the image
    EXPECT_EQ(picture.pixelColor(20, 64), QColor(255, 255, 255));

    // Zooming grows the padding with the image.
    f.document->setZoom(2);
    EXPECT_EQ(f.canvas().pos(), QPoint(28, 28));
    EXPECT_EQ(f.host().size(), QSize(456, 256));
}

TEST(ImageDocumentFrame, FitMakesRoomForTheFrameOfALargeImage) {
    // 200 × 100 fits a 1000-point wide area at 100 %; with a 400-point frame on each side it must shrink.
    FramedDocument f(framedScene(400, 0));
    EXPECT_EQ(f.host().logicalPadding(), (Size{400, 400}));
    EXPECT_LT(f.canvas().zoom(), 1);
    const QSize visible = f.document->scroll().viewport()->size();
    EXPECT_LE(f.host().width(), visible.width());
    EXPECT_LE(f.host().height(), visible.height());
}

TEST(ImageDocumentFrame, ChromeBeyondTheImageGrowsTheHostAndTheScrollViewFollows) {
    Scene scene;
    scene = adding(scene, markAt(Tool::rectangle, 0, 0));
    FramedDocument f(scene);
    const QSize before = f.host().size();
    EXPECT_EQ(before, f.canvas().size());
    f.document->model().commit(f.document->model().scene(), QSet<QUuid>{scene.marks()[0].id});
    f.document->window()->grab(); // the chrome is placed when the canvas paints
    // The handles of an object at the top-left corner reach beyond the image: the canvas moves right and
    // down inside a larger host, which the scroll view keeps centred.
    ASSERT_TRUE(f.canvas().editingControlsRect());
    EXPECT_GT(f.host().width(), before.width());
    EXPECT_GT(f.canvas().x(), 0);
    EXPECT_GT(f.canvas().y(), 0);
    const QRect viewport = f.document->scroll().viewport()->rect();
    EXPECT_NEAR(f.host().geometry().center().x(), viewport.center().x(), 1);
    EXPECT_NEAR(f.host().geometry().center().y(), viewport.center().y(), 1);

    f.document->model().commit(f.document->model().scene(), QSet<QUuid>{});
    f.document->window()->grab();
    EXPECT_EQ(f.host().size(), before);
    EXPECT_EQ(f.canvas().pos(), QPoint(0, 0));
}

TEST(ImageDocumentFrame, TextChromeBeyondTheImageKeepsTheHostCentred) {
    // The text chrome grows with the typed text, outside any model change: the scroll view follows the
    // host by itself.
    FramedDocument f(Scene{});
    const QSize before = f.host().size();
    f.canvas().beginText(markAt(Tool::text, 0, 0, QStringLiteral("Hi")));
    f.document->window()->grab();
    ASSERT_TRUE(f.canvas().editingControlsRect());
    const QSize opened = f.host().size();
    EXPECT_NE(opened, before);
    f.canvas().insertAnnotationText(QStringLiteral("a line of text far longer than the image is wide"));
    f.document->window()->grab();
    EXPECT_GT(f.host().width(), opened.width());
    const QRect viewport = f.document->scroll().viewport()->rect();
    EXPECT_NEAR(f.host().geometry().center().x(), viewport.center().x(), 1);
    EXPECT_NEAR(f.host().geometry().center().y(), viewport.center().y(), 1);
}

} // namespace
} // namespace zavo::test
