#include "Canvas/CanvasSceneCache.h"
#include "CanvasTestSupport.h"
#include "HistoryTestSupport.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <functional>
#include <future>

namespace zavo::test {
namespace {

InkStyle ink(double width, InkColor colour = InkColor(0.9, 0.1, 0.1, 1)) {
    return InkStyle(colour, width, 18, false, QString());
}

// Overlapping marks of several kinds and a half-transparent sticker, so that painting any one of them
// again shows the layers above and below it.
Scene sample() {
    QList<Mark> marks{
        Mark(Tool::rectangle, {{20, 20}, {120, 90}}, QString(), ink(6), 1),
        Mark(Tool::arrow, {{30, 110}, {150, 40}}, QString(), ink(4, InkColor(0.1, 0.4, 0.9, 1)), 1),
        Mark(Tool::pen, {{60, 30}, {70, 60}, {95, 45}, {130, 100}}, QString(),
             ink(8, InkColor(0, 0.6, 0.2, 0.7)), 1),
        Mark(Tool::text, {{90, 100}}, QStringLiteral("Note"), ink(3), 1),
        Mark(Tool::number, {{160, 60}}, QString(), ink(3), 1),
        Mark(Tool::ellipse, {{100, 20}, {180, 130}}, QString(), ink(5, InkColor(0.5, 0.2, 0.6, 1)), 1),
    };
    Scene scene(marks, {});
    scene.updateStickers([](QList<Sticker>& stickers) {
        stickers.append(Sticker(smallPng(0xff00ffff), Rect(40, 50, 50, 30), 0.5, false, true, true));
    });
    return scene;
}

struct CanvasSceneCacheTests : CanvasFixture {
    // What a canvas that never painted before shows of `shown` at the zoom of ours.
    QImage fresh(const Scene& shown) const {
        MemoryDefaults otherDefaults;
        NotificationCenter otherCenter;
        SceneModel other(
            std::make_unique<CanvasSceneHistory>(std::make_unique<CanvasHistory>(shown), otherCenter),
            otherDefaults, otherCenter);
        CanvasView view(other, {200, 150}, sampleBase(200, 150), otherCenter);
        view.setZoom(canvas->zoom());
        return view.renderedImage();
    }
    void expectFresh(const char* step) {
        model.setSelected({});
        EXPECT_TRUE(canvas->renderedImage() == fresh(model.scene())) << step;
    }
    // Commits the scene changed by `change`.
    void edit(const std::function<void(Scene&)>& change) {
        Scene scene = model.scene();
        change(scene);
        ASSERT_TRUE(model.commit(scene));
    }
};

// The canvas keeps what it painted and paints again only where the scene changed: after each kind of
// edit, what it shows must be what a canvas painting everything shows.
TEST_F(CanvasSceneCacheTests, EachEditShowsWhatAWholePaintShows) {
    ASSERT_TRUE(model.commit(sample()));
    expectFresh("first paint");
    edit([](Scene& s) { s.updateMarks([](MarkList& marks) { marks[2].points[1] = {90, 20}; }); });
    expectFresh("a point of the pen moved");
    edit([](Scene& s) { s.updateMarks([](MarkList& marks) { marks[0].visible = false; }); });
    expectFresh("the rectangle hidden");
    edit([](Scene& s) { s.updateMarks([](MarkList& marks) { marks.removeAt(1); }); });
    expectFresh("the arrow deleted");
    edit([](Scene& s) {
        s.updateMarks([](MarkList& marks) {
            marks.append(Mark(Tool::line, {{10, 140}, {190, 10}}, QString(), ink(7), 1));
        });
    });
    expectFresh("a line added");
    edit([](Scene& s) { s.moveObjects({s.marks()[0].id}, true); });
    expectFresh("the hidden rectangle brought to the front");
    edit([](Scene& s) { s.moveObjects({s.marks()[1].id}, false); });
    expectFresh("the pen sent to the back");
    edit([](Scene& s) {
        s.updateStickers([](QList<Sticker>& stickers) { stickers[0].frame = Rect(120, 90, 60, 40); });
    });
    expectFresh("the sticker moved");
    model.undo();
    expectFresh("the sticker's move undone");
    model.undo();
    model.undo();
    expectFresh("two more undone");
    canvas->setZoom(2);
    expectFresh("zoomed in");
    edit([](Scene& s) { s.updateMarks([](MarkList& marks) { marks[3].points[0] = {20, 30}; }); });
    expectFresh("the text moved at twice the size");
    canvas->setZoom(0.5);
    expectFresh("zoomed out");
    model.redo();
    expectFresh("redone");
}

// The canvas finds what to paint again by where the objects lie: a mark reaching far beyond the picture,
// one far off brought into view, and marks before others taken away or put in, each show as a whole paint
// shows them.
TEST_F(CanvasSceneCacheTests, MarksNearAndFarFromThePictureShowAsAWholePaintShows) {
    Scene scene = sample();
    scene.updateMarks([](MarkList& marks) {
        marks.append(Mark(Tool::line, {{-6000, 70}, {6000, 85}}, QString(), ink(5), 1));
        marks.append(Mark(Tool::rectangle, {{9e6, 9e6}, {9e6 + 40, 9e6 + 30}}, QString(), ink(4), 1));
        marks.append(Mark(Tool::ellipse, {{-9e6, 20}, {9e6, 60}}, QString(), ink(3), 1));
    });
    ASSERT_TRUE(model.commit(scene));
    expectFresh("first paint");
    const struct {
        const char* name;
        std::function<void(MarkList&)> change;
    } edits[] = {
        {"the far-off rectangle brought over the picture's corner",
         [](MarkList& marks) {
             marks[7].points = {{-20, -10}, {60, 40}};
         }},
        {"the long line moved down",
         [](MarkList& marks) {
             marks[6].points = {{-6000, 120}, {6000, 100}};
         }},
        {"the wide ellipse hidden",
         [](MarkList& marks) {
             marks[8].visible = false;
         }},
        {"the first mark taken away",
         [](MarkList& marks) {
             marks.removeAt(0);
         }},
        {"a line put in below all",
         [](MarkList& marks) {
             marks.insert(0, Mark(Tool::line, {{0, 150}, {200, 0}}, QString(), ink(9), 1));
         }},
        {"the long line taken away",
         [](MarkList& marks) {
             marks.removeAt(6);
         }},
        {"the rectangle sent far off again",
         [](MarkList& marks) {
             marks[6].points = {{-9e6, 5}, {-9e6 + 40, 35}};
         }},
    };
    for (const auto& [name, change] : edits) {
        edit([&](Scene& s) { s.updateMarks(change); });
        expectFresh(name);
    }
}

// A drag shows the dragged mark where the pointer is and the marks it leaves as they are.
TEST_F(CanvasSceneCacheTests, ADragShowsTheDraggedSceneAsAWholePaintDoes) {
    ASSERT_TRUE(model.commit(sample()));
    model.selectTool(Tool::select);
    const Mark number = model.scene().marks()[4];
    model.setSelected({number.id});
    // The selection's chrome is not the subject here.
    canvas->showSelection = false;
    (void)canvas->renderedImage();
    pointer->press({160, 60});
    for (const QPointF to : {QPointF(150, 70), QPointF(120, 80), QPointF(60, 100)}) {
        pointer->move(to);
        ASSERT_TRUE(canvas->dragScene().has_value());
        EXPECT_TRUE(canvas->renderedImage() == fresh(*canvas->dragScene())) << to.x();
    }
    pointer->release({60, 100});
    expectFresh("released");
}

// More marks than a zoom of the scene is drawn for at once.
Scene largeScene() {
    QList<Mark> marks;
    for (int i = 0; i < int(CanvasSceneCache::previewedObjectLimit) + 200; ++i) {
        const Point at{double(i * 37 % 190), double(i * 53 % 140)};
        marks.append(Mark(i % 2 ? Tool::rectangle : Tool::line, {at, {at.x + 9, at.y + 6}}, QString(),
                          ink(1 + i % 3, InkColor(0.1 * (i % 10), 0.3, 0.6, 1)), 1));
    }
    return Scene(marks, {});
}

// More marks than a zoom is drawn for at once: the window first shows the tiles of the zoom before,
// scaled, and then, once its own are made, exactly what a whole paint shows. An edit meanwhile is shown
// exactly at once.
TEST_F(CanvasSceneCacheTests, AZoomOfALargeSceneEndsShowingWhatAWholePaintShows) {
    ASSERT_TRUE(model.commit(largeScene()));
    const auto shown = [&] {
        return canvas->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const auto exact = [&] {
        return fresh(model.scene()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    (void)shown();
    canvas->setZoom(2);
    (void)shown();
    EXPECT_TRUE(canvas->showsZoomPreview());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas->showsZoomPreview(); }, 20'000));
    EXPECT_TRUE(shown() == exact()) << "zoomed in";

    canvas->setZoom(1.5);
    (void)shown();
    EXPECT_TRUE(canvas->showsZoomPreview());
    Scene moved = model.scene();
    moved.updateMarks([](MarkList& all) { all[7].points[0] = {5, 5}; });
    ASSERT_TRUE(model.commit(moved));
    EXPECT_TRUE(shown() == exact()) << "edited while zooming";
    EXPECT_FALSE(canvas->showsZoomPreview());

    // The tiles made at this zoom before the edit show the scene before it: not used.
    canvas->setZoom(2);
    (void)shown();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas->showsZoomPreview(); }, 20'000));
    EXPECT_TRUE(shown() == exact()) << "back to a zoom shown before the edit";
}

// A large scene's first picture is made in the background: the window shows the base alone at once, and
// then what a whole paint shows, an edit made meanwhile included. A press finds what it finds on a canvas
// that made its hit index on demand.
TEST_F(CanvasSceneCacheTests, ALargeScenesFirstPictureComesFromTheBackgroundWithTheEditsMadeMeanwhile) {
    ASSERT_TRUE(model.commit(largeScene()));
    const auto shown = [&] {
        return canvas->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    EXPECT_TRUE(shown() == fresh(Scene()).convertToFormat(QImage::Format_ARGB32_Premultiplied))
        << "the base alone";
    EXPECT_TRUE(canvas->showsZoomPreview());
    Scene moved = model.scene();
    moved.updateMarks([](MarkList& all) { all[7].points = {{150, 130}, {260, 200}}; });
    ASSERT_TRUE(model.commit(moved));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas->showsZoomPreview(); }, 20'000));
    EXPECT_TRUE(shown() == fresh(model.scene()).convertToFormat(QImage::Format_ARGB32_Premultiplied));

    ASSERT_TRUE(CanvasSceneCache::waitForBackgroundWork(20'000));
    QCoreApplication::processEvents();
    MemoryDefaults otherDefaults;
    NotificationCenter otherCenter;
    SceneModel other(
        std::make_unique<CanvasSceneHistory>(std::make_unique<CanvasHistory>(model.scene()), otherCenter),
        otherDefaults, otherCenter);
    const CanvasView onDemand(other, {200, 150}, sampleBase(200, 150), otherCenter);
    for (const Point at : {Point{240, 190}, Point{175, 140}, Point{40, 40}, Point{100, 75}, Point{9, 3}}) {
        const std::optional<SceneObject> hit = canvas->object(at), expected = onDemand.object(at);
        EXPECT_EQ(hit ? hit->id() : QUuid(), expected ? expected->id() : QUuid()) << at.x << "," << at.y;
    }
    // Clear of every other mark.
    const std::optional<SceneObject> onMoved = canvas->object({240, 190});
    ASSERT_TRUE(onMoved.has_value());
    EXPECT_EQ(onMoved->id(), model.scene().marks()[7].id);
}

// A large scene's tiles being made in the background go on through the edits made meanwhile and are
// mended with them as they come, rather than begun again with each edit (a steady stream of edits kept
// them from ever coming). Edits past what is worth mending begin a tile again. Either way, once the tiles
// are in, the picture is what a whole paint shows.
TEST(CanvasSceneCacheBackgroundTiles, EditsWhileTilesAreMadeAreMendedIntoThem) {
    const QRect view(0, 0, 800, 600);
    constexpr double zoom = 4; // the 200 x 150 scene over 2 x 2 tiles
    const auto moveSeventh = [](int times) {
        return [times](MarkList& all, int step) {
            if (step < times)
                all[7].points = {{150.0 - step % 7, 130}, {160, 140.0 - step % 5}};
        };
    };
    const struct {
        const char* name;
        int steps;
        std::function<void(MarkList&, int)> edit;
        // Every tile made once: none begun again.
        bool eachTileOnce;
    } cases[] = {
        {"moved, deleted and added", 3,
         [](MarkList& all, int step) {
             if (step == 0)
                 all[7].points = {{150, 130}, {160, 140}};
             else if (step == 1)
                 all.removeAt(11);
             else
                 all.append(Mark(Tool::rectangle, {{10, 10}, {190, 140}}, QString(), ink(5), 1));
         },
         true},
        {"more edits than are worth mending", 140, moveSeventh(140), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::promise<void> release;
        const std::shared_future<void> gate = release.get_future().share();
        std::atomic<int> madeInBackground{0};
        const auto painters = [&](bool held) {
            CanvasSceneCache::Painters painters;
            painters.ink = [](const Mark& mark) {
                const double margin = mark.effectiveStrokeWidth() * 3;
                return CanvasView::annotationInkBounds(mark, 0).insetBy(-margin, -margin);
            };
            // A tile made in the background waits, so that every edit below comes while it is made.
            painters.base = [held, gate, &madeInBackground](QPainter& into, const QRect& area) {
                if (held && QThread::currentThread() != QCoreApplication::instance()->thread()) {
                    ++madeInBackground;
                    gate.wait();
                }
                into.fillRect(area, QColor(200, 220, 240));
            };
            return painters;
        };
        const auto paint = [&](CanvasSceneCache& cache, const Scene& scene, bool held) {
            QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            cache.paint(painter, view, scene, zoom, 1, painters(held), held);
            return image;
        };

        CanvasSceneCache cache;
        Scene scene = largeScene();
        (void)paint(cache, scene, true);
        const int threads = std::min(4, CanvasSceneCache::backgroundPool().maxThreadCount());
        const bool begun = QTest::qWaitFor([&] { return madeInBackground.load() >= threads; }, 20'000);
        EXPECT_TRUE(begun);
        for (int step = 0; begun && step < c.steps; ++step) {
            scene.updateMarks([&](MarkList& all) { c.edit(all, step); });
            (void)paint(cache, scene, true);
        }
        release.set_value();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                (void)paint(cache, scene, true);
                return !cache.previewing();
            },
            20'000));
        ASSERT_TRUE(CanvasSceneCache::waitForBackgroundWork(20'000));
        if (c.eachTileOnce) {
            EXPECT_EQ(madeInBackground.load(), 4);
        }
        CanvasSceneCache whole;
        EXPECT_TRUE(paint(cache, scene, true) == paint(whole, scene, false));
    }
}

// The scene dropped to where it is painted at once while its first picture was still measured: the older
// measures that come after must not stand for it, or the marks taken out would stay painted when put back.
// Later pictures (a new base image, as a crop gives) are painted at once, the marks never gone a moment.
TEST_F(CanvasSceneCacheTests, ALargeScenesFirstPictureOvertakenByAnEditIsNotUsed) {
    const Scene large = largeScene();
    ASSERT_TRUE(model.commit(large));
    const auto shown = [&] {
        return canvas->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const auto exact = [&] {
        return fresh(model.scene()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    (void)shown();
    Scene smaller = large;
    smaller.updateMarks([](MarkList& all) {
        for (int i = 0; i < 200; ++i)
            all.removeFirst();
    });
    ASSERT_TRUE(model.commit(smaller));
    EXPECT_TRUE(shown() == exact()) << "fewer marks, painted at once";
    ASSERT_TRUE(CanvasSceneCache::waitForBackgroundWork(20'000));
    QCoreApplication::processEvents();
    ASSERT_TRUE(model.commit(large));
    EXPECT_TRUE(shown() == exact()) << "the marks put back";

    canvas->updateImage(sampleBase(200, 150), {200, 150});
    EXPECT_TRUE(shown() == exact()) << "a new base image";
    EXPECT_FALSE(canvas->showsZoomPreview());
}

// The tiles of a zoom shown before are kept through edits and mended when it is shown again: after each
// kind of edit made at the other zoom, a zoom back shows what a canvas painting everything shows.
TEST_F(CanvasSceneCacheTests, AZoomBackAfterAnEditShowsWhatAWholePaintShows) {
    ASSERT_TRUE(model.commit(sample()));
    canvas->setZoom(2);
    expectFresh("at twice the size");
    canvas->setZoom(1);
    expectFresh("at the size");
    const struct {
        const char* step;
        std::function<void(Scene&)> change;
    } edits[] = {
        {"a point of the pen moved",
         [](Scene& s) {
             s.updateMarks([](MarkList& marks) { marks[2].points[1] = {90, 20}; });
         }},
        {"the rectangle hidden",
         [](Scene& s) {
             s.updateMarks([](MarkList& marks) { marks[0].visible = false; });
         }},
        {"the arrow deleted",
         [](Scene& s) {
             s.updateMarks([](MarkList& marks) { marks.removeAt(1); });
         }},
        {"a line added",
         [](Scene& s) {
             s.updateMarks([](MarkList& marks) {
                 marks.append(Mark(Tool::line, {{10, 140}, {190, 10}}, QString(), ink(7), 1));
             });
         }},
        {"the ellipse sent to the back",
         [](Scene& s) {
             s.moveObjects({s.marks()[3].id}, false);
         }},
        {"the sticker moved",
         [](Scene& s) {
             s.updateStickers([](QList<Sticker>& stickers) { stickers[0].frame = Rect(120, 90, 60, 40); });
         }},
    };
    for (const auto& e : edits) {
        edit(e.change);
        expectFresh(e.step);
        const double other = canvas->zoom() == 1 ? 2 : 1;
        canvas->setZoom(other);
        expectFresh((std::string(e.step) + ", then the zoom shown before").c_str());
    }
    model.undo();
    model.undo();
    canvas->setZoom(canvas->zoom() == 1 ? 2 : 1);
    expectFresh("two undone, then the zoom shown before");
}

// Each edit, its undo and its redo end showing exactly what a canvas painting everything shows, whether
// the canvas is painted whole or only where the window asks for it.
TEST_F(CanvasSceneCacheTests, EachEditUndoneAndRedoneShowsWhatAWholePaintShows) {
    const struct {
        const char* name;
        std::function<void(SceneModel&)> edit;
    } edits[] = {
        {"an arrow added",
         [](SceneModel& m) {
             m.selectTool(Tool::arrow);
             Scene s = m.scene();
             s.updateMarks([](MarkList& marks) {
                 marks.append(Mark(Tool::arrow, {{10, 20}, {150, 130}}, QString(), ink(5), 1));
             });
             ASSERT_TRUE(m.commit(s));
         }},
        {"the ellipse moved",
         [](SceneModel& m) {
             m.setSelected({m.scene().marks()[5].id});
             m.moveSelection(-40, 15);
         }},
        {"the arrow deleted",
         [](SceneModel& m) {
             m.setSelected({m.scene().marks()[1].id});
             m.deleteSelection();
         }},
        {"the pen's style changed",
         [](SceneModel& m) {
             m.selectTool(Tool::select);
             m.setSelected({m.scene().marks()[2].id});
             InkStyle style = m.scene().marks()[2].style;
             style.color = InkColor(0.9, 0.8, 0.1, 1);
             style.width = 14;
             m.updateStyle(style);
         }},
        {"the rectangle brought to the front",
         [](SceneModel& m) {
             m.setSelected({m.scene().marks()[0].id});
             m.reorder(true, false);
         }},
        {"the ellipse sent one step back",
         [](SceneModel& m) {
             m.setSelected({m.scene().marks()[5].id});
             m.reorder(false, true);
         }},
        // A mosaic is made of what lies below it: the scene is drawn whole while it holds one.
        {"a mosaic added",
         [](SceneModel& m) {
             Scene s = m.scene();
             s.updateMarks([](MarkList& marks) {
                 marks.append(Mark(Tool::mosaic, {{40, 30}, {110, 100}}, QString(), ink(3), 1));
             });
             ASSERT_TRUE(m.commit(s));
         }},
        {"everything cleared",
         [](SceneModel& m) {
             m.clear();
         }},
    };
    const auto shownWhole = [&] {
        return canvas->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const auto exact = [&] {
        return fresh(model.scene()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    canvas->showSelection = false;
    // The window paints when it gets to it: after the edit and after its undo, or not in between.
    for (const auto& [name, edit] : edits) {
        for (const bool paintsEdited : {true, false}) {
            for (const bool paintsUndone : {true, false}) {
                const std::string road = std::string(name) + (paintsEdited ? ", shown" : "") + ", undone" +
                                         (paintsUndone ? ", shown" : "") + ", redone";
                ASSERT_TRUE(model.commit(sample()));
                model.setSelected({});
                (void)shownWhole();
                const Scene before = model.scene();
                edit(model);
                ASSERT_FALSE(model.scene() == before) << road;
                const Scene edited = model.scene();
                const auto check = [&](const char* step) {
                    model.setSelected({});
                    // A part first, as the window asks for the area an edit changed.
                    (void)canvas->grab(QRect(0, 0, 30, 30));
                    EXPECT_TRUE(shownWhole() == exact()) << road << ": " << step;
                    EXPECT_TRUE(canvas->renderedImage() == fresh(model.scene())) << road << ": " << step;
                };
                if (paintsEdited)
                    check("edited");
                model.undo();
                if (paintsUndone)
                    check("undone");
                model.redo();
                check("redone");
                EXPECT_TRUE(model.scene() == edited) << road;
            }
        }
    }
}

// An arrow drawn with the pointer, undone and redone, is shown again whenever the window paints: while
// drawing, after the drawing, after the undo, or only at the end.
TEST_F(CanvasSceneCacheTests, AnArrowDrawnUndoneAndRedoneIsShownAgain) {
    const auto shownWhole = [&] {
        return canvas->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const auto exact = [&] {
        return fresh(model.scene()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    canvas->showSelection = false;
    for (const bool paintsDrawing : {true, false}) {
        for (const bool paintsDrawn : {true, false}) {
            for (const bool paintsUndone : {true, false}) {
                const std::string road = std::string(paintsDrawing ? "shown while drawn" : "drawn") +
                                         (paintsDrawn ? ", shown" : "") + ", undone" +
                                         (paintsUndone ? ", shown" : "") + ", redone";
                model.clear();
                model.selectTool(Tool::arrow);
                (void)shownWhole();
                pointer->press({40, 30});
                pointer->move({90, 70});
                if (paintsDrawing)
                    (void)shownWhole();
                pointer->move({160, 110});
                pointer->release({160, 110});
                ASSERT_EQ(model.scene().marks().size(), 1) << road;
                if (paintsDrawn)
                    (void)shownWhole();
                model.undo();
                ASSERT_TRUE(model.scene().marks().isEmpty()) << road;
                if (paintsUndone) {
                    EXPECT_TRUE(shownWhole() == exact()) << road << ": undone";
                }
                model.redo();
                ASSERT_EQ(model.scene().marks().size(), 1) << road;
                model.setSelected({});
                EXPECT_TRUE(shownWhole() == exact()) << road << ": redone";
            }
        }
    }
}

} // namespace
} // namespace zavo::test
