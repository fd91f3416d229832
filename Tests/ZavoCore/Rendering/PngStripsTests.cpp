/*
 * Compares PNG files encoded in strips with those Qt's own writer makes for the same image.
 * Generated samples go through both encoders; the results are read back through Qt for pixels,
 * colour space and resolution, and split into chunks to compare what surrounds the image data.
 * Layouts and metadata the strip encoder does not take must yield an empty result.
 */
#include "ImageSamples.h"
#include "Rendering/PngStrips.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>
#include <gtest/gtest.h>
#include <map>

using namespace zavo;

namespace {

QByteArray writtenByQt(const QImage& image, int quality = -1) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image));
    return data;
}

QImage read(const QByteArray& png) {
    QBuffer buffer;
    // The data has to be set first, as QBuffer ignores setData() once open.
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, "png").read();
}

// Each chunk type with its bodies, the image data left out; fails the test on a bad checksum.
std::multimap<QByteArray, QByteArray> chunks(const QByteArray& png) {
    std::multimap<QByteArray, QByteArray> found;
    // Chunks start after the 8-byte PNG signature. Each has 12 bytes besides its body: length,
    // type and checksum, 4 each.
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        const auto length = static_cast<qsizetype>(qFromBigEndian<quint32>(png.constData() + at));
        const QByteArray type = png.mid(at + 4, 4);
        // A PNG checksum covers type and body but not the length field, hence length + 4 bytes
        // from the type on.
        const QByteArray typed = png.mid(at + 4, length + 4);
        const auto checksum = qFromBigEndian<quint32>(png.constData() + at + 8 + length);
        EXPECT_EQ(checksum, test::crc32(typed)) << type.constData();
        if (type != "IDAT")
            found.emplace(type, png.mid(at + 8, length));
        at += 12 + length;
    }
    EXPECT_EQ(at, png.size());
    return found;
}

// Every straight colour under every alpha, premultiplied as the canvas holds them, then noise: rows
// that take each of the five filters.
QImage sample(QImage::Format format, int width, int height) {
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Colours the area outside the first 256 by 256 pixels. At x 300, y 2 it is 2100 + 26
            // + 20 = 2146, masked to 98.
            const int value = (x * 7 + y * 13 + (x * y) % 29) & 0xFF;
            // Alpha follows the row, from transparent at row 0 to opaque at row 255, then repeats;
            // RGB32 stays opaque.
            const int alpha = format == QImage::Format_RGB32 ? 255 : y & 0xFF;
            const QRgb straight = y < 256 && x < 256 ? qRgba(x, 255 - x, (x * y) & 0xFF, alpha)
                                                     : qRgba(value, (value * 3) & 0xFF, x & 0xFF, alpha);
            image.setPixel(x, y,
                           format == QImage::Format_ARGB32_Premultiplied ? qPremultiply(straight) : straight);
        }
    return image;
}

} // namespace

TEST(PngStrips, WritesWhatQtsWriterWritesForEveryLayoutItTakes) {
    struct Case {
        QImage::Format format;
        int width;
        int height;
        std::optional<QColorSpace> space;
        int dotsPerMeter;
    };
    const Case cases[] = {
        {QImage::Format_RGB32, 1, 1, std::nullopt, 0},
        {QImage::Format_ARGB32, 7, 3, QColorSpace(QColorSpace::SRgb), 3780},
        {QImage::Format_ARGB32_Premultiplied, 300, 700, QColorSpace(QColorSpace::SRgb), 2835},
        {QImage::Format_RGB32, 1021, 1100, QColorSpace(QColorSpace::DisplayP3), 3780},
        {QImage::Format_ARGB32_Premultiplied, 640, 1500, std::nullopt, 3780},
    };
    for (const Case& item : cases) {
        QImage image = sample(item.format, item.width, item.height);
        if (item.space)
            image.setColorSpace(*item.space);
        image.setDotsPerMeterX(item.dotsPerMeter);
        image.setDotsPerMeterY(item.dotsPerMeter);
        const QByteArray theirs = writtenByQt(image);
        // Read back rather than taken from the source, since PNG holds straight alpha and a
        // premultiplied image need not return in its own format.
        const QImage expected = read(theirs);
        // One per core, one whole, and many one after another: the joins alike on any machine.
        for (const int strips : {0, 1, 7}) {
            const std::optional<QByteArray> ours = encodePngInStrips(image, -1, strips);
            ASSERT_TRUE(ours) << item.format;
            const QImage decoded = read(*ours);
            EXPECT_EQ(decoded.format(), expected.format()) << item.format;
            EXPECT_EQ(decoded, expected)
                << item.format << " " << item.width << "x" << item.height << " " << strips;
            EXPECT_EQ(decoded.colorSpace(), expected.colorSpace()) << item.format;
            EXPECT_EQ(decoded.dotsPerMeterX(), expected.dotsPerMeterX()) << item.format;

            // The same chunks, and the header and resolution to the byte; a strip costs a few bytes.
            auto ourChunks = chunks(*ours);
            auto theirChunks = chunks(theirs);
            // Only the number of colour profiles is compared here, because the chunk holds a
            // compressed stream that can differ in bytes for the same profile. The decoded colour
            // spaces were compared above.
            EXPECT_EQ(ourChunks.count("iCCP"), theirChunks.count("iCCP"));
            ourChunks.erase("iCCP");
            theirChunks.erase("iCCP");
            EXPECT_EQ(ourChunks, theirChunks) << item.format;
            // Allows 1 percent plus 256 bytes: 100,000 bytes may grow to 101,256. The fixed part
            // matters for tiny images, where 1 percent is next to nothing.
            EXPECT_LE(ours->size(), theirs.size() * 101 / 100 + 256) << item.width << "x" << item.height;
        }
    }
}

TEST(PngStrips, TheQuickLevelDecodesToTheSamePixels) {
    const QImage image = sample(QImage::Format_ARGB32_Premultiplied, 500, 900);
    const std::optional<QByteArray> quick = encodePngInStrips(image, 1);
    ASSERT_TRUE(quick);
    // Both files are decoded before comparing, since PNG is lossless and the compression level
    // changes only the packing.
    EXPECT_EQ(read(*quick), read(writtenByQt(image, 89)));
}

TEST(PngStrips, LeavesOtherLayoutsAndMetadataToQt) {
    QImage withText = sample(QImage::Format_RGB32, 4, 4);
    withText.setText(QStringLiteral("Title"), QStringLiteral("x"));
    QImage withOffset = sample(QImage::Format_RGB32, 4, 4);
    withOffset.setOffset(QPoint(3, 1));
    // RGB32 itself is accepted above, so the text and the offset alone cause the refusal of those
    // two. The null image gives an empty result as well.
    for (const QImage& image : {sample(QImage::Format_RGB32, 4, 4).convertToFormat(QImage::Format_RGB888),
                                sample(QImage::Format_RGB32, 4, 4).convertToFormat(QImage::Format_Grayscale8),
                                withText, withOffset, QImage()})
        EXPECT_FALSE(encodePngInStrips(image, -1)) << image.format();
}
