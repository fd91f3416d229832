/*
 * Exercises the archived form of a desktop history: building it from a live history, turning it
 * into JSON and back, validating it and restoring a history from it. Several tests start from a
 * valid archive of two displays with navigation, change one thing and compare the reason of the
 * failure. The large table edits the JSON, so its cases go through decoding first and validation
 * second, and the first failing check decides the text. Later tests cover values that JSON cannot
 * hold, a full round trip, and counters showing that validation does not repeat work.
 */
#include "DesktopHistory/DesktopHistoryArchive.h"
#include "DesktopHistoryTestSupport.h"
#include "History/HistoryImageEdit.h"

#include <QImage>
#include <functional>
#include <gtest/gtest.h>

namespace zavo {
namespace {

using namespace test;
using Archive = DesktopHistoryArchive;

// Two displays: a stroke on both, then one on each alone, the last of which is switched off. The stack
// holds every state, so the navigation has several revisions.
Desk fixtureDesk() {
    Desk desk({1, 2});
    EXPECT_TRUE(desk.stroke({1, 2}, "Both"));
    EXPECT_TRUE(desk.stroke({1}, "Left"));
    EXPECT_TRUE(desk.stroke({2}, "Right"));
    EXPECT_TRUE(desk->setActionsEnabled({desk.group(2).id}, false));
    return desk;
}

Archive fixture() {
    // Display 2 is left without a name and display 1 without a scale, so the default name and the
    // absent pixel scale are covered too.
    return fixtureDesk()->archive(1, {{1, "Left screen"}}, {{1, {64, 48}}, {2, {32, 32}}}, {{2, 2.0}});
}

std::string outcome(const Json& document) {
    return failureOf([&] { Archive::fromJson(document).validate(); });
}

// Returns a new list and leaves element alone, so a caller can assign the result over the array
// the element came from. vary gets each copy with its index, for instance to give it an identifier
// of its own.
Json copies(const Json& element, int count, const std::function<void(Json&, int)>& vary = {}) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        Json copy = element;
        if (vary)
            vary(copy, i);
        list.push_back(std::move(copy));
    }
    return list;
}

// The revision at the cursor has to equal the archive's own versions. It is therefore the one to
// copy when a long list must stay valid, and the one to change to break that match.
Json& cursorRevision(Json& document) {
    Json& navigation = document["navigation"];
    return navigation["revisions"][navigation["cursor"].get<std::size_t>()];
}

// An image wider than any side may be.
QByteArray widePng() {
    QImage image(40'000, 1, QImage::Format_ARGB32);
    image.fill(0xff000000);
    return pngOf(image);
}

TEST(DesktopHistoryArchive, TheFixtureIsValidAndKeepsItsStoredShape) {
    const Archive archive = fixture();
    ASSERT_EQ(failureOf([&] { archive.validate(); }), "ok");
    ASSERT_EQ(archive.displays.size(), 2);
    EXPECT_EQ(archive.displays[0].name, "Left screen");
    EXPECT_EQ(archive.displays[1].name, "Display 2");
    // 32 x 32 points at scale 2 are 64 x 64 pixels.
    EXPECT_EQ(archive.displays[1].pixelSize(), (Size{64, 64}));
    // An action belongs to one display: the shared stroke gives two and the single strokes one
    // each. Switching a group off adds none.
    EXPECT_EQ(archive.actions.size(), 4);
    EXPECT_TRUE(
        std::is_sorted(archive.actions.begin(), archive.actions.end(), [](const auto& a, const auto& b) {
            return json::uuidText(a.action.id) < json::uuidText(b.action.id);
        }));
    ASSERT_TRUE(archive.navigation);
    EXPECT_EQ(archive.navigation->cursor, archive.navigation->revisions.size() - 1);
    EXPECT_EQ(archive.versions.front().disabled, std::set<QUuid>{archive.versions.front().groups[2].id});
    // Absent optionals leave no key behind.
    const Json document = archive.toJson();
    EXPECT_FALSE(document["navigation"].contains("previewIndex"));
    Json bare = document;
    bare.erase("navigation");
    EXPECT_FALSE(Archive::fromJson(bare).toJson().contains("navigation"));
}

TEST(DesktopHistoryArchive, EditsOfTheStoredFormFailWithTheirReasons) {
    constexpr const char* budget = "desktop history array exceeds budget";
    constexpr const char* orphans = "desktop history exceeds action budget or contains orphan actions";
    // The copies are numbered from 1, so displays 1 and 2, which the groups refer to, are still
    // there and a list of 32 validates.
    const auto displayCopies = [](int count) {
        return [count](Json& d) {
            d["displays"] =
                copies(d["displays"][1], count, [](Json& display, int i) { display["id"] = i + 1; });
        };
    };
    // Validation compares the archive's versions with the revision at the cursor. An edit to the
    // versions alone would fail there as a navigation fault, so these cases drop the navigation
    // first to reach the check they are about. edit is captured by copy because the returned
    // lambda outlives the argument.
    const auto noNavigation = [](const std::function<void(Json&)>& edit) {
        return [edit](Json& d) {
            d.erase("navigation");
            edit(d);
        };
    };
    // The explicit return type matters: without it the lambda would return a copy, and the edits
    // would not reach the document.
    const auto group0 = [](Json& d) -> Json& {
        return d["versions"][0]["groups"][0];
    };
    const std::string longName(1024, 'a');
    // 513 letters are 1,026 bytes, two over the 1,024 allowed, so the case shows that the limit
    // counts bytes and not letters.
    std::string accented;
    for (int i = 0; i < 513; ++i)
        accented += "\xc3\xa9";

    // Several limits are tested at the limit and one over. An input at the limit need not be valid
    // as a whole: it may get past the size check and fail later for another reason, as the 3,200
    // actions do, while 3,201 are stopped by the array budget.
    const struct {
        const char* name;
        std::function<void(Json&)> edit;
        std::string expected;
    } cases[] = {
        {"unchanged", [](Json&) {}, "ok"},
        // decoding
        {"schema 2", [](Json& d) { d["schemaVersion"] = 2; }, "unsupported desktop history version"},
        {"schema 2 before a broken key",
         [](Json& d) {
             // Both faults are present and the version is the one reported, so it has to be
             // checked before the displays are decoded.
             d["schemaVersion"] = 2;
             d["displays"] = "x";
         },
         "unsupported desktop history version"},
        {"no schema", [](Json& d) { d.erase("schemaVersion"); }, "malformed desktop history archive"},
        {"display number -1", [](Json& d) { d["chosenDisplayID"] = -1; },
         "malformed desktop history archive"},
        {"display number 2^32", [](Json& d) { d["chosenDisplayID"] = 4294967296LL; },
         "malformed desktop history archive"},
        {"display number 1.5", [](Json& d) { d["displays"][0]["id"] = 1.5; },
         "malformed desktop history archive"},
        {"display number 2^32 - 1 decodes", [](Json& d) { d["chosenDisplayID"] = 4294967295LL; },
         "invalid desktop history archive"},
        {"32 displays", displayCopies(32), "ok"},
        {"33 displays", displayCopies(33), budget},
        {"3,200 actions",
         [](Json& d) {
             d["actions"] = copies(d["actions"][0], 3200, [](Json& entry, int i) {
                 // New identifiers replace the ones the groups list, so the members no longer find
                 // their actions.
                 entry["action"]["id"] = json::uuid(uuid(10000 + i));
             });
         },
         "invalid desktop action membership"},
        {"3,201 actions", [](Json& d) { d["actions"] = copies(d["actions"][0], 3201); }, budget},
        {"20 versions", noNavigation([](Json& d) {
             d["versions"] =
                 copies(d["versions"][0], 20, [](Json& v, int i) { v["id"] = json::uuid(uuid(500 + i)); });
             // The current version has to be one of those listed, and the copies have replaced the
             // original identifier.
             d["currentVersionID"] = json::uuid(uuid(500));
         }),
         "ok"},
        {"21 versions", [](Json& d) { d["versions"] = copies(d["versions"][0], 21); }, budget},
        {"100 action ids", noNavigation([&](Json& d) {
             group0(d)["members"][0]["actionIDs"] = copies(json::uuid(uuid(7)), 100);
         }),
         "invalid desktop action membership"},
        {"101 action ids",
         [&](Json& d) { group0(d)["members"][0]["actionIDs"] = copies(json::uuid(uuid(7)), 101); }, budget},
        {"33 members", [&](Json& d) { group0(d)["members"] = copies(group0(d)["members"][0], 33); },
         "too many grouped displays"},
        {"101 groups",
         [](Json& d) { d["versions"][0]["groups"] = copies(d["versions"][0]["groups"][0], 101); },
         "too many desktop actions"},
        {"101 disabled", [](Json& d) { d["versions"][0]["disabled"] = copies(json::uuid(uuid(7)), 101); },
         "too many disabled desktop actions"},
        {"duplicate disabled", [](Json& d) { d["versions"][0]["disabled"] = copies(json::uuid(uuid(7)), 2); },
         "duplicate disabled desktop action"},
        {"21 versions in a revision",
         [](Json& d) { cursorRevision(d)["versions"] = copies(d["versions"][0], 21); },
         "too many desktop history versions"},
        {"101 revisions",
         [](Json& d) {
             // The copies have to be made before the cursor moves: cursorRevision reads the old
             // cursor, and 100 would point past the end of the short list. With 101 revisions, 100
             // is the last valid cursor.
             d["navigation"]["revisions"] = copies(cursorRevision(d), 101);
             d["navigation"]["cursor"] = 100;
         },
         "ok"},
        {"102 revisions", [](Json& d) { d["navigation"]["revisions"] = copies(cursorRevision(d), 102); },
         "too many desktop control revisions"},
        {"null navigation", [](Json& d) { d["navigation"] = nullptr; }, "ok"},
        // validation, in its order
        {"no displays", [](Json& d) { d["displays"] = Json::array(); }, "invalid desktop history archive"},
        {"two displays of one id", [](Json& d) { d["displays"][1]["id"] = 1; },
         "invalid desktop history archive"},
        {"chosen display unknown", [](Json& d) { d["chosenDisplayID"] = 9; },
         "invalid desktop history archive"},
        {"current version unknown", [](Json& d) { d["currentVersionID"] = json::uuid(uuid(9)); },
         "invalid desktop history archive"},
        {"no versions", [](Json& d) { d["versions"] = Json::array(); }, "invalid desktop history archive"},
        {"cursor past the end",
         [](Json& d) { d["navigation"]["cursor"] = d["navigation"]["revisions"].size(); },
         "invalid desktop history navigation"},
        {"cursor revision differs",
         [](Json& d) { cursorRevision(d)["versions"][0]["groups"][0]["name"] = "x"; },
         "invalid desktop history navigation"},
        {"preview at the group count", [](Json& d) { d["navigation"]["previewIndex"] = 3; }, "ok"},
        {"preview past it", [](Json& d) { d["navigation"]["previewIndex"] = 4; },
         "invalid desktop history preview"},
        {"preview -1", [](Json& d) { d["navigation"]["previewIndex"] = -1; },
         "invalid desktop history preview"},
        {"name of 1,024 bytes", [&](Json& d) { d["displays"][0]["name"] = longName; }, "ok"},
        {"name of 1,025 bytes", [&](Json& d) { d["displays"][0]["name"] = longName + "b"; },
         "invalid archived display name"},
        {"name of 513 two-byte letters", [&](Json& d) { d["displays"][0]["name"] = accented; },
         "invalid archived display name"},
        {"pixel scale 16", [](Json& d) { d["displays"][0]["pixelScale"] = 16; }, "ok"},
        {"pixel scale 16.5", [](Json& d) { d["displays"][0]["pixelScale"] = 16.5; },
         "invalid archived display pixel scale"},
        {"pixel scale 0", [](Json& d) { d["displays"][0]["pixelScale"] = 0; },
         "invalid archived display pixel scale"},
        {"pixel scale -2", [](Json& d) { d["displays"][0]["pixelScale"] = -2; },
         "invalid archived display pixel scale"},
        {"no pixel scale", [](Json& d) { d["displays"][0].erase("pixelScale"); }, "ok"},
        {"an earlier revision without versions",
         [](Json& d) {
             // Revision 0 is not the one at the cursor, so the match with the archive's versions
             // still holds and the empty revision itself is what fails.
             Json& first = d["navigation"]["revisions"][0];
             first["versions"] = Json::array();
         },
         "invalid desktop control revision"},
        {"disabled names no group",
         noNavigation([](Json& d) { d["versions"][0]["disabled"].push_back(json::uuid(uuid(9))); }),
         "invalid desktop history version"},
        {"one group id, two contents", noNavigation([&](Json& d) {
             // A group id may appear in several versions only with the same content, and here the
             // name differs. The new version id keeps the two versions themselves apart.
             Json other = d["versions"][0];
             other["id"] = json::uuid(uuid(9));
             other["groups"][0]["name"] = "Renamed";
             d["versions"].push_back(std::move(other));
         }),
         "inconsistent desktop action identity"},
        {"group without members", noNavigation([&](Json& d) { group0(d)["members"] = Json::array(); }),
         "invalid desktop action group"},
        {"another display's action", noNavigation([&](Json& d) {
             // Group 0 is the stroke on both displays, so member 0 now lists an action that exists
             // but belongs to the other display.
             group0(d)["members"][0]["actionIDs"] = group0(d)["members"][1]["actionIDs"];
         }),
         "invalid desktop action membership"},
        {"empty member", noNavigation([&](Json& d) { group0(d)["members"][0]["actionIDs"] = Json::array(); }),
         "invalid desktop action membership"},
        {"orphan action",
         [](Json& d) {
             Json orphan = d["actions"][0];
             orphan["action"]["id"] = json::uuid(uuid(9));
             d["actions"].push_back(std::move(orphan));
         },
         orphans},
        {"101 groups over several versions", noNavigation([](Json& d) {
             const Json first = d["versions"][0];
             Json versions = Json::array();
             // The versions get 51 and 50 groups, so each stays below the 101 refused within one
             // version while both together name 101. The identifiers run from 700 to 750 and from
             // 751 to 800 and do not overlap.
             for (int v = 0; v < 2; ++v) {
                 Json version = first;
                 version["id"] = json::uuid(uuid(600 + v));
                 // The copied list names group 2, which the new groups replace, and a disabled
                 // identifier without a group is a fault of its own.
                 version["disabled"] = Json::array();
                 version["groups"] = copies(first["groups"][0], 51 - v, [v](Json& g, int i) {
                     g["id"] = json::uuid(uuid(700 + v * 51 + i));
                 });
                 versions.push_back(std::move(version));
             }
             d["versions"] = std::move(versions);
             d["currentVersionID"] = json::uuid(uuid(600));
         }),
         orphans},
        {"image edit",
         [](Json& d) {
             d["actions"][0]["action"]["imageEdit"] = HistoryImageEdit::rotateClockwise().toJson();
         },
         "invalid desktop image action"},
    };
    const Json fixtureJson = fixture().toJson();
    for (const auto& c : cases) {
        // Each case edits its own copy, so one edit cannot leak into the next.
        Json document = fixtureJson;
        c.edit(document);
        EXPECT_EQ(outcome(document), c.expected) << c.name;
    }
}

// NaN and infinity have no number form in JSON, so these archives are changed in memory and go
// straight to validate.
TEST(DesktopHistoryArchive, ValueFaultsNoJsonCanCarry) {
    const auto withDisplay = [](const std::function<void(DesktopHistoryDisplay&)>& edit) {
        Archive archive = fixture();
        edit(archive.displays[0]);
        return failureOf([&] { archive.validate(); });
    };
    // Comparisons with NaN are false, so a check that only asked whether the scale is above 16 or
    // not above 0 would let it through.
    EXPECT_EQ(withDisplay([](auto& d) { d.pixelScale = std::nan(""); }),
              "invalid archived display pixel scale");
    EXPECT_EQ(withDisplay([](auto& d) { d.pixelScale = INFINITY; }), "invalid archived display pixel scale");
    EXPECT_EQ(withDisplay([](auto& d) {
                  // The sticker is placed in a 4 x 4 frame, so it is the 40,000 pixel width of the
                  // image that is refused.
                  d.initialScene = Scene({}, {Sticker(widePng(), {{0, 0}, {4, 4}}, 1, false, true, true)});
              }),
              "tooLarge");
}

TEST(DesktopHistoryArchive, DisabledGroupsReadTheSameInAnyOrder) {
    Desk desk = fixtureDesk();
    ASSERT_TRUE(desk->setActionsEnabled({desk.group(1).id}, false));
    const Archive archive = desk->archive(1, {}, {}, {});
    ASSERT_EQ(archive.versions[0].disabled.size(), 2u);
    Json document = archive.toJson();
    Json& disabled = document["versions"][0]["disabled"];
    // In the archive the disabled identifiers are a set, so the order of the JSON array must not
    // affect equality.
    std::reverse(disabled.begin(), disabled.end());
    const Archive reversed = Archive::fromJson(document);
    EXPECT_EQ(reversed, archive);
    EXPECT_EQ(Archive::fromJson(json::parse(json::dump(reversed.toJson()), "test")), archive);
}

TEST(DesktopHistoryArchive, AHistoryComesBackFromItsArchive) {
    // The numbers are out of order, and the archive is expected to list the displays by number.
    Desk desk({5, 1, 3});
    ASSERT_TRUE(desk.stroke({5, 1}));
    ASSERT_TRUE(desk.stroke({3}));
    ASSERT_TRUE(desk.stroke({1, 3, 5}));
    ASSERT_TRUE(desk->undo());
    // After an undo and a jump, the cursor and the preview index are state that has to survive the
    // round trip, besides the drawings.
    ASSERT_TRUE(desk->jump(1));
    const Archive archive = desk->archive(3, {}, {}, {});
    EXPECT_EQ(archive.displays[0].id, 1u);
    EXPECT_EQ(archive.displays[2].id, 5u);
    EXPECT_EQ(archive.displays[2].name, "Display 5");

    const Desktop restored = Desktop::fromArchive(archive);
    // Picks out the identifier, name and groups of each version; the scenes are compared
    // separately below.
    const auto shape = [](const Desktop& history) {
        std::vector<std::tuple<QUuid, std::string, QList<Desktop::Group>>> versions;
        for (const auto& version : history.state().versions)
            versions.emplace_back(version.id, version.name, version.groups);
        return versions;
    };
    EXPECT_EQ(shape(restored), shape(desk.history));
    EXPECT_EQ(restored.state().current, desk->state().current);
    EXPECT_EQ(restored.controlUndo().size(), desk->controlUndo().size());
    EXPECT_EQ(restored.cursor(), desk->cursor());
    EXPECT_EQ(restored.previewIndex(), desk->previewIndex());
    EXPECT_EQ(restored.scenes(), desk->scenes());
    // The same history archives the same again.
    EXPECT_EQ(restored.archive(3, {}, {}, {}), archive);

    EXPECT_EQ(failureOf([&] { desk->archive(7, {}, {}, {}); }), "unknown archived display");
}

TEST(DesktopHistoryArchive, RepeatedWorkIsDoneOnce) {
    Archive archive = fixture();
    // The archive's own versions and current version as a revision, so that 101 repeats of it
    // satisfy the match at the cursor, here 0.
    const DesktopHistoryRevision own{archive.versions, archive.currentVersionID};
    archive.navigation = DesktopHistoryNavigation{QList<DesktopHistoryRevision>(101, own), 0, std::nullopt};
    Archive::ValidationWork work;
    archive.validate(&work);
    // The 101 revisions and the archive share one version, so it is worked through once and
    // recognised after that.
    EXPECT_EQ(work.versionsProjected, 1);
    // The repeated revisions are not encoded again, yet counted as the whole text would be.
    const auto counted = [](const Archive& value) {
        // Only the navigation, the initial scenes and the actions are summed; the archive's own
        // versions and the display names are left out.
        const auto length = [](const Json& json) {
            return static_cast<std::int64_t>(json::dump(json).size());
        };
        std::int64_t total = length(value.navigation->toJson());
        for (const auto& display : value.displays)
            total += length(display.initialScene.toJson());
        for (const auto& entry : value.actions)
            total += length(entry.toJson());
        return total;
    };
    EXPECT_EQ(work.jsonBytes, counted(archive));
    // The fixture has three groups, so 2 lies within the accepted range of 0 to 3.
    archive.navigation->previewIndex = 2;
    // Revision 1 is not at the cursor, so its version may differ from the archive's. Copying it to
    // revision 2 adds no further distinct content, so the count goes from 1 to 2 and not to 3.
    archive.navigation->revisions[1].versions.front().name = "Another";
    archive.navigation->revisions[2] = archive.navigation->revisions[1];
    work = {};
    archive.validate(&work);
    EXPECT_EQ(work.versionsProjected, 2);
    EXPECT_EQ(work.jsonBytes, counted(archive));

    // One image as the initial sticker of two displays and in three actions.
    const QByteArray png = smallPng();
    const auto sticker = [&] {
        return Sticker(png, {{0, 0}, {2, 2}}, 1, false, true, true);
    };
    Desktop::Scenes scenes{{1, Scene({}, {sticker()})}, {2, Scene({}, {sticker()})}};
    Desktop history(&desktopNow);
    history.includeDisplays(scenes);
    for (int i = 0; i < 3; ++i) {
        // Each pass replays the journal of display 1, adds one more sticker and commits, so its
        // scene grows from one sticker to four, all from the same PNG bytes.
        ActionHistoryJournal journal = history.current().journals.at(1);
        Scene scene = journal.replay().scene;
        scene.updateStickers([&](QList<Sticker>& stickers) { stickers.append(sticker()); });
        journal.append(scene, "Sticker", Date{10.0 + i});
        ASSERT_TRUE(history.commitJournals({{1, journal}}));
    }
    work = {};
    history.archive(1, {}, {}, {}).validate(&work);
    EXPECT_EQ(work.imagesMeasured, 1);
}

} // namespace
} // namespace zavo
