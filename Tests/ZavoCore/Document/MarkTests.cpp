/*
 * Checks how marks and stickers are read from JSON and written back, and how SceneObject wraps
 * either of them. Most tests patch a small valid JSON object and compare the reason for refusal,
 * where an empty reason means that the value was read. Marks have limits on numbers, text, points
 * and widths that apply while reading, whereas a sticker's opacity is taken as it stands and left
 * to scene validation.
 */
#include "Document/Mark.h"
#include "Document/SceneObject.h"
#include "Document/Sticker.h"
#include "JsonTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace zavo;
using zavo::test::keysOf;
using zavo::test::readFailure;
using zavo::test::with;

namespace {

// Leaves out locked, visible, textContainerWidth and the style's outlineWidth, so the tests can
// see what reading fills in. Font size 20 and decoration scale 2 are the inputs of the outline
// width worked out further down.
const Json minimalMark = Json::parse(R"({
    "id":"0b1e7c52-3f4a-4d8e-9a61-2c5d7e8f9a10","tool":"pen","points":[[1,2],[3,4]],"text":"",
    "style":{"color":{"r":0,"g":0,"b":0,"a":1},"width":4,"fontSize":20,"outline":false,"fontName":"Helvetica",
             "decorationScale":2},
    "number":1,"textRotation":0})");

// The opacity of 7 is deliberately out of range: reading must accept it, though scene validation
// refuses the same value. The visible key is absent, and reading takes that as true.
const Json minimalSticker = Json::parse(R"({
    "id":"7A3C9E10-5B2D-4F6A-8C1E-0D9B8A7F6E5D","png":"iVBORw0KGgo=","frame":[[10,20],[30,40]],"opacity":7,
    "locked":false,"includedInCapture":true})");

// Counts pieces, not bytes: a three-byte piece repeated 400,000 times gives 1,200,000 bytes.
// Reserving the full size first avoids regrowing the string along the way.
std::string repeated(const std::string& piece, std::size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

} // namespace

TEST(Mark, ReadingAppliesTheLimitsOfOneMark) {
    const std::string malformed = "malformed annotation";
    const struct {
        Json patch;
        std::string reason;
    } cases[] = {
        {Json::object(), ""},
        {{{"textRotation", nullptr}}, malformed},
        {{{"points", nullptr}}, malformed},
        {{{"tool", "eraser"}}, malformed},
        {{{"id", "0b1e7c52-3f4a-4d8e-9a61-2c5d7e8f9a1"}}, malformed},
        {{{"points", Json::parse("[[1,2],[3]]")}}, malformed},
        {{{"number", 0}}, "invalid annotation number"},
        {{{"number", 1'000'001}}, "invalid annotation number"},
        {{{"number", 1'000'000}}, ""},
        {{{"number", 2.5}}, malformed},
        {{{"textContainerWidth", 1}}, ""},
        {{{"textContainerWidth", 100'000}}, ""},
        {{{"textContainerWidth", 0.5}}, "invalid text layout width"},
        {{{"textContainerWidth", 100'001}}, "invalid text layout width"},
        {{{"text", std::string(1'000'000, 'a')}}, ""},
        {{{"text", std::string(1'000'001, 'a')}}, "annotation text exceeds budget"},
        // 400000 characters, 1200000 bytes.
        {{{"text", repeated("\xe6\x96\x87", 400'000)}}, "annotation text exceeds budget"},
        {{{"style", {{"opacity", 2}}}}, "invalid effect opacity"},
        // Checks run in reading order: the text comes before the style, the number before the points.
        {{{"text", std::string(1'000'001, 'a')}, {"style", {{"opacity", 2}}}},
         "annotation text exceeds budget"},
        {{{"number", 0}, {"textContainerWidth", 0}}, "invalid annotation number"},
    };
    for (const auto& c : cases) {
        // The patch reaches into nested objects: a style patch with one key leaves the other style
        // values of the minimal mark in place.
        const Json value = with(minimalMark, c.patch);
        // The patch is cut to 120 characters because some cases carry a text of a million bytes,
        // which would swamp a failure message.
        EXPECT_EQ(readFailure<Mark>(value), c.reason) << c.patch.dump().substr(0, 120);
    }

    const Mark mark = Mark::fromJson(minimalMark);
    EXPECT_FALSE(mark.locked);
    EXPECT_TRUE(mark.visible);
    EXPECT_EQ(mark.textContainerWidth, std::nullopt);
    // The JSON holds this id in lower case, so letter case must not matter when an id is read.
    EXPECT_EQ(mark.id, QUuid::fromString(QStringLiteral("0B1E7C52-3F4A-4D8E-9A61-2C5D7E8F9A10")));
    // The keys are compared as a sequence, so their order in the output is fixed too. An unset
    // text width is left out altogether, and once set it comes last.
    EXPECT_EQ(keysOf(mark.toJson()),
              (std::vector<std::string>{"id", "tool", "points", "text", "style", "number", "textRotation",
                                        "locked", "visible"}));
    Mark wrapped = mark;
    wrapped.textContainerWidth = 50;
    EXPECT_EQ(keysOf(wrapped.toJson()).back(), "textContainerWidth");
}

TEST(Mark, PointsAreCountedBeforeTheyAreRead) {
    Json points = Json::array();
    // Exactly 1,000,000 points, the most one mark may hold; the last is (999999, -999999).
    for (int i = 0; i < 1'000'000; ++i)
        points.push_back(Json::array({i, -i}));
    Json value = minimalMark;
    value["points"] = std::move(points);
    const Mark mark = Mark::fromJson(value);
    EXPECT_EQ(mark.points.size(), 1'000'000);
    EXPECT_EQ(mark.points.last(), (Point{999'999, -999'999}));

    // The extra element is not even a point: the declared count alone refuses the list.
    value["points"].push_back("not a point");
    // Had the elements been read first, the string would have given "malformed annotation"
    // instead.
    EXPECT_EQ(readFailure<Mark>(value), "too many annotation points");
}

// With no stored outline width, a text mark gets 3% of its font size divided by the decoration
// scale: 20 / 2 * 0.03 = 0.3. A null scale counts as 1, giving 20 * 0.03 = 0.6. Other tools, here
// the arrow, get a fixed 3, and a stored width such as 5 wins over the rule.
TEST(Mark, OlderTextMarksKeepAnOutlineOfThreePercentOfTheFontSize) {
    const struct {
        const char* tool;
        Json stylePatch;
        double outlineWidth;
    } cases[] = {
        {"text", Json::object(), 0.3},
        {"arrow", Json::object(), 3},
        {"text", {{"outlineWidth", 5}}, 5},
        {"text", {{"decorationScale", nullptr}}, 0.6},
    };
    for (const auto& c : cases) {
        const Json value = with(minimalMark, {{"tool", c.tool}, {"style", c.stylePatch}});
        EXPECT_DOUBLE_EQ(Mark::fromJson(value).style.outlineWidth, c.outlineWidth) << c.tool << c.stylePatch;
    }

    const Mark legacy = Mark::fromJson(json::parse(test::readFixture("legacy-text-mark.json"), "unreadable"));
    EXPECT_EQ(legacy.tool, Tool::text);
    EXPECT_EQ(legacy.text, QStringLiteral("Older text note"));
    EXPECT_DOUBLE_EQ(legacy.style.outlineWidth, 0.3);
    EXPECT_TRUE(legacy.visible);
    // Written back, the style carries its outline width, so reading again changes nothing.
    const Json written = legacy.toJson();
    EXPECT_EQ(written["style"]["outlineWidth"], legacy.style.outlineWidth);
    EXPECT_EQ(Mark::fromJson(json::parse(json::dump(written), "unreadable")), legacy);
}

// The text budget is in bytes, so the count must not be the QString length. "ü文😀" is four UTF-16
// units but 2 + 3 + 4 = 9 bytes, and a lone surrogate counts as the single byte that toUtf8 puts
// in its place.
TEST(Mark, TextByteCountIsTheUtf8Length) {
    const struct {
        QString text;
        qsizetype bytes;
    } cases[] = {
        {QString(), 0},
        {QStringLiteral("abc"), 3},
        {QStringLiteral("ü文😀"), 2 + 3 + 4},
        {QString(QChar(0xD800)), 1},
    };
    for (const auto& c : cases) {
        Mark mark(Tool::text, {}, c.text, InkStyle(InkColor::blue(), 1, 1, false, {}), 1);
        EXPECT_EQ(mark.textByteCount(), c.bytes) << c.text.toStdString();
        EXPECT_EQ(mark.textByteCount(), c.text.toUtf8().size());
    }
}

TEST(Sticker, ReadsTheStoredFormWithoutRangeChecks) {
    const Sticker sticker = Sticker::fromJson(minimalSticker);
    EXPECT_TRUE(sticker.visible);
    EXPECT_EQ(sticker.opacity, 7);
    EXPECT_EQ(sticker.png, QByteArray("\x89PNG\r\n\x1a\n"));
    // The stored frame is a pair of pairs, origin then size; the flat list of four numbers tried
    // below is refused.
    EXPECT_EQ(sticker.frame, Rect(10, 20, 30, 40));
    EXPECT_EQ(json::uuidText(sticker.id), "7A3C9E10-5B2D-4F6A-8C1E-0D9B8A7F6E5D");
    EXPECT_EQ(keysOf(sticker.toJson()), (std::vector<std::string>{"id", "png", "frame", "opacity", "locked",
                                                                  "includedInCapture", "visible"}));

    // Each of these six keys is required. The seventh that is written, visible, is not in the list
    // because reading does without it.
    for (const char* key : {"id", "png", "frame", "opacity", "locked", "includedInCapture"}) {
        Json missing = minimalSticker;
        missing.erase(key);
        EXPECT_EQ(readFailure<Sticker>(missing), "malformed sticker") << key;
    }
    // The same base64 text without its closing padding is refused, so decoding is strict.
    EXPECT_EQ(readFailure<Sticker>(with(minimalSticker, {{"png", "iVBORw0KGgo"}})), "malformed sticker");
    EXPECT_EQ(readFailure<Sticker>(with(minimalSticker, {{"frame", Json::parse("[10,20,30,40]")}})),
              "malformed sticker");
    EXPECT_EQ(readFailure<Sticker>(with(minimalSticker, {{"visible", false}})), "");
}

TEST(SceneObject, ExposesTheWrappedObject) {
    Mark mark = Mark::fromJson(minimalMark);
    // Hidden on purpose, so that a wrapper that merely answered true would be caught.
    mark.visible = false;
    const Sticker sticker = Sticker::fromJson(minimalSticker);
    const SceneObject a(mark), b(sticker);
    EXPECT_EQ(a.id(), mark.id);
    EXPECT_FALSE(a.visible());
    EXPECT_EQ(b.id(), sticker.id);
    EXPECT_TRUE(b.visible());
    // An assertion stops the test here if the wrapper lost its mark; the accessor for the other
    // kind must give null.
    ASSERT_NE(a.mark(), nullptr);
    EXPECT_EQ(a.sticker(), nullptr);
    EXPECT_EQ(*b.sticker(), sticker);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, SceneObject(mark));
}
