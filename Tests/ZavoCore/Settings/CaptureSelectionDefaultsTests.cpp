/*
 * Checks how a remembered capture size and its optional aspect ratio are read from and written to
 * the defaults store. Each stored text goes into a fresh in-memory store and is read back through
 * current, which answers with the empty value for input it can't accept instead of throwing.
 * fromJson and toJson are also called directly, because they do throw.
 */
#include "Foundation/CoreError.h"
#include "MemoryDefaults.h"
#include "Settings/CaptureSelectionDefaults.h"

#include <gtest/gtest.h>

namespace zavo {
namespace {

TEST(CaptureSelectionDefaults, StoredValuesReadAsThemselvesOnlyWhenValid) {
    const CaptureSelectionDefaults empty;
    // The size limits show in neighbouring rows: 32768 x 3051 is 99,975,168 pixels and passes,
    // 32768 x 3052 is 100,007,936 and reads as empty. 20000 x 6000 has acceptable sides but
    // 120,000,000 pixels. Either both sides are zero or neither is, and a ratio may go with a zero
    // size.
    const struct {
        const char* stored; // nullptr: nothing stored
        CaptureSelectionDefaults expected;
    } cases[] = {
        {nullptr, empty},
        {R"({"width":0,"height":0})", empty},
        {R"({"width":800,"height":600})", {800, 600, std::nullopt}},
        {R"({"width":800.0,"height":600,"ratio":null})", {800, 600, std::nullopt}},
        {R"({"width":0,"height":0,"ratio":1.7777777777777777})", {0, 0, 16.0 / 9.0}},
        {R"({"width":32768,"height":3051})", {32768, 3051, std::nullopt}},
        {R"({"width":1,"height":1,"ratio":0.01})", {1, 1, 0.01}},
        {R"({"width":1,"height":1,"ratio":100,"unknown":[1]})", {1, 1, 100.0}},
        // Out of range: each reads as the empty value.
        {R"({"width":800,"height":0})", empty},
        {R"({"width":0,"height":600,"ratio":1.5})", empty},
        {R"({"width":32768,"height":3052})", empty},
        {R"({"width":20000,"height":6000})", empty},
        {R"({"width":32769,"height":1})", empty},
        {R"({"width":100,"height":100,"ratio":0.005})", empty},
        {R"({"width":100,"height":100,"ratio":100.5})", empty},
        {R"({"width":-800,"height":-600})", empty},
        {R"({"width":-1,"height":5})", empty},
        // Not decodable.
        {R"({"width":800})", empty},
        {R"({"width":800.5,"height":600})", empty},
        {R"({"width":"800","height":600})", empty},
        {R"({"width":800,"height":600,"ratio":"16:9"})", empty},
        {R"([800,600])", empty},
        {R"({"width":800,"height":)", empty},
        {R"({"width":1e300,"height":600})", empty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "nothing");
        test::MemoryDefaults defaults;
        if (c.stored) {
            ASSERT_TRUE(defaults.set(CaptureSelectionDefaults::key, QByteArray(c.stored)));
        }
        EXPECT_EQ(CaptureSelectionDefaults::current(defaults), c.expected);
    }
    // Only data is read: the same JSON stored as text is not the preference.
    test::MemoryDefaults text;
    ASSERT_TRUE(text.set(CaptureSelectionDefaults::key, QStringLiteral(R"({"width":800,"height":600})")));
    EXPECT_EQ(CaptureSelectionDefaults::current(text), empty);
}

TEST(CaptureSelectionDefaults, JsonKeepsItsKeysAndLeavesAFreeRatioOut) {
    const CaptureSelectionDefaults free{1280, 720, std::nullopt};
    EXPECT_EQ(json::dump(free.toJson()), R"({"width":1280,"height":720})");
    const CaptureSelectionDefaults fixed{0, 0, 16.0 / 9.0};
    EXPECT_EQ(json::dump(fixed.toJson()), R"({"width":0,"height":0,"ratio":1.7777777777777777})");
    EXPECT_EQ(CaptureSelectionDefaults::fromJson(fixed.toJson()), fixed);
    // Unlike current, fromJson lets the caller see the failure, here a missing width.
    EXPECT_THROW(CaptureSelectionDefaults::fromJson(Json::parse(R"({"height":1})")), CoreError);
    // JSON has no NaN, so encoding must throw. The extra parentheses keep the macro from splitting
    // the braced commas into several arguments.
    EXPECT_THROW((CaptureSelectionDefaults{1, 1, std::nan("")}.toJson()), JsonEncodingError);
}

} // namespace
} // namespace zavo
