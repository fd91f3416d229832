/*
 * Follows a quit request through its review, its refusals and questions, and the teardown of the
 * sessions. QuitFixture launches the application and then swaps its sessions for fakes that share
 * one log, so the order of calls can be compared across them. A refusal shows as a toast, a
 * question goes to a replaceable callback, and a completed quit only raises a counter instead of
 * ending the process. The last test keeps the real clipboard history session to cover its start,
 * its busy phase and its stop.
 */
#include "Canvas/CanvasView.h"
#include "Capture/CaptureResult.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "Shell/CaptureResults.h"
#include "Shell/ClipboardHistorySession.h"
#include "ShellTestSupport.h"

#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace zavo {
namespace {

// Sessions that answer from plain fields and write every call into one shared list, so that the order
// across sessions shows.
struct Log {
    QStringList calls;
};

// Its defaults describe an active session with nothing pending, so an untouched fixture quits
// without a refusal or a question. A test changes the flags before it requests the quit.
struct FakeDesktop : DesktopControl {
    explicit FakeDesktop(Log& log) : log(log) {}
    Log& log;
    bool historyEdit = false;
    bool unsaved = false;
    bool inputsFinish = true;
    QList<QWidget*> overlays;
    bool active() const override { return true; }
    bool editingHistory() const override { return historyEdit; }
    bool hasUnsavedProject() const override { return unsaved; }
    bool finishInputs(bool commitComposition) override {
        // The bool is written as a digit: "desktop finishInputs 0" means the inputs were asked to
        // finish without committing a composition.
        log.calls << QStringLiteral("desktop finishInputs %1").arg(commitComposition);
        return inputsFinish;
    }
    void end(bool invalidate) override { log.calls << QStringLiteral("desktop end %1").arg(invalidate); }
    void saveDesktop() override { log.calls << "desktop save"; }
    QList<QWidget*> overlayPanels() const override { return overlays; }
};

struct FakeClipboard : ClipboardHistoryControl {
    explicit FakeClipboard(Log& log) : log(log) {}
    Log& log;
    bool busy = false;
    bool isBusy() const override { return busy; }
    void stop() override { log.calls << "clipboard stop"; }
    void showWindow() override {}
};

struct FakeRecognition : TextRecognitionControl {
    explicit FakeRecognition(Log& log) : log(log) {}
    Log& log;
    void cancel() override { log.calls << "ocr cancel"; }
};

// An active long capture refuses the quit only while its window list is empty, so tests set the
// two fields separately.
struct FakeLongCapture : LongCaptureControl {
    explicit FakeLongCapture(Log& log) : log(log) {}
    Log& log;
    bool isActive = false;
    QList<QWidget*> windows;
    bool active() const override { return isActive; }
    QList<QWidget*> presentationWindows() const override { return windows; }
    CanvasView* outputCanvas() const override { return nullptr; }
    void cancel() override { log.calls << "long capture cancel"; }
};

struct FakeBanners : BannerControl {
    explicit FakeBanners(Log& log) : log(log) {}
    Log& log;
    void dismissPopup(bool returnFocus) override {
        log.calls << QStringLiteral("banner dismiss %1").arg(returnFocus);
    }
};

struct FakeReminder : ReadingReminderControl {
    explicit FakeReminder(Log& log) : log(log) {}
    Log& log;
    void resetCurrentEvent() override { log.calls << "reminder reset"; }
    void closeSettingsWindow() override { log.calls << "reminder close settings"; }
};

// Owns the application together with the record of what a quit did: session calls, questions,
// toasts and terminations. Tests adjust the fakes after construction and then call requestQuit().
struct QuitFixture {
    QuitFixture() {
        // Installed before the first app() call, and it counts rather than exits, so a test can go
        // on to inspect the state after the quit.
        shell.services.terminate = [this] {
            ++terminations;
        };
        // Launching comes before the swap, so the real sessions see the launch and the fakes
        // record only what follows. Google Test's fatal assertions cannot be used in a
        // constructor, hence the plain expectation.
        EXPECT_TRUE(app().applicationDidFinishLaunching());
        AppSessions& sessions = app().sessions();
        sessions.desktop = std::make_unique<FakeDesktop>(log);
        // The application owns the fake; this raw pointer stays valid only as long as the session
        // is not replaced again.
        desktop = static_cast<FakeDesktop*>(sessions.desktop.get());
        sessions.clipboardHistory = std::make_unique<FakeClipboard>(log);
        clipboard = static_cast<FakeClipboard*>(sessions.clipboardHistory.get());
        sessions.ocr = std::make_unique<FakeRecognition>(log);
        sessions.longCapture = std::make_unique<FakeLongCapture>(log);
        longCapture = static_cast<FakeLongCapture*>(sessions.longCapture.get());
        sessions.advertisements = std::make_unique<FakeBanners>(log);
        sessions.readingReminder = std::make_unique<FakeReminder>(log);
        app().quit().quitQuestion = [this](const QString& message, const QString&) {
            questions << message;
            // The answer is read when the question is asked, so a test may change it after the
            // fixture is built.
            return answer;
        };
    }
    ~QuitFixture() {
        // Walks a copy of the list, since deleting documents can change the registry's own list.
        // This body runs before the members are destroyed, so the application still exists here.
        for (ImageDocument* open : QList<ImageDocument*>(app().documentRegistry().imageDocuments()))
            delete open;
    }
    AppController& app() { return shell.app(); }
    QStringList toasts() const {
        QStringList texts;
        for (const auto& shown : shell.toasts.shown)
            texts << shown.text;
        return texts;
    }

    test::ShellFixture shell;
    Log log;
    FakeDesktop* desktop = nullptr;
    FakeClipboard* clipboard = nullptr;
    FakeLongCapture* longCapture = nullptr;
    QStringList questions;
    QuitHost::Answer answer = QuitHost::Answer::quitWithoutSaving;
    int terminations = 0;
};

TEST(AppSessionsQuit, TheTeardownReachesEverySessionInOrder) {
    QuitFixture f;
    f.app().quit().requestQuit();
    EXPECT_EQ(f.terminations, 1);
    // The first call belongs to the review, which asks the desktop to finish its inputs. The rest
    // is the teardown, where the desktop ends after the other captures are cancelled and the
    // clipboard stops last.
    EXPECT_EQ(f.log.calls, QStringList({"desktop finishInputs 0", "banner dismiss 0", "reminder reset",
                                        "reminder close settings", "ocr cancel", "long capture cancel",
                                        "desktop end 1", "clipboard stop"}));
    EXPECT_TRUE(f.questions.isEmpty());
}

// A subsystem that plugs in later registers once and is launched with the program and torn down at
// quit after the sessions registered before it.
TEST(AppSessionsQuit, ARegisteredSessionIsLaunchedOnceAndTornDownLast) {
    struct Added : AppSession {
        explicit Added(Log& log) : log(log) {}
        void launch() override { log.calls << "added launch"; }
        void teardown() override { log.calls << "added teardown"; }
        Log& log;
    };
    test::ShellFixture shell;
    int terminations = 0;
    shell.services.terminate = [&] {
        ++terminations;
    };
    Log log;
    Added added(log);
    AppController& app = shell.app();
    // The registry takes a callable that yields the session, not the session itself.
    app.sessionRegistry().add([&] { return &added; });
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    // A second launch also reports success but must not launch the session again, so the log holds
    // a single "added launch".
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ(log.calls, QStringList{"added launch"});
    app.quit().requestQuit();
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(log.calls, QStringList({"added launch", "added teardown"}));
}

TEST(AppSessionsQuit, SessionsRefuseInTheReviewsOrder) {
    // The short texts the toast table shows for the review's messages.
    const QString clipboard = "Clipboard is updating. Quit again in a moment.";
    const QString history = "Apply or cancel the history edit first.";
    const QString composing = "Confirm the text you are composing first.";
    const QString background = "Finish or cancel background tasks before quitting.";
    // Earlier rows also set the obstacles of later ones. Expecting just one toast therefore proves
    // which check comes first, not merely that each check exists.
    const struct {
        const char* name;
        std::function<void(QuitFixture&)> setUp;
        QString toast;
    } cases[] = {
        {"clipboard busy before everything",
         [](QuitFixture& f) {
             // With the inputs below, four obstacles stand at once, yet only the clipboard's
             // message may appear.
             f.clipboard->busy = f.desktop->historyEdit = f.longCapture->isActive = true;
             f.desktop->inputsFinish = false;
         },
         clipboard},
        {"desktop history edit before composing",
         [](QuitFixture& f) {
             f.desktop->historyEdit = true;
             f.desktop->inputsFinish = false;
         },
         history},
        {"desktop text still composed", [](QuitFixture& f) { f.desktop->inputsFinish = false; }, composing},
        {"long screenshot without a window", [](QuitFixture& f) { f.longCapture->isActive = true; },
         background},
    };
    for (const auto& c : cases) {
        // A new fixture for each case keeps flags, toasts and log entries from carrying over.
        QuitFixture f;
        c.setUp(f);
        f.app().quit().requestQuit();
        EXPECT_EQ(f.terminations, 0) << c.name;
        EXPECT_EQ(f.toasts(), QStringList{c.toast}) << c.name;
        // The inputs may already have been asked by the time a later check refuses, so the sign
        // that no teardown began is the missing "desktop end 1".
        EXPECT_FALSE(f.log.calls.contains("desktop end 1")) << c.name;
        // A refused request must leave the quitting state off.
        EXPECT_FALSE(f.app().quit().quitting()) << c.name;
    }

    // A long screenshot with its windows on screen is the user's to finish: it does not refuse.
    QuitFixture f;
    QWidget controls;
    f.longCapture->isActive = true;
    // The widget is never shown; the difference from the refusing case above is that the list is
    // no longer empty.
    f.longCapture->windows = {&controls};
    f.app().quit().requestQuit();
    EXPECT_EQ(f.terminations, 1);
}

TEST(AppSessionsQuit, UnsavedDesktopAnnotationsAreAskedAboutOnlyWithoutDrafts) {
    // With drafts on, the prepared answer is cancel, so the single termination shows that no
    // question was asked. Choosing to save gives up this quit: it expects a save and 0
    // terminations.
    const struct {
        const char* name;
        bool draftsOn;
        QuitHost::Answer answer;
        QStringList questions;
        int terminations;
        bool saves;
    } cases[] = {
        {"drafts keep them", true, QuitHost::Answer::cancel, {}, 1, false},
        {"save desktop project",
         false,
         QuitHost::Answer::first,
         {"There are unsaved desktop annotations"},
         0,
         true},
        {"cancel", false, QuitHost::Answer::cancel, {"There are unsaved desktop annotations"}, 0, false},
        {"quit without saving",
         false,
         QuitHost::Answer::quitWithoutSaving,
         {"There are unsaved desktop annotations"},
         1,
         false},
    };
    for (const auto& c : cases) {
        QuitFixture f;
        // The setting changes after launch, so the review has to work with the current value.
        f.shell.defaults->set("enableDrafts", c.draftsOn);
        f.desktop->unsaved = true;
        f.answer = c.answer;
        f.app().quit().requestQuit();
        EXPECT_EQ(f.questions, c.questions) << c.name;
        EXPECT_EQ(f.terminations, c.terminations) << c.name;
        // The save starts only after the review has answered.
        EXPECT_FALSE(f.log.calls.contains("desktop save")) << c.name;
        // The condition is never true, so the event loop runs until the limit of 50 is used up.
        // That gives a deferred save time to happen, and an unwanted one time to show itself.
        test::spinUntil([] { return false; }, 50);
        EXPECT_EQ(f.log.calls.contains("desktop save"), c.saves) << c.name;
    }
}

TEST(AppSessionsQuit, FloatingWindowsAreHiddenDuringTheQuestionAndBackAfterCancel) {
    QuitFixture f;
    QWidget overlay;
    overlay.show();
    f.desktop->overlays = {&overlay};
    f.desktop->unsaved = true;
    f.shell.defaults->set("enableDrafts", false);
    QImage base(40, 30, QImage::Format_ARGB32_Premultiplied);
    base.fill(Qt::darkGreen);
    f.app().results().presentResult(CaptureResult{base, Scene(), Size{40, 30}, base, std::nullopt});
    // A QPointer turns null if the panel is destroyed, so the assertion covers both a missing and
    // a hidden panel.
    const QPointer<QWidget> result = f.app().results().resultPanel();
    ASSERT_TRUE(result && result->isVisible());
    bool hiddenDuringQuestion = false;
    // Visibility is sampled inside the callback because the windows are back by the time
    // requestQuit() returns. This replaces the fixture's own callback, so nothing is added to its
    // list of questions.
    f.app().quit().quitQuestion = [&](const QString&, const QString&) {
        hiddenDuringQuestion = !overlay.isVisible() && !result->isVisible();
        return QuitHost::Answer::cancel;
    };
    f.app().quit().requestQuit();
    EXPECT_TRUE(hiddenDuringQuestion);
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_TRUE(result->isVisible());
    f.app().results().dismissResult(result);
    EXPECT_EQ(f.terminations, 0);
}

TEST(AppSessionsQuit, TaskCanvasesCommitTheirInputBeforeTheDesktopSession) {
    QuitFixture f;
    QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    ImageDocument* document = f.app().openings().openImageDocument(image, QStringLiteral("/tmp/quit.png"));
    ASSERT_NE(document, nullptr);
    // Every task canvas is asked to commit its input before the desktop is.
    bool canvasAsked = false;
    // Answering true makes the canvas report text that is still being composed, so the review
    // stops there and the desktop's inputs are never asked.
    document->canvas().markedFieldTextQuery = [&] {
        canvasAsked = true;
        return true;
    };
    f.app().quit().requestQuit();
    EXPECT_TRUE(canvasAsked);
    EXPECT_EQ(f.toasts(), QStringList{"Confirm the text you are composing first."});
    EXPECT_FALSE(f.log.calls.contains("desktop finishInputs 0"));
    EXPECT_EQ(f.terminations, 0);
}

// Text an input method is still composing refuses the quit and stays exactly as it is: neither the field's
// composition is committed nor any canvas's text, even one before the composing canvas.
TEST(AppSessionsQuit, AnOpenCompositionRefusesTheQuitAndNothingIsCommitted) {
    QuitFixture f;
    QImage image(200, 150, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // Commits a text mark to the scene first and then opens that same mark for editing, which
    // leaves the canvas with an open text session but no composition.
    const auto openTextIn = [](CanvasView& canvas) {
        Mark mark(Tool::text, {{40, 60}}, QStringLiteral("Typed"), canvas.model().style(), 1);
        Scene next = canvas.model().scene();
        next.updateMarks([&](MarkList& marks) { marks.append(mark); });
        EXPECT_TRUE(canvas.model().commit(next));
        canvas.beginText(mark);
        EXPECT_TRUE(canvas.textSession());
    };
    ImageDocument* first = f.app().openings().openImageDocument(image, QStringLiteral("/tmp/quit-first.png"));
    ImageDocument* second =
        f.app().openings().openImageDocument(image, QStringLiteral("/tmp/quit-second.png"));
    ASSERT_TRUE(first && second);

    struct Case {
        const char* name;
        bool inField;
    };
    // In the second case the first canvas has open text and only the second composes. A review
    // that committed canvas by canvas would close the first one's text before it met the refusal.
    for (const Case c : {Case{"a text field", true}, Case{"a later task canvas", false}}) {
        SCOPED_TRACE(c.name);
        // Both cases share one fixture, so what the first recorded is cleared before the second is
        // judged.
        f.shell.toasts.shown.clear();
        f.log.calls.clear();
        openTextIn(first->canvas());
        QWidget window;
        auto* field = new QLineEdit(&window);
        window.show();
        field->setFocus();
        QInputMethodEvent composing(QStringLiteral("ni"), {});
        if (c.inField) {
            QCoreApplication::sendEvent(field, &composing);
        } else {
            openTextIn(second->canvas());
            QCoreApplication::sendEvent(&second->canvas(), &composing);
        }

        f.app().quit().requestQuit();
        EXPECT_EQ(f.toasts(), QStringList{"Confirm the text you are composing first."});
        EXPECT_EQ(f.terminations, 0);
        EXPECT_TRUE(first->canvas().textSession());
        // QLineEdit::text() leaves out preedit text, so it is empty while "ni" is being composed
        // and would read "ni" had the quit committed it.
        EXPECT_TRUE(field->text().isEmpty());
        EXPECT_FALSE(f.log.calls.contains("desktop finishInputs 0"));

        // An event with neither preedit nor commit string ends the composition without inserting
        // anything, so the text can be finished below.
        QInputMethodEvent ended;
        QCoreApplication::sendEvent(c.inField ? static_cast<QWidget*>(field) : &second->canvas(), &ended);
        EXPECT_TRUE(first->canvas().finishText());
        // In the first case this canvas has no open text, and finishText() must succeed all the
        // same.
        EXPECT_TRUE(second->canvas().finishText());
    }
}

} // namespace
} // namespace zavo

namespace zavo {
namespace {

TEST(AppSessionsQuit, TheClipboardHistoryStartsAtLaunchHoldsQuitWhileBusyAndStopsAtQuit) {
    test::ShellFixture shell;
    shell.keepsClipboardHistory = true;
    int terminations = 0;
    shell.services.terminate = [&] {
        ++terminations;
    };
    AppController& app = shell.app();
    auto* session = dynamic_cast<ClipboardHistorySession*>(app.sessions().clipboardHistory.get());
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    ClipboardHistoryService& service = session->service();
    EXPECT_TRUE(service.isStarted());
    // Has to hold before the test spins the event loop; otherwise the refusal below would have no
    // cause.
    ASSERT_TRUE(service.isBusy()) << "the first load runs";
    app.quit().requestQuit();
    EXPECT_EQ(terminations, 0);
    ASSERT_TRUE(test::spinUntil([&] { return !service.isBusy(); }));
    EXPECT_TRUE(service.isLoaded());
    EXPECT_TRUE(QFileInfo(shell.folder.filePath("share/zavo.orvik.app/Clipboard")).isDir());
    // The same request now passes, since the first load is over. The session outlives the quit, so
    // its service can still be asked whether it stopped.
    app.quit().requestQuit();
    EXPECT_EQ(terminations, 1);
    EXPECT_FALSE(service.isStarted());
}

} // namespace
} // namespace zavo
