/*
 * Fixes the stored form of values in JSON and the way reading it back fails. Writers turn ids,
 * dates, rectangles, bytes and enum payloads into Json, and dump turns that into text which must
 * match to the character. Readers take the reason to report from their caller, and a failure
 * surfaces as a CoreError carrying that reason. The size count is held against the text dump
 * really writes, so the two have to change together.
 */
#include "Foundation/Json.h"
#include "TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace zavo;

TEST(Json, WritesPlatformValuesInTheirStoredForms) {
    // The id is given in lower case and expected in upper case, so the writer settles the case.
    // The expected text also lists members in the order they were added, not sorted.
    const QUuid id = QUuid::fromString(QStringLiteral("a1b2c3d4-0000-4000-8000-00000000abcd"));
    Json object = Json::object();
    object["id"] = json::uuid(id);
    object["date"] = json::date(Date{12.5});
    object["rect"] = json::rect(Rect(1, 2, 3, 4));
    object["bytes"] = json::bytes(QByteArray("hi"));
    // A number is stored as a double, so the whole value 7 is written as 7.0.
    object["kind"] = json::enumPayload("image", json::number(7));
    EXPECT_EQ(json::dump(object),
              R"({"id":"A1B2C3D4-0000-4000-8000-00000000ABCD","date":12.5,)"
              R"("rect":[[1.0,2.0],[3.0,4.0]],"bytes":"aGk=","kind":{"image":{"_0":7.0}}})");
}

TEST(Json, TheCountedSizeIsTheLengthOfTheWrittenText) {
    Json nested = Json::object();
    nested["z"] = Json::array({1, -2.5, 1e-300, true, nullptr, Json::array()});
    nested["a"] = Json::object({{"inner", "x"}});
    const Json cases[] = {
        Json(),
        Json(0.1),
        Json(-123456789),
        Json(std::uint64_t{18'446'744'073'709'551'615ULL}),
        Json("plain"),
        // Escapes and control characters take more than one character each; UTF-8 is written as it is.
        Json("quote \" back \\ tab \t nul " + std::string(1, '\0') + " \x01 bell \x07"),
        Json("gr\xc3\xbc\xc3\x9f"
             "e \xe2\x86\x92 \xf0\x9f\x98\x80"),
        Json::object(),
        nested,
    };
    for (const Json& value : cases) {
        SCOPED_TRACE(json::dump(value));
        EXPECT_EQ(json::dumpedSize(value), json::dump(value).size());
    }
    // The writer's own refusal of text that is not UTF-8 holds for the count as well.
    EXPECT_ANY_THROW(json::dumpedSize(Json("\xff")));
}

TEST(Json, DoublesRoundTripExactlyAndNonFiniteIsRefused) {
    for (double value : {0.1, 1.0 / 3.0, 1e-300, 123456789.123456789, -0.0}) {
        const Json parsed = json::parse(json::dump(json::number(value)), "bad");
        // Equality alone would let a lost sign through, because -0.0 == 0.0 is true.
        EXPECT_EQ(std::signbit(json::toDouble(parsed, "bad")), std::signbit(value));
        EXPECT_EQ(json::toDouble(parsed, "bad"), value);
    }
    EXPECT_THROW(json::number(NAN), JsonEncodingError);
    EXPECT_THROW(json::point(Point{INFINITY, 0}), JsonEncodingError);
}

TEST(Json, ReadingFailsWithTheCallersReason) {
    const auto reasonOf = [](auto&& body) {
        return test::messageOf<CoreError>(body);
    };
    const std::string prefix = "The project is damaged or unsupported: ";
    EXPECT_EQ(reasonOf([] { json::parse(std::string_view("{"), "invalid scene"); }),
              prefix + "invalid scene");
    // Deep nesting must end in the caller's reason too, not in an exhausted stack.
    EXPECT_EQ(reasonOf([] { json::parse(std::string(1000, '['), "too deep"); }), prefix + "too deep");
    EXPECT_EQ(reasonOf([] { json::toUuid("a1b2c3d4000040008000000000000abcd", "invalid id"); }),
              prefix + "invalid id");
    EXPECT_EQ(reasonOf([] { json::toInt(Json(2.5), "not whole"); }), prefix + "not whole");
    // 1e30 is whole but beyond any integer type here, and converting such a double is undefined,
    // so the range has to be tested before the cast.
    EXPECT_EQ(reasonOf([] { json::toInt(Json(1e30), "too big"); }), prefix + "too big");
    EXPECT_EQ(reasonOf([] { json::toRect(Json::parse("[[1,2],[3]]"), "bad rect"); }), prefix + "bad rect");
    // "aGk" is "hi" without its closing "=", and missing padding is refused.
    EXPECT_EQ(reasonOf([] { json::toBytes(Json("aGk"), 10, "bad bytes"); }), prefix + "bad bytes");
    // The limit counts decoded bytes: this text holds the five of "hello", one more than the 4
    // allowed.
    EXPECT_EQ(reasonOf([] { json::toBytes(Json("aGVsbG8="), 4, "too many bytes"); }),
              prefix + "too many bytes");
    // An array over its limit and a value that is no array give different reasons, the third
    // argument and the fourth.
    EXPECT_EQ(reasonOf([] { json::array(Json::parse("[1,2,3]"), 2, "too many", "bad"); }),
              prefix + "too many");
    EXPECT_EQ(reasonOf([] { json::array(Json::parse("{}"), 2, "too many", "bad"); }), prefix + "bad");

    EXPECT_EQ(json::toInt(Json(3.0), "x"), 3);
    EXPECT_EQ(json::toUuid(Json("a1b2c3d4-0000-4000-8000-00000000abcd"), "x"),
              QUuid::fromString(QStringLiteral("A1B2C3D4-0000-4000-8000-00000000ABCD")));
    const Json object = Json::parse(R"({"a":null,"b":1})");
    // A member that is null and one that is absent both read as nullptr, so callers can't tell
    // them apart.
    EXPECT_EQ(json::optional(object, "a"), nullptr);
    EXPECT_EQ(json::optional(object, "c"), nullptr);
    ASSERT_NE(json::optional(object, "b"), nullptr);
    const Json stored = Json::parse(R"({"image":{"_0":5}})");
    // The key names the case and the payload is what stands under "_0", which undoes enumPayload.
    const auto [name, payload] = json::toEnumPayload(stored, "x");
    EXPECT_EQ(name, "image");
    EXPECT_EQ(*payload, 5);
}
