/*
 * Checks the encoder at three levels: the size arithmetic, the static encoding of a finished
 * QImage, and the instance calls that render a base image plus a scene and may encode the result.
 * Encoded bytes are read back with QImage, except for HEIC, which goes through libheif, and PDF,
 * whose text is searched. Where a full scene is drawn, the expected pixels come from a second
 * drawing made with SceneRenderer. Failures are compared by their exact message text, so rewording
 * a message breaks these tests. Tests that render or encode call ensureApplication first.
 */
#include "AsyncTestSupport.h"
#include "Document/Scene.h"
#include "Foundation/CoreError.h"
#include "Output/ImageOutputEncoder.h"
#include "Output/ImageOutputError.h"
#include "RendererTestSupport.h"
#include "Rendering/SceneRenderer.h"
#include "TestSupport.h"

#include <QPainter>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <libheif/heif.h>

using namespace zavo;

namespace {

// The 1 x 1 custom size has no effect on the scales other than custom: native on 3 x 7 still gives
// 3 x 7. The transparent flag is left at its default here and is set by withFormat below.
ImageOutputOptions options(ImageOutputScale scale, std::int64_t customWidth = 1,
                           std::int64_t customHeight = 1, bool aspectLocked = false,
                           ImageOutputDimension dimension = ImageOutputDimension::width) {
    ImageOutputOptions o;
    o.format = ImageOutputFormat::png;
    o.quality = 0.9;
    o.scale = scale;
    o.customWidth = customWidth;
    o.customHeight = customHeight;
    o.aspectLocked = aspectLocked;
    o.dimension = dimension;
    return o;
}

// Takes the size from the handle of the primary image, so no pixels are decoded. If reading or
// finding the image fails, the result is a default QSize, which is -1 x -1 and cannot equal an
// expected size.
QSize heicSize(const QByteArray& data) {
    heif_context* context = heif_context_alloc();
    QSize size;
    heif_image_handle* handle = nullptr;
    // libheif reads straight from the caller's bytes here, so data has to stay alive until the
    // context is freed. The handle is asked for only once the read has succeeded.
    if (heif_context_read_from_memory_without_copy(context, data.constData(), data.size(), nullptr).code ==
            heif_error_Ok &&
        heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok) {
        size = QSize(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
        // Released only in this branch, because the handle is set only when both calls succeed.
        heif_image_handle_release(handle);
    }
    heif_context_free(context);
    return size;
}

// Page count and media box of a PDF we wrote.
std::pair<int, QSizeF> pdfPages(const QByteArray& data) {
    // Latin-1 turns each byte into one character, so compressed streams inside the PDF cannot
    // upset the conversion.
    const QString text = QString::fromLatin1(data);
    // The word boundary keeps the page tree node out of the count: in "/Type /Pages" an "s"
    // follows "Page", so it does not match.
    const int pages = static_cast<int>(text.count(QRegularExpression("/Type\\s*/Page\\b")));
    // Finds the first media box that starts at 0 0. Without a match the size is a default QSizeF,
    // which is invalid and so fails a comparison with a real page size.
    const auto box = QRegularExpression("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)").match(text);
    return {pages,
            box.hasMatch() ? QSizeF(box.captured(1).toDouble(), box.captured(2).toDouble()) : QSizeF()};
}

} // namespace

TEST(ImageOutputEncoder, ContentSizes) {
    using S = ImageOutputScale;
    using D = ImageOutputDimension;
    // Both sides are scaled on their own and halves go up: half of 1 x 5 is 0.5 x 2.5 and becomes
    // 1 x 3, and 3 x 1 at one and a half is 4.5 x 1.5 and becomes 5 x 2.
    struct Case {
        const char* name;
        // With the aspect locked, the side named by the dimension counts and the other follows
        // from the native size. A height of 250 on 2000 x 1000 gives 250 * 2000 / 1000 = 500 wide,
        // whatever the custom width says. A width of 100 on 10000 x 1 gives a height of 0.01,
        // which is raised to 1.
        ImageOutputOptions options;
        Size native;
        Size expected;
    } cases[] = {
        {"native", options(S::native), {3, 7}, {3, 7}},
        {"hundred", options(S::hundred), {3, 7}, {3, 7}},
        {"half of one pixel", options(S::half), {1, 5}, {1, 3}},
        {"one and a half rounds halves up", options(S::oneAndHalf), {3, 1}, {5, 2}},
        {"double", options(S::double_), {3, 5}, {6, 10}},
        {"custom", options(S::custom, 640, 480), {2000, 1000}, {640, 480}},
        {"locked on width", options(S::custom, 1000, 1, true, D::width), {2000, 1000}, {1000, 500}},
        {"locked on height", options(S::custom, 1, 250, true, D::height), {2000, 1000}, {500, 250}},
        {"derived side at least 1", options(S::custom, 100, 5, true, D::width), {10000, 1}, {100, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImageOutputEncoder(c.options).contentSize(c.native), c.expected);
    }
}

// Two error types are told apart: ImageOutputError for a custom side outside its range, and
// CoreError for a result that is too large.
TEST(ImageOutputEncoder, SizeFailures) {
    using S = ImageOutputScale;
    const std::string invalidDimensions =
        "Enter valid output pixel dimensions within the image safety limits.";
    const std::string tooLarge = CoreError::tooLarge().message();
    // Returns a closure that messageOf can run later to catch the exception. It copies its values,
    // since the parameters are gone by the time it runs.
    auto contentOf = [](ImageOutputOptions o, Size native) {
        return [=] {
            ImageOutputEncoder(o).contentSize(native);
        };
    };
    // A height of 0 is refused even though the lock on width would derive the height anyway: the
    // side that is not used is checked too.
    EXPECT_EQ(test::messageOf<ImageOutputError>(
                  contentOf(options(S::custom, 1000, 0, true, ImageOutputDimension::width), {2000, 1000})),
              invalidDimensions);
    EXPECT_EQ(test::messageOf<ImageOutputError>(contentOf(options(S::custom, -5, 10), {10, 10})),
              invalidDimensions);
    // Doubling makes this 40000 x 20.
    EXPECT_EQ(test::messageOf<CoreError>(contentOf(options(S::double_), {20000, 10})), tooLarge);
    // With so few pixels in total, it is the length of the side that is refused here, not the
    // area.
    EXPECT_EQ(test::messageOf<CoreError>(contentOf(options(S::native), {32769, 1})), tooLarge);
    // 100000 is still a valid custom side, so this passes the range check and fails as too large
    // instead.
    EXPECT_EQ(test::messageOf<CoreError>(contentOf(options(S::custom, 100000, 100000), {10, 10})), tooLarge);

    const ImageOutputEncoder encoder(options(S::native));
    const ImageFrameStyle frame(InkColor::white(), 10, 1, InkColor::white(), 0, ImageFramePlacement::outside);
    // A frame placed outside adds its expansion on both ends of each side, hence twice per
    // dimension.
    const Size framed = encoder.finalSize({100, 50}, frame);
    EXPECT_EQ(framed, (Size{100.0 + 2 * frame.pixelExpansion(), 50.0 + 2 * frame.pixelExpansion()}));
    // Without this check the comparison above would also pass for a frame that adds nothing.
    EXPECT_GT(frame.pixelExpansion(), 0);
    ImageFrameStyle invalid = frame;
    // A width of zero has to raise an error and not simply count as no frame.
    invalid.width = 0;
    EXPECT_EQ(test::messageOf<CoreError>([&] {
                  encoder.finalSize({100, 50}, invalid);
              }),
              "The project is damaged or unsupported: invalid image frame");
}

TEST(ImageOutputEncoder, AvailableFormatsAreProbedOnceInOrder) {
    test::ensureApplication();
    const auto& formats = ImageOutputEncoder::availableFormats();
    // Compares addresses, not contents: both calls must return the same stored list, not a newly
    // built one.
    EXPECT_EQ(&formats, &ImageOutputEncoder::availableFormats());
    // Sorted here means in the order of the enum's values.
    EXPECT_TRUE(std::is_sorted(formats.begin(), formats.end()));
    // These must be offered everywhere. HEIC depends on the encoders libheif finds, so it is
    // compared with the library's own answer below, and WEBP is not asserted at all.
    for (const auto format : {ImageOutputFormat::png, ImageOutputFormat::jpeg, ImageOutputFormat::tiff,
                              ImageOutputFormat::bmp, ImageOutputFormat::pdf})
        EXPECT_TRUE(ImageOutputEncoder::isAvailable(format)) << toString(format);
    // The HEIF library is loaded on first use: HEIC is still offered exactly when it can encode.
    heif_init(nullptr);
    // The direct question to libheif is valid only between heif_init and heif_deinit, as encoders
    // that come as plugins are loaded by the init.
    EXPECT_EQ(ImageOutputEncoder::isAvailable(ImageOutputFormat::heic),
              heif_have_encoder_for_format(heif_compression_HEVC) != 0);
    // libheif counts its init calls, so this gives back just the one made above.
    heif_deinit();
}

TEST(ImageOutputEncoder, QualityIsCheckedForEveryFormat) {
    test::ensureApplication();
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    const std::string invalidQuality = "Image quality must be between 1 and 100 percent.";
    for (const auto format : ImageOutputEncoder::availableFormats()) {
        SCOPED_TRACE(std::string(toString(format)));
        // The bounds 0.01 and 1 belong to the range, as the good values below show. NaN needs care
        // in the check, because it is neither less than the lower bound nor greater than the upper
        // one.
        for (double bad : {0.0, 0.009, 1.01, std::nan("")})
            EXPECT_EQ(
                test::messageOf<ImageOutputError>([&] { ImageOutputEncoder::encode(image, format, bad); }),
                invalidQuality);
        for (double good : {0.01, 1.0})
            EXPECT_FALSE(ImageOutputEncoder::encode(image, format, good).isEmpty());
    }
    // The message is built directly, without encoding, so it can be checked whether or not WEBP is
    // available on the machine.
    EXPECT_EQ(ImageOutputError::unsupportedFormat(ImageOutputFormat::webp).message(),
              "This computer cannot encode WEBP. Choose another image format.");
}

TEST(ImageOutputEncoder, EveryFormatDecodesBackAtItsSize) {
    test::ensureApplication();
    // Half transparent: formats without transparency must come out flattened onto white.
    QImage image(37, 21, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so the part that is not painted blue must be cleared
    // explicitly.
    image.fill(Qt::transparent);
    // Columns 0 to 17 turn blue and 18 to 36 stay clear. The samples below rely on this: (2, 2) is
    // in the blue part and (36, 0) in the clear one.
    for (int x = 0; x < 18; ++x)
        for (int y = 0; y < 21; ++y)
            image.setPixelColor(x, y, Qt::blue);

    for (const auto format : ImageOutputEncoder::availableFormats()) {
        SCOPED_TRACE(std::string(toString(format)));
        const QByteArray data = ImageOutputEncoder::encode(image, format, 0.9);
        if (format == ImageOutputFormat::pdf) {
            const auto [pages, box] = pdfPages(data);
            EXPECT_EQ(pages, 1);
            EXPECT_EQ(box, QSizeF(37, 21));
            continue;
        }
        if (format == ImageOutputFormat::heic) {
            EXPECT_EQ(heicSize(data), QSize(37, 21));
            continue;
        }
        const QImage decoded = QImage::fromData(data);
        // Must stop the test here, because the pixel reads below need a decoded image.
        ASSERT_FALSE(decoded.isNull());
        EXPECT_EQ(decoded.size(), QSize(37, 21));
        const QColor corner = decoded.pixelColor(36, 0);
        if (supportsTransparency(format)) {
            EXPECT_TRUE(decoded.hasAlphaChannel());
            EXPECT_EQ(corner.alpha(), 0);
        } else {
            // The clear corner must have become opaque and nearly white. The limit of 240, like
            // the 200 for blue below, leaves room for the small changes of lossy formats such as
            // JPEG.
            EXPECT_EQ(corner.alpha(), 255);
            EXPECT_GT(corner.lightness(), 240);
        }
        EXPECT_GT(decoded.pixelColor(2, 2).blue(), 200);
    }
}

TEST(ImageOutputEncoder, PdfPageIsThePixelSizeAlsoNearAPaperSize) {
    test::ensureApplication();
    // Letter is 612 x 792 points and A4 595 x 842: sizes a few pixels off must not snap to them.
    for (const QSize size : {QSize(612, 790), QSize(596, 841), QSize(595, 842), QSize(843, 595)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        // One pixel is one point, so 612 x 790 must give a box of exactly that size and not
        // Letter's 612 x 792. The list also holds A4 itself and a landscape size one point wider
        // than A4 on its side.
        const auto [pages, box] = pdfPages(ImageOutputEncoder::encode(image, ImageOutputFormat::pdf, 1));
        EXPECT_EQ(pages, 1);
        EXPECT_EQ(box, QSizeF(size));
    }
}

TEST(ImageOutputEncoder, OpaqueKeepsOpaqueSrgbImagesAsTheyAre) {
    QImage opaque(5, 5, QImage::Format_RGB32);
    opaque.fill(Qt::green);
    // The same data pointer means the image was neither copied nor converted. constBits is needed
    // for this, since bits would detach the shared data first.
    EXPECT_EQ(ImageOutputEncoder::opaque(opaque).constBits(), opaque.constBits());

    QImage translucent(5, 5, QImage::Format_ARGB32);
    // Clear black tells flattening apart from merely dropping the alpha channel: the first gives
    // white, the second would leave black.
    translucent.fill(QColor(0, 0, 0, 0));
    const QImage flat = ImageOutputEncoder::opaque(translucent);
    EXPECT_FALSE(flat.hasAlphaChannel());
    EXPECT_EQ(flat.pixelColor(2, 2), QColor(Qt::white));
}

namespace {

QImage solid(int width, int height, QImage::Format format, QColor color) {
    QImage image(width, height, format);
    image.fill(color);
    return image;
}

// Builds on options, so quality stays at 0.9 and the custom size at 1 x 1.
ImageOutputOptions withFormat(ImageOutputFormat format, bool transparent,
                              ImageOutputScale scale = ImageOutputScale::native) {
    ImageOutputOptions o = options(scale);
    o.format = format;
    o.transparent = transparent;
    return o;
}

} // namespace

TEST(ImageOutputEncoder, RenderKeepsAlphaOnlyWhereAskedAndSupported) {
    test::ensureApplication();
    using F = ImageOutputFormat;
    const QImage opaqueBase = solid(40, 30, QImage::Format_RGB32, Qt::darkGreen);
    const QImage clearBase = solid(40, 30, QImage::Format_ARGB32_Premultiplied, Qt::transparent);
    // Alpha is expected exactly when it was asked for and the format supports it. Whether the base
    // has an alpha channel makes no difference: a clear base loses it in an opaque PNG, and an
    // opaque base gains it in a transparent one.
    struct Case {
        F format;
        bool transparent;
        bool baseHasAlpha;
        bool alpha;
    } cases[] = {
        {F::png, false, false, false}, {F::png, true, false, true}, {F::png, true, true, true},
        {F::png, false, true, false},  {F::tiff, true, true, true}, {F::jpeg, true, true, false},
        {F::heic, true, false, false}, {F::bmp, true, true, false}, {F::pdf, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(toString(c.format)) + (c.transparent ? " transparent" : " opaque") +
                     (c.baseHasAlpha ? " clear base" : " opaque base"));
        const QImage rendered =
            ImageOutputEncoder(withFormat(c.format, c.transparent))
                .render(c.baseHasAlpha ? clearBase : opaqueBase, Scene(), {40, 30}, false);
        EXPECT_EQ(rendered.size(), QSize(40, 30));
        EXPECT_EQ(rendered.hasAlphaChannel(), c.alpha);
        // Where a clear base loses its alpha, the empty canvas must show white and not the black
        // that the cleared pixels hold.
        if (!c.alpha && c.baseHasAlpha) {
            EXPECT_EQ(rendered.pixelColor(5, 5), QColor(Qt::white));
        }
    }
}

TEST(ImageOutputEncoder, RenderDrawsAsOnePainterAndKeepsAlphaWhereAsked) {
    test::ensureApplication();
    // The larger canvas is big enough to be mapped on its own rather than taken from the heap.
    for (const QSize pixels : {QSize(300, 400), QSize(1100, 1000)}) {
        SCOPED_TRACE(pixels.width());
        const Size size{double(pixels.width()), double(pixels.height())};
        const Scene scene = test::everyKindOfObject(pixels.width(), pixels.height());
        const QImage opaqueBase = test::noisyPicture(pixels.width(), pixels.height(), QImage::Format_RGB32);
        // Same pixels as the opaque base, but in a format that can hold the hole cut into the top
        // left 30 x 40 pixels below.
        QImage holedBase = opaqueBase.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 30; ++x)
                holedBase.setPixel(x, y, qRgba(0, 0, 0, 0));
        // The pixels as one painter draws the scene over the base: the road the export took so far.
        const auto onePass = [&](const std::optional<QImage>& base, bool flatten) {
            // With no base the scene is drawn on a clear canvas. With one, the format decides
            // whether the canvas can hold alpha while the scene is painted.
            QImage canvas(pixels, QImage::Format_ARGB32_Premultiplied);
            canvas.fill(Qt::transparent);
            if (base)
                canvas = base->convertToFormat(flatten ? QImage::Format_RGB32
                                                       : QImage::Format_ARGB32_Premultiplied);
            // This only labels the canvas; QImage does not convert its pixels here.
            canvas.setColorSpace(SceneRenderer::space());
            QPainter painter(&canvas);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            SceneRenderer::drawScene(scene, painter, false, false);
            // The drawing has to be finished before the canvas is returned.
            painter.end();
            return canvas;
        };
        // Walks the size of the first image, so the caller must make sure that both sizes match.
        // pixel reports RGB32 pixels with an alpha of 255, so they compare equal to opaque pixels
        // of a format with alpha.
        const auto differingPixels = [](const QImage& a, const QImage& b) {
            int count = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    count += a.pixel(x, y) != b.pixel(x, y);
            return count;
        };
        struct Case {
            const char* name;
            std::optional<QImage> base;
            bool transparent;
            bool alpha;
        } cases[] = {
            {"opaque capture", opaqueBase, false, false},
            {"opaque capture, transparency kept", opaqueBase, true, true},
            {"opaque picture with an alpha channel", opaqueBase.convertToFormat(QImage::Format_ARGB32), false,
             false},
            {"picture with a hole, transparency kept", holedBase, true, true},
            {"no base, transparency kept", std::nullopt, true, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const QImage rendered = ImageOutputEncoder(withFormat(ImageOutputFormat::png, c.transparent))
                                        .render(c.base, scene, size, false);
            EXPECT_EQ(rendered.hasAlphaChannel(), c.alpha);
            // The base is tested first because one case has none. An opaque picture that merely
            // has an alpha channel is not flattened for the reference, yet the pixels must still
            // agree, as they are all opaque.
            const bool flatten = c.base && !c.base->hasAlphaChannel() && !c.transparent;
            // Guards the pixel comparison below, which would otherwise read outside the smaller
            // image.
            ASSERT_EQ(rendered.size(), pixels);
            EXPECT_EQ(differingPixels(rendered, onePass(c.base, flatten)), 0);
            // The alpha channel must survive in the file as well, even for the opaque capture,
            // where the base itself has no clear pixel.
            const QImage decoded =
                QImage::fromData(ImageOutputEncoder(withFormat(ImageOutputFormat::png, c.transparent))
                                     .encode(c.base, scene, size, false));
            EXPECT_EQ(decoded.hasAlphaChannel(), c.alpha) << "as the file says";
        }
    }
}

TEST(ImageOutputEncoder, RenderSizes) {
    test::ensureApplication();
    // The scale applies to the base's own pixels: half of 200 x 100 is 100 x 50, whereas half of
    // the logical 100 x 50 would be 50 x 25. Without a base, 10.2 x 5.5 becomes 11 x 6; ordinary
    // rounding would make the width 10.
    const QImage base = solid(200, 100, QImage::Format_RGB32, Qt::red);
    // Base stretched over the logical size; output at the content size.
    EXPECT_EQ(ImageOutputEncoder(withFormat(ImageOutputFormat::png, true, ImageOutputScale::half))
                  .render(base, Scene(), {100, 50}, false)
                  .size(),
              QSize(100, 50));
    // Without a base the logical size is rounded up.
    EXPECT_EQ(ImageOutputEncoder(withFormat(ImageOutputFormat::png, true))
                  .render(std::nullopt, Scene(), {10.2, 5.5}, false)
                  .size(),
              QSize(11, 6));

    Scene framed;
    framed.imageFrame =
        ImageFrameStyle(InkColor(0, 0, 0, 1), 6, 1, InkColor::white(), 0, ImageFramePlacement::outside);
    // Taken from the frame itself, so the expected sizes follow its rule for the expansion.
    const int expansion = framed.imageFrame->pixelExpansion();
    const ImageOutputEncoder encoder(withFormat(ImageOutputFormat::png, false));
    EXPECT_EQ(encoder.render(base, framed, {200, 100}, false).size(),
              QSize(200 + 2 * expansion, 100 + 2 * expansion));
    // Encoding must reach the same framed size as rendering alone.
    const QImage decoded = QImage::fromData(encoder.encode(base, framed, {200, 100}, false));
    EXPECT_EQ(decoded.size(), QSize(200 + 2 * expansion, 100 + 2 * expansion));

    // Render refuses the broken frame with the same message as finalSize, instead of drawing the
    // picture without it.
    framed.imageFrame->width = 0;
    EXPECT_EQ(test::messageOf<CoreError>([&] {
                  encoder.render(base, framed, {200, 100}, false);
              }),
              "The project is damaged or unsupported: invalid image frame");
}

TEST(ImageOutputEncoder, RenderDrawsTheSceneInLogicalCoordinates) {
    test::ensureApplication();
    // A 200 x 100 pixel base under a 100 x 50 point scene: one point is two pixels.
    const QImage base = solid(200, 100, QImage::Format_RGB32, Qt::white);
    const InkStyle blue(InkColor(0, 0, 1, 1), 2, 12, false, "Helvetica");
    // The corners (10, 10) and (30, 40) are in points, so at two pixels per point the mark covers
    // x from 20 to 60 and y from 20 to 80. The sample at (40, 50) is inside, while (10, 10) and
    // (70, 50) are outside. Drawn without scaling, the mark would miss the first sample.
    const Scene scene({Mark(Tool::cover, {{10, 10}, {30, 40}}, {}, blue, 0)}, {});
    const QImage rendered =
        ImageOutputEncoder(withFormat(ImageOutputFormat::png, false)).render(base, scene, {100, 50}, false);
    EXPECT_EQ(rendered.pixelColor(40, 50), QColor(Qt::blue));
    EXPECT_EQ(rendered.pixelColor(10, 10), QColor(Qt::white));
    EXPECT_EQ(rendered.pixelColor(70, 50), QColor(Qt::white));
}
