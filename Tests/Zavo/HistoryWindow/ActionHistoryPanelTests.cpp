/*
 * Drives the editing-history window by the names of its controls and checks the outcome in three
 * places: the controls themselves, the journal behind core() and the marks in the scene model. A
 * typical test adds marks, opens the window, clicks or toggles by name and then compares. A step's
 * description and jump button carry its one-based number, while its check boxes and edit button
 * carry the record id that idText gives for a zero-based index. Changes made outside the window
 * reach it through notices and a queued rebuild, so such tests run the event loop before reading
 * controls again. The ownerOpen flag stands for the task's owner; while it is false, commands are
 * refused.
 */
#include "Canvas/CanvasEditingCommands.h"
#include "HistoryWindowTestSupport.h"

#include <QAction>

namespace zavo::test {
namespace {

using Enabled = std::map<QString, bool>;

// The commands whose enabling the window decides from the owner's state, by name.
const QStringList historyCommands{
    QStringLiteral("history-restore-initial"),
    QStringLiteral("history-clear-canvas"),
    QStringLiteral("history-keep-version"),
    QStringLiteral("Enable all"),
    QStringLiteral("Disable all"),
    QStringLiteral("Undo"),
    QStringLiteral("Redo"),
    QStringLiteral("Return to latest"),
    QStringLiteral("history-jump-0"),
    QStringLiteral("history-version"),
};

TEST_F(HistoryWindowTest, RecordsVersionsAndPagesReadAsTheyShould) {
    // Nine marks spill just over one page: steps 1 to 8 fill page 1 and step 9 stands alone on
    // page 2.
    addMarks({10, 25, 40, 55, 70, 85, 100, 115, 130});
    // The second record is switched off before the version is kept, so the kept version, which
    // becomes the current one at combo index 1, shows step 2 as disabled.
    ASSERT_TRUE(core().setActionsEnabled({core().records()[1].id()}, false));
    ASSERT_TRUE(core().keepVersion());
    open();

    EXPECT_EQ(panel->window()->windowTitle(), QStringLiteral("Editing history"));
    EXPECT_EQ(panel->scope(), QStringLiteral("Image editor · Shot.png"));
    EXPECT_EQ(versionItems(), (QStringList{QStringLiteral("Original (1)"), QStringLiteral("Version 2 (2)")}));
    EXPECT_EQ(widget<QComboBox>(QStringLiteral("history-version"))->currentIndex(), 1);
    EXPECT_EQ(text(QStringLiteral("history-page")), QStringLiteral("1 / 2"));
    EXPECT_TRUE(text(QStringLiteral("history-description-1")).startsWith(QStringLiteral("1 · ")));
    EXPECT_TRUE(text(QStringLiteral("history-description-1")).endsWith(QStringLiteral("\nApplied step")));
    EXPECT_TRUE(text(QStringLiteral("history-description-2")).endsWith(QStringLiteral("\nDisabled")));
    EXPECT_FALSE(widget<QCheckBox>(QStringLiteral("history-enabled-") + idText(1))->isChecked());
    EXPECT_TRUE(widget<QCheckBox>(QStringLiteral("history-enabled-") + idText(0))->isChecked());
    EXPECT_EQ(widget<QCheckBox>(QStringLiteral("history-enabled-") + idText(0))->accessibleName(),
              QStringLiteral("Participates in current result 1"));
    EXPECT_EQ(text(QStringLiteral("history-description-9")), QStringLiteral("<none>")) << "page 2 only";
    // Step 9 is the state on show and its button is on page 2, so step 8, the last on page 1, must
    // not look selected.
    EXPECT_FALSE(button(QStringLiteral("history-jump-8"))->commandSelected());
    EXPECT_EQ(text(QStringLiteral("history-hint")),
              QStringLiteral("Unchecked actions remain recoverable. Dependent actions keep their choices and "
                             "resume when their creation is enabled."));

    click(QStringLiteral("Next history page"));
    EXPECT_EQ(text(QStringLiteral("history-page")), QStringLiteral("2 / 2"));
    EXPECT_TRUE(text(QStringLiteral("history-description-9")).startsWith(QStringLiteral("9 · ")));
    EXPECT_EQ(text(QStringLiteral("history-description-8")), QStringLiteral("<none>"));
    EXPECT_TRUE(button(QStringLiteral("history-jump-9"))->commandSelected()) << "the latest state is shown";
    EXPECT_FALSE(button(QStringLiteral("Next history page"))->commandEnabled());
    EXPECT_TRUE(button(QStringLiteral("Previous history page"))->commandEnabled());

    // The history shrinks below the page shown: the window moves to the last page; ticks of vanished
    // records drop out.
    toggle(QStringLiteral("history-select-") + idText(8));
    // The ticked record is the ninth one. Its id has to leave the selection once the history is
    // cleared, or the bulk commands would still count a record that no longer exists.
    EXPECT_EQ(panel->selection().size(), 1u);
    click(QStringLiteral("history-clear-all"));
    EXPECT_EQ(text(QStringLiteral("history-page")), QStringLiteral("1 / 1"));
    EXPECT_TRUE(panel->selection().empty());
    EXPECT_FALSE(has(QStringLiteral("history-clear-all"))) << "nothing left to clear";
}

// Pins the order in which a record's flags decide its text and tone. Disabled wins over
// everything; next comes an inactive reason, prefixed with "Partially applied" if the record is
// still effective; without a reason, the effective flag alone decides.
TEST_F(HistoryWindowTest, StateTextsFollowTheRecord) {
    struct Case {
        bool enabled;
        bool effective;
        std::optional<std::string> reason;
        QString text;
        ActionHistoryPanel::StateTone tone;
    };
    using Tone = ActionHistoryPanel::StateTone;
    const std::string reason = "Dependency inactive";
    for (const Case& c : {
             // Effective and carrying a reason, yet shown as plain "Disabled": the user's own
             // choice hides the other two values and takes the quiet tone rather than the warning.
             Case{false, true, reason, QStringLiteral("Disabled"), Tone::secondary},
             Case{true, true, reason, QStringLiteral("Partially applied · Dependency inactive"),
                  Tone::warning},
             Case{true, false, reason, QStringLiteral("Dependency inactive"), Tone::warning},
             Case{true, true, std::nullopt, QStringLiteral("Applied step"), Tone::normal},
             Case{true, false, std::nullopt, QStringLiteral("Dependency inactive"), Tone::warning},
         }) {
        HistoryRecord record;
        record.enabled = c.enabled;
        record.effective = c.effective;
        record.inactiveReason = c.reason;
        const auto [text, tone] = ActionHistoryPanel::stateText(record);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(tone, c.tone) << c.text.toStdString();
    }
    HistoryVersion version;
    // The title is the version's name followed by its zero-based position plus one, so position 11
    // gives "(12)". "Versions" checks that a name which merely begins like a numbered version is
    // kept as it is.
    for (const auto& [name, position, expected] :
         {std::tuple{"Original", 0, "Original (1)"}, std::tuple{"Version 12", 11, "Version 12 (12)"},
          std::tuple{"Versions", 2, "Versions (3)"}}) {
        version.name = name;
        EXPECT_EQ(ActionHistoryPanel::versionTitle(version, position), QString::fromUtf8(expected));
    }
}

// Walks one window through four situations: empty history, three records, an open edit of a past
// action, and an absent owner. enabledState() is a snapshot, so it is taken again after each
// change. Reading it with at() throws for a missing control, so a renamed or dropped button fails
// the test too.
TEST_F(HistoryWindowTest, EveryCommandIsEnabledOnlyWhereItMayAct) {
    open();
    // Empty history.
    Enabled state = enabledState();
    EXPECT_EQ(text(QStringLiteral("history-page")), QStringLiteral("1 / 1"));
    EXPECT_NE(panel->window()->findChild<QLabel*>(), nullptr);
    for (const char* name :
         {"Enable all", "Disable all", "Previous history page", "Next history page", "Enable selected",
          "Disable selected", "Cancel history edit", "Apply history edit"})
        EXPECT_FALSE(state.at(QString::fromLatin1(name))) << name;
    // With nothing recorded the clear-all button is left out altogether rather than shown
    // disabled, hence the count instead of at().
    EXPECT_EQ(state.count(QStringLiteral("history-clear-all")), 0u);
    bool noActionsLabel = false;
    for (QLabel* label : panel->window()->findChildren<QLabel*>())
        noActionsLabel |= label->text() == QStringLiteral("No recorded actions yet");
    EXPECT_TRUE(noActionsLabel);

    // The window is already open, so the new marks show up through the queued rebuild; without
    // running the event loop the snapshot would still describe the empty history.
    addMarks({10, 40, 70});
    QCoreApplication::processEvents();
    state = enabledState();
    // Redo and "Return to latest" are expected to be enabled too, although nothing has been undone
    // and the latest state is on show: these commands follow the owner's state, not whether they
    // have something to do.
    for (const QString& name : historyCommands)
        EXPECT_TRUE(state.at(name)) << name.toStdString();
    // The bulk commands depend on ticks: nothing is ticked yet, and after "Select all records"
    // three are, which turns them on.
    EXPECT_FALSE(state.at(QStringLiteral("Enable selected")));
    click(QStringLiteral("Select all records"));
    EXPECT_TRUE(enabledState().at(QStringLiteral("Disable selected")));
    EXPECT_EQ(panel->selection().size(), 3u);

    // An open past-action edit: only applying and cancelling it act, with selection and pages.
    click(QStringLiteral("history-edit-") + idText(1));
    ASSERT_TRUE(core().isEditingHistoryAction());
    EXPECT_TRUE(panel->ownsEdit());
    state = enabledState();
    for (const QString& name : historyCommands)
        EXPECT_FALSE(state.at(name)) << name.toStdString();
    // The rows are split while an edit is open: switching a record or starting another edit is
    // blocked, but ticking stays possible because it changes the selection alone and not the
    // journal.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(state.at(QStringLiteral("history-enabled-") + idText(i)));
        EXPECT_FALSE(state.at(QStringLiteral("history-edit-") + idText(i)));
        EXPECT_TRUE(state.at(QStringLiteral("history-select-") + idText(i)));
    }
    // Three records are still ticked from before, so here it is the open edit that turns the bulk
    // command off, not an empty selection.
    EXPECT_FALSE(state.at(QStringLiteral("Disable selected")));
    EXPECT_TRUE(state.at(QStringLiteral("Select all records")));
    EXPECT_TRUE(state.at(QStringLiteral("Cancel history edit")));
    EXPECT_TRUE(state.at(QStringLiteral("Apply history edit")));
    EXPECT_EQ(text(QStringLiteral("history-hint")),
              QStringLiteral("Edit the object's properties in its canvas, then Apply. Later actions and the "
                             "original version are preserved."));

    // The owner went away: the edit can still be cancelled, not applied; commands refuse and change nothing.
    ownerOpen = false;
    // Flipping ownerOpen sends no notice, so the controls need an explicit rebuild to take it into
    // account.
    panel->rebuild();
    state = enabledState();
    EXPECT_TRUE(state.at(QStringLiteral("Cancel history edit")));
    EXPECT_FALSE(state.at(QStringLiteral("Apply history edit")));
    const std::string before = journalText();
    // Calls the panel directly, past the disabled check boxes, to show that the command itself
    // refuses and does not rely on its control being greyed out.
    panel->set({core().records()[0].id()}, false);
    EXPECT_EQ(journalText(), before);
    // The button is enabled but the command still asks the owner when it runs, so this click is
    // refused. The same button ends the edit once the owner is back, with no rebuild in between.
    click(QStringLiteral("Cancel history edit"));
    EXPECT_TRUE(core().isEditingHistoryAction()) << "a refused command changes nothing";
    ownerOpen = true;
    click(QStringLiteral("Cancel history edit"));
    EXPECT_FALSE(core().isEditingHistoryAction());
    EXPECT_FALSE(panel->ownsEdit());
}

// The journal holds at most 20 versions. The button must turn off on reaching the limit, not one
// click later.
TEST_F(HistoryWindowTest, KeepVersionStopsAtTheVersionLimit) {
    addMarks({10, 40});
    open();
    // A history starts with one version, the original, so 18 clicks (i from 1 to 18) bring it to
    // 19, one below the limit.
    for (int i = 1; i < 19; ++i)
        click(QStringLiteral("history-keep-version"));
    EXPECT_EQ(core().journal().versions().size(), 19);
    EXPECT_TRUE(button(QStringLiteral("history-keep-version"))->commandEnabled());
    click(QStringLiteral("history-keep-version"));
    EXPECT_EQ(core().journal().versions().size(), 20);
    EXPECT_FALSE(button(QStringLiteral("history-keep-version"))->commandEnabled());
    EXPECT_EQ(versionItems().last(), QStringLiteral("Version 20 (20)"));
    // A further click on the disabled button must leave the count at 20.
    click(QStringLiteral("history-keep-version"));
    EXPECT_EQ(core().journal().versions().size(), 20);
}

// Jumping to step N puts the scene into the state after the first N actions, and step 0 is the
// state before any. The test looks at both the model's marks and the rendered pixels, so a preview
// that reached just one of them would fail.
TEST_F(HistoryWindowTest, ThePreviewShowsTheEarlierStateOnTheCanvas) {
    addMarks({10, 60, 110});
    open();
    // A column counts as inked when its pixel in row 20 differs from the same pixel of the
    // untouched base picture. Row 20 is the height at which the marks from addMarks start, so the
    // sample hits their outline.
    const auto inkAt = [this](double x) {
        const QImage picture = canvas->renderedImage();
        return QColor(picture.pixel(int(x), 20)) != QColor(sampleBase(200, 150).pixel(int(x), 20));
    };
    ASSERT_TRUE(inkAt(60) && inkAt(110));

    click(QStringLiteral("history-jump-1"));
    // The model itself holds the earlier scene during a preview; it is not just the canvas that
    // draws fewer marks.
    EXPECT_EQ(model.scene().marks().size(), 1);
    EXPECT_TRUE(inkAt(10));
    EXPECT_FALSE(inkAt(60));
    EXPECT_FALSE(inkAt(110));
    EXPECT_TRUE(button(QStringLiteral("history-jump-1"))->commandSelected());
    EXPECT_FALSE(button(QStringLiteral("history-jump-3"))->commandSelected());

    click(QStringLiteral("history-jump-0"));
    EXPECT_FALSE(inkAt(10));
    EXPECT_TRUE(button(QStringLiteral("history-jump-0"))->commandSelected());

    // A version kept at a previewed step ends there.
    click(QStringLiteral("history-jump-2"));
    click(QStringLiteral("history-keep-version"));
    // The new version ends at the previewed step and holds two actions, while the original keeps
    // its three, as the switch back to combo index 0 confirms.
    EXPECT_EQ(core().journal().currentVersion().actionIDs.size(), 2);
    EXPECT_EQ(versionItems().size(), 2);
    // Emits the signal by hand because Qt sends activated for a user's choice and not when code
    // sets the current index.
    widget<QComboBox>(QStringLiteral("history-version"))->activated(0);
    EXPECT_EQ(core().journal().currentVersion().actionIDs.size(), 3);

    click(QStringLiteral("history-jump-1"));
    click(QStringLiteral("Return to latest"));
    EXPECT_TRUE(inkAt(10) && inkAt(60) && inkAt(110));
    EXPECT_TRUE(button(QStringLiteral("history-jump-3"))->commandSelected());
}

// Counts undo journals around a switch to show that it adds exactly one undo state, then takes
// that state back and forth with Undo and Redo.
TEST_F(HistoryWindowTest, SwitchingActionsOffAndOnIsOneUndoableChangeEach) {
    addMarks({10, 60, 110});
    open();
    const auto undoStates = core().undoJournals().size();
    toggle(QStringLiteral("history-enabled-") + idText(1));
    EXPECT_FALSE(core().records()[1].enabled);
    EXPECT_EQ(model.scene().marks().size(), 2);
    EXPECT_EQ(core().undoJournals().size(), undoStates + 1);
    EXPECT_TRUE(text(QStringLiteral("history-description-2")).endsWith(QStringLiteral("Disabled")));

    click(QStringLiteral("Undo"));
    EXPECT_TRUE(core().records()[1].enabled);
    click(QStringLiteral("Redo"));
    EXPECT_FALSE(core().records()[1].enabled);

    // Record 1 is still off after the redo, so switching off records 0 and 2 leaves no mark at
    // all. "Enable all" then brings back three, record 1 included, although it was not ticked.
    toggle(QStringLiteral("history-select-") + idText(0));
    toggle(QStringLiteral("history-select-") + idText(2));
    click(QStringLiteral("Disable selected"));
    EXPECT_EQ(model.scene().marks().size(), 0);
    click(QStringLiteral("Enable all"));
    EXPECT_EQ(model.scene().marks().size(), 3);
    click(QStringLiteral("Clear selection"));
    EXPECT_TRUE(panel->selection().empty());
}

// Undo and redo of the window are the task's shared commands; the window's own guard decides when they
// run, so one the task's bars show as unavailable still acts. Rebound to another task's canvas, the window
// acts on that canvas only, also after the first canvas is gone.
TEST_F(HistoryWindowTest, UndoAndRedoAreTheSharedCommandsOfTheCanvasTheWindowServesNow) {
    addMarks({10, 60});
    open();
    // Counting the shared action's triggered signal shows that the window's button goes through
    // that action and does not undo on its own path.
    QAction* sharedUndo = canvasEditingCommands(*canvas).undo();
    int triggered = 0;
    QObject::connect(sharedUndo, &QAction::triggered, [&] { ++triggered; });
    click(QStringLiteral("Undo"));
    EXPECT_EQ(model.scene().marks().size(), 1);
    EXPECT_EQ(triggered, 1);
    // Turns the shared redo off as a task's bar might, without touching the window. The window's
    // Redo must still bring the second mark back.
    canvasEditingCommands(*canvas).redo()->setEnabled(false);
    click(QStringLiteral("Redo"));
    EXPECT_EQ(model.scene().marks().size(), 2);

    // otherModel takes ownership of this history on the next line, so the raw pointer must not be
    // deleted here.
    auto* otherHistory = new CanvasSceneHistory(std::make_unique<CanvasHistory>(Scene(), &fixedDate), center);
    SceneModel otherModel{std::unique_ptr<SceneHistory>(otherHistory), defaults, center};
    auto other = std::make_unique<CanvasView>(otherModel, Size{200, 150}, std::nullopt, center);
    Scene scene = otherModel.scene();
    scene.updateMarks([](MarkList& marks) { marks.append(markAt(Tool::rectangle, 30, 30)); });
    // The committed rectangle gives the second model one step to undo; without it the clicks below
    // could not show which canvas they reached.
    ASSERT_TRUE(otherModel.commit(scene));
    TaskHistoryHost otherHost = host;
    otherHost.canvas = other.get();
    // The same panel is bound to the second canvas before the first is destroyed, so the commands
    // that follow must no longer go through the old one.
    panel->reuse(taskHistory::binding(otherHost), QStringLiteral("Capture result"), &otherModel);
    canvas.reset();
    QCoreApplication::processEvents();
    click(QStringLiteral("Undo"));
    EXPECT_TRUE(otherModel.scene().marks().isEmpty());
    // The first model keeps its two marks, which shows that the undo went to the second model
    // alone.
    EXPECT_EQ(model.scene().marks().size(), 2);
    click(QStringLiteral("Redo"));
    EXPECT_EQ(otherModel.scene().marks().size(), 1);

    // The rebound canvas goes too: the window's commands then do nothing.
    other.reset();
    // Passes if nothing crashes: both canvases are gone, so the command has no target left.
    click(QStringLiteral("Undo"));
    panel->window()->close();
    // Delivers pending deferred deletions now, while otherModel still exists. It is a local that
    // the panel was given by pointer, so the window should not outlive this scope.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Restoring and clearing the canvas each append a record and can be undone. Clearing the whole
// history removes the records and the undo states together.
TEST_F(HistoryWindowTest, RestoreInitialAndClearCanvasAreRecordedClearAllIsNot) {
    addMarks({10, 60});
    open();
    click(QStringLiteral("history-restore-initial"));
    EXPECT_EQ(core().records().size(), 3);
    EXPECT_TRUE(core().records()[2].action.restoresInitial);
    // A restore record has no object to edit, so its edit button is present but disabled.
    EXPECT_FALSE(button(QStringLiteral("history-edit-") + idText(2))->commandEnabled());
    EXPECT_EQ(model.scene().marks().size(), 0);
    click(QStringLiteral("Undo"));
    EXPECT_EQ(model.scene().marks().size(), 2);

    click(QStringLiteral("history-clear-canvas"));
    EXPECT_EQ(model.scene().marks().size(), 0);
    // Undo took the restore record out again, so the clear lands on two records and makes three,
    // not four.
    EXPECT_EQ(core().records().size(), 3);
    click(QStringLiteral("history-clear-all"));
    EXPECT_TRUE(core().records().isEmpty());
    EXPECT_FALSE(core().canUndo());
}

// Starting the edit switches to the select tool with the action's object selected, so the user can
// change it at once. Applying rewrites that action in place: there are still three records and
// three marks.
TEST_F(HistoryWindowTest, APastActionIsEditedOnTheCanvasAndAppliedAsOneChange) {
    addMarks({10, 60, 110});
    open();
    click(QStringLiteral("history-edit-") + idText(0));
    ASSERT_TRUE(core().isEditingHistoryAction());
    EXPECT_EQ(model.tool(), Tool::select);
    EXPECT_EQ(model.selected().size(), 1);

    // The user moves the first rectangle in the canvas; the later actions stay.
    model.moveSelection(0, 50);
    // Taken after the move and just before Apply, so the difference of one measures what applying
    // adds.
    const auto undoStates = core().undoJournals().size();
    click(QStringLiteral("Apply history edit"));
    EXPECT_FALSE(core().isEditingHistoryAction());
    EXPECT_EQ(core().undoJournals().size(), undoStates + 1);
    EXPECT_EQ(core().records().size(), 3);
    EXPECT_EQ(model.scene().marks().size(), 3);
    // The mark's first point was at y 20, and 20 + 50 gives 70.
    EXPECT_EQ(model.scene().marks()[0].points[0].y, 70);
}

// ownsEdit() tells whether the open edit was started from this window, and closing cancels the
// edit in that case alone.
TEST_F(HistoryWindowTest, ClosingTheWindowCancelsOnlyItsOwnEdit) {
    addMarks({10, 60});
    open();
    click(QStringLiteral("history-edit-") + idText(0));
    ASSERT_TRUE(core().isEditingHistoryAction());
    panel->window()->close();
    EXPECT_FALSE(core().isEditingHistoryAction());

    // An edit started elsewhere survives the window.
    open();
    ASSERT_TRUE(core().beginEditingAction(core().records()[1].id()));
    // A rebuild while somebody else's edit is open must not make the window take it for its own;
    // otherwise closing would cancel it.
    panel->rebuild();
    EXPECT_FALSE(panel->ownsEdit());
    panel->window()->close();
    EXPECT_TRUE(core().isEditingHistoryAction());
    // The test began this edit itself, and the window rightly left it open, so it is ended here.
    core().cancelEditingAction();
}

// Notices only queue a rebuild. The count stays unchanged until the event loop runs and then rises
// by one, whatever the number of notices before it.
TEST_F(HistoryWindowTest, ABurstOfNoticesCostsOneRebuildAndAddsNewActions) {
    addMarks({10});
    open();
    const int before = panel->rebuildCount();
    addMarks({40, 70, 100});
    for (int i = 0; i < 5; ++i)
        center.post(SceneModel::taskSceneDidChange, &model);
    EXPECT_EQ(panel->rebuildCount(), before);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->rebuildCount(), before + 1);
    EXPECT_TRUE(text(QStringLiteral("history-description-4")).startsWith(QStringLiteral("4 · ")));
}

// Null functions in the binding mean that the owner does not offer a feature, and the window then
// leaves out its buttons instead of disabling them. Restoring the original does not depend on them
// and stays.
TEST_F(HistoryWindowTest, WithoutPreviewThereAreNoPreviewButtons) {
    addMarks({10, 60});
    ActionHistoryPanelBinding binding = taskHistory::binding(host);
    binding.jump = nullptr;
    binding.currentIndex = nullptr;
    binding.keepVersion = nullptr;
    panel = new ActionHistoryPanel(binding, QStringLiteral("Desktop annotation"), nullptr, center);
    EXPECT_FALSE(has(QStringLiteral("history-jump-0")));
    EXPECT_FALSE(has(QStringLiteral("history-jump-1")));
    EXPECT_FALSE(has(QStringLiteral("history-keep-version")));
    EXPECT_TRUE(has(QStringLiteral("history-restore-initial")));
}

// Windows are looked up by canvas: the same canvas gets its existing panel back, another canvas a
// new one, and a closed one is forgotten. The two callbacks count windows, not calls, so the
// repeated open() below adds nothing and both counts end at 2.
TEST_F(HistoryWindowTest, OneWindowPerCanvasClosedWithItsTask) {
    addMarks({10});
    int opened = 0;
    int closed = 0;
    host.windowOpened = [&](QWidget*) {
        ++opened;
    };
    host.windowClosed = [&](QWidget*) {
        ++closed;
    };
    open();
    ActionHistoryPanel* first = panel;
    host.documentTitle = QStringLiteral("Renamed.png");
    open();
    EXPECT_EQ(panel.data(), first);
    // Reusing the panel still refreshes its heading, so a renamed document shows its new title.
    EXPECT_EQ(panel->scope(), QStringLiteral("Image editor · Renamed.png"));
    EXPECT_EQ(editingHistoryPanel(canvas.get()), first);

    // Another canvas gets its own window, headed as a capture result.
    TaskHistoryHost other = host;
    // Shares the model with the first canvas, so it is the canvas and not the model that decides
    // which window is returned.
    CanvasView second(model, Size{200, 150}, std::nullopt, center);
    other.canvas = &second;
    other.capturePanel = true;
    ActionHistoryPanel* secondPanel = showEditingHistory(other, center);
    ASSERT_NE(secondPanel, nullptr);
    EXPECT_NE(secondPanel, first);
    EXPECT_EQ(secondPanel->scope(), QStringLiteral("Capture result"));
    secondPanel->window()->close();

    // Closing the document closes its history window.
    taskWindow->close();
    QCoreApplication::processEvents();
    // Whether the panel has already been deleted by now or is merely marked closed makes no
    // difference; the lookup below must find nothing either way.
    EXPECT_TRUE(!panel || panel->isClosed());
    EXPECT_EQ(editingHistoryPanel(canvas.get()), nullptr);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(closed, 2);

    // A refused presentation closes the new window at once.
    taskWindow->show();
    host.present = [](QWidget*) {
        return false;
    };
    EXPECT_EQ(showEditingHistory(host, center), nullptr);
    EXPECT_EQ(editingHistoryPanel(canvas.get()), nullptr);
}

// Checks that a refusal leaves no trace: the journal, the edit state, the owner's changed callback
// and the scene notice all stay as they were.
TEST_F(HistoryWindowTest, ACommandRefusedByTheOwnerChangesAndAnnouncesNothing) {
    addMarks({10, 60});
    open();
    bool ownerTold = false;
    model.changed = [&] {
        ownerTold = true;
    };
    bool announced = false;
    center.addObserver(SceneModel::taskSceneDidChange, &model, nullptr,
                       [&](const Notification&) { announced = true; });
    // The owner goes away after the window was built, so every control still looks usable.
    ownerOpen = false;
    // Taken once before the loop, so a change made by one command would also show up in the
    // comparisons after it.
    const std::string journal = journalText();
    for (const QString& name :
         {QStringLiteral("history-edit-") + idText(0), QStringLiteral("Undo"),
          QStringLiteral("Return to latest"), QStringLiteral("history-keep-version"),
          QStringLiteral("history-jump-1"), QStringLiteral("history-restore-initial")}) {
        SCOPED_TRACE(name.toStdString());
        click(name);
        EXPECT_EQ(journalText(), journal);
        EXPECT_FALSE(core().isEditingHistoryAction());
        EXPECT_FALSE(panel->ownsEdit());
        EXPECT_FALSE(ownerTold);
        EXPECT_FALSE(announced);
    }
}

// Record 2 is the removal of the first mark. Its edit button is enabled, unlike that of a restore,
// because the click is meant to lead to the message saying how to get the object back.
TEST_F(HistoryWindowTest, EditingADeletionIsRefusedWithItsMessage) {
    addMarks({10, 60});
    Scene scene = model.scene();
    scene.updateMarks([](MarkList& marks) { marks.removeFirst(); });
    ASSERT_TRUE(model.commit(scene));
    open();
    const std::string journal = journalText();
    ASSERT_TRUE(button(QStringLiteral("history-edit-") + idText(2))->commandEnabled());
    click(QStringLiteral("history-edit-") + idText(2));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Disable a deletion to recover its object, then edit its "
                                                 "creation or properties.")});
    EXPECT_EQ(journalText(), journal);
    EXPECT_FALSE(core().isEditingHistoryAction());
    EXPECT_FALSE(panel->ownsEdit());
    EXPECT_EQ(model.scene().marks().size(), 1);
}

TEST_F(HistoryWindowTest, TheWindowIsTitledClosableAndResizableOnly) {
    open();
    const Qt::WindowFlags flags = panel->window()->windowFlags();
    for (const auto& [flag, wanted] :
         {std::pair{Qt::WindowTitleHint, true}, std::pair{Qt::WindowCloseButtonHint, true},
          std::pair{Qt::WindowMinimizeButtonHint, false}, std::pair{Qt::WindowMaximizeButtonHint, false}})
        EXPECT_EQ(flags.testFlag(flag), wanted) << flag;
    EXPECT_EQ(panel->window()->minimumSize(), QSize(620, 470));
    // The maximum must exceed the minimum width of 620, otherwise the window would have a fixed
    // width.
    EXPECT_GT(panel->window()->maximumWidth(), 620);
}

TEST_F(HistoryWindowTest, TooltipsOfTheWholeHistoryCommandsAreTranslated) {
    addMarks({10});
    // The language is chosen before the window is opened, so its texts are built in Chinese from
    // the start.
    localizer().setChoice(LocaleChoice::chinese);
    open();
    for (const auto& [name, key] : {
             std::pair{QStringLiteral("history-restore-initial"),
                       QStringLiteral("Restore the original task state. Earlier records are preserved and "
                                      "this action can be undone.")},
             std::pair{QStringLiteral("history-clear-all"),
                       QStringLiteral("Clear all annotations and history and return to the original image. "
                                      "This cannot be undone.")},
         }) {
        const QString translated = KitServices::current().tr(key);
        // Demands a real translation first. If the key came back unchanged, a tooltip left in
        // English would pass the next check.
        ASSERT_NE(translated, key);
        EXPECT_EQ(button(name)->commandToolTip(), std::optional<QString>(translated)) << name.toStdString();
    }
}

} // namespace
} // namespace zavo::test
