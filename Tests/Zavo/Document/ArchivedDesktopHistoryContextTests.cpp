/*
 * Exercises a stored desktop, whose displays share one history, opened as an ordinary image
 * document. The tests build a history with a small two-display helper, turn it into an archive and
 * open it through the document registry, as the fixture does. From then on the document's canvas
 * shows one display, while the context attached to the document records each commit into the
 * shared history and puts that display's scene back on the canvas. Checks therefore compare both
 * ends: what the document shows and what the shared history or its archive holds. An open edit or
 * a running text composition blocks changes from elsewhere, and the tests depend on that order of
 * calls.
 */
#include "../Shell/ShellTestSupport.h"
#include "AsyncTestSupport.h"
#include "Canvas/CanvasView.h"
#include "CanvasHistoryTestSupport.h"
#include "DesktopHistory/DesktopHistoryArchive.h"
#include "DesktopHistory/DesktopSceneHistory.h"
#include "Document/ArchivedDesktopHistoryContext.h"
#include "Document/DocumentRegistry.h"
#include "Document/ImageDocument.h"
#include "Editing/SceneModel.h"
#include "GoldenImage.h"
#include "History/ActionHistoryArchive.h"
#include "History/ActionHistoryError.h"
#include "History/CanvasHistory.h"
#include "History/CanvasHistoryPersistence.h"
#include "HistoryWindow/ActionHistoryPanel.h"
#include "HistoryWindow/HistoryWindowOpener.h"
#include "Kit/ActionButton.h"
#include "Rendering/SceneRenderer.h"
#include "Shell/DocumentLoading.h"
#include "Shell/DraftsAndHistory.h"
#include "Storage/ProjectStore.h"
#include "Workspace/TaskCommands.h"

#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <gtest/gtest.h>

namespace zavo::test {
namespace {

using Desktop = DesktopSceneHistory;

// Two displays of other sizes and scales and one history over both, built the way the desktop session
// builds it: strokes drawn on a display's journal after its shown actions, committed as one group.
struct TwoDisplays {
    // Starts with two empty displays and no groups. Displays 1 and 2 have to be included before a
    // stroke, because drawn looks their journals up with at().
    Desktop history;
    // Counts strokes over both displays, not per display, so that no two strokes share a place or
    // a date. The first runs from (10, 10) to (15, 15), the second from (20, 10) to (25, 15), on
    // whichever display they fall.
    int strokes = 0;

    TwoDisplays() { history.includeDisplays({{1, Scene()}, {2, Scene()}}); }

    // Returns a copy of the display's journal with one more pen action and leaves the history
    // itself untouched. Nothing is recorded until the caller commits the journal, which lets
    // stroke collect several displays into one group.
    ActionHistoryJournal drawn(DisplayID display) {
        ActionHistoryJournal journal = history.current().journals.at(display);
        // The limit is how many of this display's actions are shown at present. After a jump back
        // it is smaller than the journal's length, so the scene has to be replayed up to it and
        // not to the end.
        const std::int64_t at = history.projection().actionLimits.at(display);
        Scene scene = journal.replay(at).scene;
        ++strokes;
        scene.updateMarks([&](MarkList& marks) {
            marks.append(Mark(Tool::pen, {Point{10.0 * strokes, 10}, Point{10.0 * strokes + 5, 15}},
                              QString(), plainStyle(), 1));
        });
        // The same limit is passed as the place of the new action, which keeps it next to the
        // actions its scene was built from. The date comes from the counter, so a run gives the
        // same order and values each time.
        journal.append(scene, "Pen", Date{1000.0 + strokes}, std::nullopt, std::nullopt, at);
        return journal;
    }
    // One user action drawing a stroke on each of `displays`.
    void stroke(std::initializer_list<DisplayID> displays) {
        // All journals are gathered first and committed in one call. Thus stroke({1, 2}) makes one
        // group with an action on each display, undone in one step, whereas stroke({1}) followed
        // by stroke({2}) makes two groups.
        Desktop::Journals journals;
        for (DisplayID display : displays)
            journals.insert_or_assign(display, drawn(display));
        ASSERT_TRUE(history.commitJournals(journals));
    }
    DesktopHistoryArchive archive(DisplayID chosen) const {
        // The fractional size and the scale of 2 on display 1 are there to test rounding: 300.5 ×
        // 200.2 becomes a blank base of 601 × 401 pixels. Display 2 has whole numbers at scale 1,
        // so its base is plainly 400 × 250, and the two cannot be confused.
        return history.archive(chosen, {{1, "Studio"}, {2, "Side"}},
                               {{1, Size{300.5, 200.2}}, {2, Size{400, 250}}}, {{1, 2.0}, {2, 1.0}});
    }
};

// Owns the application shell in which the documents are opened and offers helpers that look at a
// document from both sides, its own model and the shared history.
struct ArchivedDocumentFixture : ::testing::Test {
    ~ArchivedDocumentFixture() override {
        // The loop walks a copy of the registry's list, because deleting a document takes it out
        // of the registry. The destructor body runs before the members are destroyed, so the
        // documents are gone while the shell they belong to still exists.
        for (ImageDocument* document : QList<ImageDocument*>(shell.app().documentRegistry().imageDocuments()))
            delete document;
    }

    // Opens `archive` as the program opens a desktop project: the chosen display's blank canvas and scene,
    // with the document's own history when one is given.
    ImageDocument& open(const DesktopHistoryArchive& archive, std::optional<Scene> scene = std::nullopt,
                        std::optional<ActionHistoryJournal> own = std::nullopt) {
        // A bare journal is wrapped as a canvas history with no further state, so that both ways
        // of giving the document its own history go through the overload below.
        if (own)
            return open(archive, scene, CanvasHistoryPersistence{*own, {}, std::nullopt, std::nullopt});
        // The empty optional is spelled with its type on purpose: a plain nullopt would fit both
        // overloads and the call would be ambiguous.
        return open(archive, scene, std::optional<CanvasHistoryPersistence>());
    }
    ImageDocument& open(const DesktopHistoryArchive& archive, std::optional<Scene> scene,
                        std::optional<CanvasHistoryPersistence> own) {
        // The history is rebuilt from the archive only to work out what the chosen display shows.
        // The document gets the archive itself and builds its own history from it, so the two
        // share no state.
        const Desktop history = Desktop::fromArchive(archive);
        const DisplayID chosen = archive.chosenDisplayID;
        const auto projection = history.projection();
        LoadedDocument loaded;
        // The archive has to contain the display it names as chosen, since its size is read from
        // the entry found here.
        const auto display = std::find_if(archive.displays.begin(), archive.displays.end(),
                                          [&](const auto& shown) { return shown.id == chosen; });
        loaded.image =
            SceneRenderer::composite(std::nullopt, Scene(), display->size, 1, std::nullopt, false, true);
        // Without a scene of its own the document gets the chosen display's journal replayed to
        // the shown limit, not to its end. The document then agrees with the history even if the
        // archive was made after a jump back, and there is no difference to merge.
        loaded.scene =
            scene ? *scene : projection.journals.at(chosen).replay(projection.actionLimits.at(chosen)).scene;
        if (own)
            loaded.history = std::make_shared<const ActionHistoryArchive>(own->encode());
        loaded.name = QStringLiteral("Desk");
        loaded.desktopHistory = std::make_shared<const DesktopHistoryArchive>(archive);
        shell.app().documentRegistry().makeImageDocument(std::move(loaded));
        // A newly made document is the last in the registry's list, which is how the tests get
        // hold of it.
        return *shell.app().documentRegistry().imageDocuments().last();
    }
    static ArchivedDesktopHistoryContext& context(ImageDocument& document) {
        EXPECT_TRUE(document.archivedHistoryContext());
        return *document.archivedHistoryContext();
    }
    // Commits one rectangle together with a selection holding just that mark, as drawing by hand
    // would leave it. The returned id lets a test check that the selection survives the round trip
    // through the shared history.
    static QUuid draw(ImageDocument& document, double x) {
        const Mark mark = markAt(Tool::rectangle, x, 20);
        EXPECT_TRUE(document.model().commit(adding(document.model().scene(), mark), QSet<QUuid>{mark.id}));
        return mark.id;
    }
    // Reads the display's scene from the shared history, whether or not the document shows that
    // display. Tests use it to see changes on the display that is out of sight.
    static Scene shownOn(const ArchivedDesktopHistoryContext& context, DisplayID display) {
        return context.history().scenes().at(display);
    }
    std::size_t toastCount(const QString& text) const {
        std::size_t count = 0;
        for (const auto& shown : shell.toasts.shown)
            count += shown.text == text;
        return count;
    }

    ShellFixture shell;
};

TEST_F(ArchivedDocumentFixture, OpensTheChosenDisplayOnItsBlankCanvasWithTheHistoryUntouched) {
    TwoDisplays desk;
    desk.stroke({1, 2});
    desk.stroke({2});
    const DesktopHistoryArchive archive = desk.archive(1);
    ImageDocument& document = open(archive);
    ArchivedDesktopHistoryContext& archived = context(document);

    EXPECT_TRUE(shell.alerts.empty());
    EXPECT_FALSE(document.historyRestorationError());
    EXPECT_EQ(archived.currentDisplayID(), 1u);
    EXPECT_EQ(archived.blankDisplayID(), 1u);
    EXPECT_EQ(document.size(), (Size{300.5, 200.2}));
    EXPECT_EQ(document.initialBase().size(), QSize(601, 401));
    EXPECT_EQ(document.canvas().logicalSize(), (Size{300.5, 200.2}));
    // Display 1 took part only in the first of the two groups, so it shows one mark although three
    // strokes were drawn in all.
    EXPECT_EQ(document.model().scene().marks().size(), 1);
    EXPECT_TRUE(document.model().selected().isEmpty());
    // Nothing was merged: saving right away gives the archive back.
    EXPECT_EQ(archived.archive(), archive);
    // An argument names another display as the chosen one in the archive. Without it the archive
    // names the display now shown.
    EXPECT_EQ(archived.archive(2).chosenDisplayID, 2u);
}

TEST_F(ArchivedDocumentFixture, DrawingIsRecordedIntoTheSharedHistoryAndKeepsTheNewMarkSelected) {
    TwoDisplays desk;
    desk.stroke({2});
    ImageDocument& document = open(desk.archive(1));
    ArchivedDesktopHistoryContext& archived = context(document);

    const QUuid id = draw(document, 50);
    // One group comes from the desk's stroke on display 2 and one from this drawing on display 1.
    // The document's own journal must then equal the shared one for display 1, since undo and
    // saving work from the shared history while the canvas works from its own.
    EXPECT_EQ(archived.history().current().groups.size(), 2);
    EXPECT_EQ(shownOn(archived, 1).marks().size(), 1);
    EXPECT_EQ(document.history().journal(), archived.history().current().journals.at(1));
    EXPECT_EQ(document.model().selected(), QSet<QUuid>{id});
    EXPECT_TRUE(document.dirty());
    EXPECT_TRUE(shell.alerts.empty());
}

// The blank base is made when the shown display changes, never when the same display is shown again.
TEST_F(ArchivedDocumentFixture, SwitchingDisplaysRendersTheBlankBaseOnlyOnAChange) {
    TwoDisplays desk;
    desk.stroke({1});
    desk.stroke({2});
    ImageDocument& document = open(desk.archive(1));
    ArchivedDesktopHistoryContext& archived = context(document);
    // The cache key tells images apart by identity: copies of one image share it, while a newly
    // rendered one gets another key even if its pixels are the same. An equal key therefore proves
    // that nothing was rendered again, which comparing sizes or pixels could not.
    const qint64 first = document.initialBase().cacheKey();

    // Choosing the display already shown succeeds without any work, whereas an unknown display is
    // refused and the shown one stays.
    EXPECT_TRUE(archived.selectDisplay(1));
    EXPECT_EQ(document.initialBase().cacheKey(), first);
    EXPECT_FALSE(archived.selectDisplay(7));
    EXPECT_EQ(archived.currentDisplayID(), 1u);

    ASSERT_TRUE(archived.selectDisplay(2));
    EXPECT_EQ(archived.blankDisplayID(), 2u);
    EXPECT_EQ(document.size(), (Size{400, 250}));
    EXPECT_EQ(document.initialBase().size(), QSize(400, 250));
    const qint64 second = document.initialBase().cacheKey();
    EXPECT_NE(second, first);
    EXPECT_EQ(document.model().scene(), shownOn(archived, 2));
    // Drawing passes through the shared history and back to the canvas, yet the display is the
    // same, so the base has to stay the same image. The two marks are the desk's stroke and this
    // one.
    draw(document, 80);
    EXPECT_EQ(document.initialBase().cacheKey(), second);
    EXPECT_EQ(shownOn(archived, 2).marks().size(), 2);

    ASSERT_TRUE(archived.selectDisplay(1));
    EXPECT_NE(document.initialBase().cacheKey(), second);
    EXPECT_EQ(document.initialBase().size(), QSize(601, 401));
    EXPECT_EQ(document.model().scene().marks().size(), 1);
    EXPECT_TRUE(shell.alerts.empty());
}

TEST_F(ArchivedDocumentFixture, UndoAndRedoWalkTheHistoryOfAllDisplays) {
    TwoDisplays desk;
    desk.stroke({2});
    ImageDocument& document = open(desk.archive(1));
    ArchivedDesktopHistoryContext& archived = context(document);
    // The document's buttons follow the shared history, not the canvas's own: the step on the other
    // display can be undone from the start.
    auto enabled = [&](const char* name) {
        const auto* button = document.window()->findChild<ActionButton*>(QString::fromUtf8(name));
        return button && button->commandEnabled();
    };
    EXPECT_TRUE(enabled("task-undo"));
    EXPECT_FALSE(enabled("task-redo"));
    // The history now becomes three groups: the desk's stroke on 2, this one on 1, and the next
    // one on 2. Display 2 stays on the canvas from the switch on, so its mark count over three
    // undos goes 2, 1, 1, 0, the middle undo being the one on display 1.
    draw(document, 10);
    ASSERT_TRUE(archived.selectDisplay(2));
    draw(document, 20);
    EXPECT_TRUE(enabled("task-undo"));
    EXPECT_FALSE(enabled("task-redo"));

    document.undo();
    EXPECT_TRUE(enabled("task-undo"));
    EXPECT_TRUE(enabled("task-redo"));
    EXPECT_EQ(document.model().scene().marks().size(), 1);
    document.undo();
    // The step undone was on the other display: this canvas stays as it is, the history moved.
    EXPECT_EQ(document.model().scene().marks().size(), 1);
    EXPECT_TRUE(shownOn(archived, 1).marks().isEmpty());
    document.undo();
    EXPECT_TRUE(document.model().scene().marks().isEmpty());
    // At the beginning of the history a further undo must change nothing at all, so the whole
    // state is compared and not just the visible marks.
    const Desktop::State undone = archived.history().state();
    document.undo();
    EXPECT_EQ(archived.history().state(), undone);
    EXPECT_FALSE(enabled("task-undo"));

    // Three redos bring back all three groups, which gives two marks on display 2 and one on
    // display 1.
    document.redo();
    document.redo();
    document.redo();
    EXPECT_EQ(document.model().scene().marks().size(), 2);
    ASSERT_TRUE(archived.selectDisplay(1));
    EXPECT_EQ(document.model().scene().marks().size(), 1);
}

// While an input method composes on the canvas, nothing moves the canvas or the history under the text.
TEST_F(ArchivedDocumentFixture, NothingChangesTheCanvasWhileATextIsComposed) {
    TwoDisplays desk;
    desk.stroke({1});
    desk.stroke({2});
    ImageDocument& document = open(desk.archive(1));
    ArchivedDesktopHistoryContext& archived = context(document);
    // The binding is taken before the composition starts, as an open history window would hold
    // one. Its validity and its jump must follow the state at the time of the call, not at the
    // time it was made.
    ActionHistoryPanelBinding binding = archived.binding([] { return true; });
    // One step is undone beforehand so that the position lies between the two groups. Both undo
    // and redo then have something to do, and an unchanged state below can only come from the
    // composition blocking them.
    archived.undo();
    CanvasView& canvas = document.canvas();
    canvas.beginText(markAt(Tool::text, 30, 30));
    ASSERT_TRUE(canvas.insertAnnotationText(QStringLiteral("typed")));
    // An event with preedit text and no commit string leaves "ni" as marked text beside the
    // "typed" already inserted. It is this unfinished part that blocks the changes, not the open
    // text session: the switch succeeds later while the session is still open.
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(&canvas, &composing);
    ASSERT_TRUE(canvas.hasMarkedText());
    const Desktop::State before = archived.history().state();

    EXPECT_FALSE(binding.valid());
    archived.undo();
    archived.redo();
    binding.jump(0);
    EXPECT_FALSE(archived.keepVersion());
    EXPECT_FALSE(archived.selectDisplay(2));
    archived.showDisplayPicker();
    EXPECT_FALSE(archived.picker());
    EXPECT_EQ(archived.history().state(), before);
    EXPECT_EQ(archived.currentDisplayID(), 1u);
    EXPECT_TRUE(canvas.hasMarkedText());

    // Once the composition ends, the switch commits the text into the history first.
    canvas.acceptComposition();
    ASSERT_TRUE(archived.selectDisplay(2));
    EXPECT_FALSE(canvas.textSession());
    // The two marks are the pen stroke and the text. They are read from the history because the
    // canvas already shows display 2.
    EXPECT_EQ(shownOn(archived, 1).marks().size(), 2);
    EXPECT_TRUE(shell.alerts.empty());
}

TEST_F(ArchivedDocumentFixture, ACropOrRotationIsRefusedOrDroppedAtOnceWithTheToast) {
    TwoDisplays desk;
    desk.stroke({1});
    ImageDocument& document = open(desk.archive(1));
    ArchivedDesktopHistoryContext& archived = context(document);
    const Desktop::State before = archived.history().state();
    const qint64 base = document.initialBase().cacheKey();
    const QString refused = QStringLiteral("Archived desktop history does not support cropping or rotation.");

    // The commands themselves do not start.
    document.rotate();
    document.beginCrop();
    EXPECT_FALSE(document.transforming());
    EXPECT_FALSE(document.cropActive());
    EXPECT_EQ(toastCount(refused), 0u);

    // A crop that reaches the canvas all the same (as a finished transform lands) is taken back.
    CanvasState cropped;
    // The state is built by hand and appended straight to the canvas's history, past the commands.
    // Its base is 200 × 150 pixels for a size of 100 × 75, matching this display's scale of 2.
    cropped.scene = document.model().scene();
    cropped.base = document.initialBase().copy(0, 0, 200, 150);
    cropped.size = Size{100, 75};
    cropped.revision = QUuid::createUuid();
    cropped.actionName = "Crop";
    cropped.imageEdit = HistoryImageEdit::crop(Rect{Point{0, 0}, Size{100, 75}});
    ASSERT_TRUE(document.history().append(cropped));
    // The append succeeds in the canvas's own history, so for a moment it is ahead of the shared
    // one. After the change is announced the journals must agree again, with the old size and the
    // very same base image, not a new one that looks alike.
    document.model().changed();
    EXPECT_EQ(toastCount(refused), 1u);
    EXPECT_EQ(archived.history().state(), before);
    EXPECT_EQ(document.history().journal(), archived.history().current().journals.at(1));
    EXPECT_EQ(document.size(), (Size{300.5, 200.2}));
    EXPECT_EQ(document.initialBase().cacheKey(), base);
}

// A group whose only member is on the other display is edited there; the document stays on that display.
TEST_F(ArchivedDocumentFixture, EditingAPastActionMovesToTheDisplayThatHoldsIt) {
    TwoDisplays desk;
    desk.stroke({2});
    desk.stroke({1});
    ImageDocument& document = open(desk.archive(1));
    ArchivedDesktopHistoryContext& archived = context(document);
    // The first group has its only action on display 2 while the document shows display 1, so
    // editing it requires a switch of display.
    const QUuid group = archived.history().current().groups.first().id;

    ASSERT_TRUE(archived.beginEditing(group));
    EXPECT_TRUE(archived.isEditing());
    EXPECT_EQ(archived.currentDisplayID(), 2u);
    EXPECT_FALSE(document.model().selected().isEmpty());
    // While the edit is open nothing else changes the history, and nothing is saved.
    EXPECT_FALSE(archived.selectDisplay(1));
    const Desktop::State before = archived.history().state();
    document.undo();
    EXPECT_EQ(archived.history().state(), before);
    EXPECT_FALSE(document.draftDocument().eligible);
    try {
        // Saving has to fail loudly here: the canvas shows a half-finished edit that the history
        // does not hold yet. The draft is merely not eligible, whereas a direct request for the
        // archive throws with the reason.
        archived.archive();
        ADD_FAILURE() << "saved while editing";
    } catch (const ActionHistoryError& error) {
        EXPECT_STREQ(error.what(), ArchivedDesktopHistoryContext::editOpenReason);
    }

    // Cancelling restores the history's state but not the display shown before the edit.
    archived.cancelEditing();
    EXPECT_FALSE(archived.isEditing());
    EXPECT_EQ(archived.currentDisplayID(), 2u);
    EXPECT_EQ(archived.history().state(), before);

    // Applied: the moved stroke is the history's, and the archive names the edited display.
    ASSERT_TRUE(archived.beginEditing(group));
    // The stroke is the desk's first and starts at (10, 10). Moving each point by (30, 30) puts
    // its start at (40, 40), which the history must show once the edit is applied.
    Scene moved = document.model().scene();
    moved.updateMarks([](MarkList& marks) {
        for (Point& point : marks.front().points)
            point = point + Point{30, 30};
    });
    ASSERT_TRUE(document.model().commit(moved));
    ASSERT_TRUE(archived.applyEditing());
    EXPECT_FALSE(archived.isEditing());
    EXPECT_EQ(shownOn(archived, 2).marks().front().points.front(), (Point{40, 40}));
    EXPECT_EQ(archived.archive().chosenDisplayID, 2u);
    EXPECT_TRUE(shell.alerts.empty());
}

TEST_F(ArchivedDocumentFixture, ARecordWithoutAnEditableObjectTellsSoAndADisabledOneSaysNothing) {
    TwoDisplays desk;
    desk.stroke({1});
    desk.stroke({1});
    ImageDocument& document = open(desk.archive(1));
    ArchivedDesktopHistoryContext& archived = context(document);
    const QUuid first = archived.history().current().groups.first().id;

    // With the first of two strokes disabled one mark stays visible. Asking to edit a disabled
    // record or an unknown id is refused quietly, since neither is a step of which an object could
    // be expected.
    ASSERT_TRUE(archived.setEnabled({first}, false));
    EXPECT_FALSE(archived.beginEditing(first));
    EXPECT_FALSE(archived.beginEditing(QUuid::createUuid()));
    EXPECT_TRUE(shell.toasts.shown.empty());
    EXPECT_EQ(document.model().scene().marks().size(), 1);

    // Erasing the stroke leaves nothing on any display that the step could be edited on.
    ASSERT_TRUE(archived.setEnabled({first}, true));
    // Committing an empty scene records the erasing as a group of its own, the last one. That
    // group is enabled but leaves no object behind, which is the case that gets the toast.
    ASSERT_TRUE(document.model().commit(Scene()));
    const QUuid erased = archived.history().current().groups.last().id;
    const Desktop::State before = archived.history().state();
    EXPECT_FALSE(archived.beginEditing(erased));
    EXPECT_EQ(toastCount(QStringLiteral("No editable object for this step in the archived display.")), 1u);
    EXPECT_FALSE(archived.isEditing());
    EXPECT_EQ(archived.history().state(), before);
}

TEST_F(ArchivedDocumentFixture, TheBindingDrivesTheSharedHistoryAndOutlivesTheDocument) {
    TwoDisplays desk;
    desk.stroke({1});
    desk.stroke({2});
    auto* document = &open(desk.archive(1));
    ActionHistoryPanelBinding binding = context(*document).binding([] { return true; });

    EXPECT_EQ(binding.records().size(), 2);
    // The index counts the groups applied, so 2 means the end of this history and 0 the state
    // before its first group.
    EXPECT_EQ(binding.currentIndex(), 2);
    EXPECT_TRUE(binding.valid());
    binding.jump(0);
    EXPECT_EQ(binding.currentIndex(), 0);
    EXPECT_TRUE(document->model().scene().marks().isEmpty());
    binding.latest();
    EXPECT_EQ(binding.currentIndex(), 2);
    EXPECT_EQ(document->model().scene().marks().size(), 1);

    // The binding's functions are still held after the document is gone and must give empty or
    // refusing answers. Two calls of version() differ, so a holder that compares versions cannot
    // take its old contents for current. The fixture's destructor no longer finds this document in
    // the registry.
    delete document;
    EXPECT_TRUE(binding.records().empty());
    EXPECT_TRUE(binding.versions().empty());
    EXPECT_NE(binding.version(), binding.version());
    EXPECT_FALSE(binding.valid());
    EXPECT_FALSE(binding.enabled({}, true));
}

// The document's history window and its task commands act on the shared history, not the canvas's own.
TEST_F(ArchivedDocumentFixture, TheHistoryWindowAndTheResetsGoToTheSharedHistory) {
    TwoDisplays desk;
    desk.stroke({1});
    desk.stroke({2});
    ASSERT_TRUE(shell.app().applicationDidFinishLaunching());
    ImageDocument& document = open(desk.archive(1));
    ArchivedDesktopHistoryContext& archived = context(document);
    document.window()->show();

    shell.app().histories().showEditingHistory(document.canvas());
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    // The panel is registered under the context and not under the canvas, so a lookup by the
    // canvas finds none.
    ActionHistoryPanel* panel = editingHistoryPanel(&archived);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->scope(), QStringLiteral("Image editor · Desk"));
    EXPECT_EQ(editingHistoryPanel(&document.canvas()), nullptr);

    const TaskCommandHooks hooks = shell.app().histories().taskCommandHooks();
    // Restoring the initial state is itself a recorded step: the two groups become three and both
    // displays are empty, including the one not shown. Clearing afterwards removes the groups
    // themselves, which leaves nothing to undo.
    ASSERT_TRUE(hooks.ownerRestoreInitial(document.canvas()));
    EXPECT_EQ(archived.history().current().groups.size(), 3);
    EXPECT_TRUE(document.model().scene().marks().isEmpty());
    EXPECT_TRUE(shownOn(archived, 2).marks().isEmpty());
    ASSERT_TRUE(hooks.ownerClearAllToInitial(document.canvas(), false));
    EXPECT_TRUE(archived.history().current().groups.isEmpty());
    panel->window()->close();
}

TEST_F(ArchivedDocumentFixture, ThePickerListsEveryDisplayAndOpensTheChosenOne) {
    const struct {
        DesktopHistoryDisplay display;
        const char* title;
    } titles[] = {
        {{1, "Studio", Size{1511.5, 981.2}, Scene(), 2}, "Studio · 1512 × 982"},
        {{2, "Side", Size{800, 600}, Scene(), 1}, "Side · 800 × 600"},
    };
    // Titles show the logical size with each side rounded up, and the display's scale does not
    // enter: 1511.5 × 981.2 at scale 2 reads 1512 × 982.
    for (const auto& row : titles)
        EXPECT_EQ(ArchivedDesktopHistoryContext::pickerTitle(row.display), QString::fromUtf8(row.title));

    TwoDisplays desk;
    desk.stroke({2});
    ImageDocument& document = open(desk.archive(1));
    ArchivedDesktopHistoryContext& archived = context(document);
    archived.showDisplayPicker();
    ASSERT_TRUE(archived.picker());
    auto* choice = archived.picker()->findChild<QComboBox*>(ArchivedDesktopHistoryContext::pickerIdentifier);
    ASSERT_TRUE(choice);
    ASSERT_EQ(choice->count(), 2);
    EXPECT_EQ(choice->itemText(0), QString::fromUtf8("Studio · 301 × 201"));
    EXPECT_EQ(choice->currentIndex(), 0);
    EXPECT_EQ(choice->accessibleName(), QStringLiteral("Archived display"));
    QDialog& picker = *archived.picker();
    EXPECT_EQ(picker.windowModality(), Qt::WindowModal);
    // The dialog is brought to its natural size and pending events are handled before the grab, so
    // that the picture compared has its final layout.
    picker.adjustSize();
    QCoreApplication::processEvents();
    expectMatchesGolden(picker.grab().toImage().convertToFormat(QImage::Format_ARGB32),
                        QStringLiteral("desktop-history/archived-display-picker"));
    archived.picker()->reject();
    EXPECT_EQ(archived.currentDisplayID(), 1u);

    // Rows outside the list do nothing.
    archived.pickDisplay(2);
    archived.pickDisplay(-1);
    EXPECT_EQ(archived.currentDisplayID(), 1u);

    // A dismissed picker goes away only once events have been handled. Waiting for that ensures
    // that the picker found next is a new one and not the rejected one.
    ASSERT_TRUE(spinUntil([&] { return !archived.picker(); }));
    archived.showDisplayPicker();
    ASSERT_TRUE(archived.picker());
    archived.picker()
        ->findChild<QComboBox*>(ArchivedDesktopHistoryContext::pickerIdentifier)
        ->setCurrentIndex(1);
    archived.picker()->accept();
    EXPECT_EQ(archived.currentDisplayID(), 2u);
    EXPECT_EQ(document.model().scene().marks().size(), 1);
}

// What the document shows beside the archive (its own scene and history from the same package, or a
// draft) is taken into the history before the first projection.
TEST_F(ArchivedDocumentFixture, TheDocumentsOwnContentIsMergedIntoTheHistory) {
    const std::string recovered = "Recovered document edits";
    auto actionNames = [](const ActionHistoryJournal& journal) {
        std::vector<std::string> names;
        for (const HistoryAction& action : journal.currentActions())
            names.push_back(action.name);
        return names;
    };
    // Extends a journal as later work in the document would: one rectangle on top of its final
    // scene, dated after the desk's strokes, whose dates start just above 1000.
    auto plus = [](ActionHistoryJournal journal, double x) {
        Scene scene = journal.replay().scene;
        scene = adding(scene, markAt(Tool::rectangle, x, 90));
        journal.append(scene, "Rectangle", Date{9000 + x});
        return journal;
    };

    // Taken over: the archived journal with two more actions.
    {
        TwoDisplays desk;
        desk.stroke({1, 2});
        const DesktopHistoryArchive archive = desk.archive(1);
        // The document's journal starts from the archived one, so its first action is the same Pen
        // and the two rectangles simply follow. They keep their own names and places in the
        // history instead of being folded into one recovered action.
        const ActionHistoryJournal own =
            plus(plus(Desktop::fromArchive(archive).current().journals.at(1), 100), 140);
        ImageDocument& document = open(archive, own.replay().scene, own);
        ArchivedDesktopHistoryContext& archived = context(document);
        EXPECT_FALSE(document.historyRestorationError());
        EXPECT_EQ(actionNames(archived.history().current().journals.at(1)),
                  (std::vector<std::string>{"Pen", "Rectangle", "Rectangle"}));
        EXPECT_EQ(document.model().scene().marks().size(), 3);
    }
    // Taken over with no action in common: the archived display holds none.
    {
        TwoDisplays desk;
        desk.stroke({2});
        // This journal was started from nothing and shares no action with the archive. It can
        // still be taken whole because display 1 has no actions that would be lost.
        const ActionHistoryJournal own = plus(ActionHistoryJournal(Scene(), Size{300.5, 200.2}), 100);
        ImageDocument& document = open(desk.archive(1), own.replay().scene, own);
        EXPECT_EQ(actionNames(context(document).history().current().journals.at(1)),
                  (std::vector<std::string>{"Rectangle"}));
    }
    // Not taken over: nothing in common with a display that has actions; one action records the difference.
    {
        TwoDisplays desk;
        desk.stroke({1});
        const ActionHistoryJournal own = plus(ActionHistoryJournal(Scene()), 100);
        ImageDocument& document = open(desk.archive(1), own.replay().scene, own);
        ArchivedDesktopHistoryContext& archived = context(document);
        EXPECT_EQ(actionNames(archived.history().current().journals.at(1)),
                  (std::vector<std::string>{"Pen", recovered}));
        // The recovered action records the way from the archived scene to the document's, so it
        // takes the pen stroke away as well as adding the rectangle. The Pen action itself stays
        // in the history and can be returned to.
        EXPECT_EQ(document.model().scene(), own.replay().scene);
    }
    // Never taken over with a crop among its actions: the difference goes in as one action without it.
    {
        TwoDisplays desk;
        desk.stroke({1});
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        CanvasHistory canvas{Scene()};
        canvas.setInitialImage(image);
        CanvasState cropped;
        cropped.base = image.copy(0, 0, 200, 150);
        cropped.size = Size{200, 150};
        cropped.revision = QUuid::createUuid();
        cropped.actionName = "Crop";
        cropped.imageEdit = HistoryImageEdit::crop(Rect{Point{0, 0}, Size{200, 150}});
        // The crop comes first and the rectangle after it, so the journal has an action that the
        // shared history does not accept. Only the resulting scene is carried over, and no action
        // of the merged journal may hold an image edit.
        ASSERT_TRUE(canvas.append(cropped));
        ASSERT_TRUE(canvas.commit(adding(canvas.currentScene(), markAt(Tool::rectangle, 60, 40))));
        const Scene live = canvas.currentScene();
        ImageDocument& document = open(desk.archive(1), live, canvas.persistence());
        ArchivedDesktopHistoryContext& archived = context(document);
        EXPECT_FALSE(document.historyRestorationError());
        const ActionHistoryJournal& merged = archived.history().current().journals.at(1);
        EXPECT_EQ(actionNames(merged), (std::vector<std::string>{"Pen", recovered}));
        for (const HistoryAction& action : merged.actions())
            EXPECT_FALSE(action.imageEdit);
        EXPECT_EQ(shownOn(archived, 1), live);
    }
    // The history previews an earlier step: the difference is taken from that step and goes in there,
    // before the later actions, so that the journal and its groups still agree.
    {
        TwoDisplays desk;
        desk.stroke({1});
        desk.stroke({1});
        // Of two strokes only the first is shown, and the document's scene is that stroke plus a
        // rectangle. The difference is thus one rectangle, to be placed at position 1.
        ASSERT_TRUE(desk.history.jump(1));
        const Scene live = adding(desk.history.scenes().at(1), markAt(Tool::rectangle, 200, 90));
        ImageDocument& document = open(desk.archive(1), live);
        ArchivedDesktopHistoryContext& archived = context(document);
        EXPECT_FALSE(document.historyRestorationError());
        EXPECT_TRUE(shell.alerts.empty());
        EXPECT_EQ(actionNames(archived.history().current().journals.at(1)),
                  (std::vector<std::string>{"Pen", recovered, "Pen"}));
        Desktop stored = Desktop::fromArchive(archived.archive());
        // After the merge the order is Pen, recovered, Pen, so jumping to 2 shows the first stroke
        // and the rectangle. Had the action gone to the end of the journal, position 2 would show
        // both strokes and no rectangle.
        ASSERT_TRUE(stored.jump(2));
        EXPECT_EQ(stored.scenes().at(1), live);
    }
}

// After a switch the package carries the shown display's size and blank base, so the store's checks of the
// chosen display pass, and it reopens on that display with the same history.
TEST_F(ArchivedDocumentFixture, SavingWritesTheHistoryBackWithTheShownDisplayChosen) {
    TwoDisplays desk;
    desk.stroke({1, 2});
    ImageDocument& document = open(desk.archive(1));
    ArchivedDesktopHistoryContext& archived = context(document);
    ASSERT_TRUE(archived.selectDisplay(2));
    draw(document, 120);

    const DraftDocument draft = document.draftDocument();
    EXPECT_TRUE(draft.eligible);
    // The draft's content is captured separately from its eligibility, and it must carry the same
    // archive and size as a save made now.
    const DraftDocumentContent content = draft.capture();
    ASSERT_TRUE(content.archive);
    EXPECT_EQ(*content.archive, archived.archive());
    EXPECT_EQ(content.size, (Size{400, 250}));

    const QString path = shell.folder.filePath(QStringLiteral("Desk.zavo"));
    document.saveProject(path, false);
    // Saving finishes in the background, so the alerts, the dirty mark and the package may be
    // looked at only after it is done.
    ASSERT_TRUE(spinUntil([&] { return !document.saving(); }));
    EXPECT_TRUE(shell.alerts.empty());
    EXPECT_FALSE(document.dirty());

    const ProjectSnapshot stored = ProjectStore::load(QFile::encodeName(path).toStdString());
    ASSERT_TRUE(stored.desktopHistory);
    EXPECT_EQ(stored.desktopHistory->chosenDisplayID, 2u);
    EXPECT_EQ(*stored.desktopHistory, archived.archive());
    EXPECT_EQ(stored.size, (Size{400, 250}));
    ASSERT_TRUE(stored.base);
    // The stored base must be the blank of display 2, 400 × 250 at scale 1. The base the document
    // was opened with belonged to display 1 and would no longer fit the chosen display.
    EXPECT_EQ(SceneRenderer::decodeImage(*stored.base, 1 << 30).size(), QSize(400, 250));

    LoadedDocument loaded = DocumentLoading::load(path, OperationCancellation());
    loaded.projectURL = path;
    shell.app().documentRegistry().makeImageDocument(std::move(loaded));
    ImageDocument& again = *shell.app().documentRegistry().imageDocuments().last();
    EXPECT_FALSE(again.historyRestorationError());
    ArchivedDesktopHistoryContext& reopened = context(again);
    EXPECT_EQ(reopened.currentDisplayID(), 2u);
    EXPECT_EQ(again.model().scene().marks().size(), 2);
    // Opening what was saved must merge nothing: the package's own scene and history already agree
    // with the archive. An added recovered action would show here as a different archive and below
    // as a dirty document.
    EXPECT_EQ(reopened.archive(), archived.archive());
    EXPECT_FALSE(again.dirty());
}

// A draft of the document carries the history too, with the shown display chosen, and reopens on it.
TEST_F(ArchivedDocumentFixture, ADraftKeepsTheHistoryAndReopensOnTheShownDisplay) {
    TwoDisplays desk;
    desk.stroke({1, 2});
    ASSERT_TRUE(shell.app().applicationDidFinishLaunching());
    ImageDocument& document = open(desk.archive(1));
    ArchivedDesktopHistoryContext& archived = context(document);
    ASSERT_TRUE(archived.selectDisplay(2));
    draw(document, 120);
    ASSERT_TRUE(shell.app().drafts().saveDraftsSynchronously());

    // Draft packages are named after the document's id in upper case without braces. The case
    // matters where file names are case-sensitive.
    const QString path = shell.app().supportURL() + QStringLiteral("/Drafts/") +
                         document.id().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".zavo");
    ASSERT_TRUE(QFileInfo::exists(path));
    const ProjectSnapshot stored = ProjectStore::load(QFile::encodeName(path).toStdString());
    ASSERT_TRUE(stored.desktopHistory);
    EXPECT_EQ(*stored.desktopHistory, archived.archive());
    EXPECT_EQ(stored.size, (Size{400, 250}));

    LoadedDocument loaded = DocumentLoading::load(path, OperationCancellation());
    shell.app().documentRegistry().makeImageDocument(std::move(loaded));
    ImageDocument& again = *shell.app().documentRegistry().imageDocuments().last();
    EXPECT_FALSE(again.historyRestorationError());
    EXPECT_EQ(context(again).currentDisplayID(), 2u);
    EXPECT_EQ(again.model().scene(), document.model().scene());
    EXPECT_TRUE(shell.alerts.empty());
}

// An archive that cannot be taken over leaves the image and scene alone, says why, and is never saved over.
TEST_F(ArchivedDocumentFixture, AnArchiveThatCannotBeTakenOverOpensWithoutItsHistory) {
    TwoDisplays desk;
    desk.stroke({1});
    DesktopHistoryArchive broken = desk.archive(1);
    // The archive holds only displays 1 and 2, so 9 names none of them. The document below is
    // loaded by hand because the fixture's open would have to look this display up.
    broken.chosenDisplayID = 9;
    ImageDocument& document = open(desk.archive(1));
    ASSERT_TRUE(document.archivedHistoryContext());

    LoadedDocument loaded;
    loaded.image =
        SceneRenderer::composite(std::nullopt, Scene(), Size{300, 200}, 1, std::nullopt, false, true);
    loaded.scene = document.model().scene();
    loaded.desktopHistory = std::make_shared<const DesktopHistoryArchive>(broken);
    loaded.projectURL = shell.folder.filePath(QStringLiteral("Broken.zavo"));
    shell.app().documentRegistry().makeImageDocument(std::move(loaded));
    ImageDocument& plain = *shell.app().documentRegistry().imageDocuments().last();
    // A failed takeover costs only the history: there is no context, the error is kept on the
    // document and one alert is shown, while the scene still has its stroke.
    EXPECT_FALSE(plain.archivedHistoryContext());
    ASSERT_TRUE(plain.historyRestorationError());
    EXPECT_EQ(shell.alerts.size(), 1u);
    EXPECT_EQ(plain.model().scene().marks().size(), 1);
    // The document stays usable and now has a change worth saving. The save is nevertheless
    // refused at once with a second alert, before any background work starts and without creating
    // a package at the document's path.
    draw(plain, 60);
    plain.saveProject(false);
    EXPECT_FALSE(plain.saving());
    EXPECT_EQ(shell.alerts.size(), 2u);
    EXPECT_FALSE(QFile::exists(*plain.projectURL()));
}

} // namespace
} // namespace zavo::test
