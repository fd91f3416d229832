/*
 * Holds the reader and the encoder used for package members against the general JSON library. Each
 * input goes through both readers, which must agree on whether it is accepted and on the document
 * it gives. The encoder is checked for its exact bytes and then by reading them back.
 */
#include "Foundation/CoreError.h"
#include "Storage/ProjectStoreHistories.h"

#include <gtest/gtest.h>

namespace zavo {
namespace {

using ProjectStore::detail::encodeSorted;
using ProjectStore::detail::parseMember;

// The member reader must accept and refuse exactly what the general JSON reader does, and give the
// same document.
TEST(ProjectMemberParsing, AgreesWithTheGeneralReader) {
    // 256 nested arrays are the deepest text accepted, and one more is refused.
    const std::string deep = std::string(256, '[') + std::string(256, ']');
    const std::string tooDeep = std::string(257, '[') + std::string(257, ']');
    const std::string inputs[] = {
        R"({"b":1,"a":[true,false,null],"c":{"d":"e"}})",
        R"( [ -0 , 0.5 , -12 , 18446744073709551615 , 18446744073709551616 , -9223372036854775809 , 1e-7 , 2E+3 ] )",
        R"(["\"\\\/\b\f\n\r\t","\u00e9\u4e2d","\ud83d\ude00","déjà 中文 😀"])",
        R"({"a":1,"a":2})",
        R"({"a":1,"b":{"c":[2]},"a":{"d":3},"e":4})",
        R"("plain")",
        deep,
        // Refused:
        tooDeep,
        "",
        "[1,]",
        "{\"a\":1,}",
        "[01]",
        "[-]",
        "[1.]",
        "[.5]",
        "[1e]",
        "[tru]",
        "[1] 2",
        "{'a':1}",
        "[\"tab\there\"]",
        "[\"\\ud800\"]",
        "[\"\\udc00\"]",
        "[\"\\x41\"]",
        "[\"\xc3\x28\"]",
        "[\"\xe0\x80\xaf\"]",
        "[\"\xed\xa0\x80\"]",
        "[\"\xf5\x80\x80\x80\"]",
        "[\"unterminated",
        "{\"a\" 1}",
        "[1e400]",
    };
    for (const std::string& input : inputs) {
        const QByteArray bytes = QByteArray::fromStdString(input);
        // Stays empty when the general reader refuses the input, so refusals can be compared like
        // results.
        std::optional<Json> expected;
        try {
            expected = json::parse(bytes, "refused");
            if (input == "[1e400]")
                expected.reset(); // a number that is not finite can never be stored, so it is refused
        } catch (const CoreError&) {
        }
        std::optional<Json> actual;
        try {
            actual = parseMember(bytes, "refused");
        } catch (const CoreError& error) {
            // The reader reports a refusal with exactly the message its caller passed in.
            EXPECT_EQ(error.text(), "refused");
        }
        EXPECT_EQ(actual.has_value(), expected.has_value()) << input;
        if (actual && expected) {
            EXPECT_EQ(*actual, *expected) << input;
            // Equality treats 1 and 1.0 as the same number, but their dumps differ, so this also
            // catches a number stored as another type.
            EXPECT_EQ(actual->dump(), expected->dump()) << input;
        }
    }
}

TEST(ProjectMemberParsing, EncodesKeysSortedAndRoundTrips) {
    Json value = Json::parse(R"({"z":{"y":1,"b":[{"d":"\n","c":"é"}]},"a":"x","m":1.5,"k":null})");
    // Encoding consumes the value, so a copy is kept for the comparison at the end.
    const Json copy = value;
    const QByteArray encoded = encodeSorted(std::move(value));
    // Keys are sorted at every level, inside arrays too, while array elements keep their order. No
    // spaces are added, é stays as it is and the line feed is escaped.
    EXPECT_EQ(encoded, R"({"a":"x","k":null,"m":1.5,"z":{"b":[{"c":"é","d":"\n"}],"y":1}})");
    // The same document, compared without regard to key order.
    EXPECT_EQ(nlohmann::json::parse(parseMember(encoded, "refused").dump()),
              nlohmann::json::parse(copy.dump()));
}

} // namespace
} // namespace zavo
