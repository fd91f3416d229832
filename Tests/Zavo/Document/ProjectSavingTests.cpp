/*
 * Saves documents through the application's own objects, with the save panel and the close review
 * answered by the fixture and the packages written to disk. A save starts on the main thread,
 * writes on the image work queue and ends back in the event loop, so the tests start it, spin
 * until the document no longer saves, and then compare the document, the alerts, the toasts and
 * the package. Where the timing matters, a hold blocks the queue between the start and the write.
 * The cases cover reopening, conflicts, edits and cancelling during a save, failures, damaged
 * history and a full history.
 */
#include "../Shell/ShellTestSupport.h"
#include "AsyncTestSupport.h"
#include "Canvas/CanvasView.h"
#include "CanvasHistoryTestSupport.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "Editing/TextEditingSession.h"
#include "History/ActionHistoryArchive.h"
#include "History/CanvasHistory.h"
#include "Kit/ActionButton.h"
#include "Kit/OperationProgress.h"
#include "Output/ImageWorkQueue.h"
#include "Shell/DocumentLoading.h"
#include "Shell/RecentFiles.h"
#include "Storage/ProjectStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <functional>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

using Answer = ImageDocument::ReviewAnswer;

// The store takes standard paths and the tests hold Qt strings; encodeName gives the bytes that Qt
// itself uses for file names, so both sides reach the same file.
std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Holds both workers of the image work queue until released, so a test can change the world between
// the start of a save and its background step.
class QueueHold {
public:
    QueueHold() {
        // One job for each worker, and each blocks in the gate. With fewer jobs than workers a
        // save could slip through on the free one, so this count must follow the queue's size.
        for (int i = 0; i < 2; ++i)
            ImageWorkQueue::shared().perform<int>(
                OperationCancellation::make(),
                [gate = gate_] {
                    gate->pass();
                    return 0;
                },
                &context_, [](AsyncResult<int>) {});
    }
    // Leaving the scope opens the gate, also when a failed ASSERT returns early, so the workers do
    // not stay blocked for later tests.
    ~QueueHold() { release(); }
    void release() { gate_->open(); }

private:
    // Shared with the jobs: they may still be leaving the gate when the hold is gone.
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
    QObject context_;
};

// Documents of an application whose save panel and close review the test answers; projects are written
// by the real store into a temporary folder.
struct ProjectSavingFixture : ::testing::Test {
    // The hooks read the two answers when they are called, not when a document is opened, so a
    // test can change an answer between two steps on the same document.
    ProjectSavingFixture() {
        shell.app().openings().configureDocument = [this](ImageDocument& document) {
            document.prompts().review = [this](const QString&, const QString&) {
                return answer;
            };
            document.prompts().savePanel = [this](const QString&, const QString&) {
                return panelChoice;
            };
        };
    }
    ~ProjectSavingFixture() override {
        // Runs over a copy of the list, so a document that leaves the registry while it is deleted
        // cannot upset the loop. The documents go here, before the members, because their prompts
        // point back into this fixture and they belong to the shell's application.
        for (ImageDocument* document : QList<ImageDocument*>(shell.app().documentRegistry().imageDocuments()))
            delete document;
    }

    // The picture is handed over in memory and the path does not make the document a project: its
    // project URL is empty until a save succeeds, so the first save has to ask the panel.
    ImageDocument& open() {
        QImage image(240, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        return *shell.app().openings().openImageDocument(image, QStringLiteral("/tmp/shot.png"));
    }
    // Opens a package the way the program does: read off the main thread, then made into a document.
    ImageDocument& reopen(const QString& path) {
        LoadedDocument loaded = DocumentLoading::load(path, OperationCancellation());
        loaded.name = QFileInfo(path).completeBaseName();
        loaded.projectURL = path;
        shell.app().documentRegistry().makeImageDocument(std::move(loaded));
        return *shell.app().documentRegistry().imageDocuments().last();
    }
    // Each call is one commit and so one undo step. The height is fixed at 20, and tests vary x to
    // get distinct marks.
    void draw(ImageDocument& document, double x) {
        ASSERT_TRUE(
            document.model().commit(adding(document.model().scene(), markAt(Tool::rectangle, x, 20))));
    }
    // Spins the event loop, which the end of a save needs in order to arrive. True only means that
    // the save is over; failed and cancelled saves end too, so the caller still has to check the
    // outcome.
    bool finished(ImageDocument& document) {
        return spinUntil([&] { return !document.saving(); });
    }
    // Counts over the whole test, not since the last save: after two successful saves the count is
    // 2.
    std::size_t toastCount(const QString& text) const {
        std::size_t count = 0;
        for (const auto& shown : shell.toasts.shown)
            count += shown.text == text;
        return count;
    }
    // Asking twice for the same name gives the same folder, as mkpath accepts one that exists.
    QString folder(const QString& name) {
        const QString path = shell.folder.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    ShellFixture shell;
    // A review that a test did not prepare for keeps the document open.
    Answer answer = Answer::cancel;
    // Empty stands for a panel closed without a choice.
    std::optional<QString> panelChoice;
};

TEST_F(ProjectSavingFixture, SavedProjectReopensWithItsHistoryAndUndo) {
    ImageDocument& document = open();
    draw(document, 10);
    draw(document, 60);
    const QString path = folder(QStringLiteral("out")) + QStringLiteral("/Shot.zavo");
    panelChoice = path;
    document.saveProject(false);
    // The call returns while the write is still to come, so nothing about the result may be
    // checked before the wait below.
    EXPECT_TRUE(document.saving());
    ASSERT_TRUE(finished(document));

    EXPECT_TRUE(shell.alerts.empty());
    EXPECT_EQ(document.projectURL(), path);
    EXPECT_EQ(document.name(), QStringLiteral("Shot"));
    EXPECT_EQ(document.savedRevision(), document.currentRevision());
    EXPECT_FALSE(document.dirty());
    // The title's edited mark goes with the save and comes back with the next edit.
    EXPECT_EQ(document.window()->windowTitle(), QStringLiteral("Shot — Zavo"));
    // The document remembers the package as it was written; a later save compares this with the
    // disk to notice changes by others.
    EXPECT_EQ(document.expectedFingerprint(), ProjectStore::fingerprint(fsPath(path)));
    EXPECT_EQ(toastCount(ImageDocument::projectSaved), 1u);
    EXPECT_EQ(RecentFiles::read(*shell.defaults).value(0), path);
    EXPECT_TRUE(document.operations().empty());
    EXPECT_TRUE(shell.app().operations().isEmpty());

    // The first document stays open, so this second one gets its scene and its undo steps from the
    // package and not from shared state.
    ImageDocument& again = reopen(path);
    EXPECT_TRUE(shell.alerts.empty());
    EXPECT_FALSE(again.historyRestorationError());
    EXPECT_FALSE(again.dirty());
    EXPECT_EQ(again.model().scene().marks().size(), 2);
    ASSERT_TRUE(again.history().canUndo());
    // Two marks were saved, so the undos leave 1 and then 0, and the two redos bring back 2. The
    // first undo also moves the scene away from the saved revision, which makes the document
    // dirty.
    again.undo();
    EXPECT_EQ(again.model().scene().marks().size(), 1);
    EXPECT_TRUE(again.dirty());
    EXPECT_EQ(again.window()->windowTitle(), QStringLiteral("Shot* — Zavo"));
    again.undo();
    EXPECT_TRUE(again.model().scene().marks().isEmpty());
    again.redo();
    again.redo();
    EXPECT_EQ(again.model().scene().marks().size(), 2);
}

TEST_F(ProjectSavingFixture, ASecondSaveWhileTheFirstRunsDoesNothing) {
    ImageDocument& document = open();
    draw(document, 10);
    const QString path = folder(QStringLiteral("twice")) + QStringLiteral("/Twice.zavo");
    panelChoice = path;
    document.saveProject(false);
    document.saveProject(false);
    // Asking for a new destination does not get past the running save either.
    document.saveProject(true);
    EXPECT_EQ(document.operations().size(), 1u);
    ASSERT_TRUE(finished(document));
    EXPECT_EQ(toastCount(ImageDocument::projectSaved), 1u);
    EXPECT_TRUE(shell.alerts.empty());
    // One write only: a second one would have moved the first package aside as its backup.
    EXPECT_FALSE(std::filesystem::exists(ProjectStore::backupURL(fsPath(path))));
}

TEST_F(ProjectSavingFixture, MenuCommandsSaveTheCurrentDocumentBackOrAsANewProject) {
    ImageDocument& document = open();
    draw(document, 10);
    // The menu commands act on the document of the canvas returned here. The lambda refers to a
    // local variable, so it is cleared at the end of the test.
    shell.app().menus().currentCanvasProvider = [&] {
        return &document.canvas();
    };
    const QString first = folder(QStringLiteral("menu")) + QStringLiteral("/First.zavo");
    const QString second = folder(QStringLiteral("menu")) + QStringLiteral("/Second.zavo");
    panelChoice = first;
    shell.app().menus().runCommand(QStringLiteral("save-project"));
    ASSERT_TRUE(finished(document));
    EXPECT_EQ(document.projectURL(), first);

    // "Save project" again goes back to the project without asking; "Save project as…" asks.
    panelChoice = std::nullopt;
    draw(document, 40);
    shell.app().menus().runCommand(QStringLiteral("save-project"));
    ASSERT_TRUE(finished(document));
    EXPECT_FALSE(document.dirty());
    EXPECT_EQ(ProjectStore::load(fsPath(first)).scene.marks().size(), 2);
    // Writing over an existing package moves the old one aside, so the backup proves that this
    // save went to the first path again.
    EXPECT_TRUE(std::filesystem::exists(ProjectStore::backupURL(fsPath(first))));

    panelChoice = second;
    shell.app().menus().runCommand(QStringLiteral("save-project-as"));
    ASSERT_TRUE(finished(document));
    EXPECT_EQ(document.projectURL(), second);
    EXPECT_EQ(document.name(), QStringLiteral("Second"));
    EXPECT_EQ(document.expectedFingerprint(), ProjectStore::fingerprint(fsPath(second)));
    EXPECT_EQ(RecentFiles::read(*shell.defaults).value(0), second);
    EXPECT_TRUE(shell.alerts.empty());
    shell.app().menus().currentCanvasProvider = nullptr;
}

TEST_F(ProjectSavingFixture, ProjectChangedByAnotherProgramIsKeptAndTheWorkGoesToAConflictCopy) {
    ImageDocument& document = open();
    draw(document, 10);
    const QString place = folder(QStringLiteral("conflict"));
    const QString path = place + QStringLiteral("/Plan.zavo");
    panelChoice = path;
    document.saveProject(false);
    ASSERT_TRUE(finished(document));
    // Taken before the conflict, to show later that the failed save moved neither value.
    const std::optional<std::string> fingerprint = document.expectedFingerprint();
    const std::optional<QUuid> saved = document.savedRevision();

    // Another program writes its own version of the package.
    ProjectSnapshot theirs = ProjectStore::load(fsPath(path));
    // The new revision and the missing history make this package differ from the one the document
    // wrote, so the fingerprint it expects no longer fits.
    theirs.revision = QUuid::createUuid();
    theirs.history.reset();
    ProjectStore::save(theirs, fsPath(path));
    const std::string theirFingerprint = ProjectStore::fingerprint(fsPath(path));

    // The user closes with "Save project": the conflict keeps the window open and drops the close.
    draw(document, 80);
    answer = Answer::saveProject;
    document.closeAction();
    ASSERT_TRUE(finished(document));

    EXPECT_TRUE(shell.app().documentRegistry().imageDocuments().contains(&document));
    // The close was waiting for the save; had it stayed pending, a later save could close the
    // window unexpectedly.
    EXPECT_FALSE(document.hasAfterSave());
    EXPECT_EQ(ProjectStore::fingerprint(fsPath(path)), theirFingerprint);
    // A package is a folder, hence the filter for directories. The middle of the copy's name
    // varies, so only its start and ending are matched.
    const QStringList copies =
        QDir(place).entryList({QStringLiteral("Plan Conflict *.zavo")}, QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(copies.size(), 1);
    ASSERT_EQ(shell.alerts.size(), 1u);
    // The work was written, to the copy: the alert must not say the project was not saved.
    EXPECT_EQ(shell.alerts[0].first, QStringLiteral("Unable to complete"));
    EXPECT_EQ(shell.alerts[0].second.toStdString(),
              "The original project changed externally. Your work was saved in a conflict copy:\n" +
                  copies[0].toStdString());
    // The copy holds the new work; the document does not adopt it.
    EXPECT_EQ(ProjectStore::load(fsPath(place + QLatin1Char('/') + copies[0])).scene.marks().size(), 2);
    EXPECT_EQ(document.projectURL(), path);
    EXPECT_EQ(document.expectedFingerprint(), fingerprint);
    EXPECT_EQ(document.savedRevision(), saved);
    EXPECT_TRUE(document.dirty());
    // The one toast belongs to the first save; writing a conflict copy does not count as saving
    // the project.
    EXPECT_EQ(toastCount(ImageDocument::projectSaved), 1u);
}

TEST_F(ProjectSavingFixture, EditsDuringTheSaveLeaveTheDocumentDirtyAndThePendingCloseUnrun) {
    ImageDocument& document = open();
    draw(document, 10);
    panelChoice = folder(QStringLiteral("edits")) + QStringLiteral("/Edits.zavo");
    // The save must record this revision, the one it started from, and not the one that is current
    // when it ends.
    const QUuid atStart = document.currentRevision();
    {
        QueueHold hold;
        answer = Answer::saveProject;
        document.closeAction();
        ASSERT_TRUE(document.saving());
        EXPECT_TRUE(document.hasAfterSave());
        // While saving, the close review refuses.
        EXPECT_FALSE(document.approveClosing(ImageDocument::closingQuestion, {}));
        EXPECT_EQ(toastCount(ImageDocument::savingInProgress), 1u);
        // Drawn after the save took its snapshot and before the worker could write it.
        draw(document, 90);
    }
    ASSERT_TRUE(finished(document));
    EXPECT_EQ(toastCount(ImageDocument::projectSaved), 1u);
    EXPECT_EQ(document.savedRevision(), atStart);
    EXPECT_TRUE(document.dirty());
    EXPECT_FALSE(document.hasAfterSave());
    EXPECT_TRUE(shell.app().documentRegistry().imageDocuments().contains(&document));
    // Only the mark from before the save is in the package; the one at 90 exists in the open
    // document alone, which is why closing now would lose work.
    EXPECT_EQ(ProjectStore::load(fsPath(*panelChoice)).scene.marks().size(), 1);
}

TEST_F(ProjectSavingFixture, CleanSaveFromTheCloseReviewClosesTheWindow) {
    ImageDocument& document = open();
    draw(document, 10);
    panelChoice = folder(QStringLiteral("close")) + QStringLiteral("/Close.zavo");
    answer = Answer::saveProject;
    // Closing may delete the document, so from here on only this pointer, which turns null by
    // itself, may be used to look at it.
    QPointer<ImageDocument> alive(&document);
    document.closeAction();
    // Either the document is gone or its save has ended; testing for null first keeps the second
    // check from reaching a deleted object.
    ASSERT_TRUE(spinUntil([&] { return !alive || !alive->saving(); }));
    EXPECT_FALSE(shell.app().documentRegistry().imageDocuments().contains(alive.data()));
    EXPECT_TRUE(std::filesystem::exists(fsPath(*panelChoice)));
}

TEST_F(ProjectSavingFixture, DestinationThatChangesAfterChoosingReceivesNothing) {
    // Each case changes the folder in a way that a plain check of the path may miss, and the save
    // must refuse rather than write somewhere the user did not choose.
    struct Case {
        const char* name;
        // Changes the chosen folder after the choice, before the background write runs.
        std::function<void(const QString& chosen, const QString& elsewhere)> change;
        std::optional<QString> message;
    };
    const QString changed =
        QStringLiteral("The project destination folder changed. Choose the destination again.");
    const std::vector<Case> cases = {
        {"vanished", [](const QString& chosen, const QString&) { QDir(chosen).removeRecursively(); },
         changed},
        {"replaced by a link",
         [](const QString& chosen, const QString& elsewhere) {
             // The chosen folder lives on under a new name and a link takes its place. The checks
             // below look in both the link's target and the moved folder, as a write could land in
             // either.
             QDir().rename(chosen, chosen + QStringLiteral("-moved"));
             QFile::link(elsewhere, chosen);
         },
         changed},
        {"replaced by another folder",
         [](const QString& chosen, const QString&) {
             // The path is again an ordinary folder, so checking that it exists and is no link
             // would pass; the refusal has to depend on it being the same folder as the one
             // chosen.
             QDir().rename(chosen, chosen + QStringLiteral("-moved"));
             QDir().mkpath(chosen);
         },
         changed},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The shell is shared by the cases, and each must raise exactly one alert of its own.
        shell.alerts.clear();
        const QString chosen = folder(QStringLiteral("chosen%1").arg(index));
        // The index grows only here, after both names are made, so the first case uses chosen0 and
        // elsewhere0, the next chosen1 and elsewhere1.
        const QString elsewhere = folder(QStringLiteral("elsewhere%1").arg(index++));
        // A new document for each case has no project yet, so an empty project URL afterwards
        // shows that the refused path was not adopted.
        ImageDocument& document = open();
        draw(document, 10);
        panelChoice = chosen + QStringLiteral("/Moved.zavo");
        {
            // The workers are held while the folder changes, so the change always falls between
            // the choice and the write.
            QueueHold hold;
            document.saveProject(false);
            ASSERT_TRUE(document.saving());
            c.change(chosen, elsewhere);
        }
        ASSERT_TRUE(finished(document));
        ASSERT_EQ(shell.alerts.size(), 1u);
        EXPECT_EQ(shell.alerts[0].second, *c.message);
        EXPECT_TRUE(QDir(elsewhere).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(chosen + QStringLiteral("-moved/Moved.zavo")));
        EXPECT_FALSE(document.projectURL());
        EXPECT_TRUE(document.dirty());
    }
}

TEST_F(ProjectSavingFixture, FolderThatRefusesWritingReportsAndChangesNothing) {
    ImageDocument& document = open();
    draw(document, 10);
    // Even the superuser cannot create a package here.
    panelChoice = QStringLiteral("/sys/Refused.zavo");
    document.saveProject(false);
    ASSERT_TRUE(finished(document));
    ASSERT_EQ(shell.alerts.size(), 1u);
    EXPECT_FALSE(shell.alerts[0].second.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(*panelChoice));
    EXPECT_FALSE(document.projectURL());
    // This was the document's first save, so there must be no saved revision at all.
    EXPECT_FALSE(document.savedRevision());
    EXPECT_EQ(toastCount(ImageDocument::projectSaved), 0u);
}

// A save that fails keeps everything: the alert says why, the document stays unsaved, and quitting still
// asks about it. Only a save refused by its own check of the history says the project was not saved, as
// calling the user's own project damaged would be wrong; every other failure keeps the usual alert.
TEST_F(ProjectSavingFixture, AFailedSaveSaysSoAndQuittingStillAsksAboutTheWork) {
    ASSERT_TRUE(shell.app().applicationDidFinishLaunching());
    ImageDocument& document = open();
    draw(document, 10);
    const QString place = folder(QStringLiteral("kept"));
    panelChoice = place + QStringLiteral("/Kept.zavo");
    document.saveProject(false);
    ASSERT_TRUE(finished(document));
    // The first save succeeds, so the failures below have a real saved revision that they must
    // leave alone.
    const std::optional<QUuid> saved = document.savedRevision();
    draw(document, 60);

    struct Case {
        const char* name;
        std::function<void()> fail;
        QString title;
        // Empty where the text comes from the failure itself; such a case only has to show some
        // text.
        std::optional<QString> informative;
    };
    const std::vector<Case> cases = {
        {"the package's folder becomes a file",
         [&] {
             // A file now has the folder's name, so the store cannot create anything beneath it.
             // This case needs the real writer and therefore comes before the one that replaces
             // it.
             QDir(place).removeRecursively();
             QFile blocker(place);
             ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
         },
         QStringLiteral("Unable to complete"), std::nullopt},
        {"the store's check refuses the history",
         [&] {
             // Stands in for the store's writer and throws what a failed history check would
             // throw. It stays in place on the document, so a case added after it would not reach
             // the store.
             document.prompts().writeProject = [](const QString&) -> std::string {
                 throw CoreError::invalidProject("history result does not match project");
             };
         },
         QStringLiteral("The project was not saved. Your edits are still open in this window."),
         QStringLiteral("Its editing history could not be verified, so nothing was written.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.fail();
        shell.alerts.clear();
        document.saveProject(false);
        ASSERT_TRUE(finished(document));

        ASSERT_EQ(shell.alerts.size(), 1u);
        EXPECT_EQ(shell.alerts[0].first, c.title);
        EXPECT_FALSE(shell.alerts[0].second.isEmpty());
        if (c.informative) {
            EXPECT_EQ(shell.alerts[0].second, *c.informative);
        }
        EXPECT_TRUE(document.dirty());
        EXPECT_EQ(document.savedRevision(), saved);
        // The saved mark and the one drawn since are both still in the window.
        EXPECT_EQ(document.model().scene().marks().size(), 2);
    }

    std::vector<QString> questions;
    // Cancelling stops the quit at this question, so the document can still be looked up
    // afterwards.
    shell.app().quit().quitQuestion = [&](const QString& message, const QString&) {
        questions.push_back(message);
        return QuitHost::Answer::cancel;
    };
    shell.app().quit().requestQuit();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], QStringLiteral("There are unsaved projects"));
    EXPECT_TRUE(shell.app().documentRegistry().imageDocuments().contains(&document));
}

TEST_F(ProjectSavingFixture, CancelledSaveShowsNothingAndKeepsThePreviousState) {
    ImageDocument& document = open();
    draw(document, 10);
    panelChoice = folder(QStringLiteral("cancel")) + QStringLiteral("/Cancel.zavo");
    {
        QueueHold hold;
        document.saveProject(false);
        ASSERT_EQ(document.operations().size(), 1u);
        // The job is still behind the hold, so it finds its operation cancelled when its turn
        // comes, before anything has been written.
        document.operations().begin()->second->cancel();
    }
    ASSERT_TRUE(finished(document));
    // Cancelling is the user's own wish, so unlike a failure it raises no alert.
    EXPECT_TRUE(shell.alerts.empty());
    EXPECT_FALSE(QFileInfo::exists(*panelChoice));
    EXPECT_FALSE(document.projectURL());
    EXPECT_TRUE(document.operations().empty());
    EXPECT_TRUE(shell.app().operations().isEmpty());
}

TEST_F(ProjectSavingFixture, HistoryThatCannotBeTakenOverIsReportedAndNeverSaved) {
    ImageDocument& document = open();
    draw(document, 10);
    const QString path = folder(QStringLiteral("broken")) + QStringLiteral("/Broken.zavo");
    panelChoice = path;
    document.saveProject(false);
    ASSERT_TRUE(finished(document));

    // A history whose journal names an image the archive does not hold.
    LoadedDocument loaded = DocumentLoading::load(path, OperationCancellation());
    // The damage is done to a copy in memory; the package on disk stays whole, and its fingerprint
    // can show that later saves did not touch it.
    auto damaged = std::make_shared<ActionHistoryArchive>(*loaded.history);
    damaged->images.clear();
    loaded.history = damaged;
    loaded.projectURL = path;
    loaded.name = QStringLiteral("Broken");
    shell.app().documentRegistry().makeImageDocument(std::move(loaded));
    ImageDocument& reopened = *shell.app().documentRegistry().imageDocuments().last();
    ASSERT_TRUE(reopened.historyRestorationError());
    // Opening reports the problem once and still makes the document.
    ASSERT_EQ(shell.alerts.size(), 1u);
    // The image and scene are still there to look at.
    EXPECT_EQ(reopened.model().scene().marks().size(), 1);

    const std::string before = ProjectStore::fingerprint(fsPath(path));
    // Both ways of saving are refused before any background work starts, so no wait is needed.
    // Each repeats the alert, which makes three with the one from opening.
    reopened.saveProject(false);
    reopened.saveProject(true);
    EXPECT_FALSE(reopened.saving());
    EXPECT_EQ(shell.alerts.size(), 3u);
    EXPECT_EQ(shell.alerts[2].second, shell.alerts[0].second);
    EXPECT_EQ(ProjectStore::fingerprint(fsPath(path)), before);
}

// With the history full an open text can no longer be committed; the save that the history's own notice
// advises still runs, leaves the text out, keeps it open and says so. A composition still holds it back.
TEST_F(ProjectSavingFixture, FullHistoryWithAnOpenTextSavesWithoutTheTextAndKeepsItOpen) {
    ImageDocument& document = open();
    // One hundred commits fill the history; the next line proves it by having one more refused.
    for (int i = 0; i < 100; ++i)
        draw(document, i);
    ASSERT_FALSE(document.model().commit(adding(document.model().scene(), markAt(Tool::rectangle, 5, 90))));
    shell.app().menus().currentCanvasProvider = [&] {
        return &document.canvas();
    };
    CanvasView& canvas = document.canvas();
    canvas.beginText(markAt(Tool::text, 30, 30));
    // The session holds this text outside the scene. Saving would normally commit it first, which
    // the full history no longer allows.
    ASSERT_TRUE(canvas.insertAnnotationText(QStringLiteral("kept words")));
    const QString path = folder(QStringLiteral("full")) + QStringLiteral("/Full.zavo");
    panelChoice = path;
    // The toast's short form of the notice.
    const QString leftOut =
        QStringLiteral("Project saved without the open text. Copy it into a new document.");

    // An input method event with preedit text and nothing committed: "ni" is shown but is not yet
    // part of the text.
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(&canvas, &composing);
    ASSERT_TRUE(canvas.hasMarkedText());
    shell.app().menus().runCommand(QStringLiteral("save-project"));
    // The command does nothing while the composition is open: no save starts, and no toast claims
    // that the text was left out.
    EXPECT_FALSE(document.saving());
    EXPECT_FALSE(document.projectURL());
    EXPECT_EQ(toastCount(leftOut), 0u);

    // Turns the composed "ni" into ordinary text, which is why the session later reads "kept
    // wordsni". With the composition gone the same command saves.
    canvas.acceptComposition();
    shell.app().menus().runCommand(QStringLiteral("save-project"));
    ASSERT_TRUE(finished(document));
    EXPECT_TRUE(shell.alerts.empty());
    EXPECT_EQ(document.projectURL(), path);
    EXPECT_EQ(toastCount(leftOut), 1u);
    // The toast about the missing text takes the place of the usual one, so the user is not told
    // that everything was saved.
    EXPECT_EQ(toastCount(ImageDocument::projectSaved), 0u);
    // The hundred rectangles and no text mark.
    EXPECT_EQ(ProjectStore::load(fsPath(path)).scene.marks().size(), 100);
    ASSERT_TRUE(canvas.textSession());
    EXPECT_EQ(canvas.textSession()->text(), QStringLiteral("kept wordsni"));
    // The text is not in the project, so the document still has unsaved work.
    EXPECT_TRUE(document.dirty());
    shell.app().menus().currentCanvasProvider = nullptr;
}

} // namespace
} // namespace zavo::test
