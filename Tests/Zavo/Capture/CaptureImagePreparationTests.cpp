#include "Capture/CaptureImagePreparation.h"
#include "Foundation/CoreError.h"
#include "Foundation/OperationCancellation.h"
#include "ImageSamples.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

QByteArray png(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkYellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Stored without compression, so that the sticker's own encoding is told apart from the bytes brought in.
    QImageWriter writer(&buffer, "png");
    writer.setQuality(100);
    writer.write(image);
    return bytes;
}

PreparedCaptureImages place(const QList<CaptureResultImageSource>& sources, Rect placement, Point center,
                            const OperationCancellation& token = OperationCancellation()) {
    return CaptureImagePreparation::prepare(sources, Scene(), Size{2000, 2000}, placement, center, token,
                                            CaptureImagePreparation::Stacking::onTop);
}

// Each image is shrunk to 65% of the placement at most (never enlarged), centred, cascaded by 16 and held
// inside the placement; files and data alike, in the sources' order, each last one on top.
TEST(CaptureImagePreparation, PlacesEachImageInOrderInsideThePlacement) {
    QTemporaryDir folder;
    const QString file = folder.filePath("small.png");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(png(40, 30));
    }
    const PreparedCaptureImages large = place({{png(4000, 2000)}}, Rect(0, 0, 1000, 800), Point{500, 400});
    ASSERT_EQ(large.scene.stickers().size(), 1u);
    EXPECT_EQ(large.scene.stickers()[0].frame, Rect(175, 237.5, 650, 325));

    const PreparedCaptureImages three =
        place({{png(40, 30)}, CaptureResultImageSource::file(QUrl::fromLocalFile(file)), {png(40, 30)}},
              Rect(0, 0, 1000, 800), Point{500, 400});
    ASSERT_EQ(three.scene.stickers().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const Sticker& sticker = three.scene.stickers()[i];
        EXPECT_EQ(sticker.frame, Rect(480 + 16 * i, 385 + 16 * i, 40, 30)) << i;
        EXPECT_TRUE(three.stickerIDs.contains(sticker.id));
        EXPECT_NE(sticker.png, png(40, 30)) << "our own encoding, never the bytes brought in";
    }
    EXPECT_EQ(three.scene.layerOrder().last(), three.scene.stickers()[2].id);
    // Near the placement's far corner the images are pushed back inside it.
    const PreparedCaptureImages corner = place({{png(40, 30)}}, Rect(100, 100, 200, 200), Point{295, 295});
    EXPECT_EQ(corner.scene.stickers()[0].frame, Rect(260, 270, 40, 30));
}

// The first failing source, in the sources' order, decides the error; nothing of the batch is kept.
TEST(CaptureImagePreparation, TheFirstFailingSourceFailsTheWholeBatch) {
    const QByteArray limit(CaptureImagePreparation::maximumDataBytes, '\0');
    const QByteArray over(CaptureImagePreparation::maximumDataBytes + 1, '\0');
    const auto kind = [](const QList<CaptureResultImageSource>& sources) -> std::optional<CoreError::Kind> {
        try {
            place(sources, Rect(0, 0, 1000, 800), Point{500, 400});
        } catch (const CoreError& error) {
            return error.kind();
        }
        return std::nullopt;
    };
    const QUrl web("https://example.com/a.png");
    EXPECT_EQ(kind({{png(10, 10)}, {over}}), CoreError::Kind::tooLarge);
    EXPECT_NE(kind({{limit}}), CoreError::Kind::tooLarge) << "exactly 64 MiB passes the size test";
    EXPECT_EQ(kind({{png(10, 10)}, CaptureResultImageSource::file(web), {over}}),
              CoreError::Kind::invalidImage);
    EXPECT_EQ(kind({{over}, CaptureResultImageSource::file(web)}), CoreError::Kind::tooLarge);
    // The largest sides a header can declare: their decoded bytes overflow 64 bits.
    EXPECT_EQ(kind({{pngHeaderOnly(0x7fffffff, 0x7fffffff)}}), CoreError::Kind::tooLarge);

    OperationCancellation cancelled;
    cancelled.cancel();
    EXPECT_THROW(place({{png(10, 10)}}, Rect(0, 0, 1000, 800), Point{500, 400}, cancelled),
                 CancellationError);
}

// The stickers of the whole scene must decode within the document's budget together: an image that fits
// alone is refused when the stickers already there leave too little room for it.
TEST(CaptureImagePreparation, TheSceneStickersStayWithinTheDecodedBudgetTogether) {
    // A header only: an image of 11300 x 11300 pixels, about 511 MB decoded, never decoded here.
    const QByteArray huge = QByteArray::fromRawData(
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x2c\x24\x00\x00\x2c\x24\x08"
        "\x06\x00\x00\x00\x65\x9b\xd6\x60\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
        45);
    Scene scene;
    scene.updateStickers([&](QList<Sticker>& stickers) {
        stickers.append(Sticker(huge, Rect(0, 0, 100, 100), 1, false, true, true));
    });
    const auto import = [&](const QByteArray& image) {
        return CaptureImagePreparation::prepare({{image}}, scene, Size{2000, 2000}, Rect(0, 0, 1000, 800),
                                                Point{500, 400}, OperationCancellation(),
                                                CaptureImagePreparation::Stacking::onTop);
    };
    try {
        import(png(4000, 2000));
        ADD_FAILURE() << "32 MB more passed the budget";
    } catch (const CoreError& error) {
        EXPECT_EQ(error.kind(), CoreError::Kind::tooLarge);
    }
}

} // namespace
} // namespace zavo::test
