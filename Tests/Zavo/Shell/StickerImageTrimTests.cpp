#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "ImageSamples.h"
#include "Rendering/StickerImageCache.h"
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

} // namespace
} // namespace zavo::test
