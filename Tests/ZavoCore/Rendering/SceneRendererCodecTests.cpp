/*
 * Checks the way between encoded bytes and bitmaps: size limits, estimates from the header,
 * decoding, loading from disk, encoding, cropping and turning. Most tests run a table of cases
 * through failureOf(), which turns a thrown CoreError into a value to compare. The samples are
 * built in memory, some by hand, so that single bytes, checksums and sizes can be set exactly. The
 * limits are tried on both sides of their edge, because the kind of error tells which check
 * refused the input.
 */
#include "Foundation/CoreError.h"
#include "Foundation/PlatformError.h"
#include "Foundation/StableFile.h"
#include "ImageSamples.h"
#include "Rendering/SceneRenderer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

using namespace zavo;
using namespace zavo::test;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Runs the body and returns the kind of the CoreError it threw, or nothing if it finished. Another
// exception type is not caught here and fails the test, which is why the missing file below, a
// PlatformError, needs its own try block.
std::optional<CoreError::Kind> failureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const CoreError& error) {
        return error.kind();
    }
    return std::nullopt;
}

// Returns the bytes it was given, so that a caller can write a sample and keep it for comparison
// in one statement. Opening for writing empties an existing file first, and the file is flushed
// and closed when the function returns.
QByteArray writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return bytes;
}

// Sets every chunk's checksum right again after a change, so the fault reaches the decoder proper.
QByteArray withChunkChecksums(QByteArray png) {
    // Skips the 8-byte PNG signature. Each chunk is then a 4-byte length, a 4-byte type, the data
    // and a 4-byte checksum, so 12 bytes besides the data.
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        const auto length = static_cast<qsizetype>(qFromBigEndian<quint32>(png.constData() + at));
        // A changed length can point past the end; stopping here keeps the read and the write
        // below inside the array. JPEG and GIF samples pass through this loop as well, and
        // whatever it does to them, both functions under comparison get the same bytes.
        if (length > png.size() - at - 12)
            break;
        // The checksum covers the type and the data but not the length. For a header chunk at 8
        // with 13 data bytes that is bytes 12 to 28; the sum goes to 29 and the next chunk starts
        // at 33.
        const std::uint32_t sum = crc32(png.mid(at + 4, length + 4));
        qToBigEndian<quint32>(sum, png.data() + at + 8 + length);
        at += 12 + length;
    }
    return png;
}

// An Adam7-interlaced RGBA image; the writer never makes one.
QByteArray interlacedPng(int width, int height) {
    // Each row holds the first column, the first row, the column step and the row step of one
    // pass. In an image 11 wide and 6 high, {4, 0, 8, 8} takes only the pixel at (4, 0), as 12 and
    // 8 lie outside.
    const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    QByteArray raw;
    for (const auto& pass : passes) {
        // A pass that starts outside a small image has no pixels and must leave no row bytes
        // behind either.
        if (pass[0] >= width || pass[1] >= height)
            continue;
        for (int y = pass[1]; y < height; y += pass[3]) {
            // Every row of every pass begins with its filter byte; 0 means the pixel bytes follow
            // unfiltered.
            raw.append('\0');
            for (int x = pass[0]; x < width; x += pass[2])
                for (const int component : {x * 37, y * 53, x * y * 5, 200})
                    raw.append(static_cast<char>(component));
        }
    }
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBigEndian(header, static_cast<std::uint32_t>(width));
    appendBigEndian(header, static_cast<std::uint32_t>(height));
    // The length is given because the bytes contain zeros, which would otherwise end the string
    // early.
    header.append(QByteArray("\x08\x06\x00\x00\x01", 5));
    appendPngChunk(png, "IHDR", header);
    appendPngChunk(png, "IDAT", qCompress(raw).mid(4)); // without Qt's length prefix: a zlib stream
    appendPngChunk(png, "IEND", {});
    return png;
}

} // namespace

TEST(SceneRendererLimits, ValidateOutput) {
    struct Case {
        Size size;
        double scale;
        bool passes;
    } cases[] = {
        {{32768, 3051}, 1, true},                                // 99,975,168 pixels
        {{32769, 1}, 1, false},      {{10001, 10000}, 1, false}, // 100,010,000 pixels
        {{1, 1}, 1, true},           {{0.2, 0.2}, 1, true},      // rounds up to one pixel
        {{16384, 100}, 2, true},     {{16384.2, 100}, 2, false}, // 32,768.4 rounds up past the side limit
        {{0, 10}, 1, false},         {{10, -1}, 1, false},           {{notANumber, 10}, 1, false},
        {{infinity, 10}, 1, false},  {{10, 10}, 0, false},           {{10, 10}, notANumber, false},
        {{10, 10}, infinity, false}, {{1e300, 1e300}, 1e300, false},
    };
    // The product of the last case, 1e600, is beyond the range of a double and becomes infinite,
    // so it has to be refused before any conversion to whole pixels. The scale is checked along
    // with the size: zero, infinity and NaN fail as well.
    for (const auto& c : cases) {
        const auto failure = failureOf([&] { SceneRenderer::validateOutput(c.size, c.scale); });
        EXPECT_EQ(failure.has_value(), !c.passes) << c.size.width << "x" << c.size.height << " @" << c.scale;
        if (failure) {
            EXPECT_EQ(*failure, CoreError::Kind::tooLarge);
        }
    }
}

TEST(SceneRendererCodec, EstimatesFromTheHeaderAlone) {
    struct Case {
        std::uint32_t width, height;
        int depth;
        std::optional<std::int64_t> bytes; // none: too large
    } cases[] = {
        // Column-major layout is larger here: 12,000 B rows pad to 12,032.
        {3000, 2000, 8, 24'064'000},
        {2000, 3000, 8, 24'064'000},
        // 16-bit images take 8 bytes per pixel; this one is exactly the decoded limit.
        {8192, 8192, 16, 536'870'912},
        {10, 3, 16, 640},
        {32768, 3051, 8, 400'556'032},
        {32769, 1, 8, std::nullopt},
        {10001, 10000, 8, std::nullopt},
        {8193, 8192, 16, std::nullopt},
    };
    // The expected figure is the larger of two layouts with lines padded to 64 bytes. For 10 x 3
    // at 8 bytes per pixel, rows take 3 x 128 = 384 and columns 10 x 64 = 640, so 640 counts. This
    // is why 3000 x 2000 and 2000 x 3000 give the same estimate.
    for (const auto& c : cases) {
        const QByteArray png = pngHeaderOnly(c.width, c.height, c.depth);
        if (c.bytes) {
            EXPECT_EQ(SceneRenderer::estimatedDecodedBytes(png), *c.bytes) << c.width << "x" << c.height;
        } else {
            EXPECT_EQ(failureOf([&] { SceneRenderer::estimatedDecodedBytes(png); }),
                      CoreError::Kind::tooLarge)
                << c.width << "x" << c.height;
        }
    }
}

TEST(SceneRendererCodec, DecodingRefusesBeforeTheCostlyStep) {
    const QByteArray sixteenBit = pngHeaderOnly(8192, 8192, 16);
    const QByteArray small = encoded(tracedImage(100, 100));
    // A whole header and then the end: the decoder reads on to the pixel data before it tells the size.
    const auto headerThenEnd = [](std::uint32_t width, std::uint32_t height) {
        // 33 bytes are the signature (8) and the whole header chunk (25), so the size is complete
        // and its checksum is right.
        QByteArray png = pngHeaderOnly(width, height).left(33);
        appendPngChunk(png, "IEND", {});
        return png;
    };
    QByteArray wrongChecksum = headerThenEnd(20'000, 20'000);
    // Byte 30 lies in the header's checksum, at 29 to 32. The stated size stays 20,000 x 20,000,
    // but a header that fails its checksum is not believed, so the result is invalidImage and not
    // tooLarge.
    wrongChecksum[30] = char(wrongChecksum[30] ^ 0x55);
    struct Case {
        const char* name;
        QByteArray data;
        std::int64_t limit;
        CoreError::Kind kind;
    } cases[] = {
        {"no limit at all", QByteArray("anything"), 0, CoreError::Kind::tooLarge},
        {"negative limit", small, -1, CoreError::Kind::tooLarge},
        {"data longer than the limit", small, small.size() - 1, CoreError::Kind::tooLarge},
        // 100 x 100 needs 448-byte rows.
        {"decoded size above the limit", small, 44'799, CoreError::Kind::tooLarge},
        {"16-bit image above a caller's limit", sixteenBit, 536'870'911, CoreError::Kind::tooLarge},
        // At the full limit the layout passes; the header-only file then fails to decode.
        {"16-bit image at the full limit", sixteenBit, SceneRenderer::maximumDecodedBytes,
         CoreError::Kind::invalidImage},
        {"empty data", QByteArray(), 1000, CoreError::Kind::invalidImage},
        {"not an image", QByteArray("plain text, not an image"), 1000, CoreError::Kind::invalidImage},
        {"truncated", small.left(small.size() / 2), 1'000'000, CoreError::Kind::invalidImage},
        // Cut before the decoder could read the header, which leaves it no size to check.
        {"cut inside its header chunks", small.left(60), 1'000'000, CoreError::Kind::invalidImage},
        {"cut inside its header", small.left(24), 1'000'000, CoreError::Kind::invalidImage},
        {"a header over the limits with no pixel data", headerThenEnd(20'000, 20'000), 1'000'000,
         CoreError::Kind::tooLarge},
        {"a header over a caller's limit with no pixel data", headerThenEnd(600, 500), 1'000'000,
         CoreError::Kind::tooLarge},
        {"a header within the limits with no pixel data", headerThenEnd(100, 100), 1'000'000,
         CoreError::Kind::invalidImage},
        {"a header over the limits whose checksum fails", wrongChecksum, 1'000'000,
         CoreError::Kind::invalidImage},
        {"twelve frames", gifWithFrames(12), 1'000'000, CoreError::Kind::unsupportedFrames},
    };
    // The order of the checks shows in the kinds: limit and data length come first, then the size
    // from the header, then the pixels. With a limit of 1,000,000, the 600 x 500 header needs 600
    // columns of 2,048 bytes, 1,228,800 in all, and is tooLarge; 100 x 100 needs 44,800, passes,
    // and fails only for want of pixel data.
    for (const auto& c : cases)
        EXPECT_EQ(failureOf([&] { SceneRenderer::decodeImage(c.data, c.limit); }), c.kind) << c.name;

    // The limit is inclusive: 100 rows of 448 bytes are exactly 44,800, while 44,799 was refused
    // above.
    EXPECT_EQ(SceneRenderer::decodeImage(small, 44'800).size(), QSize(100, 100));
}

// The check that keeps no image must stand in for a full decode: every sample kind, cut short at every
// byte, with any byte changed or removed (with and without the checksums set right) or with bytes after
// its end, passes or fails both ways with the same error.
TEST(SceneRendererCodec, CheckingDecodesLikeDecoding) {
    const QImage traced = tracedImage(13, 7);
    const QByteArray samples[] = {
        encoded(traced),
        encoded(traced.convertToFormat(QImage::Format_RGB32)),
        encoded(traced.convertToFormat(QImage::Format_Grayscale8)),
        encoded(traced.convertToFormat(QImage::Format_Indexed8)),
        encoded(traced.convertToFormat(QImage::Format_RGBA64)),
        encoded(traced.convertToFormat(QImage::Format_Grayscale16)),
        encoded(traced.convertToFormat(QImage::Format_Mono)),
        interlacedPng(11, 6),
        encoded(traced, "jpeg"),
        gifWithFrames(1),
    };
    // Compares the outcomes of both functions, where two successes also count as equal. The
    // message carries the whole input in Base64, so a failing case can be rebuilt from the test
    // log.
    const auto expectSame = [](const QByteArray& data, std::int64_t limit, const char* change, qsizetype at) {
        EXPECT_EQ(failureOf([&] { SceneRenderer::checkDecodable(data, limit); }),
                  failureOf([&] { SceneRenderer::decodeImage(data, limit); }))
            << change << " at " << at << " of " << data.toBase64().constData();
    };
    for (const QByteArray& sample : samples) {
        // The untouched sample has to pass first; otherwise the comparisons below could agree
        // merely because both sides refuse everything.
        EXPECT_EQ(failureOf([&] { SceneRenderer::checkDecodable(sample, 1'000'000); }), std::nullopt);
        expectSame(sample + "trailing bytes", 1'000'000, "bytes appended", sample.size());
        // Runs from the empty array up to and including the whole sample.
        for (qsizetype at = 0; at <= sample.size(); ++at)
            expectSame(sample.left(at), 1'000'000, "cut", at);
        for (qsizetype at = 0; at < sample.size(); ++at) {
            QByteArray changed = sample;
            // XOR with 0x55 flips four bits, so the byte differs from the original whatever its
            // value was.
            changed[at] = static_cast<char>(changed[at] ^ 0x55);
            expectSame(changed, 1'000'000, "byte changed", at);
            expectSame(withChunkChecksums(changed), 1'000'000, "byte changed, checksums set", at);
            // remove() works in place, hence the copy of the sample.
            expectSame(withChunkChecksums(QByteArray(sample).remove(at, 1)), 1'000'000, "byte removed", at);
        }
    }
    const QByteArray small = encoded(tracedImage(100, 100));
    const struct {
        QByteArray data;
        std::int64_t limit;
    } limits[] = {
        {small, 0},
        {small, small.size() - 1},
        {small, 44'799},
        {small, 44'800},
        {QByteArray(), 1000},
        {gifWithFrames(12), 1'000'000},
        {pngHeaderOnly(8192, 8192, 16), 536'870'911},
        {pngHeaderOnly(8192, 8192, 16), 536'870'912},
    };
    // The limit also serves as the position in the message. The pairs 44,799 and 44,800, and
    // 536,870,911 and 536,870,912, stand on either side of an edge where the outcome changes.
    for (const auto& c : limits)
        expectSame(c.data, c.limit, "limit", c.limit);
}

TEST(SceneRendererCodec, CountsFramesAndPages) {
    try {
        // The estimate alone already refuses an image with several frames, and the error carries
        // their number so that a message can state it. FAIL() leaves the test by returning, so the
        // catch block below never sees it.
        SceneRenderer::estimatedDecodedBytes(gifWithFrames(12));
        FAIL() << "a 12-frame image was accepted";
    } catch (const CoreError& error) {
        EXPECT_EQ(error.kind(), CoreError::Kind::unsupportedFrames);
        EXPECT_EQ(error.number(), 12);
    }
    EXPECT_EQ(SceneRenderer::decodeImage(gifWithFrames(1), 1000).size(), QSize(1, 1));
}

TEST(SceneRendererCodec, DecodesUprightWithPixelsIntact) {
    const QImage original = tracedImage(5, 3);
    const QImage decoded = SceneRenderer::decodeImage(encoded(original), 1'000'000);
    ASSERT_EQ(decoded.size(), original.size());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(decoded.pixel(x, y), original.pixel(x, y));

    // A JPEG that stores a 40 x 20 image with the instruction to show it turned a quarter.
    const QByteArray turned =
        encoded(tracedImage(40, 20, QImage::Format_RGB32), "jpeg", QImageIOHandler::TransformationRotate90);
    EXPECT_EQ(SceneRenderer::decodeImage(turned, 1'000'000).size(), QSize(20, 40));
    // Rows of 192 B (padded) for 20 rows against columns of 128 B for 40 columns: the larger counts.
    EXPECT_EQ(SceneRenderer::estimatedDecodedBytes(turned), 5120);
}

TEST(SceneRendererCodec, LoadsOnlyStableRegularFiles) {
    QTemporaryDir dir;
    const QString good = dir.filePath("good.png");
    const QByteArray bytes = writeFile(good, encoded(tracedImage(30, 20)));
    const QString truncated = dir.filePath("truncated.png");
    // The last 20 bytes are the 12-byte end chunk and 8 bytes of the chunk before it, so the pixel
    // data or its checksum is incomplete.
    writeFile(truncated, bytes.left(bytes.size() - 20));

    EXPECT_EQ(SceneRenderer::loadImage(QUrl::fromLocalFile(good), 1'000'000).size(), QSize(30, 20));

    struct Case {
        const char* name;
        QUrl url;
        std::int64_t limit;
        CoreError::Kind kind;
    } cases[] = {
        {"not a file URL", QUrl("https://example.com/a.png"), 1'000'000, CoreError::Kind::invalidImage},
        {"no limit", QUrl::fromLocalFile(good), 0, CoreError::Kind::tooLarge},
        {"file larger than the limit", QUrl::fromLocalFile(good), bytes.size() - 1,
         CoreError::Kind::tooLarge},
        {"directory", QUrl::fromLocalFile(dir.path()), 1'000'000, CoreError::Kind::invalidImage},
        {"device", QUrl::fromLocalFile("/dev/null"), 1'000'000, CoreError::Kind::invalidImage},
        {"truncated", QUrl::fromLocalFile(truncated), 1'000'000, CoreError::Kind::invalidImage},
        // Its status reports no bytes, yet reading finds some: the file grew after its size was taken.
        {"grows while read", QUrl::fromLocalFile("/proc/self/status"), 1'000'000,
         CoreError::Kind::invalidImage},
    };
    // The size limit applies to the file on disk before decoding, so one byte too few is tooLarge
    // even for a good image. A directory and a device can be opened, yet they are not regular
    // files and end as invalidImage.
    for (const auto& c : cases)
        EXPECT_EQ(failureOf([&] { SceneRenderer::loadImage(c.url, c.limit); }), c.kind) << c.name;

    // A file that cannot be opened is reported as a PlatformError with the system's error code,
    // which lets a caller tell a missing file from a bad image.
    try {
        SceneRenderer::loadImage(QUrl::fromLocalFile(dir.filePath("missing.png")), 1'000'000);
        FAIL() << "a missing file was loaded";
    } catch (const PlatformError& error) {
        EXPECT_TRUE(error.isPosix(ENOENT)) << error.domain() << " " << error.code();
    }
}

TEST(SceneRendererCodec, Encodes) {
    QImage translucent = tracedImage(8, 6);
    translucent.setPixel(1, 1, qRgba(0, 0, 0, 0));
    translucent.setPixel(2, 1, qRgba(200, 10, 10, 128));

    const QImage png = SceneRenderer::decodeImage(SceneRenderer::encode(translucent), 1'000'000);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(png.pixel(x, y), translucent.pixel(x, y)) << x << "," << y;

    // JPEG carries no alpha: transparency is laid over white.
    const QImage jpeg = SceneRenderer::decodeImage(SceneRenderer::encode(translucent, 0.9), 1'000'000);
    // The pixel is stored as clear black, so dropping its alpha without the white below would give
    // values near 0. The bound is 230 and not 255 because JPEG lets neighbouring colours bleed in.
    EXPECT_GT(qRed(jpeg.pixel(1, 1)), 230);
    EXPECT_GT(qGreen(jpeg.pixel(1, 1)), 230);
    EXPECT_GT(qBlue(jpeg.pixel(1, 1)), 230);

    // Finite qualities outside 0 to 1 are clamped to the nearest end. The third comparison shows
    // that quality does change the bytes, without which the first two would prove nothing.
    EXPECT_EQ(SceneRenderer::encode(translucent, 1.7), SceneRenderer::encode(translucent, 1.0));
    EXPECT_EQ(SceneRenderer::encode(translucent, -0.2), SceneRenderer::encode(translucent, 0.0));
    EXPECT_NE(SceneRenderer::encode(translucent, 0.0), SceneRenderer::encode(translucent, 1.0));

    // NaN and infinity are refused and not clamped, so even infinity does not count as the best
    // quality.
    EXPECT_EQ(failureOf([&] { SceneRenderer::encode(translucent, notANumber); }), CoreError::Kind::encoding);
    EXPECT_EQ(failureOf([&] { SceneRenderer::encode(translucent, infinity); }), CoreError::Kind::encoding);
    EXPECT_EQ(failureOf([&] { SceneRenderer::encode(QImage()); }), CoreError::Kind::tooLarge);
}

TEST(SceneRendererCodec, Crops) {
    const QImage image = tracedImage(100, 100);
    struct Case {
        Rect rect;
        std::optional<QRect> pixels; // none: invalidImage
    } cases[] = {
        {Rect(-10.5, 3.2, 20, 20), QRect(0, 3, 10, 21)},
        {Rect(10, 10, 5, 5), QRect(10, 10, 5, 5)},
        {Rect(99.5, 99.5, 10, 10), QRect(99, 99, 1, 1)},
        {Rect(0.1, 0.1, 0.1, 0.1), QRect(0, 0, 1, 1)},
        {Rect(200, 200, 5, 5), std::nullopt},
        {Rect(-5, 0, 5, 5), std::nullopt}, // touches the left edge only
        {Rect(10, 10, 0, 5), std::nullopt},
        {Rect(10, 10, -5, 5), std::nullopt},
        {Rect(notANumber, 10, 5, 5), std::nullopt},
        {Rect(10, 10, infinity, 5), std::nullopt},
    };
    // A rectangle grows outwards to whole pixels and is then cut to the image. The first one spans
    // x from -10.5 to 9.5, giving columns 0 to 9, and y from 3.2 to 23.2, giving rows 3 to 23,
    // hence 10 x 21. A negative width is refused, not flipped.
    for (const auto& c : cases) {
        if (!c.pixels) {
            EXPECT_EQ(failureOf([&] { SceneRenderer::crop(image, c.rect); }), CoreError::Kind::invalidImage)
                << c.rect.origin.x << "," << c.rect.origin.y;
            continue;
        }
        const QImage cropped = SceneRenderer::crop(image, c.rect);
        ASSERT_EQ(cropped.size(), c.pixels->size());
        EXPECT_EQ(cropped.pixel(0, 0), image.pixel(c.pixels->topLeft()));
        EXPECT_EQ(cropped.pixel(cropped.width() - 1, cropped.height() - 1),
                  image.pixel(c.pixels->bottomRight()));
        // No copy: the crop reads the original rows.
        EXPECT_EQ(cropped.constBits(),
                  image.constBits() + c.pixels->y() * image.bytesPerLine() + c.pixels->x() * 4);
    }
}

TEST(SceneRendererCodec, TurnsAQuarterClockwise) {
    // The inputs take 4, 3 and 8 bytes per pixel, while the result is the same bitmap format each
    // time. A pixel at (x, y) goes to (height - 1 - y, x): with height 2, (0, 0) lands at (1, 0)
    // and (2, 1) at (0, 2).
    for (const auto format : {QImage::Format_ARGB32, QImage::Format_RGB888, QImage::Format_RGBA64}) {
        const QImage image = tracedImage(3, 2, format);
        const QImage turned = SceneRenderer::rotateClockwise(image);
        ASSERT_EQ(turned.size(), QSize(2, 3));
        EXPECT_EQ(turned.format(), SceneRenderer::bitmapFormat);
        // The top-left pixel lands at the top right.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(turned.pixel(1 - y, x), image.pixel(x, y)) << format << ": " << x << "," << y;
    }
    EXPECT_EQ(failureOf([] { SceneRenderer::rotateClockwise(QImage()); }), CoreError::Kind::tooLarge);
}

TEST(SceneRendererCodec, RefusesAFileThatChangesWhileRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath("image.png");
    const QByteArray bytes = writeFile(path, encoded(tracedImage(30, 20)));
    const QByteArray name = QFile::encodeName(path);

    // Each change is handed to readStableFile() as a callback that runs while it works. Only the
    // first alters the content; the others touch times or mode, so comparing length or bytes would
    // not notice them. Inside the lambdas, name is the encoded path, not the label field.
    struct Case {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"grows",
         [&] {
             QFile f(path);
             f.open(QIODevice::Append);
             f.write("more");
         }},
        {"is touched",
         [&] {
             const timespec times[2] = {{1, 0}, {1, 0}};
             ::utimensat(AT_FDCWD, name.constData(), times, 0);
         }},
        {"changes mode",
         [&] {
             ::chmod(name.constData(), 0600);
         }},
    };
    for (const auto& c : cases) {
        // Restores the content that the previous case changed. This has to come before the open,
        // so that the write itself does not count as a change during the read.
        writeFile(path, bytes);
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(failureOf([&] { readStableFile(fd, 1'000'000, c.change); }), CoreError::Kind::invalidImage)
            << c.name;
        ::close(fd);
    }

    writeFile(path, bytes);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    // With a callback that does nothing, the same file reads back whole, so the refusals above
    // come from the changes alone.
    EXPECT_EQ(readStableFile(fd, 1'000'000, [] {}), bytes);
    ::close(fd);
}
