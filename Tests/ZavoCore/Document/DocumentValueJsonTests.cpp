/*
 * Sends fully populated document values through JSON text and back and requires them to compare
 * equal to the originals. The values sit away from the defaults or at the edge of what reading
 * accepts, so a key that is dropped or rounded shows up as a difference.
 */
#include "Document/ImageFrameStyle.h"
#include "Document/Mark.h"
#include "Document/SceneObject.h"
#include "Document/Sticker.h"
#include "Output/ImageOutputOptions.h"

#include <gtest/gtest.h>

using namespace zavo;

namespace {

// Goes through dumped text rather than the in-memory JSON value, so number formatting and string
// escaping are tested too.
template <class T> T reread(const T& value) {
    return T::fromJson(json::parse(json::dump(value.toJson()), "unreadable"));
}

// Each field set below differs from what a missing key reads as, for example padding 100 against
// 4, so a lost key cannot pass unnoticed.
InkStyle fullStyle() {
    InkStyle style(InkColor(0.1, 0.2, 0.3, 0.4), 5.5, 18, true, QStringLiteral("Helvetica Neue"));
    style.bold = true;
    style.italic = true;
    style.filled = true;
    style.mosaicMode = MosaicMode::blur;
    style.decorationScale = 2;
    style.usesPixelMetrics = true;
    style.arrowKind = ArrowKind::double_;
    style.numberKind = NumberKind::square;
    style.outlineColor = InkColor(0.5, 0.6, 0.7, 0.8);
    style.outlineWidth = 0.25;
    style.mosaicBlockSize = 7;
    style.opacity = 0.5;
    style.shapeAspectRatio = 1.0 / 3.0;
    style.shapeAspectLocked = true;
    style.textBackgroundEnabled = true;
    style.textBackgroundColor = InkColor(0.9, 0.8, 0.7, 0.6);
    style.textBackgroundOpacity = 0.3;
    style.textBackgroundPadding = 100;
    return style;
}

} // namespace

TEST(DocumentValueJson, EveryValueRoundTrips) {
    const InkStyle style = fullStyle();
    EXPECT_EQ(reread(style), style);

    // Tiny and inexact doubles, non-ASCII letters and an emoji outside the basic plane test the
    // precision and encoding of the text.
    Mark mark(Tool::text, {{1.5, -2}, {1e-300, 0.1}}, QStringLiteral("Grüße 😀"), style, 1'000'000);
    mark.locked = true;
    mark.visible = false;
    mark.textRotation = 3.141592653589793;
    mark.textContainerWidth = 100'000;
    EXPECT_EQ(reread(mark), mark);

    // The explicit length of 10 keeps the embedded zero byte, where a plain C string would end.
    QByteArray bytes("\x89PNG\r\n\x1a\n\0\xff", 10);
    Sticker sticker(bytes, Rect(-1, 2, -3, 4.25), 7, true, false, false);
    const Sticker stickerBack = reread(sticker);
    EXPECT_EQ(stickerBack, sticker);
    EXPECT_EQ(stickerBack.png, bytes);

    const ImageFrameStyle frame(InkColor::blue(), 1000, 0, InkColor::black(), 1000,
                                ImageFramePlacement::legacyInset);
    EXPECT_EQ(reread(frame), frame);

    const ImageOutputOptions options{
        ImageOutputFormat::webp,     0.85, true, ImageOutputScale::double_, 640, 480, true,
        ImageOutputDimension::height};
    EXPECT_EQ(reread(options), options);
    EXPECT_EQ(SceneObject(mark).id(), mark.id);
    EXPECT_FALSE(SceneObject(sticker).visible());
}
