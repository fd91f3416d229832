#include "Recognition/OCRBlockTextLayout.h"
#include "WidgetTestSupport.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

TEST(OCRBlockTextLayout, InkIsTheDrawnGlyphsNotTheAdvance) {
    ensureWidgetApplication();
    const QFont font = OCRBlockTextLayout::systemFont(20);
    const OCRBlockTextLayout padded(QStringLiteral("  ab  "), font, 1000, false);
    const OCRBlockTextLayout bare(QStringLiteral("ab"), font, 1000, false);
    EXPECT_FALSE(padded.isWrapped());
    // Spaces advance but draw nothing: the ink starts past the leading ones and is as wide as bare text's.
    EXPECT_GT(padded.typographicWidth(), bare.typographicWidth() + 10);
    EXPECT_NEAR(padded.ink().width(), bare.ink().width(), 0.5);
    EXPECT_GT(padded.ink().left(), bare.ink().left() + 5);
    // "a" and "b" have no descent worth a line: the ink is tighter than the line.
    EXPECT_LT(bare.ink().height(), bare.height());

    EXPECT_TRUE(OCRBlockTextLayout(QString(), font, 100, false).ink().isNull());
    EXPECT_TRUE(OCRBlockTextLayout(QStringLiteral("   "), font, 100, true).ink().isNull());
}

TEST(OCRBlockTextLayout, LineBreaksWrapEvenUnwrappedText) {
    ensureWidgetApplication();
    const QFont font = OCRBlockTextLayout::systemFont(15);
    const OCRBlockTextLayout one(QStringLiteral("first"), font, 1000, false);
    for (const char* text : {"first\nsecond", "first\r\nsecond", "first\u2029second", "first\u0085second"}) {
        const OCRBlockTextLayout two(QString::fromUtf8(text), font, 1000, false);
        EXPECT_TRUE(two.isWrapped()) << text;
        EXPECT_NEAR(two.height(), 2 * one.height(), 0.5) << text;
        EXPECT_LT(two.typographicWidth(),
                  OCRBlockTextLayout(QStringLiteral("firstsecond"), font, 1000, false).typographicWidth())
            << text;
    }
    // Wrapped to a narrow width, words go on lines of their own, and a word longer than the width breaks.
    const OCRBlockTextLayout narrow(QStringLiteral("one two three"), font, 40, true);
    EXPECT_NEAR(narrow.height(), 3 * one.height(), 0.5);
    EXPECT_LE(narrow.typographicWidth(), 40);
    EXPECT_LE(OCRBlockTextLayout(QString(40, QLatin1Char('w')), font, 60, true).typographicWidth(), 60);
}

TEST(OCRBlockTextLayout, FractionalSizesScaleTheText) {
    ensureWidgetApplication();
    // A fitted font is shrunk by the ratio of two widths: widths must scale with the size within a
    // percent, fractional and small sizes too, or the shrunk text overflows its box.
    const QString text = QStringLiteral("a block whose text is far wider than its box");
    const double reference =
        OCRBlockTextLayout(text, OCRBlockTextLayout::systemFont(14.5), 1e7, false).typographicWidth();
    for (double size : {3.3, 8.2, 14.25, 15.0, 40.6}) {
        const OCRBlockTextLayout layout(text, OCRBlockTextLayout::systemFont(size), 1e7, false);
        EXPECT_NEAR(layout.typographicWidth() / reference, size / 14.5, 0.01 * size / 14.5) << size;
        EXPECT_NEAR(layout.ink().width() / layout.typographicWidth(), 1, 0.02) << size;
    }
    // Han and Thai text find glyphs through the fallbacks: something is drawn.
    EXPECT_FALSE(
        OCRBlockTextLayout(QStringLiteral("识别文字"), OCRBlockTextLayout::systemFont(15), 1000, false)
            .ink()
            .isEmpty());
    EXPECT_FALSE(
        OCRBlockTextLayout(QStringLiteral("ภาษาไทย"), OCRBlockTextLayout::systemFont(15), 1000, false)
            .ink()
            .isEmpty());
}

} // namespace
} // namespace zavo::test
