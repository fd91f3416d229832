/*
 * Checks the selection chrome the canvas shows around objects, meaning outlines, handles, cursors
 * and the crop and region displays, and how the canvas finds the object under a point. The chrome
 * tests commit marks, select some and read the resulting geometry, while the placement and line
 * snapping calculations are also called directly with plain rectangles and points. The two index
 * tests compare the canvas's answer with the scene's own hit test over many points, the second one
 * after a chain of edits, undos and redos. The last test compares rendered pictures with stored
 * ones.
 */
#include "Canvas/LineMeasurementGeometry.h"
#include "CanvasTestSupport.h"
#include "GoldenImage.h"
#include "HistoryTestSupport.h"
#include "Rendering/SceneRenderer.h"

#include <functional>
#include <random>

namespace zavo::test {
namespace {

InkStyle stroke(double width = 4) {
    return InkStyle(InkColor(0.9, 0.1, 0.1, 1), width, 18, false, QString());
}

Mark mark(Tool tool, QList<Point> points, double width = 4) {
    return Mark(tool, std::move(points), QString(), stroke(width), 1);
}

// Shares one canvas and model within a test, so zoom, tool, selection and hosting settings carry
// over from one check to the next until they are set again.
struct CanvasChrome : CanvasFixture {
    // Commits the marks and selects the given ones with the select tool.
    void show(QList<Mark> marks, QSet<QUuid> selected) {
        model.selectTool(Tool::select);
        ASSERT_TRUE(model.commit(Scene(std::move(marks), {}), selected));
        model.setSelected(selected);
    }
    // Asks for the chrome scene and not the committed one, so that during a drag the geometry
    // already follows the moved object.
    QList<SelectionChromeGeometry> geometry() { return canvas->selectionGeometry(canvas->chromeScene()); }
};

TEST_F(CanvasChrome, HandlesAreGrabbedExactlyWhereTheyAreDrawnAndNeverCoverInk) {
    const Mark box = mark(Tool::rectangle, {{40, 40}, {120, 100}});
    const Mark other = mark(Tool::pen, {{130, 20}, {190, 30}});
    show({box, other}, {box.id});
    // The same checks run at three zooms because a handle's size in scene units changes with the
    // zoom, and with it the room it needs beside the ink.
    for (double zoom : {1.0, 2.0, 0.5}) {
        canvas->setZoom(zoom);
        const auto g = geometry();
        ASSERT_EQ(g.size(), 1);
        ASSERT_EQ(g[0].controls.size(), 4);
        const QList<Rect> ink = canvas->paintedBounds(canvas->chromeScene());
        for (const SelectionControl& control : g[0].controls) {
            SCOPED_TRACE(control.role.index);
            EXPECT_EQ(control.role.kind, SelectionControlRole::Kind::corner);
            // `target` is the true corner of the box, while `center` is where the handle is drawn
            // and grabbed. The two differ because the handle has to stay clear of the ink.
            EXPECT_EQ(control.target, CanvasView::corners(box.bounds())[control.role.index]);
            const auto grabbed = canvas->selectedExteriorControl(control.center);
            ASSERT_TRUE(grabbed);
            EXPECT_EQ(*grabbed, control);
            EXPECT_EQ(canvas->cursorAt(control.center), Qt::CrossCursor);
            // The ink includes the pen mark that is not selected, whose stroke begins near the
            // box's top-right corner, so a handle may not cover a neighbour either.
            for (const Rect& r : ink)
                EXPECT_FALSE(control.hitRect.intersects(r));
            // The width is in scene units, so it must be 4 at zoom 2 and 16 at zoom 0.5 to come to
            // 8 on the screen.
            EXPECT_NEAR(control.visualRect.width() * zoom, 8, 1e-9); // same size on screen at every zoom
        }
    }
}

TEST_F(CanvasChrome, WhichObjectsGetOutlinesAndHandles) {
    Mark line = mark(Tool::line, {{20, 20}, {90, 60}});
    Mark arrow = mark(Tool::arrow, {{20, 120}, {90, 90}});
    Mark curve = mark(Tool::arrow, {{110, 120}, {180, 90}});
    curve.style.arrowKind = ArrowKind::curve;
    Mark locked = mark(Tool::rectangle, {{120, 20}, {180, 60}});
    locked.locked = true;
    Mark hidden = mark(Tool::ellipse, {{150, 20}, {190, 50}});
    hidden.visible = false;
    // A text mark without points cannot be stored; its ink is still asked for while it is edited.
    const Mark emptyText(Tool::text, {}, QStringLiteral("hello"), stroke(), 1);
    show({line, arrow, curve, locked, hidden}, {});

    using Kind = SelectionControlRole::Kind;
    // Gives one inner list for each outlined object. An empty inner list means an outline without
    // handles, and an empty outer list means no outline at all.
    const auto rolesOf = [&](const QSet<QUuid>& selected) {
        model.setSelected(selected);
        QList<QList<SelectionControlRole>> roles;
        for (const auto& g : geometry()) {
            roles.push_back(QList<SelectionControlRole>());
            for (const auto& c : g.controls)
                roles.last().append(c.role);
        }
        return roles;
    };
    using Roles = QList<QList<SelectionControlRole>>;
    EXPECT_EQ(rolesOf({line.id}),
              (Roles{{SelectionControlRole::endpoint(0), SelectionControlRole::endpoint(1)}}));
    // A straight arrow shows a handle at its start only, and the curved arrow below adds one for
    // its bend; neither lists its other end as a handle.
    EXPECT_EQ(rolesOf({arrow.id}), (Roles{{SelectionControlRole::endpoint(0)}}));
    EXPECT_EQ(rolesOf({curve.id}),
              (Roles{{SelectionControlRole::endpoint(0), SelectionControlRole::bend()}}));
    EXPECT_EQ(rolesOf({locked.id}), (Roles{{}}));             // outline only
    EXPECT_EQ(rolesOf({hidden.id}), (Roles{}));               // nothing at all
    EXPECT_EQ(rolesOf({line.id, arrow.id}), (Roles{{}, {}})); // two outlines, no handles
    EXPECT_EQ(canvas->annotationInkBounds(emptyText), Rect::zero());
    EXPECT_EQ(rolesOf({line.id})[0][0].kind, Kind::endpoint);

    // The desktop overlays show the chrome only with the select tool.
    canvas->hosting.requiresExplicitObjectSelection = true;
    model.setSelected({line.id});
    // The selection is set again after each change of tool, so the outcome depends on the tool and
    // not on whether the change kept the selection.
    model.selectTool(Tool::pen);
    model.setSelected({line.id});
    EXPECT_TRUE(geometry().isEmpty());
    model.selectTool(Tool::select);
    model.setSelected({line.id});
    EXPECT_EQ(geometry().size(), 1);

    // The marks listed before a selected one go: it is found again, and the hidden mark now in its old
    // place, or the mark on top, is not taken for it.
    canvas->hosting.requiresExplicitObjectSelection = false;
    model.setSelected({curve.id});
    ASSERT_EQ(geometry().size(), 1);
    Scene fewer = model.scene();
    // Removing two marks takes the curve from index 2 to index 0, and index 2 now holds the hidden
    // mark. Geometry remembered by position would therefore describe the wrong object.
    fewer.updateMarks([](MarkList& marks) {
        marks.removeFirst();
        marks.removeFirst();
    });
    ASSERT_TRUE(model.commit(fewer, QSet<QUuid>{curve.id}));
    const auto moved = geometry();
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved[0].id, curve.id);
    EXPECT_EQ(moved[0].inkBounds, canvas->annotationInkBounds(curve));
}

TEST_F(CanvasChrome, BlockedHandlesMoveOutwardAndGoMissingWhenNothingFits) {
    const QUuid id = QUuid::createUuid();
    const Rect ink(50, 50, 20, 20);
    // The handle is 8 x 8, wants to sit at (80, 80) and belongs to the corner at (70, 70). The
    // ink's centre is (60, 60), so the ray outward runs along the diagonal.
    const SelectionControlRequest request{SelectionControlRole::scale(), {70, 70}, {80, 80}, {8, 8}};
    // Free: the preferred place.
    auto placed = selectionChromePlacement::place(id, ink, {request}, {ink}, std::nullopt, 1);
    ASSERT_EQ(placed.size(), 1);
    EXPECT_EQ(placed[0].center, (Point{80, 80}));
    // Ink around the preferred place: pushed along the ray from the ink's centre in 12-point steps.
    placed =
        selectionChromePlacement::place(id, ink, {request}, {ink, Rect(72, 72, 16, 16)}, std::nullopt, 1);
    ASSERT_EQ(placed.size(), 1);
    // A 12-point step along the diagonal is about 8.49 on each axis. The handle with its margin
    // reaches 6 points from its centre and the ink ends at 88. After one step it begins at about
    // 82.5 and still overlaps; after two it begins at about 91 and is clear.
    const double step = 12 / std::sqrt(2.0);
    EXPECT_NEAR(placed[0].center.x, 80 + 2 * step, 1e-9);
    EXPECT_NEAR(placed[0].center.y, 80 + 2 * step, 1e-9);
    // Everything covered and no viewport to spread into: no handle.
    placed = selectionChromePlacement::place(id, ink, {request}, {Rect(-1000, -1000, 3000, 3000)},
                                             std::nullopt, 1);
    EXPECT_TRUE(placed.isEmpty());
    // A viewport keeps the handle inside it.
    placed = selectionChromePlacement::place(id, ink, {request}, {ink}, Rect(0, 0, 76, 76), 1);
    ASSERT_EQ(placed.size(), 1);
    // The preferred centre (80, 80) is outside a viewport that ends at 76, so the handle has to be
    // placed elsewhere, with its whole hit area inside.
    EXPECT_TRUE(Rect(0, 0, 76, 76).contains(placed[0].hitRect));
}

// Ink only touching a handle's place along an edge leaves it free; ink across it by a hair, or a line of
// no width through it or along its edge, blocks it.
TEST_F(CanvasChrome, HandlesAreBlockedByInkThatMeetsTheirPlace) {
    const QUuid id = QUuid::createUuid();
    const Rect ink(50, 50, 20, 20);
    // Preferred at (80, 80): the handle's place with its margin is 74 to 86 on both axes.
    const SelectionControlRequest request{SelectionControlRole::scale(), {70, 70}, {80, 80}, {8, 8}};
    // An edge at exactly 86 leaves the place free, while 85.5 reaches half a point into it. A
    // width of -10.5 from x = 96 covers the same 85.5 to 96, so the sign must not matter. A
    // rectangle without width has no area to overlap with, yet it blocks the place, even along the
    // edge.
    const struct {
        const char* name;
        Rect other;
        bool blocks;
    } cases[] = {
        {"touching its right edge", Rect(86, 70, 10, 30), false},
        {"touching its top edge", Rect(70, 64, 30, 10), false},
        {"across its right edge by a hair", Rect(85.5, 70, 10, 30), true},
        {"the same, measured leftward", Rect(96, 70, -10.5, 30), true},
        {"a line of no width through it", Rect(80, 70, 0, 30), true},
        {"a line of no width along its edge", Rect(86, 70, 0, 30), true},
        {"wholly beside it", Rect(90, 70, 10, 30), false},
    };
    for (const auto& [name, other, blocks] : cases) {
        const auto placed =
            selectionChromePlacement::place(id, ink, {request}, {ink, other}, std::nullopt, 1);
        // A blocked handle is moved, not dropped, so one handle comes back in every case and only
        // its centre tells whether the preferred place was free.
        ASSERT_EQ(placed.size(), 1) << name;
        EXPECT_EQ(placed[0].center == (Point{80, 80}), !blocks) << name;
    }
}

// Only the results can be observed: asking twice gives the same geometry, another zoom gives a
// different one, and going back to zoom 1 gives the first again. A geometry kept from the wrong
// zoom would fail here.
TEST_F(CanvasChrome, GeometryIsCachedUntilItsKeyChanges) {
    const Mark box = mark(Tool::rectangle, {{40, 40}, {120, 100}});
    show({box}, {box.id});
    const auto first = geometry();
    EXPECT_EQ(geometry(), first);
    canvas->setZoom(2);
    EXPECT_NE(geometry(), first);
    canvas->setZoom(1);
    EXPECT_EQ(geometry(), first);
    // A move during a drag shows the moved outline at once.
    pointer->press({40, 70});
    pointer->move({50, 70});
    // Read while the button is still down. The press is on the middle of the left edge and the
    // pointer has moved 10 to the right, so the outline must be 10 further right before anything
    // is committed.
    EXPECT_NEAR(geometry()[0].inkBounds.minX(), first[0].inkBounds.minX() + 10, 1e-9);
    pointer->release({50, 70});
    // One action for showing the box and one for the drag; asking for the geometry during the drag
    // adds none.
    EXPECT_EQ(actions(), 2);
}

TEST_F(CanvasChrome, HitRadiiFollowTheObjectsSize) {
    const Mark shortLine = mark(Tool::line, {{10, 10}, {16, 10}});
    const Mark tinyNumber = mark(Tool::number, {{50, 50}});
    show({shortLine}, {});
    // The line is 6 points long and a third of that is 2, which keeps the areas around its two
    // ends from meeting. The radius stays 2 at zoom 4, so it is the line's length that sets it.
    EXPECT_DOUBLE_EQ(canvas->endpointHitRadius(shortLine, std::nullopt), 2);
    canvas->setZoom(4);
    EXPECT_DOUBLE_EQ(canvas->endpointHitRadius(shortLine, std::nullopt), 2);
    canvas->setZoom(1);
    const Rect nb = tinyNumber.bounds();
    // For a number it is a third of the shorter side, held between 1 and 12 at zoom 1.
    EXPECT_DOUBLE_EQ(canvas->endpointHitRadius(tinyNumber, std::nullopt),
                     std::min(std::max(std::min(nb.width(), nb.height()) / 3, 1.0), 12.0));

    // The object under a point: exact first, then within 8 view points.
    EXPECT_EQ(canvas->object({13, 10})->id(), shortLine.id);
    EXPECT_EQ(canvas->object({13, 19})->id(), shortLine.id);
    EXPECT_FALSE(canvas->object({13, 40}));
    canvas->setZoom(4);
    EXPECT_FALSE(canvas->object({13, 19}));

    // Shape corners and crop corners: ties go to the lower index; 10 view points still hit.
    canvas->setZoom(1);
    const Mark square = mark(Tool::rectangle, {{0, 0}, {2, 2}});
    EXPECT_EQ(canvas->shapeCorner({1, 1}, square), std::nullopt); // radius 1, centre is 1.41 away
    // (1, 0) is exactly 1 away from both upper corners of the square, so it is in reach of both
    // and the lower index wins.
    EXPECT_EQ(canvas->shapeCorner({1, 0}, square), 0);
    EXPECT_EQ(canvas->selectionControlIndex({30, 20}, Rect(20, 20, 20, 20)), 0);
    // One hundredth to the right of the middle, the right corner is 9.99 away and the left one
    // 10.01, so the tie is broken and only the right one is in reach.
    EXPECT_EQ(canvas->selectionControlIndex({30.01, 20}, Rect(20, 20, 20, 20)), 1);
    EXPECT_EQ(canvas->selectionControlIndex({30.02, 20}, Rect(20, 20, 20, 20)), 1);
    // The rectangle is 40 high here: the point is 11 from the upper corner and 29 from the lower,
    // both beyond 10.
    EXPECT_EQ(canvas->selectionControlIndex({20, 31}, Rect(20, 20, 20, 40)), std::nullopt);
}

// The canvas finds objects through an index of where each may be hit; it must find exactly what a walk
// over every object finds, at every zoom, for overlapping, hidden, locked and far-out objects.
TEST_F(CanvasChrome, IndexedHitTestsFindWhatTheSceneFinds) {
    // The seed is fixed, so a point that fails comes up again on the next run.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coordinate(-20, 220);
    const Tool tools[] = {Tool::rectangle, Tool::line, Tool::pen, Tool::ellipse, Tool::arrow, Tool::number};
    QList<Mark> marks;
    for (int i = 0; i < 120; ++i) {
        const Point a{coordinate(random), coordinate(random)};
        // The second point lies between 2.5 points before and 27.5 points after the first on each
        // axis, which gives small marks that often overlap. The tools take turns, and the stroke
        // widths run from 1 to 7.
        Mark m =
            mark(tools[i % 6], {a, {a.x + coordinate(random) / 8, a.y + coordinate(random) / 8}}, 1 + i % 7);
        // Every ninth mark is hidden and every fifth locked, so some, such as the first, are both.
        m.visible = i % 9 != 0;
        m.locked = i % 5 == 0;
        marks.append(m);
    }
    // The bounds of this line take in the whole area tested while its ink is only a diagonal. An
    // index that relied on bounds alone would find it everywhere.
    marks.append(mark(Tool::line, {{-5000, -5000}, {5000, 5000}}));
    QImage pixel(4, 4, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(Qt::blue);
    const QByteArray png = SceneRenderer::encode(pixel);
    Scene scene(marks, {Sticker(png, Rect(50, 50, 40, 40), 1, false, true, true),
                        Sticker(png, Rect(100, 20, 40, 40), 0, false, true, true)});
    ASSERT_TRUE(model.commit(scene));
    for (double zoom : {1.0, 3.0, 0.25}) {
        canvas->setZoom(zoom);
        for (int i = 0; i < 3000; ++i) {
            const Point p{coordinate(random), coordinate(random)};
            // Follows the canvas's rule in two passes: an exact hit wins, and only without one is
            // the tolerance of 8 view points tried. In scene units that is 8 at zoom 1, about 2.7
            // at zoom 3 and 32 at zoom 0.25. A single tolerant pass could prefer a near miss lying
            // on top to an exact hit beneath it.
            auto expected = model.scene().hitTest(p, 0);
            if (!expected)
                expected = model.scene().hitTest(p, 8 / zoom);
            const auto actual = canvas->object(p);
            // Fatal on purpose of the next check too: the ids can be compared only when both
            // searches agree that there is an object.
            ASSERT_EQ(actual.has_value(), expected.has_value()) << p.x << "," << p.y << " zoom " << zoom;
            if (actual) {
                ASSERT_EQ(actual->id(), expected->id()) << p.x << "," << p.y << " zoom " << zoom;
            }
        }
    }
}

// The index follows each edit where it changed the scene: after every kind of edit, done, undone and redone,
// it must still find exactly what a walk over every object finds, topmost first, at the zooms' tolerances.
TEST_F(CanvasChrome, IndexedHitTestsFollowEachEdit) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(0, 200);
    const Tool tools[] = {Tool::rectangle, Tool::line, Tool::ellipse, Tool::arrow, Tool::number, Tool::pen};
    // Draws from the shared random source, so each call gives a different mark even for the same
    // `i`, which settles only the tool and the stroke width.
    const auto scattered = [&](int i) {
        const Point a{coordinate(random), coordinate(random) * 0.75};
        return mark(tools[i % 6], {a, {a.x + 10 + coordinate(random) / 4, a.y + 10 + coordinate(random) / 5}},
                    1 + i % 5);
    };
    QList<Mark> marks;
    for (int i = 0; i < 60; ++i)
        marks.append(scattered(i));
    const QByteArray png = smallPng(0xff3366ff);
    ASSERT_TRUE(model.commit(Scene(marks, {Sticker(png, Rect(50, 40, 50, 40), 1, false, true, true),
                                           Sticker(png, Rect(120, 70, 40, 40), 1, false, true, true)})));
    const Scene first = model.scene();
    // Changes a copy of the current scene and commits it once, so that a step of the table can be
    // undone as one action.
    const auto edit = [this](const std::function<void(Scene&)>& change) {
        Scene scene = model.scene();
        change(scene);
        ASSERT_TRUE(model.commit(scene));
    };
    const auto expectWalkFound = [this](const std::string& step) {
        for (double zoom : {1.0, 0.25}) {
            canvas->setZoom(zoom);
            // Walks a fixed grid with a spacing of 4 points that begins outside the marks' area,
            // so a stale entry is noticed wherever it lies and not only near the edit.
            for (double x = -12; x < 215; x += 4)
                for (double y = -12; y < 165; y += 4) {
                    auto expected = model.scene().hitTest({x, y}, 0);
                    if (!expected)
                        expected = model.scene().hitTest({x, y}, 8 / zoom);
                    const auto actual = canvas->object({x, y});
                    ASSERT_EQ(actual.has_value(), expected.has_value())
                        << step << ": " << x << "," << y << " zoom " << zoom;
                    if (actual) {
                        ASSERT_EQ(actual->id(), expected->id())
                            << step << ": " << x << "," << y << " zoom " << zoom;
                    }
                }
        }
    };
    // The steps run in order and each builds on the scene left by the one before. The 60 marks
    // become 59 by the deletion, 60 by the addition and 61 by the insertion, so an index in a
    // later step refers to that changed list.
    const struct {
        const char* step;
        std::function<void()> change;
    } steps[] = {
        {"a mark moved",
         [&] {
             edit([](Scene& s) { s.updateMarks([](MarkList& m) { m[5].points = {{60, 50}, {150, 120}}; }); });
         }},
        {"a mark hidden",
         [&] {
             edit([](Scene& s) { s.updateMarks([](MarkList& m) { m[8].visible = false; }); });
         }},
        {"a mark deleted",
         [&] {
             edit([](Scene& s) { s.updateMarks([](MarkList& m) { m.removeAt(3); }); });
         }},
        {"a mark added",
         [&] {
             edit([&](Scene& s) { s.updateMarks([&](MarkList& m) { m.append(scattered(1)); }); });
         }},
        {"a mark put in among the others",
         [&] {
             // Inserting at 20 shifts the marks behind it by one, so entries kept by position
             // would point to the wrong marks afterwards.
             edit([&](Scene& s) { s.updateMarks([&](MarkList& m) { m.insert(20, scattered(0)); }); });
         }},
        {"a mark stored anew with another id",
         [&] {
             edit([&](Scene& s) { ASSERT_TRUE(s.replaceMark(30, scattered(2))); });
         }},
        {"a mark brought to the front",
         [&] {
             edit([](Scene& s) { s.moveObjects({s.marks()[0].id}, true); });
         }},
        {"a sticker sent to the back",
         [&] {
             edit([](Scene& s) { s.moveObjects({s.stickers()[1].id}, false); });
         }},
        {"a sticker moved",
         [&] {
             edit([](Scene& s) {
                 s.updateStickers([](QList<Sticker>& st) { st[0].frame = Rect(10, 90, 60, 50); });
             });
         }},
        {"a sticker deleted",
         [&] {
             edit([](Scene& s) { s.updateStickers([](QList<Sticker>& st) { st.removeAt(1); }); });
         }},
        {"the layer order reversed",
         [&] {
             edit([](Scene& s) {
                 // Turns the whole stacking order round without changing a single shape or
                 // position. Only the choice among overlapping objects differs, which an index
                 // that watches geometry alone would miss.
                 LayerOrder reversed;
                 for (qsizetype k = s.layerOrder().size() - 1; k >= 0; --k)
                     reversed.append(s.layerOrder().at(k));
                 s.setOrderedIDs(reversed);
             });
         }},
        {"undone",
         [&] {
             model.undo();
         }},
        {"undone twice more",
         [&] {
             model.undo();
             model.undo();
         }},
        {"redone",
         [&] {
             model.redo();
         }},
        {"undone to the first scene",
         [&] {
             // Of the eleven edits three have been undone and one redone, so at most nine remain
             // and the limit of 20 is enough. It also ends the loop if undo never reaches the
             // first scene.
             for (int i = 0; i < 20 && !(model.scene() == first); ++i)
                 model.undo();
             ASSERT_TRUE(model.scene() == first);
         }},
    };
    // Checks the untouched scene first, so that a failure after a later step can be put down to
    // following the edits.
    expectWalkFound("the first scene");
    for (const auto& step : steps) {
        step.change();
        expectWalkFound(step.step);
    }
}

TEST_F(CanvasChrome, RegionCaptureCursors) {
    canvas->setRegionCaptureMode(true);
    canvas->setSelectionRect(Rect(20, 20, 100, 80));
    model.selectTool(Tool::select);
    // The region spans x from 20 to 120 and y from 20 to 100. A point 3.9 outside an edge still
    // resizes it, and (17, 17), 3 outside two edges at once, resizes along the diagonal. Two
    // points inside the top edge, at (70, 22), the region is moved instead, as it is from its
    // middle with the select tool.
    const struct {
        Point at;
        Qt::CursorShape expected;
    } cases[] = {
        {{16.1, 60}, Qt::SizeHorCursor}, {{70, 16.1}, Qt::SizeVerCursor}, {{17, 17}, Qt::SizeFDiagCursor},
        {{70, 22}, Qt::OpenHandCursor},  {{70, 60}, Qt::OpenHandCursor},  {{170, 140}, Qt::ArrowCursor},
    };
    for (const auto& c : cases)
        EXPECT_EQ(canvas->captureCursor(c.at), c.expected) << c.at.x << "," << c.at.y;
    model.selectTool(Tool::pen);
    EXPECT_EQ(canvas->captureCursor({70, 60}), Qt::CrossCursor);    // the tool draws inside
    EXPECT_EQ(canvas->captureCursor({70, 22}), Qt::OpenHandCursor); // the border moves with any tool
}

TEST(LineMeasurementGeometry, SnapsToFortyFiveDegreeStepsInsideTheBounds) {
    const Rect bounds(0, 0, 100, 100);
    // The start is (20, 20). (50, 48) is 30 across and 28 down, so it goes onto the diagonal at
    // their mean of 29, giving (49, 49). (200, 20) is already horizontal and is stopped at the
    // right bound. (-50, -48) snaps to the diagonal and ends in the corner (0, 0). A drag of no
    // length stays at the start, and a scale of zero on one axis leaves the end unsnapped, since
    // no angle can be measured with it.
    const struct {
        Point end;
        Size scale;
        Point expected;
    } cases[] = {
        {{60, 24}, {1, 1}, {60, 20}},   {{50, 48}, {1, 1}, {49, 49}}, {{20, 90}, {1, 1}, {20, 90}},
        {{200, 20}, {1, 1}, {100, 20}}, {{20, 20}, {1, 1}, {20, 20}}, {{-50, -48}, {1, 1}, {0, 0}},
        {{60, 24}, {0, 1}, {60, 24}},
    };
    for (const auto& c : cases) {
        const Point p = LineMeasurementGeometry::snappedEndpoint({20, 20}, c.end, c.scale, bounds);
        EXPECT_NEAR(p.x, c.expected.x, 1e-9) << c.end.x << "," << c.end.y;
        EXPECT_NEAR(p.y, c.expected.y, 1e-9) << c.end.x << "," << c.end.y;
    }
}

// Pictures of the chrome at zoom 1 and 2: outlines, handles clear of the ink, the crop display with its
// label, and the region display with its handle circles.
TEST_F(CanvasChrome, GoldenPictures) {
    const Mark box = mark(Tool::rectangle, {{40, 40}, {110, 90}});
    const Mark line = mark(Tool::line, {{130, 30}, {180, 120}}, 3);
    show({box, line}, {box.id});
    for (double zoom : {1.0, 2.0}) {
        canvas->setZoom(zoom);
        model.setSelected({box.id});
        // The zoom is written without decimals, so 1.0 and 2.0 give picture names ending in zoom1
        // and zoom2.
        expectMatchesGolden(canvas->renderedImage(), QStringLiteral("canvas/chrome-box-zoom%1").arg(zoom));
        model.setSelected({line.id});
        expectMatchesGolden(canvas->renderedImage(), QStringLiteral("canvas/chrome-line-zoom%1").arg(zoom));
    }
    // Without a selection, no outline or handles of a mark get into the crop and region pictures.
    model.setSelected({});
    canvas->setZoom(1);
    canvas->setSelectionMode(true);
    canvas->setSelectionRect(Rect(30, 50, 120, 70));
    expectMatchesGolden(canvas->renderedImage(), QStringLiteral("canvas/crop-zoom1"));
    canvas->setSelectionMode(false);
    canvas->setRegionCaptureMode(true);
    // The rectangle is given again after the switch from crop to region mode, so the picture does
    // not depend on whether the change of mode keeps it.
    canvas->setSelectionRect(Rect(30, 50, 120, 70));
    canvas->setZoom(2);
    expectMatchesGolden(canvas->renderedImage(), QStringLiteral("canvas/region-zoom2"));
}

} // namespace
} // namespace zavo::test
