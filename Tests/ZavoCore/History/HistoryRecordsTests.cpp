/*
 * Checks how history actions, mutations, image edits, versions and image resources are read from
 * JSON and written back, and which input the readers refuse. Small builders make JSON that reads
 * without error, and the tests change one part of it at a time. failureOf runs a reader and turns
 * the outcome into text, "ok" or the error message, so accepted and refused input can be compared
 * in the same way. Size limits are mostly tested in pairs, with the largest accepted count next to
 * the smallest refused one.
 */
#include "History/ActionHistoryError.h"
#include "History/HistoryAction.h"
#include "History/HistoryImageResource.h"
#include "History/HistoryVersion.h"
#include "HistoryTestSupport.h"

#include <gtest/gtest.h>

using namespace zavo;
using test::failureOf;
using test::uuid;

namespace {

// The smallest mutation the reader accepts: the property list may be empty but, as a test below
// shows, not left out.
Json globalsMutation() {
    return Json{{"kind", "globals"}, {"properties", Json::array()}};
}

// Leaves out restoresInitial and the other optional fields, so that reading it also shows their
// defaults. The limit tests replace one field and keep the rest valid, which ties a failure to
// that field.
Json actionJson(Json mutations = Json::array()) {
    return Json{{"id", json::uuidText(uuid(1))},
                {"name", "Move"},
                {"date", 10.5},
                {"mutations", std::move(mutations)},
                {"imageDependencies", Json::array()}};
}

// The copies are identical, which is enough for the limits on list length, since those cases are
// about the count and not the content.
Json repeated(const Json& element, std::size_t count) {
    Json result = Json::array();
    for (std::size_t i = 0; i < count; ++i)
        result.push_back(element);
    return result;
}

// Has no value entry. The reader accepts a patch without one, so the path cases fail only because
// of the path.
Json patchJson(Json path) {
    return Json{{"path", std::move(path)}};
}

// The IDs run from uuid(1) to uuid(count) and are all different, so a list keeps its full length
// even where the reader collects it into a set.
Json idList(int count) {
    Json result = Json::array();
    for (int i = 0; i < count; ++i)
        result.push_back(json::uuidText(uuid(i + 1)));
    return result;
}

} // namespace

TEST(ActionHistoryError, Descriptions) {
    // An invalid operation shows the message it was made with, word for word; the other errors
    // carry a fixed text of their own.
    EXPECT_EQ(
        ActionHistoryError::invalidOperation("Crop must fit inside its source image.").errorDescription(),
        "Crop must fit inside its source image.");
    EXPECT_EQ(
        ActionHistoryError::limit().errorDescription(),
        "History is full. Existing records were preserved. Save this project and start a new document.");
    EXPECT_EQ(
        ActionHistoryError::versionLimit().errorDescription(),
        "History version limit reached. Existing versions were preserved. Save this project and start a "
        "new document.");
    EXPECT_EQ(ActionHistoryError::numberConflict().errorDescription(),
              "This change would duplicate an arrow number. Renumber this version first.");
}

TEST(HistoryRecords, FullActionRoundTripsThroughJson) {
    HistoryMutation create{
        HistoryMutation::Kind::createMark, uuid(7), QByteArray(R"({"id":1})"), {}, {}, {}, {}, {}};
    // Covers the forms an optional field can take: a property patch with a value and one without,
    // and a point list with entries next to one that is present but empty. Each must come back as
    // it was, because absent and empty are different states.
    HistoryMutation patch{HistoryMutation::Kind::patchMark,
                          uuid(7),
                          std::nullopt,
                          {HistoryPropertyPatch{{"style", "lineWidth"}, QByteArray("3")},
                           HistoryPropertyPatch{{"text"}, std::nullopt}},
                          QList<Point>{{1, 2}, {0.1, -3}},
                          QList<Point>{},
                          std::nullopt,
                          std::nullopt};
    HistoryMutation sticker{
        HistoryMutation::Kind::patchSticker, uuid(8), {}, {}, {}, {}, Rect(0, 0, 4, 5), Rect(-1, 2.5, 4, 5)};
    HistoryAction action{uuid(1),
                         "Crop – ü",
                         Date{123.25},
                         {create, patch, sticker},
                         HistoryImageEdit::replace(uuid(9), Size{640, 480}),
                         Size{1, 2},
                         {uuid(2), uuid(3)},
                         uuid(4),
                         true};
    const Json written = action.toJson();
    // Goes through the written text and not just the Json object, so the non-ASCII name and the
    // fractional numbers must survive both dumping and parsing.
    EXPECT_EQ(HistoryAction::fromJson(json::parse(json::dump(written), "x")), action);
    // Three mutations name only two objects, since the create and the patch share uuid(7). The IDs
    // of images, such as uuid(9) in the replace edit, are not counted as objects.
    EXPECT_EQ(action.objectIDs(), (std::set<QUuid>{uuid(7), uuid(8)}));

    // Optional fields are left out, lists and restoresInitial always written.
    const HistoryAction plain{uuid(1), "", Date{0}, {}, {}, {}, {}, {}, false};
    // Comparing the whole text also fixes the order of the keys and the date being written as 0.0
    // and not as 0.
    EXPECT_EQ(json::dump(plain.toJson()),
              R"({"id":"00000000-0000-0000-0000-000000000001","name":"","date":0.0,"mutations":[],)"
              R"("imageDependencies":[],"restoresInitial":false})");
    EXPECT_EQ(HistoryAction::fromJson(plain.toJson()), plain);

    // The crop holds negative numbers, a zero and a very large one. It must come back unchanged,
    // so reading neither normalizes the rectangle nor checks it against an image.
    for (const auto& edit :
         {HistoryImageEdit::crop(Rect(-5, 1e12, -3, 0)), HistoryImageEdit::rotateClockwise()}) {
        HistoryAction withEdit = plain;
        withEdit.imageEdit = edit;
        EXPECT_EQ(HistoryAction::fromJson(withEdit.toJson()), withEdit);
    }
}

TEST(HistoryRecords, ImageEditForms) {
    // The four numbers of the rectangle are written as two pairs, 1 and 2, then 3 and 4, under the
    // key "_0". This form is part of the stored data, so changing it would make existing records
    // unreadable.
    EXPECT_EQ(json::dump(HistoryImageEdit::crop(Rect(1, 2, 3, 4)).toJson()),
              R"({"crop":{"_0":[[1.0,2.0],[3.0,4.0]]}})");
    EXPECT_EQ(json::dump(HistoryImageEdit::rotateClockwise().toJson()), R"({"rotateClockwise":{}})");
    EXPECT_EQ(json::dump(HistoryImageEdit::replace(uuid(3), Size{5, 6}).toJson()),
              R"({"replace":{"resource":"00000000-0000-0000-0000-000000000003","size":[5.0,6.0]}})");

    EXPECT_EQ(HistoryImageEdit::fromJson(Json::parse(R"({"rotateClockwise":{}})")),
              HistoryImageEdit::rotateClockwise());
    // Whole numbers are accepted where the writer puts decimals, and an unknown key beside the
    // known one is ignored.
    EXPECT_EQ(HistoryImageEdit::fromJson(Json::parse(R"({"crop":{"_0":[[0,0],[10,10]]},"extra":1})")),
              HistoryImageEdit::crop(Rect(0, 0, 10, 10)));
    const char* wrongCount = "Invalid number of keys found, expected one.";
    EXPECT_EQ(
        failureOf([] {
            HistoryImageEdit::fromJson(Json::parse(
                R"({"crop":{"_0":[[0,0],[10,10]]},"replace":{"resource":"00000000-0000-0000-0000-000000000003","size":[1,1]}})"));
        }),
        wrongCount);
    // Only known keys are counted. "flip" therefore gives zero and fails with the same message as
    // the two known keys above.
    EXPECT_EQ(failureOf([] { HistoryImageEdit::fromJson(Json::parse(R"({"flip":{}})")); }), wrongCount);

    // Equality looks only at the payload of the case.
    EXPECT_NE(HistoryImageEdit::crop(Rect(0, 0, 1, 1)), HistoryImageEdit::crop(Rect(0, 0, 1, 2)));
    // An edit without a payload is not equal to a crop with a default rectangle; the case itself
    // counts too.
    EXPECT_NE(HistoryImageEdit::crop(Rect()), HistoryImageEdit::rotateClockwise());
}

TEST(HistoryRecords, OptionalAndRequiredFieldsOfAMutation) {
    // Only the failure matters here, not its wording, so the test compares against "ok" and leaves
    // the message open.
    EXPECT_NE(failureOf([] { HistoryMutation::fromJson(Json{{"kind", "globals"}}); }), "ok");
    // Differs from the accepted globals mutation only in its kind, so the kind must be what is
    // refused.
    EXPECT_NE(failureOf([] {
                  HistoryMutation::fromJson(Json{{"kind", "reorder"}, {"properties", Json::array()}});
              }),
              "ok");
    EXPECT_TRUE(HistoryMutation::fromJson(globalsMutation()).properties.isEmpty());

    // A null list reads as absent, while [] reads as present and empty. Writing and reading again
    // must keep the two apart.
    Json withPoints = Json::parse(R"({"kind":"patchMark","properties":[],"oldPoints":null,"newPoints":[]})");
    const auto mutation = HistoryMutation::fromJson(withPoints);
    EXPECT_FALSE(mutation.oldPoints.has_value());
    ASSERT_TRUE(mutation.newPoints.has_value());
    EXPECT_TRUE(mutation.newPoints->isEmpty());
    EXPECT_EQ(HistoryMutation::fromJson(mutation.toJson()), mutation);

    const auto action = HistoryAction::fromJson(actionJson());
    EXPECT_FALSE(action.restoresInitial);
    // The default is written out explicitly, although the JSON that was read had no such key.
    EXPECT_EQ(action.toJson()["restoresInitial"], false);
}

TEST(HistoryRecords, BoundedListsAndLimits) {
    // One message serves every list that is too long, whether it holds path keys, properties,
    // points, mutations or IDs. Labels and oversized data have messages of their own.
    const std::string budget = "history resource count exceeds budget";
    const Json point = Json::array({1.0, 2.0});
    const auto mutationWithPoints = [&](std::size_t count) {
        return Json{
            {"kind", "patchMark"}, {"properties", Json::array()}, {"newPoints", repeated(point, count)}};
    };
    const auto version = [](Json actionIDs, Json disabled, std::string name = "V") {
        return Json{{"id", json::uuidText(uuid(50))},
                    {"name", std::move(name)},
                    {"actionIDs", std::move(actionIDs)},
                    {"disabled", std::move(disabled)}};
    };
    const auto withDependencies = [](Json ids) {
        Json action = actionJson();
        action["imageDependencies"] = std::move(ids);
        return action;
    };
    const auto named = [](std::string name) {
        Json action = actionJson();
        action["name"] = std::move(name);
        return action;
    };
    // The sign takes three bytes in UTF-8, so 342 of them make 1026 bytes. The name has far fewer
    // than 1024 characters and is still refused, which shows that the limit counts bytes.
    std::string threeByteName;
    for (int i = 0; i < 342; ++i)
        threeByteName += "€";

    // Each row pairs a reader call with the text failureOf should return for it. The 129-byte key
    // follows the same byte rule as the names: 127 letters plus one two-byte letter are only 128
    // characters, yet one byte too many.
    struct Case {
        const char* what;
        std::function<void()> read;
        std::string expected;
    } cases[] = {
        {"8 path keys", [] { HistoryPropertyPatch::fromJson(patchJson(repeated("k", 8))); }, "ok"},
        {"9 path keys", [] { HistoryPropertyPatch::fromJson(patchJson(repeated("k", 9))); }, budget},
        {"empty path", [] { HistoryPropertyPatch::fromJson(patchJson(Json::array())); },
         "invalid history property path"},
        {"empty key", [] { HistoryPropertyPatch::fromJson(patchJson(Json::array({""}))); }, "ok"},
        {"128-byte key",
         [] { HistoryPropertyPatch::fromJson(patchJson(Json::array({std::string(128, 'k')}))); }, "ok"},
        {"129-byte key",
         [] { HistoryPropertyPatch::fromJson(patchJson(Json::array({std::string(127, 'k') + "é"}))); },
         "invalid history property path"},
        {"8 MiB value",
         [] {
             // 8 × 1024 × 1024 = 8,388,608 bytes is the largest value accepted; the next case adds
             // a single byte.
             HistoryPropertyPatch::fromJson(
                 Json{{"path", {"text"}}, {"value", json::bytes(QByteArray(8'388'608, 'a'))}});
         },
         "ok"},
        {"8 MiB + 1 value",
         [] {
             HistoryPropertyPatch::fromJson(
                 Json{{"path", {"text"}}, {"value", json::bytes(QByteArray(8'388'609, 'a'))}});
         },
         "tooLarge"},
        {"256 properties",
         [] {
             HistoryMutation::fromJson(
                 Json{{"kind", "globals"}, {"properties", repeated(patchJson({"a"}), 256)}});
         },
         "ok"},
        {"257 properties",
         [] {
             HistoryMutation::fromJson(
                 Json{{"kind", "globals"}, {"properties", repeated(patchJson({"a"}), 257)}});
         },
         budget},
        {"1,000,000 points", [&] { HistoryMutation::fromJson(mutationWithPoints(1'000'000)); }, "ok"},
        {"1,000,001 points", [&] { HistoryMutation::fromJson(mutationWithPoints(1'000'001)); }, budget},
        {"101,002 mutations",
         [] { HistoryAction::fromJson(actionJson(repeated(globalsMutation(), 101'002))); }, "ok"},
        {"101,003 mutations",
         [] { HistoryAction::fromJson(actionJson(repeated(globalsMutation(), 101'003))); }, budget},
        {"100 dependencies", [&] { HistoryAction::fromJson(withDependencies(idList(100))); }, "ok"},
        {"101 dependencies", [&] { HistoryAction::fromJson(withDependencies(idList(101))); }, budget},
        {"1024-byte name", [&] { HistoryAction::fromJson(named(std::string(1024, 'n'))); }, "ok"},
        {"1026-byte name", [&] { HistoryAction::fromJson(named(threeByteName)); }, "invalid history label"},
        {"100 version actions", [&] { HistoryVersion::fromJson(version(idList(100), Json::array())); }, "ok"},
        {"101 version actions", [&] { HistoryVersion::fromJson(version(idList(101), Json::array())); },
         budget},
        {"101 disabled entries", [&] { HistoryVersion::fromJson(version(idList(1), idList(101))); }, budget},
        {"1026-byte version name",
         [&] { HistoryVersion::fromJson(version(idList(1), Json::array(), threeByteName)); },
         "invalid history version label"},
        {"image over its budget",
         [] {
             // Eight Base64 characters, two of them padding, stand for 4 bytes, one more than the
             // budget of 3 passed to the reader.
             HistoryImageResource::fromJson(Json{{"id", json::uuidText(uuid(1))}, {"png", "AAAAAA=="}}, 3);
         },
         "tooLarge"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports all the limits that
    // moved, each by its label.
    for (const auto& c : cases)
        EXPECT_EQ(failureOf(c.read), c.expected) << c.what;
}

TEST(HistoryRecords, DisabledIdsFormASet) {
    // The same ID is listed twice as disabled, and it is one of the version's own two actions.
    const Json stored{{"id", json::uuidText(uuid(50))},
                      {"name", "Version 2"},
                      {"actionIDs", idList(2)},
                      {"disabled", Json::array({json::uuidText(uuid(2)), json::uuidText(uuid(2))})}};
    const auto version = HistoryVersion::fromJson(stored);
    EXPECT_EQ(version.disabled, std::set<QUuid>{uuid(2)});
    // The repeat is dropped on reading, so the list is written back with one entry and is shorter
    // than the one that was read.
    EXPECT_EQ(version.toJson()["disabled"], Json::array({json::uuidText(uuid(2))}));
    EXPECT_EQ(HistoryVersion::fromJson(version.toJson()), version);
}
