/*
 * Checks that a history archive survives being written to JSON and read back, and that its
 * journal, images and navigation states agree with each other. Cases build a journal in memory,
 * set actions and versions directly through Access where needed, and compare the text from
 * failureOf with the expected message, "ok" meaning that nothing was thrown. Reading and
 * validating are separate steps: reading enforces counts and the cursor, while validate matches
 * the parts, decodes images and replays actions. The last test has the journal record its own
 * changes and takes them through both steps.
 */
#include "History/ActionHistoryArchive.h"
#include "HistoryTestSupport.h"
#include "Rendering/SceneRenderer.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using namespace zavo;
using namespace zavo::test;
using Access = ActionHistoryJournalTestAccess;

namespace {

HistoryImageResource image(int id, QByteArray png = smallPng()) {
    return {uuid(id), std::move(png)};
}

// The two numbers are separate: replacement(1, 71) is action 1 and needs image 71, whose bytes
// have to come from the archive's image list.
HistoryAction replacement(int id, int resource) {
    HistoryAction result = action(id);
    result.imageEdit = HistoryImageEdit::replace(uuid(resource), Size{2, 2});
    result.inputSize = Size{2, 2};
    return result;
}

ActionHistoryArchive readArchive(const Json& stored) {
    return ActionHistoryArchive::fromJsonBytes(json::dumpBytes(stored));
}

// Copies the journal's present versions and current version, so it has to be called after the
// journal is set up. The id is the revision's own.
HistoryNavigationRevision revisionOf(const ActionHistoryJournal& journal, int id) {
    return {journal.versions(), journal.currentVersionID(), uuid(id)};
}

} // namespace

TEST(ActionHistoryArchive, JsonRoundTripAndReadingLimits) {
    ActionHistoryJournal journal(Scene(), Size{2, 2}, uuid(70));
    ActionHistoryArchive archive(journal, {image(70)},
                                 HistoryNavigationArchive{{revisionOf(journal, 1)}, 0, 0});
    const Json written = archive.toJson();
    EXPECT_EQ(readArchive(written), archive);
    std::vector<std::string> keys;
    for (const auto& item : written.items())
        keys.push_back(item.key());
    // Pins the order as well as the names: sorted keys would put images before journal and fail
    // here.
    EXPECT_EQ(keys, (std::vector<std::string>{"journal", "images", "navigation"}));

    // Without navigation the key is left out altogether, not written as null. The journal names
    // image 70 as its original and this archive has no images, yet it reads back: coverage is left
    // to validate.
    const ActionHistoryArchive bare(journal, {});
    EXPECT_FALSE(bare.toJson().contains("navigation"));
    EXPECT_EQ(readArchive(bare.toJson()), bare);

    const auto withImages = [&](int count) {
        Json stored = bare.toJson();
        for (int i = 0; i < count; ++i)
            stored["images"].push_back(image(100 + i).toJson());
        return stored;
    };
    const auto withNavigation = [&](Json navigation) {
        Json stored = bare.toJson();
        stored["navigation"] = std::move(navigation);
        return stored;
    };
    Json twentyOneVersions = revisionOf(journal, 1).toJson();
    for (int i = 0; i < 20; ++i)
        twentyOneVersions["versions"].push_back(version(300 + i).toJson());
    Json revisions = Json::array();
    for (int i = 0; i < 102; ++i)
        revisions.push_back(revisionOf(journal, 400 + i).toJson());

    // 101 images pass and 102 do not. The cursor is a zero-based index into the revisions: with
    // one revision 1 and -1 both fail, and an empty list has no valid cursor. The last two cases
    // keep the cursor at 0, which is in range, so that the count is what fails.
    struct Case {
        const char* what;
        Json stored;
        std::string expected;
    } cases[] = {
        {"101 images", withImages(101), "ok"},
        {"102 images", withImages(102), "too many history images"},
        {"no revisions", withNavigation(Json{{"revisions", Json::array()}, {"cursor", 0}}),
         "invalid history navigation cursor"},
        {"cursor past the end",
         withNavigation(Json{{"revisions", Json::array({revisionOf(journal, 1).toJson()})}, {"cursor", 1}}),
         "invalid history navigation cursor"},
        {"negative cursor",
         withNavigation(Json{{"revisions", Json::array({revisionOf(journal, 1).toJson()})}, {"cursor", -1}}),
         "invalid history navigation cursor"},
        {"21 versions in a revision",
         withNavigation(Json{{"revisions", Json::array({twentyOneVersions})}, {"cursor", 0}}),
         "history resource count exceeds budget"},
        {"102 revisions", withNavigation(Json{{"revisions", revisions}, {"cursor", 0}}),
         "history resource count exceeds budget"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf([&] { readArchive(c.stored); }), c.expected) << c.what;
}

// Images are required for the original and for replacement actions, with a separate message for
// each. The rule runs one way: an image that nothing refers to is allowed, but it still has to
// decode and have an id of its own.
TEST(ActionHistoryArchive, ImagesMustCoverWhatTheJournalNeeds) {
    ActionHistoryJournal withOriginal(Scene(), Size{2, 2}, uuid(70));
    ActionHistoryJournal plain{Scene()};
    // A replacement that no version lists still needs its image.
    ActionHistoryJournal replacing{Scene()};
    Access::actions(replacing) = {replacement(1, 71)};

    // The missing cases do carry an image, but under the wrong id, so ids are matched and not just
    // counted. The undecodable bytes go with a journal that needs no image, so unreferenced images
    // are decoded too.
    struct Case {
        const char* what;
        ActionHistoryJournal journal;
        QList<HistoryImageResource> images;
        std::string expected;
    } cases[] = {
        {"nothing needed", plain, {}, "ok"},
        {"unreferenced image is kept", plain, {image(5)}, "ok"},
        {"original present", withOriginal, {image(70)}, "ok"},
        {"original missing", withOriginal, {image(71)}, "missing original history image"},
        {"replacement present", replacing, {image(71)}, "ok"},
        {"replacement missing", replacing, {image(70)}, "missing history image"},
        {"repeated image id",
         plain,
         {image(5), image(5, smallPng(0xff000000))},
         "invalid history image resources"},
        {"undecodable image", plain, {image(5, "not a png")}, CoreError::invalidImage().message()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf([&] { ActionHistoryArchive(c.journal, c.images).validate(); }), c.expected)
            << c.what;
}

// The limit is on decoded size, which a small file can exceed: 8192 x 8200 is 67,174,400 pixels,
// or 8,396,800 bytes at one bit each before the PNG compresses them.
TEST(ActionHistoryArchive, IdenticalImagesAreDecodedAndCountedOnce) {
    // Each image alone needs just over half the decoded budget; 1-bit data keeps the files small.
    QImage picture(8192, 8200, QImage::Format_Mono);
    picture.fill(0);
    const QByteArray first = pngOf(picture);
    picture.setPixel(0, 0, 1);
    const QByteArray second = pngOf(picture);
    // The tooLarge case below depends on this: if two such images fitted in the budget, it would
    // have no reason to fail.
    ASSERT_GT(SceneRenderer::estimatedDecodedBytes(first) * 2, ActionHistoryArchive::maximumDecodedBytes);

    const ActionHistoryJournal journal{Scene()};
    // Two ids share the same bytes. Counted twice they would exceed the budget, so the bytes
    // decide what is counted, not the ids.
    EXPECT_EQ(failureOf([&] {
                  ActionHistoryArchive(journal, {image(1, first), image(2, first)}).validate();
              }),
              "ok");
    EXPECT_EQ(failureOf([&] {
                  ActionHistoryArchive(journal, {image(1, first), image(2, second)}).validate();
              }),
              "tooLarge");
}

// The revision at the cursor has to equal the journal's present state: the same versions in the
// same order and the same current version. Revisions elsewhere may differ, but their versions must
// fit the journal's actions.
TEST(ActionHistoryArchive, NavigationMustMatchTheJournal) {
    ActionHistoryJournal journal{Scene()};
    Access::actions(journal) = {action(1), action(2)};
    Access::versions(journal).append(version(60));
    const auto current = revisionOf(journal, 1);
    HistoryNavigationRevision reordered = current;
    std::swap(reordered.versions[0], reordered.versions[1]);
    HistoryNavigationRevision otherCurrent = current;
    otherCurrent.currentVersionID = uuid(60);
    HistoryNavigationRevision sameRevisionID = revisionOf(journal, 1);
    // An earlier state whose arrangement names an action the journal lacks.
    HistoryNavigationRevision unfit{{version(61, {uuid(9)})}, uuid(61), uuid(2)};

    // The braces hold the revisions, the cursor and the optional preview, which is an index into
    // the same list. In the last case unfit is at index 0 and the cursor at 1, so the comparison
    // with the journal passes and the earlier state is refused with a message of its own.
    struct Case {
        const char* what;
        HistoryNavigationArchive navigation;
        std::string expected;
    } cases[] = {
        {"one revision", {{current}, 0, std::nullopt}, "ok"},
        {"preview at the end", {{current}, 0, 0}, "ok"},
        {"preview past the end", {{current}, 0, 1}, "invalid history navigation"},
        {"negative preview", {{current}, 0, -1}, "invalid history navigation"},
        {"shared revision id", {{sameRevisionID, current}, 1, std::nullopt}, "invalid history navigation"},
        {"versions in another order", {{reordered}, 0, std::nullopt}, "invalid history navigation"},
        {"another current version", {{otherCurrent}, 0, std::nullopt}, "invalid history navigation"},
        {"cursor outside", {{current}, 1, std::nullopt}, "invalid history navigation"},
        {"no revisions", {{}, 0, std::nullopt}, "invalid history navigation"},
        {"earlier state that does not fit",
         {{unfit, current}, 1, std::nullopt},
         "invalid history navigation version"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf([&] { ActionHistoryArchive(journal, {}, c.navigation).validate(); }), c.expected)
            << c.what;
}

// Replaying a version passes through the scenes of its shorter beginnings. A version is therefore
// dropped when a kept one starts with the same actions in the same order and has the same ones of
// them disabled. If the disabled sets were ignored, scenes that differ from the replayed ones
// would go unchecked.
TEST(ActionHistoryArchive, NavigationReplaysEachVersionLineOnce) {
    const auto ids = [](std::initializer_list<int> numbers) {
        QList<QUuid> result;
        for (int n : numbers)
            result.append(uuid(n));
        return result;
    };
    const auto set = [&](std::initializer_list<int> numbers) {
        const auto list = ids(numbers);
        return std::set<QUuid>(list.begin(), list.end());
    };
    const HistoryVersion longest = version(50, ids({1, 2, 3}), set({2}));
    const HistoryVersion prefix = version(51, ids({1, 2}), set({2}));
    const HistoryVersion prefixMoreDisabled = version(52, ids({1, 2}), set({1, 2}));
    const HistoryVersion prefixFewerDisabled = version(53, ids({1, 2}), {});
    // Disables one action, as longest does, but a different one: comparing only the counts would
    // wrongly drop it.
    const HistoryVersion otherDisabled = version(57, ids({1, 2}), set({1}));
    const HistoryVersion otherOrder = version(54, ids({2, 1}), set({2}));
    const HistoryVersion empty = version(55);
    const HistoryVersion disabledBeyond = version(56, ids({1}), {});

    // The first case collects the prefix before longest and still drops it, so the order collected
    // does not decide what is covered. In the last case neither version covers the other, and both
    // come out in the order they went in.
    struct Case {
        const char* what;
        QList<HistoryVersion> collected;
        QList<QUuid> replayed;
    } cases[] = {
        {"prefix is covered", {prefix, longest}, {uuid(50)}},
        {"one more disabled", {longest, prefixMoreDisabled}, {uuid(50), uuid(52)}},
        {"one fewer disabled", {longest, prefixFewerDisabled}, {uuid(50), uuid(53)}},
        {"other one disabled", {longest, otherDisabled}, {uuid(50), uuid(57)}},
        {"other order", {longest, otherOrder}, {uuid(50), uuid(54)}},
        {"empty version is covered", {empty, longest}, {uuid(50)}},
        {"disabled actions past the prefix do not matter", {longest, disabledBeyond}, {uuid(50)}},
        {"same version in many revisions", {longest, prefix, longest, longest}, {uuid(50)}},
        {"equal lengths keep their order", {prefixMoreDisabled, prefixFewerDisabled}, {uuid(52), uuid(53)}},
    };
    for (const auto& c : cases) {
        QList<QUuid> replayed;
        for (const auto& v : HistoryNavigationArchive::versionsToReplay(c.collected))
            replayed.append(v.id);
        EXPECT_EQ(replayed, c.replayed) << c.what;
    }
}

// Without navigation only the scene at the end of the replay is checked. With it, the scene after
// each step counts, for the versions of earlier states as well as the current ones.
TEST(ActionHistoryArchive, NavigationReplaysEarlierStatesCheckingEveryStep) {
    // The first action leaves a scene that no validator accepts, the second puts it right again.
    const HistoryAction breaks = action(1, {globalsPatch({"captureRegion"}, QByteArray("[[0,0],[0,0]]"))});
    const HistoryAction mends = action(2, {globalsPatch({"captureRegion"}, std::nullopt)});
    // Without a payload the replay of this mutation throws by itself, whatever the scene looks
    // like.
    HistoryMutation orderWithoutPayload;
    orderWithoutPayload.kind = HistoryMutation::Kind::order;
    const HistoryAction unreplayable = action(3, {orderWithoutPayload});

    // The versions that serve as current share id 50, because earlier names uuid(50) as its
    // current version.
    const HistoryVersion whole = version(50, {uuid(1), uuid(2)});
    const HistoryVersion breakingOff = version(50, {uuid(1), uuid(2)}, {uuid(1)});
    const HistoryVersion coveredPrefix = version(50, {uuid(1)}, {uuid(1)});
    const HistoryVersion failingReplay = version(50, {uuid(3)});
    const HistoryVersion brokenAside = version(51, {uuid(1)});
    const auto earlier = [](QList<HistoryVersion> versions) {
        return HistoryNavigationRevision{std::move(versions), uuid(50), uuid(2)};
    };

    // whole passes without navigation because action 2 has cleared the region by the end, and
    // fails with it because the scene after action 1 is checked too. The cases with an earlier
    // state keep breakingOff as the current version, which passes alone, so a failure there comes
    // from the earlier state.
    struct Case {
        const char* what;
        HistoryVersion current;
        std::optional<HistoryNavigationRevision> earlierState;
        bool navigated;
        std::string expected;
    } cases[] = {
        {"final scene alone is checked without navigation", whole, std::nullopt, false, "ok"},
        {"intermediate scene", whole, std::nullopt, true, "invalid capture region"},
        {"breaking step disabled", breakingOff, std::nullopt, true, "ok"},
        {"earlier state covered by the current one", breakingOff, earlier({coveredPrefix}), true, "ok"},
        {"earlier state with the breaking step enabled", breakingOff, earlier({whole}), true,
         "invalid capture region"},
        {"earlier state whose other version breaks", breakingOff, earlier({breakingOff, brokenAside}), true,
         "invalid capture region"},
        {"earlier state whose replay fails", breakingOff, earlier({failingReplay}), true,
         "missing history order"},
    };
    for (const auto& c : cases) {
        ActionHistoryJournal journal{Scene()};
        Access::actions(journal) = {breaks, mends, unreplayable};
        Access::versions(journal) = {c.current};
        Access::currentVersionID(journal) = c.current.id;
        std::optional<HistoryNavigationArchive> navigation;
        if (c.navigated) {
            QList<HistoryNavigationRevision> revisions;
            if (c.earlierState)
                revisions.append(*c.earlierState);
            // Has to be appended last: the cursor below points at the last revision, and that one
            // must match the journal.
            revisions.append(revisionOf(journal, 1));
            navigation = HistoryNavigationArchive{revisions, revisions.size() - 1, std::nullopt};
        }
        EXPECT_EQ(failureOf([&] { ActionHistoryArchive(journal, {}, navigation).validate(); }), c.expected)
            << c.what;
    }
}

// One small archive for each kind of change the journal records, as the journal itself writes it: each
// reads back equal and validates (replaying its change). They are the fuzz target's seeds; with
// ZAVO_WRITE_FUZZ_SEEDS set to a folder they are written there as well.
TEST(ActionHistoryArchive, EachKindOfChangeReadsBackAndReplays) {
    using Kind = HistoryMutation::Kind;
    const auto arrow = [](int id, std::int64_t number) {
        InkStyle style = plainStyle();
        style.arrowKind = ArrowKind::numbered;
        Mark mark(Tool::arrow, {Point{10, 10}, Point{40, 40}}, QString(), style, number);
        mark.id = uuid(id);
        return mark;
    };
    Sticker sticker(smallPng(), Rect(0, 0, 4, 4), 1, false, true, true);
    sticker.id = uuid(10);
    const Scene marked({pen(1, {10, 10}), pen(2, {20, 20})}, {});
    const Scene withSticker({pen(1, {10, 10})}, {sticker});

    // Apart from the renumbering, each change hands append a complete edited scene and not a
    // mutation; kind is what the journal has to work out from the difference. Only the last action
    // is looked at, so a case may record others before it.
    const struct {
        const char* name;
        Scene initial;
        std::function<void(ActionHistoryJournal&)> change;
        Kind kind;
    } cases[] = {
        {"image-frame", marked,
         [](ActionHistoryJournal& journal) {
             Scene scene = journal.replay().scene;
             scene.imageFrame = ImageFrameStyle(InkColor(1, 0, 0, 1), 4, 1, InkColor::white(), 0,
                                                ImageFramePlacement::outside);
             journal.append(scene, "Frame", Date{2});
         },
         Kind::globals},
        {"mark-patch", marked,
         [](ActionHistoryJournal& journal) {
             Scene scene = journal.replay().scene;
             scene.updateMarks([](MarkList& marks) {
                 // The copy keeps the mark's id, so the edit is recorded as a patch and not as a
                 // removal and a creation.
                 Mark moved = marks[0];
                 moved.points = {Point{12, 14}, Point{30, 31}};
                 moved.style.width = 5;
                 marks.replace(0, moved);
             });
             journal.append(scene, "Move", Date{2});
         },
         Kind::patchMark},
        {"sticker", marked,
         [&](ActionHistoryJournal& journal) {
             Scene scene = journal.replay().scene;
             scene.updateStickers([&](QList<Sticker>& stickers) { stickers.append(sticker); });
             journal.append(scene, "Sticker", Date{2});
         },
         Kind::createSticker},
        {"sticker-patch", withSticker,
         [](ActionHistoryJournal& journal) {
             Scene scene = journal.replay().scene;
             scene.updateStickers([](QList<Sticker>& stickers) {
                 stickers[0].frame = Rect(1, 1, 3, 2);
                 stickers[0].opacity = 0.5;
             });
             journal.append(scene, "Resize", Date{2});
         },
         Kind::patchSticker},
        {"order", marked,
         [](ActionHistoryJournal& journal) {
             Scene scene = journal.replay().scene;
             scene.moveObjects({uuid(1)}, true);
             journal.append(scene, "Bring to front", Date{2});
         },
         Kind::order},
        {"removal", withSticker,
         [](ActionHistoryJournal& journal) {
             Scene scene = journal.replay().scene;
             scene.updateMarks([](MarkList& marks) { marks.removeAt(0); });
             journal.append(scene, "Delete", Date{2});
         },
         Kind::removeObject},
        // The frame's and a mark's creations switched off: the later patches of both have nothing to change.
        {"switched-off-creations", marked,
         [](ActionHistoryJournal& journal) {
             Scene scene = journal.replay().scene;
             scene.imageFrame = ImageFrameStyle(InkColor(1, 0, 0, 1), 4, 1, InkColor::white(), 0,
                                                ImageFramePlacement::outside);
             const QUuid framing = *journal.append(scene, "Frame", Date{2});
             scene.updateMarks([](MarkList& marks) { marks.append(pen(3, {30, 30})); });
             const QUuid drawing = *journal.append(scene, "Draw", Date{3});
             scene.imageFrame->width = 9;
             scene.updateMarks([](MarkList& marks) {
                 Mark moved = marks.last();
                 moved.points = {Point{31, 32}, Point{40, 41}};
                 marks.replace(marks.size() - 1, moved);
             });
             journal.append(scene, "Adjust", Date{4});
             // Comes last, so that Adjust is recorded while the frame and mark 3 exist. From here
             // on a replay meets patches whose targets were not created, and validate has to
             // accept that.
             journal.setEnabled({framing, drawing}, false);
         },
         Kind::patchMark},
        {"renumbered-arrows", Scene({arrow(1, 5), arrow(2, 9)}, {}),
         [](ActionHistoryJournal& journal) { journal.renumberArrowsFromOne(); }, Kind::renumberArrows},
    };
    const QString seeds = qEnvironmentVariable("ZAVO_WRITE_FUZZ_SEEDS");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ActionHistoryJournal journal(c.initial, Size{64, 64}, uuid(70));
        c.change(journal);
        // Has to stop the test, since last() on an empty list is undefined.
        ASSERT_FALSE(journal.actions().isEmpty());
        QList<Kind> kinds;
        for (const HistoryMutation& mutation : journal.actions().last().mutations)
            kinds.append(mutation.kind);
        // Looks for the kind instead of comparing the whole list, because an action can hold more:
        // Adjust changes the frame as well.
        EXPECT_TRUE(kinds.contains(c.kind));
        const ActionHistoryArchive archive(journal, {image(70)});
        const QByteArray written = json::dumpBytes(archive.toJson());
        EXPECT_EQ(ActionHistoryArchive::fromJsonBytes(written), archive);
        EXPECT_EQ(failureOf([&] { ActionHistoryArchive::fromJsonBytes(written).validate(); }), "ok");
        if (!seeds.isEmpty()) {
            QFile file(seeds + u'/' + QString::fromLatin1(c.name) + QStringLiteral(".json"));
            // Opening replaces an existing file but does not create the folder. On failure the
            // assertion leaves the test, so the remaining cases are not run.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(written);
        }
    }
}
