/*
 * Pins down the JSON form of the output options, the range check on them, and the names and
 * abilities of the formats and scales. Reading and range checking are separate steps: fromJson
 * looks at keys, types and enum names, and hasValidRanges looks at the numbers, so a value that
 * was read without error may still be unusable. The stored names are part of the saved form, and
 * changing one makes existing options unreadable. Tests start from one valid sample and alter
 * copies of it.
 */
#include "Output/ImageOutputOptions.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace zavo;

namespace {

// Has a valid value for each of the eight keys plus a ninth, "note", which reading must accept and
// writing must leave out.
const Json storedOptions = Json::parse(R"({"format":"jpeg","quality":0.8,"transparent":false,"scale":"custom",
    "customWidth":1920,"customHeight":1080,"aspectLocked":true,"dimension":"height","note":"ignored"})");

// Gives the error text, or an empty string when reading succeeds. Exceptions of other types are
// not caught, so one that escapes from the JSON library fails the test.
std::string readFailure(const Json& value) {
    try {
        ImageOutputOptions::fromJson(value);
    } catch (const CoreError& error) {
        return error.text();
    }
    return {};
}

} // namespace

TEST(ImageOutputOptions, ReadsAllEightKeysAndWritesThemInOrder) {
    const ImageOutputOptions options = ImageOutputOptions::fromJson(storedOptions);
    EXPECT_EQ(options, (ImageOutputOptions{ImageOutputFormat::jpeg, 0.8, false, ImageOutputScale::custom,
                                           1920, 1080, true, ImageOutputDimension::height}));
    // Compares the exact text, so the order of the keys counts as well as their values.
    EXPECT_EQ(json::dump(options.toJson()),
              R"({"format":"jpeg","quality":0.8,"transparent":false,"scale":"custom","customWidth":1920,)"
              R"("customHeight":1080,"aspectLocked":true,"dimension":"height"})");

    for (const char* key : {"format", "quality", "transparent", "scale", "customWidth", "customHeight",
                            "aspectLocked", "dimension"}) {
        // Removes one key at a time from a fresh copy: a missing key is an error and is not filled
        // in with a default.
        Json missing = storedOptions;
        missing.erase(key);
        EXPECT_EQ(readFailure(missing), "malformed output options") << key;
    }
    const struct {
        Json patch;
        // Empty when the patched options must still be readable. The last case shows that a whole
        // number is accepted for quality, while a string for a width or a number for a flag is
        // not.
        std::string reason;
    } cases[] = {
        {{{"format", "gif"}}, "malformed output options"},
        {{{"scale", "triple"}}, "malformed output options"},
        {{{"dimension", "depth"}}, "malformed output options"},
        {{{"customWidth", "1920"}}, "malformed output options"},
        {{{"transparent", 0}}, "malformed output options"},
        // Ranges are left to the places that use the options.
        {{{"quality", 0}, {"customWidth", -5}}, ""},
    };
    for (const auto& c : cases) {
        Json value = storedOptions;
        // A merge patch replaces the keys it names and keeps the others, so each case differs from
        // the valid sample just where it says.
        value.merge_patch(c.patch);
        EXPECT_EQ(readFailure(value), c.reason) << c.patch;
    }
}

TEST(ImageOutputOptions, RangesOfQualityAndCustomSize) {
    const ImageOutputOptions valid = ImageOutputOptions::fromJson(storedOptions);
    // Both ranges include their ends: quality runs from 0.01 to 1 and a custom side from 1 to
    // 100,000. A width of 0 is refused although the sample locks the aspect on height, so the
    // derived side is checked too.
    const struct {
        double quality;
        std::int64_t width, height;
        bool valid;
    } cases[] = {
        {0.01, 1, 100'000, true}, {1, 100'000, 1, true}, {0.0099, 10, 10, false},   {1.001, 10, 10, false},
        {NAN, 10, 10, false},     {0.5, 0, 10, false},   {0.5, 10, 100'001, false}, {0.5, -5, 10, false},
    };
    for (const auto& c : cases) {
        ImageOutputOptions options = valid;
        options.quality = c.quality;
        options.customWidth = c.width;
        options.customHeight = c.height;
        EXPECT_EQ(options.hasValidRanges(), c.valid) << c.quality << " " << c.width << "x" << c.height;
    }
}

TEST(ImageOutputOptions, FormatAndScaleDescriptions) {
    // Rows must stand in the order of the enum, because they are matched by index below.
    const struct {
        ImageOutputFormat format;
        const char* title;
        const char* extension;
        bool quality, transparency;
    } formats[] = {
        {ImageOutputFormat::png, "PNG", "png", false, true},
        {ImageOutputFormat::jpeg, "JPEG", "jpg", true, false},
        {ImageOutputFormat::heic, "HEIC", "heic", true, false},
        {ImageOutputFormat::tiff, "TIFF", "tiff", false, true},
        {ImageOutputFormat::bmp, "BMP", "bmp", false, false},
        {ImageOutputFormat::pdf, "PDF", "pdf", false, false},
        {ImageOutputFormat::webp, "WEBP", "webp", true, true},
    };
    const auto all = allCases<ImageOutputFormat>();
    // Stops the test before the loop could run past the table when a format is added without a
    // row.
    ASSERT_EQ(all.size(), std::size(formats));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& f = formats[i];
        EXPECT_EQ(all[i], f.format);
        EXPECT_EQ(title(f.format), f.title);
        EXPECT_EQ(fileExtension(f.format), f.extension);
        EXPECT_EQ(supportsQuality(f.format), f.quality) << f.title;
        EXPECT_EQ(supportsTransparency(f.format), f.transparency) << f.title;
        EXPECT_FALSE(typeIdentifier(f.format).empty());
    }

    // Joins the stored name and the title of each scale, so a change to either, or to their order,
    // shows up in one comparison.
    std::vector<std::string> scales;
    for (ImageOutputScale scale : allCases<ImageOutputScale>())
        scales.push_back(std::string(toString(scale)) + "=" + std::string(title(scale)));
    EXPECT_EQ(scales, (std::vector<std::string>{"native=Native pixels", "half=50%", "hundred=100%",
                                                "oneAndHalf=150%", "double=200%", "custom=Custom pixels"}));
    // The enumerator ends in an underscore because double is a C++ keyword; the stored name does
    // not.
    EXPECT_EQ(enumFromString<ImageOutputScale>("double"), ImageOutputScale::double_);
    // Stored names are case sensitive: "PNG" is the title, and only "png" can be read.
    EXPECT_EQ(enumFromString<ImageOutputFormat>("PNG"), std::nullopt);
}
