/*
 * Drives QuitReview through a host made of plain fields and compares the complete list of calls it
 * makes with the expected one. Each test sets the host's state, asks shouldTerminate once, and
 * then checks the answer, the calls and the review's own flags. Real widgets stand in as managed
 * windows, so hiding them during the review and putting them back after a refusal can be observed.
 * Teardown goes through a real SessionRegistry, whose sessions write into the same list as the
 * host, which puts questions, draft writes and teardown in one order.
 */
#include "Shell/QuitReview.h"
#include "Shell/SessionRegistry.h"
#include "WidgetTestSupport.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace zavo {
namespace {

using Answer = QuitHost::Answer;

// Both the order in which the host registers its sessions and the order expected at the end of a
// successful quit, so the registry must tear down in the order of adding.
const QStringList teardown{"banner",  "reminder", "recognition", "longScreenshot",
                           "desktop", "capture",  "clipboard"};

// A session that writes down its teardown.
struct RecordingSession : AppSession {
    RecordingSession(QStringList& calls, QString name) : calls(calls), name(std::move(name)) {}
    void teardown() override { calls << name; }
    // Refers to the host's own list, so a session must not outlive its host. In FakeHost `calls`
    // is declared before `sessions` and is therefore destroyed after them.
    QStringList& calls;
    QString name;
};

// Answers the review from plain fields and writes down every call that changes something.
struct FakeHost : QuitHost {
    // The defaults describe a host with nothing in the way: no refusal, nothing unsaved, drafts
    // written. A review of it ends in a quit, so a case sets only the fields it is about.
    bool launched = true;
    bool clipboardBusy = false;
    bool historyEdit = false;
    bool inputsFinish = true;
    bool operations = false;
    // Work that starts while the windows are being hidden.
    bool operationsAfterHiding = false;
    bool saving = false;
    bool dirty = false;
    bool drafts = true;
    bool desktopUnsaved = false;
    bool draftsWritten = true;
    Answer projectsAnswer = Answer::quitWithoutSaving;
    Answer desktopAnswer = Answer::quitWithoutSaving;
    std::vector<ManagedWindow> windows;
    QStringList calls;
    // Whether the managed windows were hidden while the question was asked.
    std::vector<bool> hiddenDuringQuestion;
    bool hidingStarted = false;

    bool hasFinishedLaunching() const override { return launched; }
    bool clipboardHistoryBusy() const override { return clipboardBusy; }
    bool editingDesktopHistory() const override { return historyEdit; }
    bool finishWorkflowInputs() override {
        // Noted even when the answer is a refusal, so the list shows whether the review got as far
        // as this step.
        calls << "finishInputs";
        return inputsFinish;
    }
    bool backgroundWorkRuns() const override {
        // With `operationsAfterHiding` the answer changes during the review: false while the first
        // window is visible, true once it is hidden. The size is tested first, because a host may
        // have no windows.
        return operations || (operationsAfterHiding && windows.size() && !windows[0].window->isVisible());
    }
    void showOperations() override { calls << "showOperations"; }
    bool documentSaving() const override { return saving; }
    void toast(const QString& message) override { calls << "toast: " + message; }
    std::vector<ManagedWindow> managedWindows() const override { return windows; }
    bool anyDocumentDirty() const override { return dirty; }
    void showFirstDirtyDocument() override { calls << "showDirty"; }
    Answer askAboutUnsavedProjects() override {
        calls << "askProjects";
        // Taken at the moment of asking, since after a cancel the windows are visible again and
        // the test could no longer tell.
        recordHidden();
        return projectsAnswer;
    }
    bool draftsEnabled() const override { return drafts; }
    bool desktopHasUnsavedProject() const override { return desktopUnsaved; }
    Answer askAboutUnsavedDesktop() override {
        calls << "askDesktop";
        return desktopAnswer;
    }
    void queueSaveDesktop() override { calls << "saveDesktop"; }
    bool saveDraftsSynchronously() override {
        calls << "saveDrafts";
        return draftsWritten;
    }
    // Adds nothing to the list itself; the sessions write their names as the registry reaches
    // them.
    void teardownSessions() override { registry.teardown(); }

    // The registry gets plain pointers while `sessions` owns the objects. Growing the vector moves
    // only the owning pointers, so those already registered stay valid.
    FakeHost() {
        for (const QString& name : teardown) {
            sessions.push_back(std::make_unique<RecordingSession>(calls, name));
            registry.add([session = sessions.back().get()] { return session; });
        }
    }
    // A copy's sessions and registry would still point into the original, so copying is ruled out.
    FakeHost(const FakeHost&) = delete;
    std::vector<std::unique_ptr<RecordingSession>> sessions;
    SessionRegistry registry;

    // Adds one entry for each managed window, true when it was hidden.
    void recordHidden() {
        for (const ManagedWindow& managed : windows)
            hiddenDuringQuestion.push_back(!managed.window->isVisible());
    }
};

// Each case switches on one refusal together with those that rank after it, so the single toast
// shows which check comes first. The clipboard and the history edit refuse before "finishInputs"
// appears, which means that text being composed is not touched in those cases.
TEST(QuitReview, RefusalsComeInOrderBeforeAnythingIsHidden) {
    const QString clipboard = "toast: Clipboard history is updating. Please try quitting again in a moment.";
    const QString history = "toast: Apply or cancel the history edit first";
    const QString composing = "toast: Finish composing text first";
    const QString background = "toast: Wait for background tasks or cancel them before quitting.";
    const QString saving = "toast: Saving in progress";
    const struct {
        const char* name;
        std::function<void(FakeHost&)> setUp;
        QStringList calls;
    } cases[] = {
        {"everything refuses: the clipboard first",
         [](FakeHost& h) {
             // Every reason to refuse holds at once, yet only the clipboard's toast may appear.
             h.clipboardBusy = h.historyEdit = h.operations = h.saving = true;
             h.inputsFinish = false;
         },
         {clipboard}},
        {"history edit before composing",
         [](FakeHost& h) {
             h.historyEdit = h.operations = h.saving = true;
             h.inputsFinish = false;
         },
         {history}},
        {"composing before background work",
         [](FakeHost& h) {
             // The call to finish the inputs is made and fails, and background work is then not
             // looked at: no "showOperations" follows.
             h.inputsFinish = false;
             h.operations = h.saving = true;
         },
         {"finishInputs", composing}},
        {"background work shows its panels first",
         [](FakeHost& h) { h.operations = h.saving = true; },
         {"finishInputs", "showOperations", background}},
        {"a document saving", [](FakeHost& h) { h.saving = true; }, {"finishInputs", saving}},
    };
    for (const auto& c : cases) {
        // A QWidget cannot be created without a QApplication, so this has to come before the
        // panel.
        test::ensureWidgetApplication();
        QWidget panel;
        panel.show();
        FakeHost host;
        host.windows = {{&panel, ManagedWindow::Role::resultPanel}};
        // Unsaved work is present in all these cases, so a review that went past its refusals
        // would show up as "askProjects" in the list.
        host.dirty = true;
        c.setUp(host);
        QuitReview review(host);
        EXPECT_FALSE(review.shouldTerminate()) << c.name;
        EXPECT_EQ(host.calls, c.calls) << c.name;
        EXPECT_TRUE(panel.isVisible()) << c.name;
        // A refusal has to leave the review ready for a fresh request, with neither flag still
        // set.
        EXPECT_FALSE(review.isReviewingTermination()) << c.name;
        EXPECT_FALSE(review.quitting()) << c.name;
    }
}

TEST(QuitReview, QuestionsAndTheirAnswers) {
    // The shortest complete quit: inputs finished, drafts written, then the sessions torn down.
    // Drafts come before teardown because a failed write must still be able to stop the quit.
    const QStringList quitsWithDrafts = QStringList{"finishInputs", "saveDrafts"} + teardown;
    const struct {
        const char* name;
        std::function<void(FakeHost&)> setUp;
        bool terminates;
        QStringList calls;
    } cases[] = {
        {"nothing unsaved: drafts, teardown, terminate", [](FakeHost&) {}, true, quitsWithDrafts},
        {"launch unfinished: terminate at once",
         [](FakeHost& h) {
             // The clipboard is busy and a document is unsaved, but before the launch has finished
             // neither counts: the review agrees with an empty call list.
             h.launched = false;
             h.dirty = h.clipboardBusy = true;
         },
         true,
         {}},
        {"dirty, review documents",
         [](FakeHost& h) {
             h.dirty = true;
             // `first` is the first choice of whichever question is asked: here it shows the
             // unsaved document, in the desktop question it saves the desktop. Either way this
             // quit is given up.
             h.projectsAnswer = Answer::first;
         },
         false,
         {"finishInputs", "askProjects", "showDirty"}},
        {"dirty, cancel",
         [](FakeHost& h) {
             h.dirty = true;
             h.projectsAnswer = Answer::cancel;
         },
         false,
         {"finishInputs", "askProjects"}},
        {"dirty, quit without saving", [](FakeHost& h) { h.dirty = true; }, true,
         QStringList{"finishInputs", "askProjects", "saveDrafts"} + teardown},
        {"drafts on: the desktop is not asked about", [](FakeHost& h) { h.desktopUnsaved = true; }, true,
         quitsWithDrafts},
        {"drafts off, desktop unsaved, save it",
         [](FakeHost& h) {
             // The desktop question is reached only with drafts off; with them on, the same
             // unsaved desktop goes through without being asked about. Saving is merely queued, so
             // the review answers false instead of quitting before it is done.
             h.drafts = false;
             h.desktopUnsaved = true;
             h.desktopAnswer = Answer::first;
         },
         false,
         {"finishInputs", "askDesktop", "saveDesktop"}},
        {"drafts off, desktop unsaved, cancel",
         [](FakeHost& h) {
             h.drafts = false;
             h.desktopUnsaved = true;
             h.desktopAnswer = Answer::cancel;
         },
         false,
         {"finishInputs", "askDesktop"}},
        {"drafts off: none written",
         [](FakeHost& h) {
             // The desktop's answer stays at its default, quit without saving, so teardown follows
             // at once and "saveDrafts" must be missing.
             h.drafts = false;
             h.desktopUnsaved = true;
         },
         true, QStringList{"finishInputs", "askDesktop"} + teardown},
        {"draft write failed: documents stay",
         [](FakeHost& h) { h.draftsWritten = false; },
         false,
         {"finishInputs", "saveDrafts"}},
        {"work started while hiding",
         [](FakeHost& h) {
             // The first check for background work passes while the overlay is visible, and a
             // second one after hiding refuses. Although a document is dirty, "askProjects" is not
             // in the list, so that second check comes before the question.
             h.operationsAfterHiding = true;
             h.dirty = true;
         },
         false,
         {"finishInputs", "showOperations",
          "toast: Wait for background tasks or cancel them before quitting."}},
    };
    for (const auto& c : cases) {
        test::ensureWidgetApplication();
        QWidget overlay;
        QWidget selection;
        // Never shown, so neither a cancel nor a quit may make it visible.
        QWidget hiddenBefore;
        overlay.show();
        selection.show();
        FakeHost host;
        // The overlay has to be first, as the host watches the first window to tell whether hiding
        // has begun.
        host.windows = {{&overlay, ManagedWindow::Role::desktopOverlay},
                        {&selection, ManagedWindow::Role::selectionPanel},
                        {&hiddenBefore, ManagedWindow::Role::resultPanel}};
        c.setUp(host);
        QuitReview review(host);
        EXPECT_EQ(review.shouldTerminate(), c.terminates) << c.name;
        EXPECT_EQ(host.calls, c.calls) << c.name;
        // Filled only by the projects question, with one entry for each of the three windows.
        for (const bool hidden : host.hiddenDuringQuestion)
            EXPECT_TRUE(hidden) << c.name;
        EXPECT_FALSE(review.isReviewingTermination()) << c.name;
        // A launch that had not finished ends with true from shouldTerminate but without
        // `quitting` being set.
        EXPECT_EQ(review.quitting(), c.terminates && host.launched) << c.name;
        // Every cancel puts back exactly what was visible; a quit leaves it hidden.
        const bool restored = !c.terminates;
        // Visible in two situations: the quit was refused and the window came back, or the launch
        // was unfinished and nothing was hidden at all.
        EXPECT_EQ(overlay.isVisible(), restored || !host.launched) << c.name;
        EXPECT_EQ(selection.isVisible(), restored || !host.launched) << c.name;
        EXPECT_FALSE(hiddenBefore.isVisible()) << c.name;
    }
}

TEST(QuitReview, ASecondRequestDuringAQuestionIsRefusedSilently) {
    test::ensureWidgetApplication();
    // The question runs a nested event loop; a termination signal arriving then asks again.
    struct AskAgain : FakeHost {
        QuitReview* review = nullptr;
        // Starts as true, so the check below also fails if the question was never asked.
        bool nestedAnswer = true;
        // Replaces the host's version and writes nothing down, so "askProjects" is not expected in
        // this test.
        Answer askAboutUnsavedProjects() override {
            EXPECT_TRUE(review->isReviewingTermination());
            nestedAnswer = review->shouldTerminate();
            return Answer::cancel;
        }
    } host;
    host.dirty = true;
    QuitReview review(host);
    // Set afterwards because the two need each other: the review is built from the host, and the
    // host asks the review again from inside its question.
    host.review = &review;
    EXPECT_FALSE(review.shouldTerminate());
    EXPECT_FALSE(host.nestedAnswer);
    // One "finishInputs", from the outer request. The nested one added no second entry and no
    // toast.
    EXPECT_EQ(host.calls, QStringList{"finishInputs"});
    EXPECT_FALSE(review.isReviewingTermination());
}

TEST(QuitReview, ReviewingADocumentLowersCapturePanelsAndClosedPanelsStayClosed) {
    test::ensureWidgetApplication();
    QWidget selection;
    // Set before showing, since changing window flags hides a widget that is already visible.
    selection.setWindowFlag(Qt::WindowStaysOnTopHint);
    selection.show();
    FakeHost host;
    host.dirty = true;
    host.projectsAnswer = Answer::first;
    host.windows = {{&selection, ManagedWindow::Role::selectionPanel}};
    QuitReview review(host);
    EXPECT_FALSE(review.shouldTerminate());
    EXPECT_TRUE(selection.isVisible());
    // The panel is back on screen but no longer kept above other windows, so it cannot cover the
    // document the user chose to look at.
    EXPECT_FALSE(selection.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Being last, it also shows that no draft write or teardown came after it.
    EXPECT_EQ(host.calls.last(), "showDirty");

    // A panel that ended while the question was open is not brought back.
    QWidget result;
    result.show();
    struct Closing : FakeHost {
        Answer askAboutUnsavedProjects() override {
            // Stands for a panel that closes while the question is open: it was managed when the
            // review hid it and is gone from the list when the windows are put back.
            windows.clear();
            return Answer::cancel;
        }
    } closing;
    closing.dirty = true;
    closing.windows = {{&result, ManagedWindow::Role::resultPanel}};
    QuitReview second(closing);
    EXPECT_FALSE(second.shouldTerminate());
    // The widget itself still exists and was visible at the start. It stays hidden because
    // restoring covers only windows the host still lists after the question.
    EXPECT_FALSE(result.isVisible());
}

} // namespace
} // namespace zavo
