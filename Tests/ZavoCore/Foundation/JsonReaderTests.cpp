#include "Foundation/JsonReader.h"

#include <gtest/gtest.h>
#include <string>

using namespace zavo;

namespace {

// The document read as text with each value's type, so that 1 and 1.0, or 0.0 and -0.0, differ.
std::string shapeOf(const Json& value) {
    std::string shape = std::to_string(static_cast<int>(value.type())) + ":";
    if (value.is_object()) {
        for (const auto& [key, member] : value.items())
            shape += key + "=" + shapeOf(member) + ",";
    } else if (value.is_array()) {
        for (const Json& element : value)
            shape += shapeOf(element) + ",";
    } else {
        shape += value.dump();
    }
    return shape;
}

// The document's shape, or the refusal's message.
template <typename Read> std::string outcomeOf(Read read) {
    try {
        return shapeOf(read());
    } catch (const ZavoError& error) {
        return std::string("refused: ") + error.what();
    }
}

std::string generalParse(const std::string& text) {
    return outcomeOf([&] { return json::parse(text, "bad"); });
}

std::string ownRead(const std::string& text) {
    return outcomeOf([&] { return json::read(QByteArray::fromStdString(text), "bad"); });
}

bool refused(const std::string& outcome) {
    return outcome.rfind("refused: ", 0) == 0;
}

std::optional<std::string> memberRead(const std::string& text) {
    Json root;
    if (!json::readDocument(text, json::Grammar::member, root))
        return std::nullopt;
    return shapeOf(root);
}

std::string nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}

} // namespace

// The reader stands in for the general parser: on each text it refuses what the parser refuses and
// otherwise builds the same document, types and member order included. The project members' grammar
// refuses a byte-order mark and a number too small for a double, as they always have.
TEST(JsonReader, ReadsWhatTheGeneralParserReads) {
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        std::string text;
        bool read;
        bool memberReads;
    } cases[] = {
        {R"({"b":1,"a":[true,false,null,"x"],"c":{"d":-2.5e3}})", true, true},
        {" \t\r\n[1 , 2]\n", true, true},
        {"", false, false},
        {"   ", false, false},
        {"[1,]", false, false},
        {"[1] x", false, false},
        {"{\"a\":1,}", false, false},
        {"{'a':1}", false, false},
        {"[01]", false, false},
        {"[-]", false, false},
        {"[1.]", false, false},
        {"[.5]", false, false},
        {"[1e]", false, false},
        {"[+1]", false, false},
        {"[NaN]", false, false},
        {"[-0, 0, -0.0, 0.0, 1E2, 1e+2, 100]", true, true},
        // Integers keep their type while they fit, then become doubles.
        {"[9223372036854775807, -9223372036854775808, 18446744073709551615]", true, true},
        {"[18446744073709551616, -9223372036854775809, 123456789012345678901234567890]", true, true},
        // Numbers past a double's range: too large is refused, too small reads as a signed zero.
        {"[1e400]", false, false},
        {"[-1e400]", false, false},
        {"[1e-400, -1e-400, 2e-324, 1e-99999999999999999999]", true, false},
        {"[4.9e-324, 1e-310, 0e999999]", true, true},
        // A leading byte-order mark, and only one, and only at the start.
        {bom + R"({"a":1})", true, false},
        {bom, false, false},
        {bom + bom + "[]", false, false},
        {"\xEF\xBB[]", false, false},
        {"[]" + bom, false, false},
        {" " + bom + "[]", false, false},
        // A NUL byte after the document ends the text, but what follows still counts for the nesting.
        {std::string("[1]\0 anything", 13), true, false},
        {std::string("[1] \0", 5) + nested(257), false, false},
        {std::string("[1]\0\"", 5) + std::string(300, '[') + "\"", true, false},
        {std::string("\0[1]", 4), false, false},
        {std::string("[1\0]", 4), false, false},
        // Repeated keys keep their first place and their last value.
        {R"({"a":1,"b":2,"a":3})", true, true},
        // Strings: escapes, UTF-8 and its faults, control characters.
        {R"(["\"\\\/\b\f\n\r\t\u0000\u00e9\uD83D\uDE00"])", true, true},
        {"[\"caf\xC3\xA9 \xF0\x9F\x98\x80\"]", true, true},
        {R"(["\uD83D"])", false, false},
        {R"(["\uDE00"])", false, false},
        {R"(["\uD83Dx"])", false, false},
        {R"(["\u00G0"])", false, false},
        {R"(["\x"])", false, false},
        {"[\"\xC0\x80\"]", false, false},
        {"[\"\xED\xA0\x80\"]", false, false},
        {"[\"\xF4\x90\x80\x80\"]", false, false},
        {"[\"\xC3\"]", false, false},
        {"[\"a\tb\"]", false, false},
        {"[\"a\x7F\"]", true, true},
        {"[\"open]", false, false},
        {std::string("[\"a\0b\"]", 7), false, false},
        // The nesting limit counts arrays and objects alike.
        {nested(256), true, true},
        {nested(257), false, false},
        {std::string(255, '[') + "{\"a\":1}" + std::string(255, ']'), true, true},
        {std::string(256, '[') + "{\"a\":1}" + std::string(256, ']'), false, false},
        {"[\"[[[[\"]", true, true},
    };
    for (const auto& c : cases) {
        const std::string expected = generalParse(c.text);
        EXPECT_EQ(!refused(expected), c.read) << c.text;
        EXPECT_EQ(ownRead(c.text), expected) << c.text;
        EXPECT_EQ(memberRead(c.text).has_value(), c.memberReads) << c.text;
        if (c.memberReads) {
            EXPECT_EQ(memberRead(c.text), expected) << c.text;
        }
    }
}
