/*
 * Checks the project's own Base64 code against Qt's codec, and the JSON helpers built on it. Fixed
 * lists pin down what is refused and accepted, then exhaustive and random texts must give the same
 * answer from both decoders. Decoding takes two routes, into a separate array and over the buffer
 * that holds the text, and both must agree and leave nothing behind after a refusal. Encoding and
 * the text form of UUIDs are checked at the end.
 */
#include "Foundation/Base64.h"
#include "Foundation/Json.h"
#include "TestSupport.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace zavo;

namespace {

// The platform codec in the strict mode the stored documents have always been read with. It accepts
// any length, so the length rule the readers add in front of it is applied here too.
std::optional<QByteArray> platformDecode(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    // The length is passed along because a string_view need not end in NUL and may contain one.
    auto result = QByteArray::fromBase64Encoding(QByteArray(text.data(), static_cast<qsizetype>(text.size())),
                                                 QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return result.decoded;
}

// The optional keeps two outcomes apart that both leave `out` empty: the empty text, which decodes
// to no bytes, and a refused text.
std::optional<QByteArray> ourDecode(std::string_view text) {
    QByteArray out;
    if (!base64::decode(text, out))
        return std::nullopt;
    return out;
}

// Decodes `text` standing between other bytes of a buffer, over that buffer's start.
std::optional<QByteArray> decodedOver(std::string_view text, std::string_view before,
                                      std::string_view after) {
    QByteArray buffer =
        QByteArray::fromStdString(std::string(before) + std::string(text) + std::string(after));
    // The text is given by its offset and length within the buffer. On success the buffer holds
    // the decoded bytes alone, with the surrounding ones gone; on refusal it has to be empty, so
    // no half-decoded content remains.
    if (!base64::decodeOver(buffer, before.size(), text.size())) {
        EXPECT_TRUE(buffer.isEmpty());
        return std::nullopt;
    }
    return buffer;
}

} // namespace

// Covers length, place of padding, white space, the URL alphabet and bytes outside ASCII. Each
// text must be refused both by the decoder and by json::toBytes().
TEST(Base64, RefusesEveryTextOutsideThePaddedStandardForm) {
    const std::vector<std::string> refused{
        "A",
        "AB",
        "ABC",
        "AB=",
        "ABCDE", // no whole groups
        "A===",
        "====",
        "=AAA",
        "AB=C",
        "A=BC", // padding out of place
        "QQ==QQ==",
        "QUI=QUJD",
        "QUJD=",
        "QUJDQ===", // padding before the end
        "QU JD",
        "QUJD\n",
        " QUJ",
        "QUJ\t",
        "QU\rJ", // white space
        "-_-_",
        "QUJ-",
        "QUJ_", // the URL alphabet
        "QUJ.",
        "QUJ*",
        "QUJ\"",
        "QU\\J",
        std::string("QU\0J", 4),
        "QU\xc3\xa9",
        "\xff\xff\xff\xff", // NUL and bytes past ASCII
    };
    for (const std::string& text : refused) {
        SCOPED_TRACE(testing::PrintToString(text));
        // Starts with content so that the check for an empty array shows that decode() clears it
        // on failure.
        QByteArray out("left over");
        EXPECT_FALSE(base64::decode(text, out));
        EXPECT_TRUE(out.isEmpty());
        // The caller's words end up in the message of the CoreError, after a fixed opening.
        EXPECT_EQ(test::messageOf<CoreError>([&] { json::toBytes(Json(text), 100, "bad bytes"); }),
                  "The project is damaged or unsupported: bad bytes");
    }
}

// "QQ==" carries 12 bits, 010000 010000: the first eight are "A" and four are left over. "QR=="
// ends in 0001 instead of 0000 and still gives "A". In the same way "QUJ=" differs from "QUI="
// only in its two spare bits.
TEST(Base64, AcceptsPaddedTextAndIgnoresTheBitsPaddingLeavesOver) {
    const std::vector<std::pair<std::string, QByteArray>> accepted{
        {"", ""},
        {"QQ==", "A"},
        {"QUI=", "AB"},
        {"QUJD", "ABC"},
        {"QR==", "A"},
        {"QUJ=", "AB"},
        {"QUJDRA==", "ABCD"},
        {"+/+/", "\xfb\xff\xbf"},
        {"AAAA", QByteArray(3, '\0')},
    };
    for (const auto& [text, bytes] : accepted) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ourDecode(text), std::optional<QByteArray>(bytes));
        EXPECT_EQ(json::toBytes(Json(text), 100, "bad bytes"), bytes);
        // The size is worked out from the text alone and must be exact, padding included: "QUI="
        // is one group of three bytes less one, so 2.
        EXPECT_EQ(base64::decodedSize(text), static_cast<std::size_t>(bytes.size()));
    }
}

TEST(Base64, DecodesExactlyAsThePlatformCodecDid) {
    // Every four-character text over an alphabet that mixes valid characters, padding and refused ones,
    // then longer random texts with padding and strays at random places.
    const std::string alphabet = "AQZaz09+/=-_ \xff";
    // The alphabet has 14 characters, so the four loops try 14 to the fourth power, or 38,416
    // texts. One string is reused for them all.
    std::string text(4, ' ');
    for (char a : alphabet)
        for (char b : alphabet)
            for (char c : alphabet)
                for (char d : alphabet) {
                    text = {a, b, c, d};
                    ASSERT_EQ(ourDecode(text), platformDecode(text)) << testing::PrintToString(text);
                }

    auto* random = QRandomGenerator::global();
    const std::string valid = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Each sample has 4 to 16 characters, always in whole groups, so the length rule never decides
    // and the content does. With no stray the text is valid; one or two strays put padding, white
    // space or a URL character anywhere.
    for (int round = 0; round < 20'000; ++round) {
        const int groups = 1 + static_cast<int>(random->bounded(4));
        std::string sample;
        for (int index = 0; index < groups * 4; ++index)
            sample += valid[random->bounded(static_cast<int>(valid.size()))];
        const int strays = static_cast<int>(random->bounded(3));
        // "=" fills three of the six places, so half of the strays are padding, the case with the
        // finest rules.
        for (int stray = 0; stray < strays; ++stray)
            sample[random->bounded(static_cast<int>(sample.size()))] = "=== \n-"[random->bounded(6)];
        ASSERT_EQ(ourDecode(sample), platformDecode(sample)) << sample;
    }
}

TEST(Base64, DecodingOverItsOwnBufferGivesWhatDecodingGives) {
    // The text at the buffer's start, after other bytes, and with bytes after it; refused texts leave
    // the buffer empty.
    const std::vector<std::string> texts{"",         "QUJD",     "QUI=",     "QQ==",    "QUJDQUJDQUI=",
                                         "Q===",     "====",     "QQ=",      "QU D",    "QUJ\xff",
                                         "QQ==QUJD", "QUJD-_AA", "QUJDQQ=A", "AAAAAAA="};
    // The "=" that follows the text in the last surrounding must not be taken for its padding, and
    // the 4,096 bytes in front put the source far from where the output goes.
    for (const std::string& text : texts)
        for (const auto& [before, after] : {std::pair<std::string, std::string>{"", ""},
                                            {"{\"png\":\"", "\"}"},
                                            {std::string(4096, 'x'), "="}})
            EXPECT_EQ(decodedOver(text, before, after), ourDecode(text))
                << testing::PrintToString(text) << " after " << before.size();

    auto* random = QRandomGenerator::global();
    // Lengths from 0 to 299 pass through every remainder of three, and so through each amount of
    // padding.
    for (int length = 0; length < 300; ++length) {
        QByteArray bytes(length, Qt::Uninitialized);
        for (char& byte : bytes)
            byte = static_cast<char>(random->bounded(256));
        EXPECT_EQ(decodedOver(bytes.toBase64().toStdString(), "[\"", "\"]"),
                  std::optional<QByteArray>(bytes));
    }

    // A place outside the buffer is refused, not read.
    QByteArray buffer("QUJD");
    // Offset 2 and length 4 would end at 6 in a buffer of 4 bytes.
    EXPECT_FALSE(base64::decodeOver(buffer, 2, 4));
    EXPECT_TRUE(buffer.isEmpty());
}

// append() must add to what is already there, so the prefix has to survive. The same bytes also go
// through json::bytes() and back through the decoder, which ties both directions together.
TEST(Base64, EncodesAsThePlatformCodecDid) {
    auto* random = QRandomGenerator::global();
    for (int length = 0; length < 200; ++length) {
        QByteArray bytes(length, Qt::Uninitialized);
        for (char& byte : bytes)
            byte = static_cast<char>(random->bounded(256));
        QByteArray written("prefix:");
        base64::append(written, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        EXPECT_EQ(written, "prefix:" + bytes.toBase64()) << length;
        EXPECT_EQ(json::bytes(bytes).get<std::string>(), bytes.toBase64().toStdString()) << length;
        EXPECT_EQ(ourDecode(bytes.toBase64().toStdString()), std::optional<QByteArray>(bytes));
    }
}

// QUuid's own text is in small letters, so the expected form is raised to capitals. Reading it
// back must give the same id, including the null one and the one with every bit set.
TEST(Json, UuidTextIsTheUpperCaseFormWithoutBraces) {
    for (const QUuid& id :
         {QUuid(), QUuid::fromString(QStringLiteral("ffffffff-ffff-ffff-ffff-ffffffffffff")),
          QUuid::fromString(QStringLiteral("0123abcd-4567-89ef-a0b1-c2d3e4f56789")), QUuid::createUuid(),
          QUuid::createUuid()}) {
        const std::string expected = id.toString(QUuid::WithoutBraces).toUpper().toStdString();
        EXPECT_EQ(json::uuidText(id), expected);
        EXPECT_EQ(json::toUuid(Json(json::uuidText(id)), "bad"), id);
    }
}
