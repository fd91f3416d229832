/*
 * Exercises the commands that clear, restore, undo and redo a task's canvas, both through the
 * buttons made by taskHistoryCommands() and by calling the command functions directly. Commands
 * reach their surroundings through a set of hooks; the fixture's hooks answer from its fields and
 * log what was asked of them, so a test steers a command beforehand and reads the log after. Scene
 * changes go through the model's history, and the tests call refreshUndoAvailability() after a
 * commit before reading button states. The buttons come in a fixed order, which the tests use as
 * indices: clear, restore, history, undo, redo.
 */
#include "../Canvas/CanvasTestSupport.h"
#include "Canvas/CanvasEditingCommands.h"
#include "Desktop/WindowLevel.h"
#include "Kit/ActionButton.h"
#include "Kit/KitServices.h"
#include "Workspace/TaskCommands.h"

#include <QAction>

namespace zavo::test {
namespace {

class TaskCommandsTest : public CanvasFixture {
protected:
    // The shared services get pointers to the fixture's own defaults and notification center. The
    // destructor replaces them with an empty set while those members still exist, so no later test
    // sees dangling pointers.
    TaskCommandsTest() { KitServices::install({&defaults, &center, nullptr, nullptr, {}}); }
    ~TaskCommandsTest() override { KitServices::install({}); }

    // The lambdas read the fields when called, not when made, so a test may change live, answer or
    // ownerSucceeds after the buttons exist. Owner calls are logged even when they are set to
    // refuse, which tells "asked and refused" from "not asked".
    TaskCommandHooks hooks() {
        TaskCommandHooks h;
        h.isTaskCanvasCurrent = [this](CanvasView&) {
            return live;
        };
        h.ownerClearAllToInitial = [this](CanvasView&, bool preserving) {
            calls.append(preserving ? QStringLiteral("clearAll preserving") : QStringLiteral("clearAll"));
            return ownerSucceeds;
        };
        h.ownerRestoreInitial = [this](CanvasView&) {
            calls.append(QStringLiteral("restore"));
            return ownerSucceeds;
        };
        // Keeps the texts of the question so that tests can compare them, then gives the prepared
        // answer without showing a dialog.
        h.confirm = [this](const QString& message, const QString& informative, const QString& button) {
            questions.append({message, informative, button});
            return answer;
        };
        h.unlockRegionSelection = [this](CanvasView&) {
            calls.append(QStringLiteral("unlock"));
            return true;
        };
        return h;
    }
    // The bytes are just the text "png", not a picture; these tests look at a sticker's frame and
    // at how many there are.
    static Sticker sticker(Rect frame) { return Sticker(QByteArray("png"), frame, 1, false, true, true); }
    // Commits a whole new scene as a history step. It replaces the stickers rather than adding to
    // them, so one that should stay must be passed again, and an empty list empties the scene.
    void commitStickers(QList<Sticker> stickers) { model.history().commit(Scene({}, std::move(stickers))); }
    // Keyed by object name, so a comparison of states does not depend on the order of the buttons.
    std::map<QString, bool> enabled(const QList<ActionButton*>& buttons) {
        std::map<QString, bool> states;
        for (ActionButton* button : buttons)
            states[button->objectName()] = button->commandEnabled();
        return states;
    }

    struct Question {
        QString message;
        QString informative;
        QString button;
    };

    // The starting values describe the plain case: the task is current, its owner agrees and the
    // user confirms.
    bool live = true;
    bool ownerSucceeds = true;
    bool answer = true;
    QStringList calls;
    QList<Question> questions;
};

TEST_F(TaskCommandsTest, ButtonsComeInOrderAndFollowTheHistory) {
    QList<ActionButton*> buttons = taskHistoryCommands(canvas.get(), false, hooks(), center);
    QStringList names;
    for (ActionButton* button : buttons)
        names.append(button->objectName());
    EXPECT_EQ(names, (QStringList{"task-clear-history", "task-restore-initial", "task-editing-history",
                                  "task-undo", "task-redo"}));
    // Not yet in a row, no button is on screen as a window of its own: the window manager would give
    // such a window the focus.
    for (ActionButton* button : buttons)
        EXPECT_FALSE(button->isVisible()) << button->objectName().toStdString();
    // On an untouched canvas restore is the one command on offer; the others need some history
    // first.
    EXPECT_EQ(enabled(buttons), (std::map<QString, bool>{{"task-clear-history", false},
                                                         {"task-editing-history", false},
                                                         {"task-restore-initial", true},
                                                         {"task-undo", false},
                                                         {"task-redo", false}}));

    commitStickers({sticker(Rect{{10, 10}, {20, 20}})});
    // The commit went straight to the history, so the canvas is told to announce the new undo
    // state, which the buttons follow.
    canvas->refreshUndoAvailability();
    EXPECT_EQ(enabled(buttons), (std::map<QString, bool>{{"task-clear-history", true},
                                                         {"task-editing-history", true},
                                                         {"task-restore-initial", true},
                                                         {"task-undo", true},
                                                         {"task-redo", false}}));
    canvas->undo();
    canvas->refreshUndoAvailability();
    EXPECT_TRUE(buttons[4]->commandEnabled());
    EXPECT_FALSE(buttons[3]->commandEnabled());

    // The undo has emptied the scene, yet clear still runs, because there is history left to
    // remove.
    buttons[0]->performClick();
    buttons[1]->performClick();
    EXPECT_EQ(calls, (QStringList{"clearAll", "restore"}));
    // Two commands ran but one question was asked: clear-all confirms, restore does not.
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].message, "Clear annotations and history?");
    EXPECT_EQ(questions[0].button, "Clear all");
    qDeleteAll(buttons);
}

// Clear-all asks first, with the shorter text on a region capture, and clears with the preserving flag
// there; a cancelled alert, a task gone meanwhile or a refusing owner change nothing.
TEST_F(TaskCommandsTest, ClearAllAsksFirstAndGoesToTheOwnerOnlyWhenConfirmed) {
    struct Case {
        const char* name;
        bool region;
        bool answer;
        bool endsDuringAlert;
        bool ownerSucceeds;
        bool result;
        QStringList calls;
    };
    const QString longText = QStringLiteral(
        "Return to the original image and permanently remove all annotations, versions and operation records "
        "in this task. This cannot be undone. Other tasks and app defaults are kept.");
    const QString shortText = QStringLiteral(
        "Clear annotations and operation history while keeping the current screenshot region and task "
        "settings.");
    // In "task ended" the user says yes, but the task stops being current while the alert is open,
    // so the owner must not be called; a check made before the alert alone would miss this. In
    // "owner refuses" the call is made and its refusal becomes the result.
    for (const Case& c : {Case{"document", false, true, false, true, true, {"clearAll"}},
                          Case{"region", true, true, false, true, true, {"clearAll preserving"}},
                          Case{"cancelled", false, false, false, true, false, {}},
                          Case{"task ended", false, true, true, true, false, {}},
                          Case{"owner refuses", false, true, false, false, false, {"clearAll"}}}) {
        SCOPED_TRACE(c.name);
        calls.clear();
        questions.clear();
        live = true;
        canvas->setRegionCaptureMode(c.region);
        answer = c.answer;
        ownerSucceeds = c.ownerSucceeds;
        TaskCommandHooks h = hooks();
        // The fixture's own confirm is kept and called from the wrapper, so the question is still
        // recorded.
        auto ask = h.confirm;
        h.confirm = [&](const QString& m, const QString& i, const QString& b) {
            live = !c.endsDuringAlert;
            return ask(m, i, b);
        };
        // The capture panel goes to the normal level for the alert and gets its own back after.
        QWidget panel;
        platform::WindowLevel::set(&panel, 25);
        int levelDuringAlert = -1;
        h.capturePanel = [&](CanvasView&) {
            // Each request for the panel overwrites this value, so the last one counts. It must
            // find the panel already at the normal level, while the level read after the command
            // must be 25 again, also when the alert was cancelled or the owner refused.
            levelDuringAlert = platform::WindowLevel::of(&panel);
            return &panel;
        };
        EXPECT_EQ(clearTaskToInitial(*canvas, h), c.result);
        EXPECT_EQ(calls, c.calls);
        ASSERT_EQ(questions.size(), 1);
        EXPECT_EQ(questions[0].informative, c.region ? shortText : longText);
        EXPECT_EQ(platform::WindowLevel::of(&panel), 25);
        EXPECT_EQ(levelDuringAlert, platform::WindowLevel::normal);
    }
    canvas->setRegionCaptureMode(false);
    // Here the task is gone before the command starts, so not even the question may appear.
    live = false;
    questions.clear();
    EXPECT_FALSE(clearTaskToInitial(*canvas, hooks()));
    EXPECT_TRUE(questions.isEmpty());
}

// Without an owner of their own, restore and clear-all act on the canvas's history: restore is one step
// that can be undone, clear-all leaves no history; both drop the selection and tell the task's views.
TEST_F(TaskCommandsTest, RestoreAndClearAllWorkOnTheCanvasHistory) {
    // Empty owner hooks make the commands fall back to the canvas's own history; the confirm hook
    // stays, since clear-all still asks.
    TaskCommandHooks h = hooks();
    h.ownerRestoreInitial = nullptr;
    h.ownerClearAllToInitial = nullptr;
    commitStickers({sticker(Rect{{10, 10}, {20, 20}})});
    // Without a selected sticker, the check that restore drops the selection would pass for no
    // reason.
    model.setSelected({scene().stickers().front().id});
    int notices = 0;
    center.addObserver(SceneModel::taskSceneDidChange, &model, canvas.get(),
                       [&](const Notification&) { ++notices; });

    EXPECT_TRUE(restoreTaskInitial(*canvas, h));
    EXPECT_TRUE(scene().stickers().isEmpty());
    EXPECT_TRUE(model.selected().isEmpty());
    // At least one notice is required, not an exact number, so a command may announce its change
    // in several steps.
    EXPECT_GE(notices, 1);
    // The sticker returns, which shows that restore was recorded as a step. It also gives
    // clear-all something to remove below.
    canvas->undo();
    EXPECT_EQ(scene().stickers().size(), 1);

    notices = 0;
    EXPECT_TRUE(clearTaskToInitial(*canvas, h));
    EXPECT_TRUE(scene().stickers().isEmpty());
    EXPECT_FALSE(history.canvas().canUndo());
    EXPECT_FALSE(history.canvas().hasAnnotationHistory());
    EXPECT_GE(notices, 1);
}

// The sticker's commit leaves an undoable step, yet in region mode the history button follows the
// hasAnnotationHistory hook, which answers false. Outside region mode the same step is enough to
// enable it.
TEST_F(TaskCommandsTest, RegionHistoryButtonNeedsAnnotationHistoryNotJustUndo) {
    canvas->setRegionCaptureMode(true);
    commitStickers({sticker(Rect{{10, 10}, {20, 20}})});
    bool annotationHistory = false;
    TaskCommandHooks h = hooks();
    h.hasAnnotationHistory = [&](CanvasView&) {
        return annotationHistory;
    };
    QList<ActionButton*> buttons = taskHistoryCommands(canvas.get(), false, h, center);
    EXPECT_FALSE(buttons[2]->commandEnabled());
    canvas->setRegionCaptureMode(false);
    canvas->refreshUndoAvailability();
    EXPECT_TRUE(buttons[2]->commandEnabled());
    qDeleteAll(buttons);
}

TEST_F(TaskCommandsTest, RegionCaptureClearsOnlyWhatTheRegionShowsAndRestoreUnlocksIt) {
    canvas->setRegionCaptureMode(true);
    canvas->setSelectionRect(Rect{{0, 0}, {50, 50}});
    commitStickers({sticker(Rect{{100, 100}, {20, 20}})});
    QList<ActionButton*> buttons = taskHistoryCommands(canvas.get(), false, hooks(), center);
    // The selection covers 0 to 50 on both axes and the sticker 100 to 120, so it lies wholly
    // outside and there is nothing visible to clear.
    EXPECT_FALSE(buttons[0]->commandEnabled());
    // The second sticker covers 40 to 60 and so overlaps the selection between 40 and 50; a
    // partial overlap is enough. The outer one is passed again because the commit replaces the
    // scene.
    commitStickers({sticker(Rect{{100, 100}, {20, 20}}), sticker(Rect{{40, 40}, {20, 20}})});
    canvas->refreshUndoAvailability();
    EXPECT_TRUE(buttons[0]->commandEnabled());
    buttons[1]->performClick();
    // In region mode the restore button unlocks the selection and does not call the owner's
    // restore.
    EXPECT_EQ(calls, QStringList{"unlock"});
    qDeleteAll(buttons);
}

TEST_F(TaskCommandsTest, ClearCanvasRecordsOneStepOnlyWhenThereIsSomethingToClear) {
    // An empty canvas gives false and adds no step, so undo would not gain an entry that changes
    // nothing.
    EXPECT_FALSE(clearTaskCanvas(*canvas, hooks()));
    EXPECT_EQ(actions(), 0);
    commitStickers({sticker(Rect{{10, 10}, {20, 20}})});
    // A task that is no longer current is left untouched, even though it has a sticker to clear.
    live = false;
    EXPECT_FALSE(clearTaskCanvas(*canvas, hooks()));
    EXPECT_EQ(scene().stickers().size(), 1);
    live = true;
    // Counted before the command, because the commit above has already added to the history.
    const qsizetype before = actions();
    EXPECT_TRUE(clearTaskCanvas(*canvas, hooks()));
    EXPECT_TRUE(scene().stickers().isEmpty());
    EXPECT_EQ(actions(), before + 1);
}

TEST_F(TaskCommandsTest, RefresherLivesWhileEitherHistoryButtonDoes) {
    QList<ActionButton*> buttons = taskHistoryCommands(canvas.get(), false, hooks(), center);
    // The redo button remains, and that must be enough to keep the clear button following the
    // history.
    delete buttons[3];
    commitStickers({sticker(Rect{{10, 10}, {20, 20}})});
    canvas->refreshUndoAvailability();
    EXPECT_TRUE(buttons[0]->commandEnabled());
    // With both gone, later notices reach nothing.
    delete buttons[4];
    commitStickers({});
    canvas->refreshUndoAvailability();
    // Deleted one by one, since the list still holds the pointers to the two buttons already gone
    // and qDeleteAll would delete those twice.
    delete buttons[0];
    delete buttons[1];
    delete buttons[2];
}

// Every bar of a task shows the task's one undo and one redo: a click in one bar steps the canvas once and
// every bar follows, and a disabled command does not run from any bar.
TEST_F(TaskCommandsTest, BarsOfOneTaskShareUndoAndRedo) {
    QList<ActionButton*> first = taskHistoryCommands(canvas.get(), false, hooks(), center);
    QList<ActionButton*> second = taskHistoryCommands(canvas.get(), false, hooks(), center);
    EditingCommandActions& commands = canvasEditingCommands(*canvas);
    // Asking again must return the same object, not an equal one; that is what lets separate bars
    // share their state.
    EXPECT_EQ(&commands, &canvasEditingCommands(*canvas));
    commitStickers({sticker(Rect{{10, 10}, {20, 20}})});
    canvas->refreshUndoAvailability();
    ASSERT_TRUE(second[3]->commandEnabled());
    EXPECT_TRUE(commands.undo()->isEnabled());

    first[3]->performClick();
    EXPECT_TRUE(model.scene().stickers().isEmpty());
    // No refresh is requested after the click: running the shared command must itself bring both
    // bars up to date.
    for (const QList<ActionButton*>& bar : {first, second}) {
        EXPECT_FALSE(bar[3]->commandEnabled());
        EXPECT_TRUE(bar[4]->commandEnabled());
    }
    // The command is now disabled, so this click must leave the scene empty and the redo step in
    // place.
    second[3]->performClick();
    EXPECT_TRUE(model.scene().stickers().isEmpty());
    EXPECT_TRUE(model.history().canRedo());

    // Redo runs from the other bar than the undo did, and the first bar's undo button must come
    // back with it.
    second[4]->performClick();
    EXPECT_EQ(model.scene().stickers().size(), 1);
    EXPECT_TRUE(first[3]->commandEnabled());
    qDeleteAll(first);
    qDeleteAll(second);
}

} // namespace
} // namespace zavo::test
