#include "../Shell/ShellTestSupport.h"
#include "Application/NotificationCenter.h"
#include "Canvas/CanvasSceneCache.h"
#include "Canvas/CanvasView.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "Editing/CanvasSceneHistory.h"
#include "Editing/SceneModel.h"
#include "History/ActionHistoryJournal.h"
#include "MemoryDefaults.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace zavo {
namespace {

// A document window over more marks than the canvas paints at once, driven as a user drives it: the
// pointer draws, the keys nudge and delete, undo steps back.
struct LargeSceneEditing : ::testing::Test {
    test::ShellFixture fixture;
    ImageDocument* document = nullptr;

    void SetUp() override {
        fixture.services.showsWindows = true;
        AppController& app = fixture.app();
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        LoadedDocument loaded;
        loaded.image = QImage(1600, 1000, QImage::Format_RGB32);
        loaded.image.fill(Qt::white);
        const InkStyle style(InkColor(0.2, 0.3, 0.9, 1), 2, 18, false, QString());
        QList<Mark> marks;
        for (qsizetype i = 0; i < 3 * CanvasSceneCache::previewedObjectLimit; ++i) {
            const double x = double(i * 37 % 1580), y = double(i * 53 % 980);
            marks.append(Mark(Tool::rectangle, {{x, y}, {x + 12, y + 9}}, QString(), style, 1));
        }
        loaded.scene = Scene(marks, {});
        loaded.name = QStringLiteral("Marks");
        DocumentRegistry::Opening how;
        how.imageWindow = true;
        app.documentRegistry().open(std::move(loaded), how);
        document = app.documentRegistry().imageDocuments().last();
        document->window()->resize(1500, 1000);
        document->setZoom(1);
    }

    // Whether the window shows, where the canvas is visible, what a canvas painting everything shows.
    bool showsTheScene() {
        CanvasView& canvas = document->canvas();
        if (!QTest::qWaitFor([&] { return !canvas.showsZoomPreview(); }, 60'000))
            return false;
        document->model().setSelected({});
        canvas.update();
        test::MemoryDefaults defaults;
        NotificationCenter center;
        SceneModel other(std::make_unique<CanvasSceneHistory>(
                             std::make_unique<CanvasHistory>(document->model().scene()), center),
                         defaults, center);
        CanvasView whole(other, canvas.logicalSize(), document->base(), center);
        whole.setZoom(canvas.zoom());
        const QImage exact = whole.renderedImage();
        QWidget* top = canvas.window();
        // Tiles made in the background reach the window when they are done, which a busy machine delays.
        return QTest::qWaitFor(
            [&] {
                const QImage screen = QGuiApplication::primaryScreen()->grabWindow(top->winId()).toImage();
                const QRect visible = canvas.visibleRegion().boundingRect();
                const double ratio = screen.devicePixelRatio();
                const QRect there(canvas.mapTo(top, visible.topLeft()) * ratio, visible.size() * ratio);
                return !visible.isEmpty() &&
                       screen.copy(there).convertToFormat(QImage::Format_RGB32) ==
                           exact.copy(QRect(visible.topLeft() * ratio, visible.size() * ratio))
                               .convertToFormat(QImage::Format_RGB32);
            },
            10'000);
    }
};

// Rectangles drawn and undone, nudges, and nudges undone fill the history's versions, each change after an
// undo keeping the undone branch as a version of its own. A Delete of the selected rectangle then either
// deletes it or, refused past the limit, leaves the scene as it was and says so at once; the window shows
// the scene throughout.
TEST_F(LargeSceneEditing, ADeletePastTheHistorysLimitIsToldAtOnceAndTheWindowShowsTheScene) {
    CanvasView& canvas = document->canvas();
    SceneModel& model = document->model();
    test::PointerScript pointer(canvas);
    constexpr int rounds = int(ActionHistoryJournal::maximumVersions);
    for (int round = 0; round < rounds; ++round) {
        model.selectTool(Tool::rectangle);
        const QPointF from(40 + round * 60, 40 + round * 40), to(90 + round * 60, 80 + round * 40);
        pointer.drag({from, (from + to) / 2, to});
        QTest::qWait(round % 3 * 10);
        document->undo();
        QTest::qWait(round % 2 * 10);
    }
    EXPECT_TRUE(showsTheScene()) << "drawn and undone";
    model.selectTool(Tool::select);
    for (int round = 0; round < rounds; ++round) {
        model.setSelected({model.scene().marks()[round * 13].id});
        QTest::keyClick(&canvas, round % 2 ? Qt::Key_Right : Qt::Key_Down);
        QTest::qWait(round % 3 * 10);
        document->undo();
    }
    EXPECT_TRUE(showsTheScene()) << "nudged and undone";

    const QString refusal =
        QStringLiteral("History version limit reached. Save the project and start a new document.");
    int refused = 0;
    for (int round = 0; round < 4; ++round) {
        const Scene before = model.scene();
        const Mark chosen = before.marks()[round * 29];
        model.setSelected({chosen.id});
        const std::size_t toasts = fixture.toasts.shown.size();
        QTest::keyClick(&canvas, Qt::Key_Delete);
        if (model.scene().marks().size() == before.marks().size() - 1) {
            EXPECT_FALSE(model.scene().layerOrder().contains(chosen.id)) << round;
        } else {
            ++refused;
            EXPECT_TRUE(model.scene() == before) << round;
            // Told by the events already waiting, not after the window's next paints.
            QCoreApplication::processEvents();
            ASSERT_GT(fixture.toasts.shown.size(), toasts) << round;
            EXPECT_EQ(fixture.toasts.shown.back().text, refusal) << round;
        }
    }
    EXPECT_GT(refused, 0) << "the sequence reaches the history's limit";
    EXPECT_TRUE(showsTheScene()) << "after the deletes";
}

} // namespace
} // namespace zavo
