#include "Capture/CaptureResult.h"
#include "Capture/CaptureResultPanel.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "ImageSamples.h"
#include "Rendering/StickerImageCache.h"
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

} // namespace
} // namespace zavo::test
