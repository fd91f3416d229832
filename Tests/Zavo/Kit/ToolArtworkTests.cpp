/*
 * Checks the path from a tool to its picture: the description table gives a title and a symbol
 * name, and the name leads to a drawing. Pictures come as separate copies out of a cache with a
 * limit, which is also tested alone with a counting maker. Drawings are probed pixel by pixel, so
 * a blank or mirrored icon is caught. Asking for an unknown name is itself a test failure unless a
 * test announces it beforehand.
 */
#include "Desktop/SymbolIcons.h"
#include "Kit/ActionButton.h"
#include "Kit/ToolArtwork.h"
#include "KitTestSupport.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest-spi.h>

namespace zavo {
namespace {

using test::KitTest;

class ToolArtworkTest : public KitTest {};

// The ink of an icon at a point in points (alpha of the black drawing).
int inkAt(const QImage& image, QPointF point) {
    // Points are scaled to pixels and cut to whole numbers: at a ratio of 2, (12.3, 10) reads
    // pixel (24, 20). The point must lie inside the image.
    const qreal ratio = image.devicePixelRatio();
    return qAlpha(image.pixel(int(point.x() * ratio), int(point.y() * ratio)));
}

TEST_F(ToolArtworkTest, OneRowPerToolInEnumerationOrderWithTheTitlesAndIcons) {
    struct Row {
        Tool tool;
        const char* title;
        const char* symbol;
    };
    const Row expected[] = {
        {Tool::select, "Edit", "hand.draw.fill"},      {Tool::pen, "Pen", "pencil.tip"},
        {Tool::line, "Line", "line.diagonal"},         {Tool::arrow, "Arrow", "arrow.up.right"},
        {Tool::rectangle, "Rectangle", "rectangle"},   {Tool::ellipse, "Ellipse", "circle"},
        {Tool::text, "Text", "zavo.text-tool"},        {Tool::number, "Number", "number.circle"},
        {Tool::highlight, "Highlight", "highlighter"}, {Tool::mosaic, "Mosaic", "zavo.mosaic-tool"},
        {Tool::cover, "Cover", "zavo.cover-tool"},
    };
    // Equal sizes here, together with the lookup of each row below, tie the table to the
    // enumeration.
    ASSERT_EQ(toolDescriptions().size(), allCases<Tool>().size());
    for (const Row& row : expected) {
        EXPECT_EQ(describe(row.tool).tool, row.tool);
        EXPECT_EQ(toolTitle(row.tool), QString::fromLatin1(row.title));
        EXPECT_EQ(toolSymbol(row.tool), QString::fromLatin1(row.symbol));
        EXPECT_EQ(QString::fromLatin1(describe(row.tool).editorKey),
                  QString::fromStdString(std::string(toString(row.tool))));
        // Every title is a key of the translation table, so no tool shows English in Chinese.
        localizer().setChoice(LocaleChoice::chinese);
        // toolTitle gives the English key in either language. A lookup that returns the key
        // unchanged therefore means the table has no Chinese for it.
        EXPECT_NE(localizer().string(toolTitle(row.tool)), toolTitle(row.tool)) << row.title;
        // English is restored inside the loop, so the next row starts from the same language.
        localizer().setChoice(LocaleChoice::english);
        EXPECT_TRUE(ToolArtwork::image(toolSymbol(row.tool), toolTitle(row.tool))) << row.symbol;
    }
}

TEST_F(ToolArtworkTest, UnknownNamesGiveNothingAndAreNotKept) {
    const int before = ToolArtwork::cachedCount();
    // While this object lives, a request for an unknown name does not fail the test, so it has to
    // be declared before the request.
    const test::UnknownSymbolsExpected unknown;
    EXPECT_FALSE(ToolArtwork::image(QStringLiteral("no.such.symbol"), QStringLiteral("x")));
    EXPECT_EQ(ToolArtwork::cachedCount(), before);
}

TEST_F(ToolArtworkTest, EveryCallGetsItsOwnCopyWithItsDescription) {
    auto first = ToolArtwork::image(QStringLiteral("zavo.text-tool"), QStringLiteral("one"));
    const auto second = ToolArtwork::image(QStringLiteral("zavo.text-tool"), QStringLiteral("two"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->description, QStringLiteral("one"));
    EXPECT_EQ(second->description, QStringLiteral("two"));
    // Tinting one copy leaves the cached original and the other copy alone.
    first->image.fill(Qt::red);
    // This copy is asked for after the fill. If the first copy shared its pixels with the cache,
    // it would come back red and differ from the second.
    const auto third = ToolArtwork::image(QStringLiteral("zavo.text-tool"), QString());
    EXPECT_EQ(third->image, second->image);
    EXPECT_NE(third->image, first->image);
}

TEST(ArtworkCacheTest, EmptiesAtOnceWhenTheNextNameWouldPassTheLimit) {
    int made = 0;
    // The maker counts its calls, which tells a cached answer from a new drawing. Names that begin
    // with x produce a null image and stand for unknown symbols.
    ArtworkCache cache(
        [&made](const QString& name) {
            ++made;
            return name.startsWith(QLatin1Char('x')) ? QImage() : QImage(1, 1, QImage::Format_ARGB32);
        },
        256);
    // This fills the cache exactly to its limit, which on its own must not empty it.
    for (int i = 0; i < 256; ++i)
        cache.image(QString::number(i));
    EXPECT_EQ(cache.count(), 256);
    cache.image(QStringLiteral("7"));
    EXPECT_EQ(cache.count(), 256) << "a cached name does not grow the cache";
    EXPECT_EQ(made, 256);
    cache.image(QStringLiteral("x-nothing"));
    // The cache is full at this point, so a failed name must neither take a place nor clear the
    // others.
    EXPECT_EQ(cache.count(), 256) << "a name that makes nothing is not kept";
    cache.image(QStringLiteral("257th"));
    // A 257th entry would pass the limit, so all 256 are dropped and only the new one remains.
    EXPECT_EQ(cache.count(), 1);
    cache.image(QStringLiteral("7"));
    // The calls add up to 256 for the fill, one for the failed name, one for 257th and one for 7,
    // which was dropped: 259.
    EXPECT_EQ(made, 259) << "emptied entries are made again";
}

TEST_F(ToolArtworkTest, DrawnIconsPutTheirInkWhereTheDrawingsSay) {
    struct Probe {
        const char* name;
        QPointF ink;
        QPointF blank;
    };
    // Opposite chevrons use mirrored points on the 20-point canvas, such as 12.3 and 20 - 12.3 =
    // 7.7, so an arrow that points the wrong way fails.
    const Probe probes[] = {
        {"chevron.right", {12.3, 10}, {7.5, 10}}, {"chevron.left", {7.7, 10}, {12.5, 10}},
        {"chevron.up", {10, 7.7}, {10, 12.5}},    {"chevron.down", {10, 12.3}, {10, 7.5}},
        {"zavo.text-tool", {10, 10}, {5, 12}},    {"zavo.mosaic-tool", {5.6, 7.1}, {10, 1.5}},
        {"zavo.cover-tool", {10, 10}, {10, 5}},
    };
    for (const Probe& probe : probes) {
        const auto art = ToolArtwork::image(QString::fromLatin1(probe.name), QString());
        ASSERT_TRUE(art) << probe.name;
        EXPECT_EQ(art->image.deviceIndependentSize(), QSizeF(20, 20)) << probe.name;
        // The ink limit of 150 out of 255 leaves room for soft edges, while the blank point must
        // be fully transparent.
        EXPECT_GT(inkAt(art->image, probe.ink), 150) << probe.name;
        EXPECT_EQ(inkAt(art->image, probe.blank), 0) << probe.name;
    }
}

TEST_F(ToolArtworkTest, ResetAndBrandIconsCarryTheirDescriptions) {
    const ArtworkImage reset = ResetCommandIcon::image();
    EXPECT_EQ(reset.image.deviceIndependentSize(), QSizeF(24, 24));
    EXPECT_EQ(reset.description, QStringLiteral("Restore initial"));
    localizer().setChoice(LocaleChoice::chinese);
    // The description is looked up on each call, so a new image carries the language chosen just
    // before it.
    EXPECT_EQ(ResetCommandIcon::image().description, QStringLiteral("恢复初始状态"));
    const ArtworkImage brand = BrandMenuIcon::image();
    EXPECT_EQ(brand.description, QStringLiteral("Zavo"));
    EXPECT_EQ(brand.image.deviceIndependentSize(), QSizeF(20, 20));
    EXPECT_GT(inkAt(brand.image, {3, 5}), 150);
    const auto viaName = ToolArtwork::image(QStringLiteral("zavo.reset-initial"), QStringLiteral("d"));
    ASSERT_TRUE(viaName);
    // Asking by name gives the same pixels as the icon's own function; only the description comes
    // from the caller.
    EXPECT_EQ(viaName->image, reset.image);
}

TEST(SymbolIconsTest, EveryKnownNameHasADrawingAndATheme) {
    for (const char* name :
         {"hand.draw.fill", "pencil.tip", "line.diagonal", "arrow.up.right", "rectangle", "circle",
          "number.circle", "highlighter", "ellipsis.circle", "xmark", "viewfinder", "photo", "star.fill",
          "gearshape", "trash", "doc.on.doc", "clock.arrow.circlepath",
          // The More menus' entries.
          "pin", "eyedropper", "square.and.pencil", "crop", "doc",
          // The settings page's categories.
          "keyboard", "hand.raised",
          // Its entries to the banner, the reading reminders and the default frame.
          "megaphone", "square.dashed",
          // The clipboard page's favourite command and its reading reminder card.
          "star", "power", "pause", "play", "book",
          // The stitching window's icon-only reverse command and its reset crop.
          "arrow.up.arrow.down", "crop.rotate",
          // Command buttons across the windows: confirming, editing, settings, selection, resets.
          "checkmark", "pencil", "gear", "square", "arrow.counterclockwise", "arrow.left.arrow.right",
          "arrow.up.right.square", "aspectratio", "bookmark", "clipboard", "eraser", "text.cursor",
          "text.badge.plus", "square.3.layers",
          // The desktop annotation page and its toolbar.
          "cursorarrow.rays", "pause.fill", "play.fill", "stop.circle", "rectangle.dashed",
          "rectangle.on.rectangle", "sidebar.left", "rectangle.topthird.inset.filled"}) {
        // The built-in drawing is checked apart from image(), so a name cannot pass merely because
        // image() finds a picture for it.
        const QImage drawn = SymbolIcons::drawnImage(QString::fromLatin1(name));
        ASSERT_FALSE(drawn.isNull()) << name;
        EXPECT_FALSE(SymbolIcons::themeName(QString::fromLatin1(name)).isEmpty()) << name;
        bool inked = false;
        // Both loops stop at the first pixel that is not fully transparent; one is enough to show
        // that something was drawn.
        for (int y = 0; y < drawn.height() && !inked; ++y)
            for (int x = 0; x < drawn.width() && !inked; ++x)
                inked = qAlpha(drawn.pixel(x, y)) > 0;
        EXPECT_TRUE(inked) << name;
        EXPECT_FALSE(SymbolIcons::image(QString::fromLatin1(name)).isNull()) << name;
    }
    // This is declared after the loop on purpose: a name in the list above that is unknown must
    // still fail the test.
    const test::UnknownSymbolsExpected unknown;
    EXPECT_TRUE(SymbolIcons::image(QStringLiteral("not.a.symbol")).isNull());
}

// Asking for a name the table lacks fails the asking test, so a button built with a mistyped or missing
// icon name fails every test that builds its window; the empty name (a button without an icon) does not.
TEST_F(ToolArtworkTest, AnUnknownSymbolNameFailsTheTestThatAskedForIt) {
    // The macro passes only if the statement reports exactly one non-fatal failure containing this
    // text, so the expected failure does not count against this test.
    EXPECT_NONFATAL_FAILURE(ToolArtwork::image(QStringLiteral("gear.wheel"), QString()),
                            "No icon is known by the symbol name \"gear.wheel\"");
    // The button asks for its icon while it is being built, so constructing it is enough to report
    // the wrong name.
    EXPECT_NONFATAL_FAILURE(ActionButton(QStringLiteral("Done"), QStringLiteral("checkmark.sparkle"), {}),
                            "checkmark.sparkle");
    // No failure is expected around these two calls, so a report for the empty name would fail the
    // test.
    EXPECT_TRUE(SymbolIcons::image(QString()).isNull());
    EXPECT_FALSE(ActionButton(QStringLiteral("Done"), QString(), {}).hasImage());
}

} // namespace
} // namespace zavo
