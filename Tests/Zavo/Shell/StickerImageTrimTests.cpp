#include "Canvas/CanvasView.h"
#include "Capture/CaptureFlow.h"
#include "Capture/CaptureResult.h"
#include "Capture/CaptureResultPanel.h"
#include "Capture/FakeScreenCaptureBackend.h"
#include "Desktop/DesktopController.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "ImageSamples.h"
#include "LongScreenshot/LongCaptureController.h"
#include "Region/RegionCaptureOverlay.h"
#include "Rendering/StickerImageCache.h"
#include "Shell/AppLongCapture.h"
#include "Shell/CaptureResults.h"
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

namespace zavo::test {
namespace {

// Decoded sticker images go once the last window that showed them has closed; those an open document
// still shows stay.
TEST(StickerImageTrim, ClosingADocumentLetsGoOfTheStickerImagesOnlyItShowed) {
    ShellFixture shell;
    const auto open = [&](QColor colour) {
        QImage image(60, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        ImageDocument* document =
            shell.app().openings().openImageDocument(image, QStringLiteral("/tmp/s.png"));
        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(colour);
        Scene scene = document->model().scene();
        const Sticker sticker(encoded(picture), Rect(2, 2, 8, 8), 1, false, true, true);
        scene.updateStickers([&](QList<Sticker>& stickers) { stickers.append(sticker); });
        EXPECT_TRUE(document->model().commit(scene));
        return document;
    };
    ImageDocument* closing = open(Qt::red);
    ImageDocument* staying = open(Qt::blue);
    StickerImageCache& cache = StickerImageCache::shared();
    // Nothing another test decoded counts here.
    cache.trim({});
    for (ImageDocument* document : {closing, staying})
        cache.image(document->model().scene().stickers().front());
    ASSERT_EQ(cache.statistics().entries, 2);

    closing->closeDirectly();
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(cache.statistics().entries, 1);
    EXPECT_EQ(cache.statistics().aliases, 1);
    staying->closeDirectly();
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(cache.statistics().entries, 0);
    for (ImageDocument* document : QList<ImageDocument*>(shell.app().documentRegistry().imageDocuments()))
        delete document;
}

// A capture result panel is a window like a document's: closing it lets go of the images only it showed.
TEST(StickerImageTrim, ClosingTheCaptureResultPanelLetsGoOfItsStickerImages) {
    ShellFixture shell;
    QImage base(60, 40, QImage::Format_ARGB32_Premultiplied);
    base.fill(Qt::white);
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    Scene scene;
    scene.updateStickers([&](QList<Sticker>& stickers) {
        stickers.append(Sticker(encoded(picture), Rect(2, 2, 8, 8), 1, false, true, true));
    });
    shell.app().results().presentResult(CaptureResult{base, scene, Size{60, 40}, base, std::nullopt});
    auto* panel = qobject_cast<CaptureResultPanel*>(shell.app().results().resultPanel());
    ASSERT_TRUE(panel && panel->content());
    const QList<Sticker> shown = panel->content()->canvas().model().scene().stickers();
    ASSERT_EQ(shown.size(), 1);
    StickerImageCache& cache = StickerImageCache::shared();
    cache.trim({});
    cache.image(shown.front());
    ASSERT_EQ(cache.statistics().entries, 1);

    // The window manager's close, as the user's click on the title bar's close button.
    panel->close();
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(shell.app().results().resultPanel(), nullptr);
    EXPECT_EQ(cache.statistics().entries, 0);
}

Sticker coloured(QColor colour) {
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(colour);
    return Sticker(encoded(picture), Rect(2, 2, 8, 8), 1, false, true, true);
}

Scene withStickers(Scene scene, const QList<Sticker>& added) {
    scene.updateStickers([&](QList<Sticker>& stickers) { stickers.append(added); });
    return scene;
}

// The long screenshot's result is shown in its controls window: when the session ends, the images only
// its canvas showed go.
TEST(StickerImageTrim, EndingALongScreenshotLetsGoOfItsStickerImages) {
    ShellFixture shell;
    auto backend = std::make_shared<platform::FakeScreenCaptureBackend>();
    backend->screens = {{1, Rect(0, 0, 400, 300), 1, Size{400, 300}, Rect(0, 0, 400, 300)}};
    shell.services.captureBackend = backend;
    auto* longCapture = dynamic_cast<AppLongCapture*>(shell.app().sessions().longCapture.get());
    ASSERT_TRUE(longCapture);
    LongCaptureController& controller = longCapture->controller();
    shell.app().menus().runCommand("capture-scrolling");
    ASSERT_TRUE(spinUntil([&] { return controller.selectionPanel() != nullptr; }));
    controller.selectionPanel()->findChild<CanvasView*>()->onSelection(Rect(10, 10, 100, 80));
    ASSERT_TRUE(
        spinUntil([&] { return controller.finishButton() && controller.finishButton()->isEnabled(); }));
    controller.complete();
    ASSERT_TRUE(spinUntil([&] { return controller.outputCanvas() != nullptr; }));
    SceneModel& model = controller.outputCanvas()->model();
    ASSERT_TRUE(model.commit(withStickers(model.scene(), {coloured(Qt::magenta)})));
    StickerImageCache& cache = StickerImageCache::shared();
    cache.trim({});
    cache.image(model.scene().stickers().front());
    ASSERT_EQ(cache.statistics().entries, 1);

    // The user closes the controls window.
    controller.window()->close();
    // The session ends and trims on later turns of the event loop, which a busy machine delays.
    spinUntil(
        [&] { return !shell.app().sessions().longCapture->active() && cache.statistics().entries == 0; },
        5000);
    EXPECT_FALSE(shell.app().sessions().longCapture->active());
    EXPECT_EQ(cache.statistics().entries, 0);
}

// The region overlay is a window too: once the capture ends and it goes, the images only its canvas
// showed go with it.
TEST(StickerImageTrim, ClosingTheRegionOverlayLetsGoOfItsStickerImages) {
    ShellFixture shell;
    auto backend = std::make_shared<platform::FakeScreenCaptureBackend>();
    backend->screens = {{1, Rect(0, 0, 400, 300), 1, Size{400, 300}, Rect(0, 0, 400, 300)}};
    shell.services.captureBackend = backend;
    CaptureFlow& flow = shell.app().captureFlow();
    shell.app().capture(CaptureKind::region, 1u, CaptureConfiguration{0, false, true});
    ASSERT_TRUE(spinUntil([&] { return flow.selectionPanel() != nullptr; }));
    QPointer<RegionCaptureOverlay> overlay = flow.selectionPanel();
    SceneModel& model = overlay->canvas().model();
    ASSERT_TRUE(model.commit(withStickers(model.scene(), {coloured(Qt::darkRed)})));
    StickerImageCache& cache = StickerImageCache::shared();
    cache.trim({});
    cache.image(model.scene().stickers().front());
    ASSERT_EQ(cache.statistics().entries, 1);

    // Escape, or the window manager asking the overlay to close.
    emit overlay->cancelRequested();
    spinUntil([&] { return !overlay && cache.statistics().entries == 0; }, 2000);
    EXPECT_FALSE(flow.selectionPanel());
    EXPECT_EQ(cache.statistics().entries, 0);
}

// Ending the desktop session keeps its displays' annotations for the next one, so their images stay; an
// image removed from a display during the session goes.
TEST(StickerImageTrim, EndingTheDesktopSessionKeepsOnlyTheImagesItsDisplaysShow) {
    ShellFixture shell;
    ASSERT_TRUE(shell.app().applicationDidFinishLaunching());
    auto& desktop = dynamic_cast<DesktopController&>(*shell.app().sessions().desktop);
    ASSERT_TRUE(desktop.show(std::nullopt));
    spinUntil([] { return false; }, 20);
    DesktopScreen* current = desktop.current();
    ASSERT_TRUE(current);
    SceneModel& model = current->canvas->model();
    const Sticker kept = coloured(Qt::cyan);
    const Scene before = model.scene();
    ASSERT_TRUE(model.commit(withStickers(before, {kept, coloured(Qt::yellow)})));
    StickerImageCache& cache = StickerImageCache::shared();
    cache.trim({});
    for (const Sticker& sticker : model.scene().stickers())
        cache.image(sticker);
    ASSERT_EQ(cache.statistics().entries, 2);
    ASSERT_TRUE(model.commit(withStickers(before, {kept})));

    ASSERT_TRUE(desktop.endSession(true));
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(cache.statistics().entries, 1);
    EXPECT_EQ(cache.statistics().aliases, 1);
}

} // namespace
} // namespace zavo::test
