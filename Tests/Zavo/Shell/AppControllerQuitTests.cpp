/*
 * Checks when a request to quit ends the program, when it is refused and when it waits. The
 * terminate service is mostly replaced by a counter, so the test outlives a granted quit and can
 * go on asking. requestQuit() stands for the user's quit and is answered at once, while
 * requestTermination() stands for a signal and may be answered later. The last two tests destroy
 * the controller while background work is running and check that its destruction waits for that
 * work.
 */
#include "Canvas/CanvasSceneCache.h"
#include "Canvas/CanvasView.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "Foundation/JobScheduler.h"
#include "ImageSamples.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Output/ImageWorkQueue.h"
#include "ShellTestSupport.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace zavo {
namespace {

// A document that always has unsaved changes and no project file, so the review has to ask about
// it. It counts show() calls, which is how a test sees that the review brought it forward.
struct DirtyDocument : OpenDocument {
    std::optional<QString> projectURL() const override { return std::nullopt; }
    QString displayName() const override { return QStringLiteral("Dirty"); }
    void show() override { ++shows; }
    bool isDirty() const override { return true; }
    QWidget* window() const override { return nullptr; }
    int shows = 0;
};

TEST(AppControllerQuit, EveryQuitRequestGoesThroughTheReview) {
    const struct {
        const char* name;
        bool dirty;
        std::optional<QuitHost::Answer> answer;
        bool terminates;
        int documentShows;
    } cases[] = {
        {"nothing unsaved", false, std::nullopt, true, 0},
        {"dirty, cancel", true, QuitHost::Answer::cancel, false, 0},
        {"dirty, review documents", true, QuitHost::Answer::first, false, 1},
        {"dirty, quit without saving", true, QuitHost::Answer::quitWithoutSaving, true, 0},
    };
    for (const auto& c : cases) {
        test::ShellFixture fixture;
        int terminations = 0;
        fixture.services.terminate = [&] {
            ++terminations;
        };
        std::shared_ptr<DirtyDocument> document;
        fixture.services.makeDocument = [&](LoadedDocument) {
            // The loaded image is ignored. The test shares ownership of the document so that it
            // can read the count after the quit.
            document = std::make_shared<DirtyDocument>();
            return document;
        };
        AppController& app = fixture.app();
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        QStringList questions;
        app.quit().quitQuestion = [&](const QString& message, const QString&) {
            questions << message;
            // The row with nothing unsaved has no answer of its own. If it were asked after all,
            // cancel is returned and the recorded question fails the check below.
            return c.answer.value_or(QuitHost::Answer::cancel);
        };
        if (c.dirty) {
            app.files().importImageData(test::encoded(test::tracedImage(2, 2)));
            // The import has to end first, because an operation still running makes the quit
            // refuse without asking.
            ASSERT_TRUE(test::spinUntil([&] { return app.operations().isEmpty(); }));
            ASSERT_NE(document, nullptr);
        }
        // Opening a document may show it already, so only the calls made after this point are
        // counted for the review.
        const int shows = document ? document->shows : 0;
        app.quit().requestQuit();
        EXPECT_EQ(terminations, c.terminates ? 1 : 0) << c.name;
        EXPECT_EQ(questions, c.dirty ? QStringList{"There are unsaved projects"} : QStringList()) << c.name;
        EXPECT_EQ(app.quit().quitting(), c.terminates) << c.name;
        EXPECT_FALSE(app.quit().isReviewingTermination()) << c.name;
        if (document) {
            EXPECT_EQ(document->shows - shows, c.documentShows) << c.name;
        }
    }
}

TEST(AppControllerQuit, QuittingBeforeLaunchEndsAtOnceAndRunningWorkRefuses) {
    test::ShellFixture fixture;
    int terminations = 0;
    fixture.services.terminate = [&] {
        ++terminations;
    };
    AppController& app = fixture.app();
    app.quit().requestQuit();
    // The service only counts, so the same controller can still be launched below.
    EXPECT_EQ(terminations, 1);

    ASSERT_TRUE(app.applicationDidFinishLaunching());
    // Kept in a variable so the operation stays open through the refused quit, until finish() is
    // called.
    auto operation = app.operations().beginOperation("Exporting…", {});
    app.quit().requestQuit();
    EXPECT_EQ(terminations, 1);
    ASSERT_FALSE(fixture.toasts.shown.empty());
    EXPECT_EQ(fixture.toasts.shown.back().kind, TransientToastContent::Kind::information);
    operation->finish();
    app.quit().requestQuit();
    EXPECT_EQ(terminations, 2);
}

// A termination signal cannot try again in a moment, as the refusal asks of the user while the clipboard
// history updates: it waits for the update, then goes through the review.
TEST(AppControllerQuit, ATerminationSignalWaitsForTheClipboardHistoryUpdate) {
    // Reports an update in progress until the test clears the flag.
    struct UpdatingHistory : test::ShellFixture::IdleClipboardHistory {
        bool isBusy() const override { return busy; }
        bool busy = true;
    };
    test::ShellFixture fixture;
    int terminations = 0;
    fixture.services.terminate = [&] {
        ++terminations;
    };
    AppController& app = fixture.app();
    auto updating = std::make_unique<UpdatingHistory>();
    // Taken before the pointer is moved into the sessions, which own the object from then on; the
    // reference stays valid because the object itself does not move.
    UpdatingHistory& history = *updating;
    app.sessions().clipboardHistory = std::move(updating);
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    app.quit().requestQuit();
    EXPECT_EQ(terminations, 0) << "the menu's quit is refused";
    app.quit().requestTermination();
    app.quit().requestTermination();
    // Spins for the full 600 ms, since the condition is never true: the waiting signals must not
    // end the program while the history is busy.
    test::spinUntil([] { return false; }, 600);
    EXPECT_EQ(terminations, 0);
    history.busy = false;
    ASSERT_TRUE(test::spinUntil([&] { return terminations > 0; }));
    // Time for the second signal to start a review of its own, which would raise the count to 2.
    test::spinUntil([] { return false; }, 600);
    EXPECT_EQ(terminations, 1) << "two signals, one review";
}

// The program started with a damaged file shows its error alert; a termination signal then is no
// composing text to refuse over: the alert goes and the review lets the program end.
TEST(AppControllerQuit, ATerminationSignalUnderAnErrorAlertClosesItAndQuits) {
    test::ShellFixture fixture;
    // The real alert, whose own loop the signal arrives in.
    fixture.services.alert = nullptr;
    int terminations = 0;
    fixture.services.terminate = [&] {
        ++terminations;
    };
    AppController& app = fixture.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    const QString damaged = fixture.folder.filePath(QStringLiteral("damaged.png"));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();

    int requests = 0;
    int alertsLeftOpen = 0;
    QTimer watch;
    watch.setInterval(20);
    // The alert runs its own event loop, so the code after openFiles() may not be reached while it
    // is up. This timer still fires inside that loop: the first tick that finds the alert sends
    // the two signals, and later ticks count how long it stays.
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (requests == 0) {
            ++requests;
            app.quit().requestTermination();
            app.quit().requestTermination();
        } else if (++alertsLeftOpen > 100) {
            // Two seconds on: the alert stayed, so the test ends it rather than hang.
            modal->close();
        }
    });
    watch.start();
    app.files().openFiles({damaged});
    ASSERT_TRUE(test::spinUntil([&] { return requests > 0; }, 5000));
    ASSERT_TRUE(test::spinUntil([&] { return terminations > 0; }, 5000));
    // Leaves time for a second termination to show before the count is checked.
    test::spinUntil([] { return false; }, 300);
    EXPECT_EQ(terminations, 1);
    // One tick may still find the alert between the request and its closing.
    EXPECT_LE(alertsLeftOpen, 1);
    for (const auto& toast : fixture.toasts.shown)
        EXPECT_FALSE(toast.text.contains(QStringLiteral("composing"))) << toast.text.toStdString();
}

// A background job still running at quit is waited for: it never touches what the application object
// took down, and its late completion is dropped with its context.
TEST(AppControllerQuit, QuittingWaitsForTheJobStillRunning) {
    test::ShellFixture fixture;
    int terminations = 0;
    fixture.services.terminate = [&] {
        ++terminations;
    };
    AppController& app = fixture.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    // Atomic, as the job sets both flags from another thread while the test reads them.
    std::atomic<bool> started = false;
    std::atomic<bool> finished = false;
    int completions = 0;
    ImageWorkQueue::shared().perform<int>(
        OperationCancellation::make(),
        [&] {
            started = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            finished = true;
            return 1;
        },
        &app, [&](AsyncResult<int>) { ++completions; });
    // Waits until the job is running, not merely queued, so that the quit really meets work in
    // progress.
    ASSERT_TRUE(test::spinUntil([&] { return started.load(); }));

    app.quit().requestQuit();
    EXPECT_EQ(terminations, 1);
    // Destroys the application object about 300 ms before the job would end. It must return only
    // after the job has, so finished is checked directly afterwards with no further wait.
    fixture.controller.reset();
    EXPECT_TRUE(finished);
    EXPECT_EQ(JobScheduler::allJobCount(), 0);
    // Gives a completion that was already posted the chance to run. It must not, as its context,
    // the controller, is gone.
    QCoreApplication::processEvents();
    EXPECT_EQ(completions, 0);
}

// A zoom of a large scene shows it scaled from the zoom before while its own tiles are painted in the
// background, with the toolkit's painting, which the application's end takes down: quitting waits for them.
TEST(AppControllerQuit, QuittingWaitsForALargeScenesTilesPaintedInTheBackground) {
    test::ShellFixture fixture;
    fixture.services.showsWindows = true;
    AppController& app = fixture.app();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    LoadedDocument loaded;
    loaded.image = QImage(1600, 1200, QImage::Format_RGB32);
    loaded.image.fill(Qt::white);
    const InkStyle style(InkColor(0.2, 0.3, 0.9, 1), 3, 18, false, QString());
    QList<Mark> marks;
    for (qsizetype i = 0; i < 4 * CanvasSceneCache::previewedObjectLimit; ++i) {
        // Spreads the marks over the image: mark 50 is at (270, 290), from 1850 % 1580 and 2650 %
        // 1180. The limits leave room for the 12 by 9 size inside 1600 by 1200.
        const double x = double(i * 37 % 1580), y = double(i * 53 % 1180);
        marks.append(Mark(Tool::rectangle, {{x, y}, {x + 12, y + 9}}, QString(), style, 1));
    }
    loaded.scene = Scene(marks, {});
    loaded.name = QStringLiteral("Marks");
    DocumentRegistry::Opening how;
    how.imageWindow = true;
    app.documentRegistry().open(std::move(loaded), how);
    CanvasView& canvas = app.documentRegistry().imageDocuments().last()->canvas();
    (void)canvas.grab();
    // The grab before this painted the scene at the first zoom, which gives the preview something
    // to scale. The grab after it asks for the doubled zoom, whose tiles are not ready yet.
    canvas.setZoom(canvas.zoom() * 2);
    (void)canvas.grab();
    ASSERT_TRUE(canvas.showsZoomPreview()) << "the tiles of the new zoom are still being painted";

    fixture.controller.reset();
    // A wait of 0 gives the painting no time to catch up, so it must have ended while the
    // controller was being destroyed.
    EXPECT_TRUE(CanvasSceneCache::waitForBackgroundWork(0));
}

} // namespace
} // namespace zavo
