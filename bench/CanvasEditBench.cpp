// Edits of a large scene as the user waits for them: the program's own document window opens a project
// file (a 3840 x 2160 picture under marks of every common kind, text in several fonts and sizes among
// them, and stickers) read by the program's own loader, and is shown, with every observer of the scene
// connected, and input reaches it the way the window system delivers it. Each figure runs from the input
// event to the end of the canvas's first paint after it, which shows the change; it is printed beside its
// goal as the median and the worst of its rounds. Qt's offscreen platform paints into memory as a real window
// does; what it leaves out is the copy of the finished frame to a display.
#include "BenchSupport.h"
#include "Canvas/CanvasView.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "Document/ImageEditorViews.h"
#include "Editing/SceneModel.h"
#include "Foundation/OperationCancellation.h"
#include "Localization/Localizer.h"
#include "Preferences/UserDefaults.h"
#include "Rendering/SceneRenderer.h"
#include "Shell/AppController.h"
#include "Shell/AppServices.h"
#include "Shell/DocumentLoading.h"
#include "Storage/ProjectStore.h"
#include "WidgetTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace zavo;

namespace {

constexpr Size uhd{3840, 2160};

// Notes the end of each paint of the canvas: the paint is run here, then the clock is read.
class PaintClock : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || inside_)
            return false;
        inside_ = true;
        static_cast<QObject*>(watched)->event(event);
        inside_ = false;
        ++paints;
        ended = clock.nsecsElapsed();
        return true;
    }
    QElapsedTimer clock;
    int paints = 0;
    qint64 ended = 0;

private:
    bool inside_ = false;
};

QImage uhdPicture() {
    QImage picture(int(uhd.width), int(uhd.height), QImage::Format_RGB32);
    picture.fill(QColor(230, 236, 240));
    return picture;
}

// A user's scene of `count` marks, a tenth and more of them text, and a sticker for each thousand marks
// (ten at least), saved as a project as the program saves it. Made once for each count.
QString annotatedProject(qsizetype count) {
    static QTemporaryDir folder;
    static QHash<qsizetype, QString> made;
    if (const auto found = made.constFind(count); found != made.cend())
        return *found;
    Scene scene = bench::annotatedMarks(count, uhd);
    bench::addStickers(scene, std::max<qsizetype>(10, count / 1'000), uhd,
                       [](const QImage& image) { return SceneRenderer::encode(image); });
    ProjectSnapshot project;
    project.scene = scene;
    project.base = SceneRenderer::encode(uhdPicture());
    project.size = uhd;
    project.revision = QUuid::createUuid();
    const QString target = folder.filePath(QStringLiteral("Marks-%1.zavo").arg(count));
    ProjectStore::save(project, target.toStdString());
    made.insert(count, target);
    return target;
}

// The project opened as the program opens a file: read by its loader, named by the file.
LoadedDocument opened(const QString& path) {
    OperationCancellation cancellation;
    LoadedDocument loaded = DocumentLoading::load(path, cancellation);
    loaded.name = QFileInfo(path).completeBaseName();
    loaded.projectURL = path;
    return loaded;
}

LoadedDocument annotated(qsizetype count) {
    return opened(annotatedProject(count));
}

// The longest the window's thread goes without coming back to its event loop, where the window system's
// input waits: the gaps between the turns of a timer that fires at every turn of the loop, the first from
// when it is started.
class LoopHolds {
public:
    LoopHolds() {
        beat_.setInterval(0);
        QObject::connect(&beat_, &QTimer::timeout, [this] { turn(); });
    }
    void start() {
        clock_.start();
        last_ = 0;
        longest_ = 0;
        beat_.start();
    }
    // Stops counting, the present stretch included.
    double stop() {
        turn();
        beat_.stop();
        return longest_ / 1e6;
    }

private:
    void turn() {
        const qint64 now = clock_.nsecsElapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }
    QTimer beat_;
    QElapsedTimer clock_;
    qint64 last_ = 0, longest_ = 0;
};

// The application with English texts and preferences of its own, and one document, shown: by default
// the project of `count` marks read from its file. `openedMs`, when given, is told the milliseconds from
// handing the loaded document to the program to the end of the canvas's first paint, `exactMs` to the end of
// the first that shows the whole scene (a large scene's first picture is made in the background, the base
// image alone shown meanwhile), and `heldMs` the longest the window's thread was held meanwhile and while
// the work the opening left queued ran.
struct Window {
    explicit Window(qsizetype count) : Window(annotated(count)) {}
    explicit Window(LoadedDocument loaded, double* openedMs = nullptr, double* heldMs = nullptr,
                    double* exactMs = nullptr) {
        test::ensureWidgetApplication();
        localizer.setChoice(LocaleChoice::english);
        defaults = std::make_unique<UserDefaults>(folder.filePath("defaults.json"));
        services.defaults = defaults.get();
        services.localizer = &localizer;
        services.dataLocation = folder.filePath("share");
        services.showsWindows = true;
        services.alert = [](const QString&, const QString&) {
        };
        app = std::make_unique<AppController>(services);
        LoopHolds holds;
        holds.start();
        paints.clock.start();
        DocumentRegistry::Opening how;
        how.imageWindow = true;
        app->documentRegistry().open(std::move(loaded), how);
        document = app->documentRegistry().imageDocuments().last();
        canvas().installEventFilter(&paints);
        QWidget* shown = document->window();
        // The program shows the window itself, at once or, for a large scene, once its first picture is
        // made; it is shown here only if that never came.
        QElapsedTimer coming;
        coming.start();
        while (!shown->isVisible() && coming.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        shown->show();
        shown->activateWindow();
        QApplication::setActiveWindow(shown);
        (void)QTest::qWaitForWindowExposed(shown);
        QElapsedTimer limit;
        limit.start();
        while (paints.paints == 0 && limit.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (openedMs)
            *openedMs = paints.paints == 0 ? -1 : paints.ended / 1e6;
        inputAt = 0;
        const double exact = paints.paints == 0 ? -1 : toExact();
        if (exactMs)
            *exactMs = exact;
        canvas().setFocus();
        settle();
        const double held = holds.stop();
        if (heldMs)
            *heldMs = held;
    }
    ~Window() {
        if (document)
            canvas().removeEventFilter(&paints);
        for (ImageDocument* open : QList<ImageDocument*>(app->documentRegistry().imageDocuments()))
            delete open;
    }
    CanvasView& canvas() const { return document->canvas(); }
    SceneModel& model() const { return document->model(); }
    QWindow* handle() const { return document->window()->windowHandle(); }
    QPoint inWindow(Point scenePoint) const {
        const double z = canvas().zoom();
        return canvas().mapTo(document->window(), QPointF(scenePoint.x * z, scenePoint.y * z)).toPoint();
    }
    // Lets queued work of the step before run, so that it is not counted in the next one.
    void settle() {
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < 30)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Milliseconds from now, when the input is sent, to the end of the first paint of the canvas after it;
    // negative when nothing was painted within ten seconds.
    double toScreen(const std::function<void()>& input) {
        const int before = paints.paints;
        const qint64 start = paints.clock.nsecsElapsed();
        inputAt = start;
        input();
        QElapsedTimer limit;
        limit.start();
        while (paints.paints == before && limit.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (paints.paints == before)
            return -1;
        return (paints.ended - start) / 1e6;
    }
    // Milliseconds from now, when the input is sent, to the end of its handling or, when it causes a paint
    // soon after, to the end of that paint: a pointer moved over the canvas may change only the cursor.
    double toHandled(const std::function<void()>& input) {
        const int before = paints.paints;
        const qint64 start = paints.clock.nsecsElapsed();
        inputAt = start;
        input();
        const qint64 handled = paints.clock.nsecsElapsed();
        QElapsedTimer quiet;
        quiet.start();
        while (paints.paints == before && quiet.elapsed() < 30)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return ((paints.paints == before ? handled : paints.ended) - start) / 1e6;
    }
    // Milliseconds from the input of the last `toScreen` to the end of the first paint that shows no part
    // of the scene scaled from another zoom; negative when that did not come within ten seconds.
    double toExact() {
        QElapsedTimer limit;
        limit.start();
        if (canvas().showsZoomPreview()) {
            while (canvas().showsZoomPreview() && limit.elapsed() < 10'000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (canvas().showsZoomPreview())
                return -1;
            // The exact tiles are shown by the paint they ask for, unless it ran already.
            const int before = paints.paints;
            QElapsedTimer quiet;
            quiet.start();
            while (paints.paints == before && quiet.elapsed() < 500)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return (paints.ended - inputAt) / 1e6;
    }
    // The topmost object at the middle mark's first point, clicked with the selection tool.
    Point selectMiddle() {
        model().selectTool(Tool::select);
        model().setSelected({});
        const Point at = model().scene().marks()[model().scene().marks().size() / 2].points.first();
        QTest::mouseClick(handle(), Qt::LeftButton, {}, inWindow(at));
        settle();
        return at;
    }

    QTemporaryDir folder;
    Localizer localizer;
    std::unique_ptr<UserDefaults> defaults;
    AppServices services;
    std::unique_ptr<AppController> app;
    ImageDocument* document = nullptr;
    PaintClock paints;
    qint64 inputAt = 0;
};

// One window at a time, opened anew for each figure: the history of a large scene holds only so many
// edits within its editing budget, and past it the model refuses the edits of the next figure's rounds.
std::unique_ptr<Window>& openWindow() {
    static std::unique_ptr<Window> shown;
    return shown;
}

Window& window(qsizetype count) {
    std::unique_ptr<Window>& shown = openWindow();
    if (!shown)
        shown = std::make_unique<Window>(count);
    return *shown;
}

double goalFor(qsizetype count, double large) {
    return count <= 1'000 ? 16 : large;
}

// Every round is held to `goal`. The drag step of a large scene is held to it at the median, and each of
// its rounds, as every edit of such a scene, to `worstGoal`.
void report(benchmark::State& state, std::vector<double> times, double goal,
            std::optional<double> worstGoal = std::nullopt) {
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    state.counters["median_ms"] = median;
    state.counters["worst_ms"] = times.back();
    state.counters["goal_ms"] = goal;
    if (worstGoal) {
        state.counters["worst_goal_ms"] = *worstGoal;
        state.SetLabel(median <= goal && times.back() <= *worstGoal
                           ? "meets its goal at the median and in every round"
                           : "misses its goal");
    } else {
        state.SetLabel(times.back() <= goal ? "meets its goal in every round" : "misses its goal");
    }
}

// The rounds of one figure: a round whose input did not happen (a negative time) is counted apart, not
// timed.
struct Rounds {
    std::vector<double> times;
    int failed = 0;

    void add(benchmark::State& state, double ms) {
        if (ms < 0) {
            ++failed;
            state.SetIterationTime(0);
            return;
        }
        state.SetIterationTime(ms / 1e3);
        times.push_back(ms);
    }
    void conclude(benchmark::State& state, double goal, const char* noneHappened) const {
        state.counters["failed_rounds"] = failed;
        if (times.empty())
            state.SkipWithError(noneHappened);
        report(state, times, goal);
    }
};

// Runs `round` (which returns the milliseconds of one timed input, or a negative number when nothing was
// painted) once per iteration.
void measure(benchmark::State& state, double goal, const std::function<double(Window&)>& round) {
    Window& shown = window(state.range(0));
    Rounds rounds;
    for (auto _ : state) {
        const double ms = round(shown);
        shown.settle();
        rounds.add(state, ms);
    }
    rounds.conclude(state, goal, "no round's edit happened");
}

// A rectangle drawn where there is room: press, drag, release; timed from the release, which commits it.
// The rectangle is undone, untimed, before the next round. A scene at the limit takes no new mark: the
// scene of the limit's count is opened one mark short of it, so every round adds the last one. (Taking a
// mark away in each round instead filled the history's editing budget after a few rounds, and the model
// then refused the rounds' edits.)
void BM_NewMark(benchmark::State& state) {
    openWindow() = std::make_unique<Window>(std::min<qsizetype>(state.range(0), Scene::maximumMarks - 1));
    measure(state, goalFor(state.range(0), 50), [](Window& w) {
        w.model().selectTool(Tool::rectangle);
        const QPoint from = w.inWindow({100, 100}), to = w.inWindow({220, 180});
        QTest::mousePress(w.handle(), Qt::LeftButton, {}, from);
        QTest::mouseMove(w.handle(), (from + to) / 2);
        QTest::mouseMove(w.handle(), to);
        const qsizetype before = w.model().scene().marks().size();
        const double ms = w.toScreen([&] { QTest::mouseRelease(w.handle(), Qt::LeftButton, {}, to); });
        if (w.model().scene().marks().size() != before + 1) {
            qWarning() << "not drawn: tool" << int(w.model().tool()) << "selected"
                       << w.model().selected().size() << "marks" << before << "->"
                       << w.model().scene().marks().size();
            return -1.0;
        }
        w.settle();
        w.model().undo();
        return ms;
    });
}

// One step of a drag of the selected mark by the pointer, a few points at a time; press and release are
// not timed.
void BM_DragStep(benchmark::State& state) {
    Window& w = window(state.range(0));
    const Point at = w.selectMiddle();
    const QPoint start = w.inWindow(at);
    QTest::mousePress(w.handle(), Qt::LeftButton, {}, start);
    w.settle();
    int step = 0;
    std::vector<double> times;
    for (auto _ : state) {
        ++step;
        const QPoint to = start + QPoint(3 * step, 2 * step);
        const double ms = w.toScreen([&] { QTest::mouseMove(w.handle(), to); });
        if (ms < 0) {
            state.SkipWithError("nothing was painted");
            break;
        }
        state.SetIterationTime(ms / 1e3);
        times.push_back(ms);
        w.settle();
    }
    QTest::mouseRelease(w.handle(), Qt::LeftButton, {}, start + QPoint(3 * step, 2 * step));
    w.settle();
    w.model().undo();
    w.settle();
    report(state, times, goalFor(state.range(0), 16),
           state.range(0) > 1'000 ? std::optional<double>(50) : std::nullopt);
}

// The selected mark nudged by the Right key.
void BM_Nudge(benchmark::State& state) {
    window(state.range(0)).selectMiddle();
    measure(state, goalFor(state.range(0), 50),
            [](Window& w) { return w.toScreen([&] { QTest::keyClick(w.handle(), Qt::Key_Right); }); });
}

// The selected mark deleted by its key; put back, untimed, by undo.
void BM_Delete(benchmark::State& state) {
    measure(state, goalFor(state.range(0), 50), [](Window& w) {
        w.selectMiddle();
        const qsizetype before = w.model().scene().marks().size();
        const double ms = w.toScreen([&] { QTest::keyClick(w.handle(), Qt::Key_Delete); });
        if (w.model().scene().marks().size() != before - 1) {
            qWarning() << "not deleted: selected" << w.model().selected().size() << "focus"
                       << QApplication::focusWidget();
            return -1.0;
        }
        w.settle();
        w.model().undo();
        return ms;
    });
}

// A nudge undone by Ctrl+Z.
void BM_Undo(benchmark::State& state) {
    measure(state, goalFor(state.range(0), 50), [](Window& w) {
        w.selectMiddle();
        QTest::keyClick(w.handle(), Qt::Key_Right);
        w.settle();
        const Scene nudged = w.model().scene();
        const double ms = w.toScreen([&] { QTest::keyClick(w.handle(), Qt::Key_Z, Qt::ControlModifier); });
        return w.model().scene() == nudged ? -1.0 : ms;
    });
}

// The selected mark nudged, untimed, so that the pointer input after it is the first the canvas sees of
// the changed scene.
bool nudged(Window& w) {
    const Scene before = w.model().scene();
    w.model().moveSelection(1, 0);
    w.settle();
    if (w.model().scene() == before) {
        qWarning() << "not nudged: selected" << w.model().selected().size();
        return false;
    }
    return true;
}

// The pointer moved over the canvas, no button down, just after an edit.
void BM_HoverAfterEdit(benchmark::State& state) {
    window(state.range(0)).selectMiddle();
    int step = 0;
    measure(state, goalFor(state.range(0), 50), [&step](Window& w) {
        if (!nudged(w))
            return -1.0;
        const MarkList& marks = w.model().scene().marks();
        const QPoint to = w.inWindow(marks[marks.size() / 3].points.first()) + QPoint(step++ % 7, 0);
        return w.toHandled([&] { QTest::mouseMove(w.handle(), to); });
    });
}

// The selection tool pressed on a mark just after an edit, to the paint that shows it selected; two marks
// are pressed in turn, so that each press changes the selection. The release is not timed.
void BM_PressAfterEdit(benchmark::State& state) {
    Window& shown = window(state.range(0));
    shown.selectMiddle();
    const MarkList& marks = shown.model().scene().marks();
    const QUuid targets[] = {marks[marks.size() / 3].id, marks[2 * marks.size() / 3].id};
    int step = 0;
    measure(state, goalFor(state.range(0), 50), [&](Window& w) {
        if (!nudged(w))
            return -1.0;
        const QUuid target = targets[step++ % 2];
        std::optional<Point> at;
        for (const Mark& mark : w.model().scene().marks())
            if (mark.id == target)
                at = mark.points.first();
        if (!at)
            return -1.0;
        const QPoint where = w.inWindow(*at);
        const QSet<QUuid> before = w.model().selected();
        const double ms = w.toScreen([&] { QTest::mousePress(w.handle(), Qt::LeftButton, {}, where); });
        QTest::mouseRelease(w.handle(), Qt::LeftButton, {}, where);
        if (w.model().selected() == before) {
            qWarning() << "the press did not change the selection";
            return -1.0;
        }
        return ms;
    });
}

// The selection tool pressed on a mark of a window just opened, to the paint that shows it selected; each
// round opens the window anew. The press comes once the window's work in the background has ended, as a
// user's click comes a moment after the picture shows.
void BM_FirstPress(benchmark::State& state) {
    Rounds rounds;
    for (auto _ : state) {
        openWindow().reset();
        Window& w = window(state.range(0));
        (void)CanvasSceneCache::waitForBackgroundWork(10'000);
        w.settle();
        w.model().selectTool(Tool::select);
        const MarkList& marks = w.model().scene().marks();
        const QPoint where = w.inWindow(marks[marks.size() / 3].points.first());
        const double ms = w.toScreen([&] { QTest::mousePress(w.handle(), Qt::LeftButton, {}, where); });
        QTest::mouseRelease(w.handle(), Qt::LeftButton, {}, where);
        rounds.add(state, w.model().selected().isEmpty() ? -1.0 : ms);
    }
    rounds.conclude(state, goalFor(state.range(0), 50), "no round's press selected a mark");
}

// A wheel event over the middle of the view, turned the way `delta` says.
void wheel(Window& w, QPoint angle, QPoint pixels) {
    QWidget* viewport = w.document->scroll().viewport();
    const QPointF at = QPointF(viewport->rect().center());
    QWheelEvent event(at, viewport->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &event);
}

// Times one notch of the wheel turned `notches` (+1 in, -1 out): to the first paint, which may show a
// large scene scaled from the zoom before, and, apart, to the paint that shows it exactly.
double zoomRound(Window& w, int notches, std::vector<double>& exact) {
    const double before = w.canvas().zoom();
    const double ms = w.toScreen([&] { wheel(w, QPoint(0, 120 * notches), QPoint()); });
    if (w.canvas().zoom() == before || ms < 0)
        return -1.0;
    const double whole = w.toExact();
    if (whole >= 0)
        exact.push_back(whole);
    return ms;
}

void reportExact(benchmark::State& state, std::vector<double> exact) {
    if (exact.empty())
        return;
    std::sort(exact.begin(), exact.end());
    state.counters["exact_median_ms"] = exact[exact.size() / 2];
}

// One notch of the wheel, in and out in turn: the zoom returned to was shown just before.
void BM_Zoom(benchmark::State& state) {
    int step = 0;
    std::vector<double> exact;
    measure(state, 50, [&](Window& w) { return zoomRound(w, step++ % 2 ? -1 : 1, exact); });
    reportExact(state, exact);
}

// One notch of the wheel after an edit, in and out in turn, so that no zoom's tiles but the current
// one's can be used: the edit, the selected mark nudged, is not timed.
void BM_ZoomAfterEdit(benchmark::State& state) {
    window(state.range(0)).selectMiddle();
    int step = 0;
    std::vector<double> exact;
    measure(state, 50, [&](Window& w) {
        if (!nudged(w))
            return -1.0;
        return zoomRound(w, step++ % 2 ? -1 : 1, exact);
    });
    reportExact(state, exact);
}

// One step of a touchpad's scroll, down and up in turn, at twice the fitting zoom so there is room.
void BM_Scroll(benchmark::State& state) {
    Window& shown = window(state.range(0));
    shown.document->setZoom(std::min(shown.canvas().zoom() * 2, 1.0));
    shown.settle();
    int step = 0;
    measure(state, 50, [&step](Window& w) {
        const int direction = step++ % 2 ? -60 : 60;
        return w.toScreen([&] { wheel(w, QPoint(0, direction), QPoint(0, direction)); });
    });
}

// A project at the limits, saved as the program saves it: the most marks a scene holds over the picture,
// text among them, and the most stickers, each a picture of its own. Made once.
QString limitsProject() {
    static QTemporaryDir folder;
    static const QString path = [] {
        Scene scene = bench::annotatedMarks(Scene::maximumMarks, uhd);
        bench::addStickers(scene, Scene::maximumStickers, uhd,
                           [](const QImage& image) { return SceneRenderer::encode(image); });
        ProjectSnapshot project;
        project.scene = scene;
        project.base = SceneRenderer::encode(uhdPicture());
        project.size = uhd;
        project.revision = QUuid::createUuid();
        const QString target = folder.filePath(QStringLiteral("Limits.zavo"));
        ProjectStore::save(project, target.toStdString());
        return target;
    }();
    return path;
}

// The project at the limits opened, scrolled and closed, each round anew. Opening is timed twice: the
// package read (which the program does off the window's thread) and the window's part, from the loaded
// project handed to it to the canvas's first paint, and apart to the first paint that shows the whole scene;
// beside the goal stands the longest the window's thread was held at a time while it opened. Each step of a
// touchpad's scroll, down and up in turn at twice the fitting zoom, and the close of the window are timed
// too.
void BM_ProjectAtTheLimits(benchmark::State& state) {
    const QString path = limitsProject();
    std::vector<double> reads, opens, exacts, holds, scrolls, closes;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        LoadedDocument loaded = opened(path);
        reads.push_back(clock.nsecsElapsed() / 1e6);
        if (loaded.scene.stickers().size() != Scene::maximumStickers) {
            state.SkipWithError("the project did not read back whole");
            return;
        }
        double opened = -1, held = -1, exact = -1;
        openWindow() = std::make_unique<Window>(std::move(loaded), &opened, &held, &exact);
        Window& w = *openWindow();
        if (opened < 0) {
            state.SkipWithError("the opened project was not painted");
            return;
        }
        opens.push_back(opened);
        holds.push_back(held);
        if (exact >= 0)
            exacts.push_back(exact);
        w.document->setZoom(std::min(w.canvas().zoom() * 2, 1.0));
        w.settle();
        for (int step = 0; step < 6; ++step) {
            const int direction = step % 2 ? -60 : 60;
            const double ms = w.toScreen([&] { wheel(w, QPoint(0, direction), QPoint(0, direction)); });
            if (ms >= 0)
                scrolls.push_back(ms);
            w.settle();
        }
        w.canvas().removeEventFilter(&w.paints);
        clock.restart();
        delete w.document;
        w.document = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        closes.push_back(clock.nsecsElapsed() / 1e6);
        openWindow().reset();
        state.SetIterationTime(opened / 1e3);
    }
    const auto figure = [&](const char* name, std::vector<double> times) {
        if (times.empty())
            return;
        std::sort(times.begin(), times.end());
        state.counters[std::string(name) + "_median_ms"] = times[times.size() / 2];
        state.counters[std::string(name) + "_worst_ms"] = times.back();
    };
    figure("read", reads);
    figure("open", opens);
    figure("open_exact", exacts);
    figure("open_hold", holds);
    figure("scroll", scrolls);
    figure("close", closes);
    state.counters["goal_ms"] = 50;
    const bool meets = !holds.empty() && !scrolls.empty() && !closes.empty() &&
                       *std::max_element(holds.begin(), holds.end()) <= 50 &&
                       *std::max_element(scrolls.begin(), scrolls.end()) <= 50 &&
                       *std::max_element(closes.begin(), closes.end()) <= 50;
    state.SetLabel(meets ? "opens, scrolls and closes within its goal" : "misses its goal");
}

// Every figure of the small scene first, then of the large one, so that each window opens once.
const bool registered = [] {
    benchmark::AddCustomContext(
        "road", "input through the window system's path to the end of the canvas's first paint after it, in "
                "the shown document window with every observer connected; left out: the copy of the finished "
                "frame to a display (Qt's offscreen platform paints into memory)");
    benchmark::AddCustomContext("zoom",
                                "the first paint after a zoom may show a large scene scaled from the "
                                "zoom before; exact_median_ms runs to the paint that shows it exactly");
    const struct {
        const char* name;
        void (*run)(benchmark::State&);
        int rounds;
    } figures[] = {{"Delete", BM_Delete, 12},
                   {"Undo", BM_Undo, 12},
                   {"DragStep", BM_DragStep, 30},
                   {"Nudge", BM_Nudge, 12},
                   {"Zoom", BM_Zoom, 12},
                   {"ZoomAfterEdit", BM_ZoomAfterEdit, 12},
                   {"NewMark", BM_NewMark, 12},
                   {"Scroll", BM_Scroll, 12},
                   {"HoverAfterEdit", BM_HoverAfterEdit, 12},
                   {"PressAfterEdit", BM_PressAfterEdit, 12},
                   {"FirstPress", BM_FirstPress, 5}};
    for (const qsizetype count : {1'000, 100'000})
        for (const auto& figure : figures)
            benchmark::RegisterBenchmark(figure.name,
                                         [run = figure.run](benchmark::State& state) {
                                             openWindow().reset();
                                             run(state);
                                             // Closed while the application is still there: a
                                             // window left to the end of the program outlives it.
                                             openWindow().reset();
                                         })
                ->Arg(count)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(figure.rounds);
    benchmark::RegisterBenchmark("ProjectAtTheLimits",
                                 [](benchmark::State& state) {
                                     openWindow().reset();
                                     BM_ProjectAtTheLimits(state);
                                     openWindow().reset();
                                 })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    return true;
}();

} // namespace
