/*
 * Checks the rules a scene must meet, the memory budget for sticker images, and a validator that
 * remembers the last valid scene. The rule tests start from a small valid scene, apply one edit
 * and compare the exact message, so they fix both the wording and the order of the checks.
 * SceneValidator must answer just as validateScene does; a seeded random walk over edits, undo and
 * redo compares the two at each step, and a last test does so for one bad mark in a scene of the
 * largest size.
 */
#include "Document/ProjectValidation.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <random>

using namespace zavo;

namespace {

const std::string damaged = "The project is damaged or unsupported: ";

// The defaults give a mark that passes validation, so a test changes only what it is about. The x
// values run from 0 to 999 and start again, which keeps coordinates small however many points are
// asked for.
Mark markOf(Tool tool, std::int64_t number = 1, qsizetype pointCount = 2) {
    QList<Point> points;
    for (qsizetype i = 0; i < pointCount; ++i)
        points.append(Point{double(i % 1000), 1});
    return Mark(tool, std::move(points), QString(),
                InkStyle(InkColor(1, 0, 0, 1), 2, 12, false, QStringLiteral("Helvetica")), number);
}

// The arrow kind matters as well as the tool: two of these with the same number are refused as
// duplicates unless the scene allows repeats.
Mark numberedArrow(std::int64_t number) {
    Mark mark = markOf(Tool::arrow, number);
    mark.style.arrowKind = ArrowKind::numbered;
    return mark;
}

// The default bytes are no real image. That is enough as long as a scene is validated without its
// assets, since only then are the bytes left undecoded.
Sticker stickerOf(QByteArray png = QByteArray("png"), Rect frame = Rect(0, 0, 10, 10)) {
    return Sticker(std::move(png), frame, 1, false, true, true);
}

// Encodes a real PNG in memory for the tests that decode stickers. The buffer must be open for
// writing before the image is saved into it.
QByteArray pngOf(int width, int height, QColor color = Qt::red) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Expects the check to fail with a CoreError and gives its message. The 1 by 1 size and the
// skipped image check keep those two rules out of the way unless a test asks for them.
std::string failureOf(const Scene& scene, Size size = {1, 1}, bool assets = false) {
    return test::messageOf<CoreError>([&] { ProjectStore::validateScene(scene, size, assets); });
}

using Edit = std::function<void(Scene&)>;

// Applies `edit` to the first mark of a one-mark scene.
Edit onMark(std::function<void(Mark&)> edit) {
    // The edit is captured by value because the returned function outlives this call. It writes to
    // marks[0], so the scene must have at least one mark.
    return [edit](Scene& scene) {
        scene.updateMarks([&](MarkList& marks) { edit(marks[0]); });
    };
}

Edit onSticker(std::function<void(Sticker&)> edit) {
    return [edit](Scene& scene) {
        scene.updateStickers([&](QList<Sticker>& stickers) { edit(stickers[0]); });
    };
}

} // namespace

TEST(SceneValidation, RefusesEachRuleWithItsReason) {
    const Scene base({markOf(Tool::pen)}, {stickerOf()});
    // Asserted first: if the base scene failed by itself, the reasons compared below would say
    // nothing about the edits.
    ASSERT_NO_THROW(ProjectStore::validateScene(base, {1, 1}, false));
    ASSERT_NO_THROW(ProjectStore::validateScene(Scene(), {1, 1}, false));

    const double nan = std::nan("");
    // Valid as they stand, so each output case spoils one field. The scale is native, yet a custom
    // height out of range is still refused.
    const ImageOutputOptions options{
        ImageOutputFormat::jpeg,    0.8, false, ImageOutputScale::native, 100, 100, false,
        ImageOutputDimension::width};
    struct Case {
        const char* name;
        Edit edit;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"quality 0", [&](Scene& s) { s.outputOptions = options, s.outputOptions->quality = 0; },
         "invalid task output"},
        {"custom height past the limit whatever the scale",
         [&](Scene& s) { s.outputOptions = options, s.outputOptions->customHeight = 100'001; },
         "invalid task output"},
        {"mark and sticker share an id",
         [](Scene& s) { s.updateStickers([&](QList<Sticker>& st) { st[0].id = s.marks()[0].id; }); },
         "invalid scene layer order"},
        {"too many stickers",
         [](Scene& s) {
             QList<Sticker> stickers;
             // The "<=" makes one sticker more than the maximum.
             for (qsizetype i = 0; i <= Scene::maximumStickers; ++i)
                 stickers.append(stickerOf());
             s.setStickers(stickers);
         },
         "too many objects"},
        {"frame width 0",
         [](Scene& s) {
             s.imageFrame = ImageFrameStyle(InkColor(0, 0, 0, 1), 0, 1, InkColor::white(), 0,
                                            ImageFramePlacement::outside);
         },
         "invalid image frame"},
        {"arrow counter 0", [](Scene& s) { s.nextArrowNumber = 0; }, "invalid arrow sequence"},
        {"number counter 1,000,002", [](Scene& s) { s.nextNumber = 1'000'002; }, "invalid number sequence"},
        {"empty region", [](Scene& s) { s.captureRegion = Rect(0, 0, 0, 20); }, "invalid capture region"},
        {"region not finite", [&](Scene& s) { s.captureRegion = Rect(nan, 0, 5, 5); },
         "invalid capture region"},
        {"region too far", [](Scene& s) { s.captureRegion = Rect(-20'000'000, 0, 5, 5); },
         "invalid capture region"},
        {"ratio 0", [](Scene& s) { s.captureAspectRatio = 0; }, "invalid capture ratio"},
        {"ratio 10,001", [](Scene& s) { s.captureAspectRatio = 10'001; }, "invalid capture ratio"},
        {"text width 0.5", onMark([](Mark& m) { m.textContainerWidth = 0.5; }), "invalid text layout width"},
        {"text width past the limit", onMark([](Mark& m) { m.textContainerWidth = 100'001; }),
         "invalid text layout width"},
        {"select tool", onMark([](Mark& m) { m.tool = Tool::select; }), "invalid annotation"},
        {"no points", onMark([](Mark& m) { m.points.clear(); }), "invalid annotation"},
        {"number 0", onMark([](Mark& m) { m.number = 0; }), "invalid annotation"},
        {"text past one mark's budget",
         onMark([](Mark& m) { m.text = QString(1'000'001, QLatin1Char('a')); }), "invalid annotation"},
        {"long font name", onMark([](Mark& m) { m.style.fontName = QString(342, QChar(0x4e2d)); }),
         "invalid annotation"},
        {"rotation not finite", onMark([](Mark& m) { m.textRotation = INFINITY; }), "invalid annotation"},
        {"decoration scale past 1,000", onMark([](Mark& m) { m.style.decorationScale = 1000.5; }),
         "invalid annotation"},
        {"width 0", onMark([](Mark& m) { m.style.width = 0; }), "invalid annotation"},
        {"font size NaN", onMark([&](Mark& m) { m.style.fontSize = nan; }), "invalid annotation"},
        {"pixel metrics unusable",
         onMark([](Mark& m) { m.style.usesPixelMetrics = true, m.style.decorationScale = 0.0001; }),
         "invalid annotation"},
        {"effect opacity", onMark([](Mark& m) { m.style.opacity = 1.1; }), "invalid extended style"},
        {"outline width", onMark([](Mark& m) { m.style.outlineWidth = -1; }), "invalid extended style"},
        {"mosaic block 0", onMark([](Mark& m) { m.style.mosaicBlockSize = 0; }), "invalid extended style"},
        {"outline colour", onMark([](Mark& m) { m.style.outlineColor.g = 2; }), "invalid extended style"},
        {"shape ratio", onMark([](Mark& m) { m.style.shapeAspectRatio = 0.009; }),
         "invalid shape or text background"},
        {"text background padding", onMark([](Mark& m) { m.style.textBackgroundPadding = 101; }),
         "invalid shape or text background"},
        {"text background colour", onMark([&](Mark& m) { m.style.textBackgroundColor.a = nan; }),
         "invalid shape or text background"},
        {"ink colour", onMark([](Mark& m) { m.style.color.r = -0.1; }), "invalid coordinates or colors"},
        {"point too far", onMark([](Mark& m) {
             // Appended after two good points, so a check that looked only at the first point
             // would miss it.
             m.points.append(Point{0, 10'000'001});
         }),
         "invalid coordinates or colors"},
        {"point not finite", onMark([&](Mark& m) {
             // A NaN compares false with any limit, so a plain "greater than" test would let it
             // through; it needs a check of its own.
             m.points.append(Point{nan, 0});
         }),
         "invalid coordinates or colors"},
        {"sticker width 0", onSticker([](Sticker& s) { s.frame = Rect(0, 0, 0, 10); }), "invalid sticker"},
        {"sticker origin too far", onSticker([](Sticker& s) { s.frame = Rect(1e8, 0, 10, 10); }),
         "invalid sticker"},
        {"sticker opacity", onSticker([](Sticker& s) { s.opacity = 7; }), "invalid sticker"},
        {"sticker bytes together",
         [](Scene& s) {
             // Two halves fill the total and the single byte goes over it. The halves are equal,
             // so this also shows that equal images are each counted toward the PNG bytes; counted
             // once, they would leave plenty of room.
             const QByteArray half(Scene::maximumTotalStickerBytes / 2, 'x');
             s.setStickers({stickerOf(half), stickerOf(half), stickerOf(QByteArray(1, 'y'))});
         },
         "invalid sticker"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene = base;
        c.edit(scene);
        EXPECT_EQ(failureOf(scene), damaged + c.reason);
        // The same reason from a validator that knows the scene before the edit.
        ProjectStore::SceneValidator validator;
        // Gives the validator a valid scene to compare with. The edited scene shares its untouched
        // marks with it, and the message must still be the one the full check gives.
        validator.validate(base, {1, 1});
        EXPECT_EQ(test::messageOf<CoreError>([&] { validator.validate(scene, {1, 1}); }), damaged + c.reason);
    }
}

// The counterpart of the refusals above, at or just inside the limits. The font name limit is in
// bytes: 1,024 one-byte letters pass, while the 342 characters refused earlier take 3 bytes each,
// 1,026 in all.
TEST(SceneValidation, PassesTheBoundsThemselves) {
    const Scene base({markOf(Tool::pen)}, {stickerOf()});
    const std::vector<std::pair<const char*, Edit>> cases = {
        {"counters at 1,000,001",
         [](Scene& s) {
             // The next number may be one above 1,000,000, the highest a mark can be read with;
             // 1,000,002 is refused.
             s.nextNumber = s.nextArrowNumber = 1'000'001;
         }},
        {"ratio 10,000 and a region with a negative size",
         [](Scene& s) {
             // A negative width passes where a width of zero is refused as empty.
             s.captureAspectRatio = 10'000, s.captureRegion = Rect(10, 10, -5, 20);
         }},
        {"text width 0.5 in pixel metrics at scale 0.5", onMark([](Mark& m) {
             // The same width of 0.5 is refused without pixel metrics. Here the scale counts: 0.5
             // / 0.5 = 1, the least width that reading accepts.
             m.style.usesPixelMetrics = true, m.style.decorationScale = 0.5, m.textContainerWidth = 0.5;
         })},
        {"a font name of 1,024 bytes",
         onMark([](Mark& m) { m.style.fontName = QString(1024, QLatin1Char('f')); })},
        {"sticker of negative width", onSticker([](Sticker& s) { s.frame = Rect(0, 0, -10, 10); })},
        {"one mark with every point allowed",
         onMark([](Mark& m) { m.points = markOf(Tool::pen, 1, 1'000'000).points; })},
        {"repeated arrow numbers allowed",
         [](Scene& s) {
             s.allowsRepeatedArrowNumbers = true;
             s.setMarks({numberedArrow(4), numberedArrow(4)});
         }},
        {"a number mark never clashes with an arrow",
         [](Scene& s) {
             // Both carry the number 4, but only numbered arrows are compared with each other.
             s.setMarks({numberedArrow(4), markOf(Tool::number, 4)});
         }},
    };
    for (const auto& [name, edit] : cases) {
        SCOPED_TRACE(name);
        Scene scene = base;
        edit(scene);
        EXPECT_NO_THROW(ProjectStore::validateScene(scene, {1, 1}, false));
    }
}

TEST(SceneValidation, ChecksInOrderAndAcrossMarks) {
    Scene badOrder({markOf(Tool::pen)}, {stickerOf()});
    // Gives the sticker the mark's id, a layer order fault that stays in the scene while earlier
    // checks are made to fail in front of it.
    badOrder.updateStickers([&](QList<Sticker>& st) { st[0].id = badOrder.marks()[0].id; });
    const std::string tooLarge = CoreError::tooLarge().what();
    // The scene has a layer order fault and too large a size; the size is reported, so it is
    // checked first.
    EXPECT_EQ(test::messageOf<CoreError>([&] {
                  ProjectStore::validateScene(badOrder, {40'000, 10}, false);
              }),
              tooLarge);
    // Quality 0 adds a third fault, and this one is reported ahead of the size. The order is
    // therefore output options, size, layer order.
    badOrder.outputOptions = ImageOutputOptions{
        ImageOutputFormat::png, 0, false, ImageOutputScale::native, 1, 1, false, ImageOutputDimension::width};
    EXPECT_EQ(failureOf(badOrder, {40'000, 10}), damaged + "invalid task output");

    EXPECT_EQ(failureOf(Scene({numberedArrow(4), numberedArrow(4)}, {})),
              damaged + "duplicate numbered arrow");
    // Each mark is under the limit of 1,000,000 points for one mark, but together they have
    // 1,200,000, so the points are also limited across the scene.
    EXPECT_EQ(failureOf(Scene({markOf(Tool::pen, 1, 600'000), markOf(Tool::pen, 1, 600'000)}, {})),
              damaged + "invalid annotation");
    QList<Mark> many(Scene::maximumMarks + 1, markOf(Tool::pen, 1, 1));
    // The list was filled with copies of one mark, all with the same id. Fresh ids leave the count
    // as the only fault.
    for (Mark& mark : many)
        mark.id = QUuid::createUuid();
    EXPECT_EQ(failureOf(Scene(many, {})), damaged + "too many objects");

    // Marks are checked before stickers, in stored order.
    Scene twoFaults({markOf(Tool::pen), markOf(Tool::line)},
                    {stickerOf(QByteArray("png"), Rect(0, 0, 0, 0))});
    // Number 0 would give "invalid annotation" and opacity 2 gives "invalid extended style", so
    // the message tells which mark was checked first. The sticker's empty frame is a third fault
    // that must not be reported.
    twoFaults.updateMarks([](MarkList& marks) { marks[1].number = 0, marks[0].style.opacity = 2; });
    twoFaults.moveObjects({twoFaults.marks()[1].id}, false);
    EXPECT_EQ(failureOf(twoFaults), damaged + "invalid extended style");
}

// With font size 12 the width is 12 * 0.03 / scale, which is infinite for 0 and overflows for the
// smallest denormal. A scale of 0 is refused as a scale; the denormal gets past that rule, and
// only the check of the outline width itself stops it.
TEST(SceneValidation, RefusesAnOutlineWidthNoWriterCanStore) {
    // An older text mark works its outline width out from its font size and decoration scale; a zero or
    // denormal scale makes it infinite. The scene reads, but only the validator stands between it and a
    // document that can never be saved.
    const std::vector<std::pair<double, std::string>> cases = {
        {0, "invalid annotation"},
        {std::numeric_limits<double>::denorm_min(), "invalid extended style"},
    };
    for (const auto& [scale, reason] : cases) {
        SCOPED_TRACE(scale);
        Json mark = markOf(Tool::text).toJson();
        // Without the stored width, reading has to work it out from the scale set on the next
        // line.
        mark["style"].erase("outlineWidth");
        mark["style"]["decorationScale"] = scale;
        const Scene scene =
            Scene::fromJson(Json{{"marks", Json::array({mark})}, {"stickers", Json::array()}});
        // Confirms that reading really produced the infinity; otherwise the refusal below could
        // have another cause.
        ASSERT_TRUE(std::isinf(scene.marks()[0].style.outlineWidth));
        EXPECT_EQ(failureOf(scene), damaged + reason);
    }
}

TEST(StickerResources, BudgetsDistinctImagesBeforeDecoding) {
    const QByteArray small = pngOf(100, 100);
    const QByteArray other = pngOf(100, 100, Qt::blue);
    // 100 px rows of 400 bytes round up to 448.
    constexpr std::int64_t smallBytes = 448 * 100;

    // Equal images are decoded once for the budget, so two of them fit in 448 * 100 = 44,800
    // bytes.
    EXPECT_NO_THROW(ProjectStore::validateStickerResources({stickerOf(small), stickerOf(small)}, smallBytes));
    // Different images add up to 89,600 bytes, which passes when it equals the budget and fails in
    // the next check with one byte less.
    EXPECT_NO_THROW(
        ProjectStore::validateStickerResources({stickerOf(small), stickerOf(other)}, 2 * smallBytes));
    EXPECT_THROW(
        ProjectStore::validateStickerResources({stickerOf(small), stickerOf(other)}, 2 * smallBytes - 1),
        CoreError);

    // The image check runs only with assets; two equal images count twice toward the PNG total only.
    const Scene broken({}, {stickerOf(QByteArray("no image at all"))});
    // Without assets the bytes are not decoded, so a sticker that is no image passes; with assets
    // the same scene is refused.
    EXPECT_NO_THROW(ProjectStore::validateScene(broken, {1, 1}, false));
    EXPECT_EQ(test::messageOf<CoreError>([&] {
                  ProjectStore::validateScene(broken, {1, 1}, true);
              }),
              CoreError::invalidImage().what());
    EXPECT_NO_THROW(
        ProjectStore::validateScene(Scene({}, {stickerOf(small), stickerOf(small)}), {1, 1}, true));
}

namespace {

// "passes", or the message a check throws.
std::string answerOf(const std::function<void()>& check) {
    // Turns the outcome into text so that two checks can be compared with one equality, message
    // included. It catches std::exception, not just CoreError, so a failure of another kind is
    // compared as well.
    try {
        check();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "passes";
}

} // namespace

// The validator keeps the last valid scene and checks only the marks a new scene stores anew: over a random
// walk of edits, valid and invalid, with undo and redo between them (the scenes a history steps through,
// sharing their marks as its states do), it must answer exactly as the full check does.
TEST(SceneValidator, AnswersAsTheFullCheckOverARandomWalkOfEdits) {
    const double nan = std::nan("");
    for (unsigned seed : {1u}) {
        // A fixed seed gives the same walk on each run, so a failing step can be reached again
        // from the seed and step in the trace.
        std::mt19937 random(seed);
        // Gives 0 to n - 1. An n of 0 is raised to 1, which avoids a division by zero and gives 0,
        // so callers must check for an empty list themselves.
        const auto below = [&](qsizetype n) {
            return static_cast<qsizetype>(random() % static_cast<unsigned>(std::max<qsizetype>(n, 1)));
        };
        // More marks than a chunk of the list holds, so that edits fall in different chunks.
        QList<Mark> marks;
        // The marks at 0, 5, 10, 15, 20 and 25 become arrows numbered 1 to 6; the rest alternate
        // between pen and line.
        for (int i = 0; i < 300; ++i)
            marks.append(i % 5 == 0 && i < 30 ? numberedArrow(i / 5 + 1)
                                              : markOf(i % 2 ? Tool::pen : Tool::line));
        // Only scenes that passed are stored here, and the cursor marks the current one, as in an
        // undo history.
        QList<Scene> states{Scene(marks, {stickerOf()})};
        qsizetype cursor = 0;
        ProjectStore::SceneValidator validator;
        const Size size{1, 1};
        int passed = 0;
        int refused = 0;
        for (int step = 0; step < 200; ++step) {
            // A copy, not a reference: the cursor and the list of states may both change before
            // this step ends.
            const Scene current = states[cursor];
            const qsizetype count = current.marks().size();
            Scene next = current;
            std::string what;
            // Does nothing when there are no marks, since below(0) would still give index 0. The
            // mark is drawn anew at each call.
            const auto onRandomMark = [&](const std::function<void(Mark&)>& edit) {
                if (count > 0)
                    next.updateMarks([&](MarkList& list) { edit(list[below(count)]); });
            };
            // Draws 0 to 14: fourteen cases are listed and 14 falls to the default, redo.
            switch (below(15)) {
            case 0:
                what = "add a numbered arrow";
                // Numbers run from 1 to 12 and the walk starts with 1 to 6 taken, so both new and
                // repeated numbers come up.
                next.updateMarks([&](MarkList& list) { list.append(numberedArrow(1 + below(12))); });
                break;
            case 1:
                what = "add a pen stroke";
                next.updateMarks([&](MarkList& list) { list.append(markOf(Tool::pen, 1, 2 + below(5))); });
                break;
            case 2:
                what = "add a stroke of 100,000 points";
                // Such strokes pile up in the kept scenes, which brings the limit on points across
                // the scene into play and not just the limit for one mark.
                next.updateMarks([&](MarkList& list) { list.append(markOf(Tool::pen, 1, 100'000)); });
                break;
            case 3:
                what = "add a text of 1,000,000 bytes";
                next.updateMarks([&](MarkList& list) {
                    Mark text = markOf(Tool::text);
                    text.text = QString(1'000'000, QLatin1Char('t'));
                    list.append(text);
                });
                break;
            case 4:
                what = "move a mark";
                onRandomMark([&](Mark& mark) { mark.translate(3, -2); });
                break;
            case 5:
                what = "a point not finite";
                onRandomMark([&](Mark& mark) { mark.points.append(Point{nan, 1}); });
                break;
            case 6:
                what = "width 0";
                onRandomMark([](Mark& mark) { mark.style.width = 0; });
                break;
            case 7:
                what = "renumber an arrow";
                // May hit a mark that is not an arrow. The number is valid either way, so only a
                // clash between numbered arrows can make this edit fail.
                onRandomMark([&](Mark& mark) { mark.number = 1 + below(12); });
                break;
            case 8:
                what = "delete some marks";
                next.updateMarks([&](MarkList& list) {
                    // Removes up to three marks at the same index, as the list closes up after
                    // each. From index 298 of 300, two go and the loop stops at the new end; on an
                    // empty list it does not run.
                    const qsizetype from = below(count);
                    for (qsizetype n = 1 + below(3); n > 0 && from < list.size(); --n)
                        list.removeAt(from);
                });
                break;
            case 9:
                what = "take the id of another mark";
                if (count > 1) {
                    // The mark drawn next may be the very one this id came from, in which case
                    // nothing changes and the scene stays valid.
                    const QUuid other = current.marks()[below(count)].id;
                    onRandomMark([&](Mark& mark) { mark.id = other; });
                }
                break;
            case 10:
                what = "allow or forbid repeated arrow numbers";
                // Changes no mark, so a validator that looked only at marks stored anew would miss
                // it. Forbidding repeats must bring up duplicates that were accepted while they
                // were allowed.
                next.allowsRepeatedArrowNumbers = !next.allowsRepeatedArrowNumbers;
                break;
            case 11:
                what = "move every mark";
                next.translate(1, 1);
                break;
            case 12:
                what = "insert a mark";
                // With count + 1 the position may also be the end of the list.
                next.updateMarks([&](MarkList& list) { list.insert(below(count + 1), markOf(Tool::line)); });
                break;
            case 13:
                what = "undo";
                // Stops at the oldest state, so an undo there gives the current scene again. Redo
                // does the same at the newest.
                cursor = std::max<qsizetype>(cursor - 1, 0);
                next = states[cursor];
                break;
            default:
                what = "redo";
                cursor = std::min(cursor + 1, states.size() - 1);
                next = states[cursor];
                break;
            }
            const std::string trace =
                "seed " + std::to_string(seed) + " step " + std::to_string(step) + ": " + what;
            // The order each edit brought up to date is the one normalizing the whole scene from the order
            // before the edit gives; undo and redo bring back a stored scene instead.
            if (what != "undo" && what != "redo") {
                Scene normalized = next;
                // Starts from the order before the edit and has the scene normalize it in full, as
                // the yardstick for the order the edit maintained step by step.
                normalized.setOrderedIDs(current.layerOrder());
                ASSERT_EQ(next.layerOrder(), normalized.layerOrder()) << trace;
                ASSERT_EQ(next.hasValidLayerOrder(), normalized.hasValidLayerOrder()) << trace;
            }
            const std::string full = answerOf([&] { ProjectStore::validateScene(next, size, false); });
            // The same validator serves the whole walk, refused scenes included, so a refusal that
            // spoiled what it remembers would show up in a later step.
            ASSERT_EQ(answerOf([&] { validator.validate(next, size); }), full) << trace;
            if (full == "passes") {
                ++passed;
                // After undo or redo the scene already is the state at the cursor, and some edits
                // change nothing; neither is recorded. A real change drops the states ahead of the
                // cursor first, as a new edit ends the chance to redo.
                if (!(next == states[cursor])) {
                    states.erase(states.begin() + cursor + 1, states.end());
                    states.append(next);
                    cursor = states.size() - 1;
                }
            } else {
                ++refused;
            }
        }
        // The walk tried both answers many times.
        EXPECT_GT(passed, 50);
        // Without these minimums the walk could agree trivially, for instance by passing nearly
        // every scene.
        EXPECT_GT(refused, 20);
    }
}

// One bad point among 100,000 marks: a project holding it is refused with its reason, and so is an edit
// that brings it, by a validator that checks the one mark the edit changed.
TEST(SceneValidator, OneBadPointAmongAHundredThousandMarks) {
    QList<Mark> marks;
    marks.reserve(Scene::maximumMarks);
    // Fills the scene to the maximum number of marks, so the count itself is still allowed and
    // only the bad point can cause a refusal.
    for (qsizetype i = 0; i < Scene::maximumMarks; ++i)
        marks.append(markOf(Tool::line));
    const Scene valid(marks, {});
    Scene broken = valid;
    // Writes one mark deep in the list and leaves the others shared with the valid scene, which is
    // what lets the validator check just this one.
    broken.updateMarks([](MarkList& list) { list[77'777].points.append(Point{std::nan(""), 0}); });
    const std::string reason = damaged + "invalid coordinates or colors";

    // As a project read checks it, assets and all.
    EXPECT_EQ(failureOf(broken, {1, 1}, true), reason);

    ProjectStore::SceneValidator validator;
    // This call makes the valid scene known; without it the validator would have nothing to
    // compare the broken scene with.
    validator.validate(valid, {1, 1});
    EXPECT_EQ(test::messageOf<CoreError>([&] { validator.validate(broken, {1, 1}); }), reason);
    // The refusal must not replace the remembered scene with the broken one.
    EXPECT_NO_THROW(validator.validate(valid, {1, 1})) << "the valid scene is still known";
}
