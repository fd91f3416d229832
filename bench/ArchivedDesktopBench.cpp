/*
 * Measures what an archived desktop adds to two actions in a document: committing a stroke, and
 * switching to a large display. Each has a baseline, a plain document for the first and a bare
 * rendering for the second. `Application` supplies the services and opens documents through the
 * registry, `twoDisplays` builds the archive, and `withStroke` derives the next scene to commit.
 * Opening documents and switching back happen before the timed loop or while the timer is paused.
 */
#include "DesktopHistory/DesktopHistoryArchive.h"
#include "DesktopHistory/DesktopSceneHistory.h"
#include "Document/ArchivedDesktopHistoryContext.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "History/CanvasHistory.h"
#include "Localization/Localizer.h"
#include "Preferences/UserDefaults.h"
#include "Rendering/SceneRenderer.h"
#include "Shell/AppController.h"
#include "Shell/AppServices.h"
#include "Shell/AppSessions.h"
#include "WidgetTestSupport.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace zavo;

namespace {

// An application object of its own, with English texts, its own preferences and no windows shown.
struct Application {
    Application() {
        // Comes first because a QWidget can only be made once an application object exists.
        test::ensureWidgetApplication();
        localizer.setChoice(LocaleChoice::english);
        defaults = std::make_unique<UserDefaults>(folder.filePath("defaults.json"));
        services.defaults = defaults.get();
        services.localizer = &localizer;
        services.dataLocation = folder.filePath("share");
        services.showsWindows = false;
        services.toast = {
            [] { return nullptr; },
            [](const QString&, TransientToastContent::Kind, QScreen*) { return std::make_unique<QWidget>(); },
            [](int, std::function<void()>) {
            }};
        services.alert = [](const QString&, const QString&) {
        };
        app = std::make_unique<AppController>(services);
    }
    ~Application() {
        // Runs while `app` is still alive. The loop walks a copy of the list, which stays valid
        // even if deleting a document changes the registry's own.
        for (ImageDocument* document : QList<ImageDocument*>(app->documentRegistry().imageDocuments()))
            delete document;
    }

    // A null `archive` gives a plain document. The result is the last entry in the registry, so
    // this relies on a new document being added at the end. The caller may delete it earlier;
    // otherwise the destructor does.
    ImageDocument& open(const QImage& image, std::shared_ptr<const DesktopHistoryArchive> archive,
                        Scene scene) {
        LoadedDocument loaded;
        loaded.image = image;
        loaded.scene = std::move(scene);
        loaded.name = QStringLiteral("Desk");
        loaded.desktopHistory = std::move(archive);
        app->documentRegistry().makeImageDocument(std::move(loaded));
        return *app->documentRegistry().imageDocuments().last();
    }

    // The order matters: members are destroyed from last to first, so `app` goes before the
    // preferences and the localizer that its services point to, and the folder goes last.
    QTemporaryDir folder;
    Localizer localizer;
    std::unique_ptr<UserDefaults> defaults;
    AppServices services;
    std::unique_ptr<AppController> app;
};

// Two displays with a few strokes each, the first chosen; `large` is the second display's size in points
// at two pixels per point.
std::shared_ptr<const DesktopHistoryArchive> twoDisplays(Size large) {
    DesktopSceneHistory history;
    // Both displays must be in the history before the loop looks up their journals.
    history.includeDisplays({{1, Scene()}, {2, Scene()}});
    const InkStyle style(InkColor(0.9, 0.1, 0.1, 1), 4, 18, false, QString());
    for (int i = 0; i < 10; ++i) {
        // Odd steps go to display 2 and even ones to display 1, so ten steps leave five strokes on
        // each.
        const DisplayID display = i % 2 ? 2 : 1;
        // This is a copy, so the new stroke reaches the history only through `commitJournals`.
        // Replaying it yields the display's latest scene, to which one more pen mark is added.
        ActionHistoryJournal journal = history.current().journals.at(display);
        Scene scene = journal.replay().scene;
        scene.updateMarks([&](MarkList& marks) {
            marks.append(
                Mark(Tool::pen, {Point{10.0 * i, 10}, Point{10.0 * i + 40, 60}}, QString(), style, 1));
        });
        journal.append(scene, "Pen", Date::now());
        history.commitJournals({{display, journal}});
    }
    return std::make_shared<const DesktopHistoryArchive>(history.archive(
        1, {{1, "Small"}, {2, "Large"}}, {{1, Size{800, 500}}, {2, large}}, {{1, 1.0}, {2, 2.0}}));
}

// Returns a copy of `scene` with one more rectangle and leaves the original as it is, so each
// commit brings a scene that differs from the document's current one.
Scene withStroke(const Scene& scene, int index) {
    const InkStyle style(InkColor(0.1, 0.1, 0.9, 1), 4, 18, false, QString());
    Scene next = scene;
    next.updateMarks([&](MarkList& marks) {
        // Thirty positions, 20 points apart, from 20 to 600; index 30 starts again at 20. Each
        // rectangle is 15 wide, so the rightmost ends at 615, inside the 800-point canvas.
        const double x = 20 + (index % 30) * 20;
        marks.append(Mark(Tool::rectangle, {Point{x, 100}, Point{x + 15, 160}}, QString(), style, 1));
    });
    return next;
}

// One stroke committed through the document's model, in a plain document and in one showing an
// archived desktop (committed into the shared history and projected back). Both start again before the
// history fills up; that is not timed.
void strokeRecorded(benchmark::State& state, bool archived) {
    Application application;
    const auto archive = twoDisplays(Size{1512, 982});
    const QImage blank =
        SceneRenderer::composite(std::nullopt, Scene(), Size{800, 500}, 1, std::nullopt, false, true);
    // Both variants start from the first display's five strokes, so the archive is the only
    // difference between them.
    const Scene first = DesktopSceneHistory::fromArchive(*archive).scenes().at(1);
    auto open = [&]() -> ImageDocument& {
        return application.open(blank, archived ? archive : nullptr, first);
    };
    ImageDocument* document = &open();
    int strokes = 0;
    for (auto _ : state) {
        // Copying the scene and adding the mark are timed too, equally in both variants.
        if (!document->model().commit(withStroke(document->model().scene(), strokes)))
            state.SkipWithError("commit refused");
        // After 80 commits the scene holds 85 marks, the 5 from the archive and 80 new ones, and a
        // fresh document takes over with 5 again. `strokes` itself keeps counting. The last
        // document is left to the destructor of `Application`.
        if (++strokes % 80 == 0) {
            state.PauseTiming();
            delete document;
            document = &open();
            state.ResumeTiming();
        }
    }
}
void strokeRecordedInAPlainDocument(benchmark::State& state) {
    strokeRecorded(state, false);
}
void strokeRecordedWithAnArchivedDesktop(benchmark::State& state) {
    strokeRecorded(state, true);
}
BENCHMARK(strokeRecordedInAPlainDocument)->Unit(benchmark::kMicrosecond);
BENCHMARK(strokeRecordedWithAnArchivedDesktop)->Unit(benchmark::kMicrosecond);

// Switching to a display of 3024 x 1964 pixels, against rendering its blank canvas alone. The way back
// to the small display is not timed.
void switchToA3024By1964Display(benchmark::State& state) {
    Application application;
    // The second display is 1512 x 982 points at a scale of 2, which makes 3024 x 1964 pixels.
    const auto archive = twoDisplays(Size{1512, 982});
    const QImage blank =
        SceneRenderer::composite(std::nullopt, Scene(), Size{800, 500}, 1, std::nullopt, false, true);
    ImageDocument& document =
        application.open(blank, archive, DesktopSceneHistory::fromArchive(*archive).scenes().at(1));
    // The document was opened with an archive, which is what gives it a context to dereference.
    ArchivedDesktopHistoryContext& context = *document.archivedHistoryContext();
    for (auto _ : state) {
        if (!context.selectDisplay(2))
            state.SkipWithError("switch refused");
        state.PauseTiming();
        // Puts display 1 back, so that each timed call is a real change of display and not a
        // repeated choice of the same one.
        context.selectDisplay(1);
        state.ResumeTiming();
    }
}
BENCHMARK(switchToA3024By1964Display)->Unit(benchmark::kMillisecond);

void blankCanvasOf3024By1964(benchmark::State& state) {
    // The pixel size is passed outright, twice the size in points, to match what the switch has to
    // draw. No document or application takes part.
    for (auto _ : state)
        benchmark::DoNotOptimize(SceneRenderer::compositeContent(std::nullopt, Scene(), Size{1512, 982}, 1,
                                                                 std::nullopt, false, QSize(3024, 1964)));
}
BENCHMARK(blankCanvasOf3024By1964)->Unit(benchmark::kMillisecond);

} // namespace
