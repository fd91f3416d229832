/*
 * Pins down the stored JSON form of ink styles, colors, image frames and the tool enums. Most
 * tests merge a small patch into a minimal valid object, read the result and compare either the
 * value or the failure text, where an empty text means that reading succeeded. Key order, defaults
 * and failure messages are compared exactly, so changing one of them in the document types breaks
 * a test here.
 */
#include "Document/ImageFrameStyle.h"
#include "Document/InkStyle.h"
#include "JsonTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace zavo;
using zavo::test::keysOf;
using zavo::test::readFailure;
using zavo::test::with;

namespace {

// Holds just the five keys a style cannot be read without; the other fields fall back to defaults.
const Json minimalStyle = Json::parse(R"({"color":{"r":0,"g":0,"b":0,"a":1},"width":4,"fontSize":16,
                                          "outline":false,"fontName":"Helvetica"})");

} // namespace

TEST(InkStyle, MinimalObjectTakesTheDefaultsAndWritesTwentyTwoKeys) {
    const InkStyle style = InkStyle::fromJson(minimalStyle);
    EXPECT_EQ(style, InkStyle(InkColor::black(), 4, 16, false, QStringLiteral("Helvetica")));
    EXPECT_EQ(style.arrowKind, ArrowKind::outline);
    EXPECT_EQ(style.numberKind, NumberKind::filled);
    EXPECT_EQ(style.mosaicMode, MosaicMode::pixelate);
    EXPECT_EQ(style.decorationScale, 1);
    EXPECT_EQ(style.outlineColor, InkColor::black());
    EXPECT_EQ(style.outlineWidth, 3);
    EXPECT_EQ(style.mosaicBlockSize, 12);
    EXPECT_EQ(style.opacity, 1);
    EXPECT_EQ(style.shapeAspectRatio, std::nullopt);
    EXPECT_EQ(style.textBackgroundColor, InkColor::white());
    EXPECT_EQ(style.textBackgroundOpacity, 1);
    EXPECT_EQ(style.textBackgroundPadding, 4);
    // One check covers six flags: a single true among them makes the whole expression true and
    // fails it.
    EXPECT_FALSE(style.bold || style.italic || style.filled || style.usesPixelMetrics ||
                 style.shapeAspectLocked || style.textBackgroundEnabled);

    // The order matters as well as the names. The aspect ratio is absent because an empty optional
    // writes no key.
    const std::vector<std::string> written{"color",
                                           "width",
                                           "fontSize",
                                           "outline",
                                           "fontName",
                                           "bold",
                                           "italic",
                                           "filled",
                                           "mosaicMode",
                                           "decorationScale",
                                           "usesPixelMetrics",
                                           "arrowKind",
                                           "numberKind",
                                           "outlineColor",
                                           "outlineWidth",
                                           "mosaicBlockSize",
                                           "opacity",
                                           "shapeAspectLocked",
                                           "textBackgroundEnabled",
                                           "textBackgroundColor",
                                           "textBackgroundOpacity",
                                           "textBackgroundPadding"};
    EXPECT_EQ(keysOf(style.toJson()), written);

    InkStyle locked = style;
    locked.shapeAspectRatio = 1.5;
    std::vector<std::string> withRatio = written;
    // Index 17 is the place right after opacity and before shapeAspectLocked, so a set ratio is
    // written between them as a 23rd key.
    withRatio.insert(withRatio.begin() + 17, "shapeAspectRatio");
    EXPECT_EQ(keysOf(locked.toJson()), withRatio);
    EXPECT_EQ(json::dump(locked.toJson()["arrowKind"]), R"("outline")");
}

// The limits are inclusive: a ratio of 0.01 or 100 is read, 0.0099 or 100.5 is not. Text
// background values are checked even though the minimal style leaves the background switched off.
// When the padding and the effect opacity are both out of range, the background message wins, so
// that check comes first. An incomplete color reports its own message instead of the style's.
TEST(InkStyle, ReadingChecksShapeTextBackgroundAndEffectOpacity) {
    const std::string background = "invalid shape or text background style";
    const std::string effect = "invalid effect opacity";
    const struct {
        const char* patch;
        std::string reason;
    } cases[] = {
        {R"({"shapeAspectRatio":0.01})", ""},
        {R"({"shapeAspectRatio":100})", ""},
        {R"({"shapeAspectRatio":0.0099})", background},
        {R"({"shapeAspectRatio":100.5})", background},
        {R"({"textBackgroundPadding":100.5})", background},
        {R"({"textBackgroundPadding":-0.0,"textBackgroundOpacity":0})", ""},
        {R"({"textBackgroundOpacity":-0.01})", background},
        {R"({"textBackgroundColor":{"r":1,"g":1.2,"b":1,"a":1}})", background},
        {R"({"opacity":1.5})", effect},
        {R"({"opacity":1.5,"textBackgroundPadding":101})", background},
        // Not checked here: the project validator and the style store have their own rules.
        {R"({"width":0,"fontSize":-3,"decorationScale":0,"outlineWidth":-1,"color":{"r":2,"g":-1,"b":0,"a":9}})",
         ""},
        {R"({"arrowKind":"triple"})", "malformed style"},
        {R"({"bold":1})", "malformed style"},
        {R"({"fontName":null})", "malformed style"},
        {R"({"outlineColor":{"r":0,"g":0,"b":0}})", "malformed color"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readFailure<InkStyle>(with(minimalStyle, Json::parse(c.patch))), c.reason) << c.patch;

    for (const char* key : {"color", "width", "fontSize", "outline", "fontName"}) {
        // A fresh copy for each key, so that exactly one required key is missing at a time.
        Json missing = minimalStyle;
        missing.erase(key);
        EXPECT_EQ(readFailure<InkStyle>(missing), "malformed style") << key;
    }
}

// A color by itself has no range check; the types that hold it decide what is allowed. Unknown
// keys are dropped and the output order is r, g, b, a whatever the input order was.
TEST(InkColor, ReadsAnyNumbersAndWritesThemBackUnchanged) {
    const Json value = Json::parse(R"({"a":-1,"r":2,"g":0.1,"b":-0.0,"extra":true})");
    const InkColor color = InkColor::fromJson(value);
    EXPECT_EQ(color, InkColor(2, 0.1, 0, -1));
    // Comparing text catches the sign of -0.0, which the equality above cannot see because -0.0
    // equals 0.
    EXPECT_EQ(json::dump(color.toJson()), R"({"r":2.0,"g":0.1,"b":-0.0,"a":-1.0})");
}

// An explicit placement wins. Without one, the presence of opacity or contrastWidth means outside,
// whatever their values, while contrastColor alone still reads as the legacy inset.
TEST(ImageFrameStyle, PlacementFollowsTheKeysOfTheOlderForm) {
    const Json base = Json::parse(R"({"color":{"r":1,"g":0,"b":0,"a":1},"width":8})");
    const struct {
        const char* patch;
        ImageFramePlacement placement;
    } cases[] = {
        {"{}", ImageFramePlacement::legacyInset},
        {R"({"opacity":0.5})", ImageFramePlacement::outside},
        {R"({"contrastWidth":2})", ImageFramePlacement::outside},
        {R"({"contrastColor":{"r":0,"g":0,"b":0,"a":1}})", ImageFramePlacement::legacyInset},
        {R"({"opacity":1,"placement":"legacyInset"})", ImageFramePlacement::legacyInset},
        {R"({"placement":"outside"})", ImageFramePlacement::outside},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImageFrameStyle::fromJson(with(base, Json::parse(c.patch))).placement, c.placement)
            << c.patch;

    const ImageFrameStyle legacy = ImageFrameStyle::fromJson(base);
    EXPECT_EQ(legacy, ImageFrameStyle(InkColor(1, 0, 0, 1), 8, 1, InkColor::white(), 0,
                                      ImageFramePlacement::legacyInset));
    // The placement has to be written out: the output also contains opacity, so without it a
    // legacy frame would be read back as outside.
    EXPECT_EQ(keysOf(legacy.toJson()), (std::vector<std::string>{"color", "width", "opacity", "contrastColor",
                                                                 "contrastWidth", "placement"}));
}

// A valid width is above 0 and at most 1000, a contrast width runs from 0 to 1000, and opacity and
// color components from 0 to 1. Values of the wrong type or an unknown placement name give the
// malformed message instead. The patch that gives just the alpha expects the range failure, so the
// base's other three components must survive the merge.
TEST(ImageFrameStyle, ReadingRequiresAValidFrame) {
    const Json base = Json::parse(R"({"color":{"r":1,"g":0,"b":0,"a":1},"width":8})");
    const std::string invalid = "invalid image frame";
    const struct {
        const char* patch;
        std::string reason;
    } cases[] = {
        {R"({"width":1000,"contrastWidth":1000,"opacity":0})", ""},
        {R"({"width":0})", invalid},
        {R"({"width":1000.5})", invalid},
        {R"({"contrastWidth":-1})", invalid},
        {R"({"contrastWidth":1000.5})", invalid},
        {R"({"opacity":1.01})", invalid},
        {R"({"color":{"a":-0.5}})", invalid},
        {R"({"contrastColor":{"r":0,"g":2,"b":0,"a":1}})", invalid},
        // The placement is not part of validity.
        {R"({"width":-1,"placement":"outside"})", invalid},
        {R"({"placement":"inside"})", "malformed image frame"},
        {R"({"width":"8"})", "malformed image frame"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readFailure<ImageFrameStyle>(with(base, Json::parse(c.patch))), c.reason) << c.patch;
}

TEST(ToolKinds, StoredNamesInDeclarationOrder) {
    // Generic because each enum has its own type. Joining the names into one string checks
    // spelling, order and completeness at once; each name leaves a trailing space.
    const auto names = [](auto cases) {
        std::string joined;
        for (auto value : cases)
            joined += std::string(toString(value)) + " ";
        return joined;
    };
    EXPECT_EQ(names(allCases<Tool>()),
              "select pen line arrow rectangle ellipse text number highlight mosaic cover ");
    EXPECT_EQ(names(allCases<ArrowKind>()), "filled outline double curve elbow numbered ");
    EXPECT_EQ(names(allCases<NumberKind>()), "filled outline square ");
    EXPECT_EQ(names(allCases<MosaicMode>()), "pixelate blur ");
    EXPECT_EQ(enumFromString<ImageFramePlacement>("legacyInset"), ImageFramePlacement::legacyInset);
    // Names are matched case-sensitively, and an unknown one gives no value rather than a default.
    EXPECT_EQ(enumFromString<Tool>("Arrow"), std::nullopt);
}
