#include "History/ActionHistoryArchive.h"
#include "History/HistoryCoding.h"
#include "HistoryTestSupport.h"
#include "Storage/ProjectStoreHistories.h"

#include <gtest/gtest.h>

namespace zavo {
namespace {

// What reading an archive text gives: its images, or the failure, in a form a table can compare.
std::string outcome(const std::function<ActionHistoryArchive()>& read) {
    std::string result;
    const std::string failure = test::failureOf([&] {
        const ActionHistoryArchive archive = read();
        for (const auto& image : archive.images)
            result += json::uuidText(image.id) + "=" + image.png.toHex().toStdString() + ";";
    });
    return failure == "ok" ? result : "failed: " + failure;
}

// The history member's reader decodes the images' Base64 as it parses; what it accepts, refuses and
// gives must be what parsing the text first and decoding afterwards does.
TEST(ProjectHistoryImageText, DecodingWhileParsingAgreesWithDecodingAfterwards) {
    const std::string journal = json::dump(ActionHistoryJournal(Scene()).toJson());
    const std::string id = "\"00000000-0000-0000-0000-000000000001\"";
    const auto archive = [&](const std::string& images, const std::string& extra = {}) {
        return "{\"journal\":" + journal + ",\"images\":[" + images + "]" + extra + "}";
    };
    const auto image = [&](const std::string& png) {
        return "{\"id\":" + id + ",\"png\":" + png + "}";
    };
    const std::vector<std::string> texts{
        archive(image(R"("QUJD")")),
        archive(image(R"("QQ==")") + "," + image(R"("QUI=")")),
        archive(image(R"("QQ==")") + "," + image(R"("QUJDQUJDQUI=")") + "," + image(R"("QUJD")")),
        archive(image(R"("QUJDQUJDQUI=")") + "," + image(R"("QU D")")),
        archive(image(R"("QQ==")") + "," + image(R"("QUJDQ=JDQUI=")")),
        archive(image(R"("")")),
        archive(image(R"("\u0051\u0051==")")), // escapes are undone before decoding
        archive(image(R"("Q\/==")")),
        archive(R"({"png":"QUJD","id":)" + id + "}"),
        archive(R"({"id":)" + id + R"(,"png":"QQ==","png":"QUI="})"), // the last value counts
        archive(R"({"id":)" + id + R"(,"png":"QQ==","png":7})"),
        archive(image(R"("QQ=")")),       // refused: length
        archive(image(R"("Q===")")),      // refused: padding
        archive(image(R"("QU D")")),      // refused: white space
        archive(image(R"("QUJ\u00e9")")), // refused: past ASCII after unescaping
        archive(image(R"("QUJé")")),
        archive(image("12")),
        archive(image("null")),
        archive(image(R"({"png":"QUJD"})")),
        archive(R"({"id":)" + id + "}"),
        archive(image(R"("QUJD")"), R"(,"png":"QQ==")"), // a "png" elsewhere stays text
        archive(image(R"("QUJD")"), R"(,"images":[)" + image(R"("QQ==")") + "]"),
        "{\"journal\":" + journal + ",\"images\":{\"png\":\"QUJD\"}}",
        "{\"journal\":" + journal + ",\"images\":[[" + image(R"("QUJD")") + "]]}",
        archive(image(R"("QUJD)")),    // unterminated
        archive(image("\"QU\x01J\"")), // a control character in the text
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const QByteArray bytes = QByteArray::fromStdString(text);
        const std::string expected = outcome([&] {
            return ActionHistoryArchive::fromJson(
                ProjectStore::detail::parseMember(bytes, "malformed history archive"));
        });
        const std::string actual = outcome([&] {
            base64::DecodedTexts decoded;
            const Json document =
                ProjectStore::detail::parseMember(bytes, "malformed history archive", &decoded);
            return ActionHistoryArchive::fromJson(document, {}, &decoded);
        });
        EXPECT_EQ(actual, expected);
        // A text given up to the reader, whose largest image is decoded over the text itself.
        const std::string owned = outcome([&] {
            base64::DecodedTexts decoded;
            const Json document = ProjectStore::detail::parseMember(
                QByteArray(bytes.constData(), bytes.size()), "malformed history archive", &decoded);
            return ActionHistoryArchive::fromJson(document, {}, &decoded);
        });
        EXPECT_EQ(owned, expected);
    }
}

TEST(ProjectHistoryImageText, ADecodedTextIsJudgedAsItsTextWouldBe) {
    // Length, then size against the budget, then the characters: the same order and the same outcome.
    const std::vector<std::pair<std::string, std::size_t>> cases{
        {"QUJD", 3}, {"QUJD", 2}, {"QUI=", 2}, {"QUI=", 1}, {"QQ==", 1}, {"QQ==", 0},     {"", 0},
        {"Q===", 5}, {"QQ=", 5},  {"QU D", 5}, {"QU D", 1}, {"====", 0}, {"QUJDQUJD", 5},
    };
    for (const auto& [text, budget] : cases) {
        SCOPED_TRACE(text + " within " + std::to_string(budget));
        QByteArray fromText;
        const std::string expected =
            test::failureOf([&] { fromText = history::boundedBytes(Json(text), budget, "bad image"); });
        QByteArray fromDecoded;
        base64::DecodedTexts decoded{base64::decodeText(text)};
        const Json reference = Json::binary(Json::binary_t::container_type(), 0);
        const std::string actual = test::failureOf(
            [&] { fromDecoded = history::boundedBytes(reference, budget, "bad image", &decoded); });
        EXPECT_EQ(actual, expected);
        EXPECT_EQ(fromDecoded, fromText);
    }
}

} // namespace
} // namespace zavo
